#include "orvalia/catalogue_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "bootstrap.h"
#include "orvalia/parallel.h"

namespace orvalia {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The statistics of a sorted sample against a fitted entry.
struct Statistics {
    double ks = 0;
    double ad = 0;
    double ppcc = 0;
};

// KS D, A² (+infinity where a value lies outside the range) and the correlation of
// the values with the fitted quantiles at the plotting probabilities.
Statistics statistics(const CatalogueEntry& entry, const Parameters& p,
                      const std::vector<double>& sorted, const std::vector<double>& probabilities,
                      std::vector<double>& scores) {
    const int n = static_cast<int>(sorted.size());
    const double nn = n;
    Statistics st;
    double adSum = 0;
    for (int i = 0; i < n; ++i) {
        // 1 − F keeps its digits below the median; above it the entry's own survival.
        const double f = entry.cdf(p, sorted[i]);
        const double s = f < 0.5 ? 1 - f : entry.survival(p, sorted[i]);
        st.ks = std::max({st.ks, (i + 1) / nn - f, f - i / nn});
        adSum += (2 * i + 1) * std::log(f) + (2 * (n - i) - 1) * std::log(s);
    }
    st.ad = -nn - adSum / nn;
    if (std::isnan(st.ad)) st.ad = kInf;
    scores.resize(n);
    for (int i = 0; i < n; ++i) scores[i] = entry.quantile(p, probabilities[i]);
    st.ppcc = detail::correlation(sorted, scores);
    return st;
}

// What one replicate leaves for one entry: nothing when it could not be refitted.
struct Replicate {
    bool used = false;
    std::array<double, kPeriodCount> quantiles{};
    Statistics st;
};

std::array<double, kPeriodCount> periodProbabilities() {
    std::array<double, kPeriodCount> p{};
    for (int j = 0; j < kPeriodCount; ++j) p[j] = 1 - 1 / ReturnPeriods[j];
    return p;
}

// The figures of a fit that need no bootstrap: the quantiles, the criteria and the
// observations outside the fitted range.
CatalogueFigures pointFigures(const CatalogueEntry& entry, const Parameters& p,
                              const std::vector<double>& sorted) {
    CatalogueFigures f;
    f.parameters = p;
    const auto probabilities = periodProbabilities();
    for (int j = 0; j < kPeriodCount; ++j) f.quantiles[j] = entry.quantile(p, probabilities[j]);
    const auto criteria = informationCriteria(entry, p, sorted);
    if (criteria)
        f.criteria = criteria.value();
    else
        f.criteriaUnavailable = criteria.error();
    for (double x : sorted)
        if (!entry.logLikelihood(p, {x})) f.outsideRange.push_back(x);
    return f;
}

// The main method m as the analysis and its extended analysis give it.
CatalogueFitResult mainFit(const CatalogueEntry& entry, Method m, const AnalysisResult& r,
                           const ExtendedResult& e, const std::vector<double>& sorted) {
    CatalogueFitResult out;
    out.entry = &entry;
    Parameters p{kNaN, kNaN, kNaN};
    if (m == kGumbel && e.gumbel) p = {e.gumbel->location(), e.gumbel->scale(), kNaN};
    if (m == kLogPearson3 && e.lpiii)
        p = {e.lpiii->logMean(), e.lpiii->logStdDev(), e.lpiii->logSkew()};
    if (m == kSqrtEtMax && e.sqrtEtMax) p = {e.sqrtEtMax->kappa(), e.sqrtEtMax->alpha(), kNaN};
    if (!e.methods[m] || std::isnan(p[0])) {
        out.unavailable =
            r.unavailable[m]
                ? FitUnavailable{FitUnavailable::Reason::MainMethod, 0, m, *r.unavailable[m]}
                : FitUnavailable{FitUnavailable::Reason::ParametersNotFinite, 0, m, {}};
        return out;
    }
    CatalogueFigures f = pointFigures(entry, p, sorted);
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
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < fits.size(); ++i)
        if (fits[i].figures) order.push_back(i);
    auto aic = [&](std::size_t i) {
        const auto& c = fits[i].figures->criteria;
        return c && std::isfinite(c->aic) ? c->aic : kInf;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return aic(a) < aic(b); });
    for (std::size_t k = 0; k < order.size(); ++k)
        fits[order[k]].figures->rank = static_cast<int>(k + 1);
}

}  // namespace

CatalogueOptions catalogueOptions(const ExtendedOptions& o, unsigned threads) {
    CatalogueOptions c;
    c.confidenceLevel = o.confidenceLevel;
    c.replicates = o.replicates;
    c.seed = o.seed;
    c.plottingPosition = o.plottingPosition;
    c.threads = threads;
    return c;
}

Result<std::vector<std::string>, std::string> catalogueKeys(const std::string& list) {
    std::vector<std::string> keys;
    if (list == "all") {
        for (const CatalogueEntry& e : catalogue()) keys.emplace_back(e.key);
        return keys;
    }
    std::size_t start = 0;
    while (true) {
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
        if (comma == list.size()) return keys;
        start = comma + 1;
    }
}

