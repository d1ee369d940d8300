/*
 * Fits every distribution of the catalogue to one sample, ranks the fits by AIC and adds bootstrap
 * p-values and confidence limits to the ones asked for. The first kMethodCount entries are taken
 * over from the finished extended analysis, which must therefore run first; the others are fitted
 * here and become candidates for the bootstrap. Worker threads write fits and replicate records
 * into slots fixed by index, and the calling thread then ranks and summarises them, so no lock is
 * needed around the results. Fits that fail stay in the output with their reason, while an unknown
 * key or a cancellation yields an error string instead of a result.
 */
#include "orvalia/catalogue_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>

#include "bootstrap.h"
#include "catalogue_replicates.h"
#include "orvalia/parallel.h"

namespace orvalia {

namespace {

// Stands for a figure that does not exist, such as the third parameter of a two-parameter fit, an
// AIC that could not be had or a p-value without replicates.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using detail::CatalogueStatistics;
using detail::exactStatistics;

// What one replicate leaves for one entry: nothing when it could not be refitted.
struct Replicate {
    // Set last, once the quantiles and statistics are in place; a failed draw or refit leaves it
    // false and the summary skips the record.
    bool used = false;
    std::array<double, kPeriodCount> quantiles{};
    CatalogueStatistics st;
};

// The non-exceedance probability of each return period, 1 − 1/T: a period of 100 gives 0.99.
std::array<double, kPeriodCount> periodProbabilities() {
    std::array<double, kPeriodCount> p{};
    for (int j = 0; j < kPeriodCount; ++j) p[j] = 1 - 1 / ReturnPeriods[j];
    return p;
}

// The figures of a fit that need no bootstrap: the quantiles, the criteria and the
// observations outside the fitted range.
CatalogueFigures pointFigures(const CatalogueEntry& entry, const Parameters& p,
                              const std::vector<double>& sorted) {
    // Rank, limits and goodness of fit are not set here; rankByAic and either mainFit or the
    // bootstrap summary fill them in later.
    CatalogueFigures f;
    f.parameters = p;
    const auto probabilities = periodProbabilities();
    for (int j = 0; j < kPeriodCount; ++j) f.quantiles[j] = entry.quantile(p, probabilities[j]);
    const auto criteria = informationCriteria(entry, p, sorted);
    if (criteria)
        f.criteria = criteria.value();
    else
        f.criteriaUnavailable = criteria.error();
    // Each value is tested alone, so one observation without a likelihood is listed by itself and
    // does not hide the others.
    for (double x : sorted)
        if (!entry.logLikelihood(p, {x})) f.outsideRange.push_back(x);
    return f;
}

// The main method m as the analysis and its extended analysis give it.
CatalogueFitResult mainFit(const CatalogueEntry& entry, Method m, const AnalysisResult& r,
                           const ExtendedResult& e, const std::vector<double>& sorted) {
    CatalogueFitResult out;
    out.entry = &entry;
    // p[0] stays NaN unless the extended analysis holds a fit for m, and the check below reads
    // that as having no parameters.
    Parameters p{kNaN, kNaN, kNaN};
    if (m == kGumbel && e.gumbel) p = {e.gumbel->location(), e.gumbel->scale(), kNaN};
    if (m == kLogPearson3 && e.lpiii)
        p = {e.lpiii->logMean(), e.lpiii->logStdDev(), e.lpiii->logSkew()};
    if (m == kSqrtEtMax && e.sqrtEtMax) p = {e.sqrtEtMax->kappa(), e.sqrtEtMax->alpha(), kNaN};
    if (!e.methods[m] || std::isnan(p[0])) {
        // The analysis's own reason is passed on where there is one; otherwise the fit is reported
        // as having parameters that are not finite.
        out.unavailable =
            r.unavailable[m]
                ? FitUnavailable{FitUnavailable::Reason::MainMethod, 0, m, *r.unavailable[m]}
                : FitUnavailable{FitUnavailable::Reason::ParametersNotFinite, 0, m, {}};
        return out;
    }
    CatalogueFigures f = pointFigures(entry, p, sorted);
    // Replaces the quantiles just computed from the parameters with the analysis's own, so that
    // both report the same numbers for a main method.
    f.quantiles = r.results.quantile[m];
    const MethodExtended& me = *e.methods[m];
    f.limits = me.limits;
    f.fit = {me.fit.ks,   me.fit.ksP,   me.fit.ad,        me.fit.adP,
             me.fit.ppcc, me.fit.ppccP, me.usedReplicates};
    for (const ExtendedWarning& w : e.warnings)
        if (w.method == m) f.extendedWarnings.push_back(w);
    out.figures = std::move(f);
    return out;
}

// Ranks 1.. by AIC, smallest first, ties in the catalogue's order, fits without an
// AIC after those with one; 0 for no fit.
void rankByAic(std::vector<CatalogueFitResult>& fits) {
    // Two arrays keep two cases apart: a fit whose AIC is NaN is still ranked, after the others,
    // while an entry that is not fitted gets no rank.
    std::vector<double> aic(fits.size(), kNaN);
    std::vector<bool> fitted(fits.size(), false);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        if (!fits[i].figures) continue;
        fitted[i] = true;
        const auto& c = fits[i].figures->criteria;
        // An infinite AIC is treated like a missing one.
        if (c && std::isfinite(c->aic)) aic[i] = c->aic;
    }
    const std::vector<int> ranks = ranksSmallestFirst(aic, fitted);
    for (std::size_t i = 0; i < fits.size(); ++i)
        if (fits[i].figures) fits[i].figures->rank = ranks[i];
}

}  // namespace

