// The catalogue of fitted methods: every pairing of a distribution with an estimator
// that the program offers, as one plain table that generic code walks. The first
// three entries are the main window's methods as they fit today (gumbel, lpiii,
// sqrtEtMax); the others are fitted by L-moments, maximum likelihood or the SQRT-ET
// Cv polynomials in Hosking's parameter conventions:
//   gev, glo, gno, gpa  ξ location, α scale, k shape (k > 0 bounds the upper tail)
//   ev1                 ξ location, α scale
//   pe3                 μ mean, σ standard deviation, γ skew
//   wei                 ζ lower bound, β scale, δ shape
//   sqrtet              κ, α of F = exp(−κ(1 + √(αx))·e^(−√(αx)))
//   lpiii               mean, standard deviation and skew of log10 x
//   sqrtEtMax           κ, α of the main method's F = exp(−κ·√(1 + αx)·e^(−√(αx)))
// An entry's functions take the parameters its fit gave, in the order of its names.
#pragma once

#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "orvalia/fit_errors.h"
#include "orvalia/likelihood.h"
#include "orvalia/result.h"
#include "orvalia/sample.h"

namespace orvalia {

struct DrawnSample;

inline constexpr int kMaxParameters = 3;

// Unused trailing places are not-a-number.
using Parameters = std::array<double, kMaxParameters>;

struct CatalogueFit {
    Parameters parameters{std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::quiet_NaN()};
    std::vector<FitWarning> warnings;
};

struct CatalogueEntry {
    const char* key;           // "gev-lmom"; the main methods keep "gumbel", "lpiii", "sqrtEtMax"
    const char* name;          // Spanish, for people
    const char* distribution;  // "gev", "ev1", "glo", "gno", "pe3", "gpa", "wei", "sqrtet",
                               // "lpiii", "sqrtEtMax"
    const char* estimator;     // "lmoments", "ml" or "moments"
    int parameterCount;
    std::array<const char*, kMaxParameters> parameterNames;    // json: "location", "scale", …
    std::array<const char*, kMaxParameters> parameterSymbols;  // for people: "ξ", "α", "k", …

    // The estimate from a sample (values and running sums as readSample makes them).
    Result<CatalogueFit, FitUnavailable> (*fit)(const Sample& sample);
    // The fitted distribution at parameters its fit gave; not-a-number for parameters
    // that make no distribution.
    double (*cdf)(const Parameters& p, double x);
    double (*survival)(const Parameters& p, double x);
    double (*quantile)(const Parameters& p, double probability);
    Result<double, FitUnavailable> (*logLikelihood)(const Parameters& p,
                                                    const std::vector<double>& values);
    // For a maximum-likelihood entry, the estimate searched from given parameters (a
    // bootstrap replicate's from the data's own fit, near its optimum); nullptr for the
    // others, whose estimate needs no start. It reads the values alone (a likelihood
    // needs none of a sample's sums); drawn, where not nullptr, tells that the values were
    // drawn from the start itself and at which variables (see DrawnSample).
    Result<CatalogueFit, FitUnavailable> (*refit)(const std::vector<double>& values,
                                                  const Parameters& start,
                                                  const DrawnSample* drawn) = nullptr;
};

inline constexpr int kCatalogueSize = 14;

// The entries in their order of presentation, the three main methods first.
const std::array<CatalogueEntry, kCatalogueSize>& catalogue();

// The entry of a key, or nullptr.
const CatalogueEntry* findCatalogueEntry(std::string_view key);

// Log-likelihood, AIC and BIC of a fit on the sample it was fitted to; fails with
// OutsideSupport where an observation lies outside the fitted range.
Result<InformationCriteria, FitUnavailable> informationCriteria(const CatalogueEntry& entry,
                                                                const Parameters& p,
                                                                const std::vector<double>& values);

// A Sample of values, with the running sums and logarithms readSample gathers, for
// fitting values that come from elsewhere (a bootstrap replicate).
Sample sampleOf(std::vector<double> values);

}  // namespace orvalia
