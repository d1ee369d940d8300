// The catalogue's fits of one sample side by side: for every entry its parameters,
// the nine quantiles with their confidence limits, the fit statistics, the
// log-likelihood with AIC and BIC, and its place among all entries by AIC.
//
// The three main methods are taken from the analysis and its extended analysis as
// they stand (the results table's quantiles, the extended limits and fit), so that
// their figures are those of the main window to the last bit. Every other entry is
// judged by a parametric bootstrap of its own: replicate b draws n sorted uniforms
// from the draws b·(n + 1) onwards of std::mt19937_64 seeded with the seed, as the
// extended analysis does, turns them into a sample of the fitted distribution by
// its quantile function, and refits that sample with the entry's own estimator
// (maximum likelihood started from the data's own optimum). The limits are the
// bias-corrected percentile interval of the refitted quantiles around the fitted
// one, withheld (not-a-number) when fewer than half the replicates could be
// refitted; a p-value is (1 + the replicates that fit as badly or worse) / (1 + the
// replicates used), replicates that cannot be refitted left out. Each replicate
// writes only its own record, so the figures are the same with any number of
// threads.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/extended.h"
#include "orvalia/lmoments.h"

namespace orvalia {

struct CatalogueOptions {
    double confidenceLevel = kDefaultConfidenceLevel;
    int replicates = kDefaultReplicates;
    std::uint64_t seed = kDefaultSeed;
    PlottingPosition plottingPosition = PlottingPosition::Weibull;
    unsigned threads = 1;  // of the bootstrap; 0: defaultThreadCount()
    // The keys of the entries wanted, in any order (they are given in the catalogue's
    // order); empty: every entry.
    std::vector<std::string> keys;
};

// The options of an extended analysis, for the catalogue beside it.
CatalogueOptions catalogueOptions(const ExtendedOptions& options, unsigned threads);

// The fit statistics of an entry, as FitStatistics gives them for the main methods.
struct CatalogueFitStatistics {
    double ks = std::numeric_limits<double>::quiet_NaN();
    double ksP = std::numeric_limits<double>::quiet_NaN();
    double ad = std::numeric_limits<double>::quiet_NaN();
    double adP = std::numeric_limits<double>::quiet_NaN();
    double ppcc = std::numeric_limits<double>::quiet_NaN();
    double ppccP = std::numeric_limits<double>::quiet_NaN();
    int usedReplicates = 0;
};

struct CatalogueFigures {
    Parameters parameters{};
    std::array<double, kPeriodCount> quantiles{};  // row r for ReturnPeriods[r]
    std::array<ConfidenceLimits, kPeriodCount> limits{};
    CatalogueFitStatistics fit;
    // The log-likelihood, AIC and BIC at the fit's own parameters; empty with the
    // reason (an observation outside the fitted range) in criteriaUnavailable.
    std::optional<InformationCriteria> criteria;
    std::optional<FitUnavailable> criteriaUnavailable;
    // 1 = smallest AIC among all the catalogue's entries (wanted or not), ties in the
    // catalogue's order, those without an AIC after all that have one.
    int rank = 0;
    std::vector<FitWarning> fitWarnings;  // of a maximum-likelihood fit
    std::vector<double> outsideRange;     // observations outside the fitted range, rising
    // For the main methods: the extended analysis' warnings about them.
    std::vector<ExtendedWarning> extendedWarnings;
};

struct CatalogueFitResult {
    const CatalogueEntry* entry = nullptr;
    std::optional<CatalogueFigures> figures;  // empty when the fit failed
    std::optional<FitUnavailable> unavailable;
};

struct CatalogueResult {
    LMoments lmoments;                     // of the sample
    std::vector<CatalogueFitResult> fits;  // the wanted entries, in the catalogue's order
};

// Fails with the Spanish message of the first unknown key, or "Cálculo cancelado."
// when progress.cancel was set before the bootstrap ended. The progress counts the
// replicates, as the extended analysis does. The three main methods come from the
// extended analysis and the analysis it was made from.
Result<CatalogueResult, std::string> analyzeCatalogue(const ExtendedResult& extended,
                                                      const CatalogueOptions& options,
                                                      const ExtendedProgress& progress = {});

// The keys of a comma-separated list ("all": every entry); the Spanish message of
// the first unknown key otherwise.
Result<std::vector<std::string>, std::string> catalogueKeys(const std::string& list);

}  // namespace orvalia