// Carries over the settings shared with the extended analysis; the keys are not set here and
// remain for the caller to choose.
CatalogueOptions catalogueOptions(const ExtendedOptions& o, unsigned threads) {
    CatalogueOptions c;
    c.confidenceLevel = o.confidenceLevel;
    c.replicates = o.replicates;
    c.seed = o.seed;
    c.plottingPosition = o.plottingPosition;
    c.threads = threads;
    return c;
}

// Splits at commas without trimming, so in \"a, b\" the second key looked up is \" b\" with its
// space. The word all counts only as the whole list, order and duplicates are kept, and the first
// unknown key ends the parse with a message naming the known ones.
Result<std::vector<std::string>, std::string> catalogueKeys(const std::string& list) {
    std::vector<std::string> keys;
    if (list == "all") {
        for (const CatalogueEntry& e : catalogue()) keys.emplace_back(e.key);
        return keys;
    }
    std::size_t start = 0;
    while (true) {
        // With no further comma find gives npos, which min turns into the list's length, so the
        // last key ends there.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string key = list.substr(start, comma - start);
        if (!findCatalogueEntry(key)) {
            std::string known;
            for (const CatalogueEntry& e : catalogue()) {
                known += known.empty() ? "" : ", ";
                known += e.key;
            }
            return std::string("distribución desconocida: «" + key +
                               "»; las claves son all o una lista separada por comas de " + known +
                               ".");
        }
        keys.push_back(key);
        // A trailing comma sits at size − 1, not at size, so it leads to one more pass that looks
        // up an empty key.
        if (comma == list.size()) return keys;
        start = comma + 1;
    }
}