Result<CatalogueResult, std::string> analyzeCatalogue(const AnalysisResult& r,
                                                      const ExtendedResult& e,
                                                      const CatalogueOptions& o,
                                                      const ExtendedProgress& progress) {
    for (const std::string& key : o.keys)
        if (!findCatalogueEntry(key)) return "distribución desconocida: «" + key + "».";
    auto wanted = [&](const CatalogueEntry& entry) {
        return o.keys.empty() || std::find(o.keys.begin(), o.keys.end(), entry.key) != o.keys.end();
    };

    CatalogueResult out;
    out.lmoments = sampleLMoments(r.sample.values);
    std::vector<double> sorted = r.sample.values;
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    const std::vector<double> probabilities =
        detail::plottingProbabilities(n, plottingPositionConstant(o.plottingPosition));

    // Every entry is fitted, wanted or not, so that the ranking is across the whole
    // catalogue; only the wanted ones are bootstrapped.
    std::vector<CatalogueFitResult> all;
    std::vector<std::size_t> boot;  // indices into all of the entries to bootstrap
    std::vector<Statistics> observed;
    std::vector<double> scores;
    for (std::size_t i = 0; i < catalogue().size(); ++i) {
        const CatalogueEntry& entry = catalogue()[i];
        if (i < kMethodCount) {
            all.push_back(mainFit(entry, Method(i), r, e, sorted));
            continue;
        }
        CatalogueFitResult fit;
        fit.entry = &entry;
        const auto estimate = entry.fit(r.sample);
        if (!estimate) {
            fit.unavailable = estimate.error();
        } else {
            fit.figures = pointFigures(entry, estimate.value().parameters, sorted);
            fit.figures->fitWarnings = estimate.value().warnings;
            if (wanted(entry)) {
                boot.push_back(i);
                observed.push_back(
                    statistics(entry, fit.figures->parameters, sorted, probabilities, scores));
            }
        }
        all.push_back(std::move(fit));
    }
    rankByAic(all);

    // The bootstrap: replicate b from the draws b·(n + 1) onwards of the stream, its
    // record for entry k at records[b·K + k].
    const std::size_t k = boot.size();
    const auto periods = periodProbabilities();
    const int total = o.replicates;
    std::vector<Replicate> records(static_cast<std::size_t>(total) * k);
    std::atomic<bool> cancelled{false};
    if (k > 0) {
        detail::ReplicateProgress counter(progress.report, total);
        ThreadPool pool(o.threads);
        pool.parallelForBlocks(
            static_cast<std::size_t>(total), 4,
            [&](std::size_t begin, std::size_t end, unsigned) {
                std::mt19937_64 rng(o.seed);
                rng.discard(static_cast<unsigned long long>(begin) * (n + 1));
                std::vector<double> u(n), values(n), replicateScores;
                for (std::size_t b = begin; b < end; ++b) {
                    if (progress.cancel != nullptr &&
                        progress.cancel->load(std::memory_order_relaxed)) {
                        cancelled = true;
                        return;
                    }
                    detail::sortedUniforms(rng, u);
                    for (std::size_t j = 0; j < k; ++j) {
                        const CatalogueEntry& entry = catalogue()[boot[j]];
                        const Parameters& p = all[boot[j]].figures->parameters;
                        bool finite = true;
                        for (int i = 0; i < n; ++i) {
                            values[i] = entry.quantile(p, u[i]);
                            finite = finite && std::isfinite(values[i]);
                        }
                        if (!finite) continue;
                        const Sample s = sampleOf(values);
                        const auto refit = entry.refit ? entry.refit(s, p) : entry.fit(s);
                        if (!refit) continue;
                        Replicate& rep = records[b * k + j];
                        const Parameters& q = refit.value().parameters;
                        for (int t = 0; t < kPeriodCount; ++t)
                            rep.quantiles[t] = entry.quantile(q, periods[t]);
                        rep.st = statistics(entry, q, values, probabilities, replicateScores);
                        rep.used = true;
                    }
                    counter.replicateDone();
                }
            },
            &cancelled);
    }
    if (cancelled) return std::string("Cálculo cancelado.");

    // The records in the order of the replicates.
    for (std::size_t j = 0; j < k; ++j) {
        CatalogueFigures& f = *all[boot[j]].figures;
        std::array<detail::QuantileReplicates, kPeriodCount> reps;
        int used = 0, ks = 0, ad = 0, ppcc = 0;
        const Statistics& obs = observed[j];
        for (int b = 0; b < total; ++b) {
            const Replicate& rep = records[static_cast<std::size_t>(b) * k + j];
            if (!rep.used) continue;
            ++used;
            ks += rep.st.ks >= obs.ks;
            ad += rep.st.ad >= obs.ad;
            ppcc += rep.st.ppcc <= obs.ppcc;
            for (int t = 0; t < kPeriodCount; ++t) reps[t].values.push_back(rep.quantiles[t]);
        }
        auto pValue = [used](int count) { return used > 0 ? (1.0 + count) / (1.0 + used) : kNaN; };
        f.fit = {obs.ks,   pValue(ks),   obs.ad, std::isinf(obs.ad) ? 0 : pValue(ad),
                 obs.ppcc, pValue(ppcc), used};
        // Limits from fewer than half the replicates would speak for a biased few.
        if (2 * used < total) continue;
        for (int t = 0; t < kPeriodCount; ++t)
            f.limits[t] =
                detail::bootstrapLimits(std::move(reps[t]), f.quantiles[t], kNaN, kNaN,
                                        o.confidenceLevel, BootstrapInterval::BiasCorrected, false);
    }

    for (std::size_t i = 0; i < all.size(); ++i)
        if (wanted(catalogue()[i])) out.fits.push_back(std::move(all[i]));
    return out;
}

}  // namespace orvalia