Result<CatalogueResult, std::string> analyzeCatalogue(const ExtendedResult& e,
                                                      const CatalogueOptions& o,
                                                      const ExtendedProgress& progress) {
    const AnalysisResult& r = e.analysis;
    for (const std::string& key : o.keys)
        if (!findCatalogueEntry(key)) return "distribución desconocida: «" + key + "».";
    // An empty key list selects the whole catalogue.
    auto wanted = [&](const CatalogueEntry& entry) {
        return o.keys.empty() || std::find(o.keys.begin(), o.keys.end(), entry.key) != o.keys.end();
    };

    CatalogueResult out;
    out.lmoments = sampleLMoments(r.sample.values);
    // A sorted copy, since the statistics need ascending values while the entries are fitted to
    // the sample as it stands.
    std::vector<double> sorted = r.sample.values;
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    const std::vector<double> probabilities =
        detail::plottingProbabilities(n, plottingPositionConstant(o.plottingPosition));

    // Every entry is fitted, wanted or not, so that the ranking is across the whole
    // catalogue; only the wanted ones are bootstrapped. The entries are fitted on the
    // pool's threads, each into its own place.
    ThreadPool pool(o.threads);
    std::vector<CatalogueFitResult> all(catalogue().size());
    std::vector<std::optional<CatalogueStatistics>> statisticsOf(catalogue().size());
    pool.parallelFor(catalogue().size(), [&](std::size_t i, unsigned) {
        const CatalogueEntry& entry = catalogue()[i];
        // Relies on the catalogue beginning with the main methods in the order of Method. They get
        // no entry in statisticsOf and so are not bootstrapped again: their limits and p-values
        // come from the extended analysis.
        if (i < kMethodCount) {
            all[i] = mainFit(entry, Method(i), r, e, sorted);
            return;
        }
        CatalogueFitResult& fit = all[i];
        fit.entry = &entry;
        const auto estimate = entry.fit(r.sample);
        if (!estimate) {
            fit.unavailable = estimate.error();
            return;
        }
        fit.figures = pointFigures(entry, estimate.value().parameters, sorted);
        fit.figures->fitWarnings = estimate.value().warnings;
        // A filled slot in statisticsOf is what marks an entry for the bootstrap below, so
        // unwanted and failed fits drop out here.
        if (wanted(entry)) {
            std::vector<double> scores;
            statisticsOf[i] =
                exactStatistics(entry, fit.figures->parameters, sorted, probabilities, scores);
        }
    });
    std::vector<std::size_t> boot;  // indices into all of the entries to bootstrap
    // Runs parallel to boot: observed[j] belongs to all[boot[j]].
    std::vector<CatalogueStatistics> observed;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (statisticsOf[i]) {
            boot.push_back(i);
            observed.push_back(*statisticsOf[i]);
        }
    rankByAic(all);

    // The bootstrap: replicate b from the draws b·(n + 1) onwards of the stream, its
    // record for entry k at records[b·K + k].
    const std::size_t k = boot.size();
    const auto periods = periodProbabilities();
    const int total = o.replicates;
    // Each record is written by the one block that owns its replicate. With three entries,
    // replicate 2 of entry 1 is at 2·3 + 1 = 7.
    std::vector<Replicate> records(static_cast<std::size_t>(total) * k);
    std::atomic<bool> cancelled{false};
    if (k > 0) {
        // Each entry's draws and statistics, and the variables of the plotting
        // probabilities that their scores are transforms of, made once for all replicates.
        std::vector<detail::EntryReplicates> entries;
        entries.reserve(k);
        detail::Variates plotting;
        const std::vector<double> atPeriods(periods.begin(), periods.end());
        for (std::size_t j = 0; j < k; ++j) {
            // The entry keeps a pointer to probabilities, which must outlive entries and stay
            // unchanged.
            entries.emplace_back(catalogue()[boot[j]], all[boot[j]].figures->parameters,
                                 probabilities, atPeriods);
            // Marks the variables this entry's family needs. All entries must have done so before
            // fill, which computes only the marked ones.
            entries.back().want(plotting);
        }
        plotting.fill(probabilities);
        detail::ReplicateProgress counter(progress.report, total);
        const std::size_t blocks = pool.blockCount(static_cast<std::size_t>(total), 4);
        detail::BlockStreams streams(o.seed, static_cast<std::size_t>(total), blocks,
                                     static_cast<std::uint64_t>(n) + 1);
        pool.parallelFor(
            blocks,
            [&](std::size_t block, unsigned) {
                const std::size_t begin = ThreadPool::blockBegin(total, blocks, block);
                const std::size_t end = ThreadPool::blockBegin(total, blocks, block + 1);
                std::mt19937_64 rng = streams.at(block);
                std::vector<double> u(n), values(n), replicateScores;
                // Copied for its marks of the wanted variables; the values are overwritten for
                // each replicate.
                detail::Variates variates = plotting;
                for (std::size_t b = begin; b < end; ++b) {
                    // Relaxed order is enough because the flag only asks for a stop and guards no
                    // other data.
                    if (progress.cancel != nullptr &&
                        progress.cancel->load(std::memory_order_relaxed)) {
                        cancelled = true;
                        return;
                    }
                    // All entries share the replicate's uniforms, so their variables are computed
                    // once and the families are compared on the same draws.
                    detail::sortedUniforms(rng, u);
                    variates.fill(u);
                    for (std::size_t j = 0; j < k; ++j) {
                        if (!entries[j].draw(u, variates, values)) continue;
                        // May sort values in place, which the statistics below depend on. The
                        // variates spare a refit that can use them from computing them again.
                        const auto refit = entries[j].refit(values, &variates);
                        if (!refit) continue;
                        Replicate& rep = records[b * k + j];
                        const Parameters& q = refit.value().parameters;
                        entries[j].quantiles(q, rep.quantiles.data());
                        // Takes plotting, not variates: the scores belong to the fixed plotting
                        // probabilities, not to the uniforms drawn.
                        rep.st = entries[j].statistics(q, values, plotting, replicateScores);
                        rep.used = true;
                    }
                    counter.replicateDone();
                }
                // Reached only when the block has run through, so the generator passed on stands
                // just after the draws of replicate end − 1.
                streams.handOn(block + 1, rng);
            },
            &cancelled);
    }
    // A cancelled run discards everything, including the finished fits and ranks, as the records
    // would be incomplete.
    if (cancelled) return std::string("Cálculo cancelado.");

    // The records in the order of the replicates.
    for (std::size_t j = 0; j < k; ++j) {
        CatalogueFigures& f = *all[boot[j]].figures;
        std::array<detail::QuantileReplicates, kPeriodCount> reps;
        int used = 0, ks = 0, ad = 0, ppcc = 0;
        const CatalogueStatistics& obs = observed[j];
        for (int b = 0; b < total; ++b) {
            const Replicate& rep = records[static_cast<std::size_t>(b) * k + j];
            if (!rep.used) continue;
            ++used;
            // Counts replicates that fit at least as badly as the data: large KS and A² are bad,
            // but a small PPCC is, hence the reversed comparison below.
            ks += rep.st.ks >= obs.ks;
            ad += rep.st.ad >= obs.ad;
            ppcc += rep.st.ppcc <= obs.ppcc;
            for (int t = 0; t < kPeriodCount; ++t) reps[t].values.push_back(rep.quantiles[t]);
        }
        // The observed sample counts as one more replicate, so the value is never 0: 49 of 999
        // gives 50/1000 = 0.05.
        auto pValue = [used](int count) { return used > 0 ? (1.0 + count) / (1.0 + used) : kNaN; };
        // An infinite observed A² gets p = 0 directly; otherwise replicates that are infinite too
        // would count as equally bad and raise it.
        f.fit = {obs.ks,   pValue(ks),   obs.ad, std::isinf(obs.ad) ? 0 : pValue(ad),
                 obs.ppcc, pValue(ppcc), used};
        // Limits from fewer than half the replicates would speak for a biased few.
        if (2 * used < total) continue;
        for (int t = 0; t < kPeriodCount; ++t)
            f.limits[t] =
                detail::bootstrapLimits(std::move(reps[t]), f.quantiles[t], kNaN, kNaN,
                                        o.confidenceLevel, BootstrapInterval::BiasCorrected, false);
    }

    // Output follows the catalogue's order, not that of the keys, and a repeated key gives one
    // fit. Ranks come from the whole catalogue, so a selection may show, say, only 3 and 7.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (wanted(catalogue()[i])) out.fits.push_back(std::move(all[i]));
    return out;
}

}  // namespace orvalia
