#include "orvalia/catalogue.h"

#include <cmath>
#include <optional>
#include <type_traits>

#include "catalogue_replicates.h"
#include "orvalia/analysis.h"
#include "orvalia/dist_ev1.h"
#include "orvalia/dist_gev.h"
#include "orvalia/dist_glo.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_gpa.h"
#include "orvalia/dist_lp3.h"
#include "orvalia/dist_pe3.h"
#include "orvalia/dist_sqrtet_max.h"
#include "orvalia/dist_sqrtet_published.h"
#include "orvalia/dist_wei.h"
#include "orvalia/distributions.h"
#include "orvalia/gumbel.h"
#include "orvalia/lmoment_fits.h"
#include "orvalia/lp3.h"
#include "orvalia/ml_fits.h"

namespace orvalia {

namespace {

using Reason = FitUnavailable::Reason;
using Fit = Result<CatalogueFit, FitUnavailable>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FitUnavailable unavailable(Reason reason, double value = 0) { return {reason, value, kGumbel, {}}; }
FitUnavailable mainMethod(Method m, const MethodUnavailable& why) {
    return {Reason::MainMethod, 0, m, why};
}

// Parameters <-> distributions, in the order of the entries' parameter names.
template <typename D>
std::optional<D> build(const Parameters& p) {
    return D::make(p[0], p[1], p[2]);
}
template <>
std::optional<GumbelDistribution> build(const Parameters& p) {
    return GumbelDistribution::make(p[0], p[1]);
}
template <>
std::optional<SqrtEtMaxDistribution> build(const Parameters& p) {
    return SqrtEtMaxDistribution::make(p[0], p[1]);
}
template <>
std::optional<SqrtEtPublishedDistribution> build(const Parameters& p) {
    return SqrtEtPublishedDistribution::make(p[0], p[1]);
}

template <typename D>
Parameters parametersOf(const D& d) {
    return {d.location(), d.scale(), d.shape()};
}
Parameters parametersOf(const GumbelDistribution& d) { return {d.location(), d.scale(), kNaN}; }
Parameters parametersOf(const LogPearson3Distribution& d) {
    return {d.logMean(), d.logStdDev(), d.logSkew()};
}
Parameters parametersOf(const SqrtEtMaxDistribution& d) { return {d.kappa(), d.alpha(), kNaN}; }
Parameters parametersOf(const SqrtEtPublishedDistribution& d) {
    return {d.kappa(), d.alpha(), kNaN};
}
template <>
std::optional<LogPearson3Distribution> build(const Parameters& p) {
    return LogPearson3Distribution::make(p[0], p[1], p[2]);
}

template <typename D>
double cdfAt(const Parameters& p, double x) {
    const auto d = build<D>(p);
    return d ? cdf(*d, x) : kNaN;
}
template <typename D>
double survivalAt(const Parameters& p, double x) {
    const auto d = build<D>(p);
    return d ? survival(*d, x) : kNaN;
}
template <typename D>
double quantileAt(const Parameters& p, double probability) {
    const auto d = build<D>(p);
    return d ? quantile(*d, probability) : kNaN;
}
template <typename D>
Result<double, FitUnavailable> logLikelihoodAt(const Parameters& p,
                                               const std::vector<double>& values) {
    const auto d = build<D>(p);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    return logLikelihood(*d, values);
}

template <typename D>
Fit fitted(const Result<D, FitUnavailable>& r) {
    if (!r) return r.error();
    return CatalogueFit{parametersOf(r.value()), {}};
}

template <typename D>
Fit fitted(const Result<MlFit<D>, FitUnavailable>& r) {
    if (!r) return r.error();
    return CatalogueFit{parametersOf(r.value().distribution), r.value().warnings};
}

// The main window's methods, estimated exactly as the analysis does.

Fit fitGumbelMethod(const Sample& s) {
    const SampleStats stats = computeSampleStats(s);
    const auto d = gumbelDistribution(stats, selectReducedValues(stats.count));
    if (!d) return mainMethod(kGumbel, {MethodUnavailable::Reason::QuantileNotFinite, 0, 0});
    return CatalogueFit{parametersOf(*d), {}};
}

Fit fitLp3Method(const Sample& s) {
    SampleStats stats = computeSampleStats(s);
    stats.logSkew = lp3Skew(stats.count, stats.logStdDev, stats.logCubedDeviationSum);
    const auto lp3 = Lp3Fit(stats);
    if (!lp3) return mainMethod(kLogPearson3, lp3.error());
    const auto d = logPearson3Distribution(stats);
    if (!d)
        return mainMethod(kLogPearson3,
                          {MethodUnavailable::Reason::LogSkewBelowTable, stats.logSkew, 0});
    return CatalogueFit{parametersOf(*d), {}};
}

// κ, α from the SQRT-ET Cv polynomials, for either form.
Result<SqrtEtParameters, FitUnavailable> sqrtEtCvParameters(double mean, double coefVariation) {
    if (!sqrtEtFittableCv(coefVariation))
        return unavailable(Reason::CoefVariationTooLow, coefVariation);
    const SqrtEtParameters p = SqrtEtFit(mean, coefVariation);
    if (!std::isfinite(p.kappa) || !std::isfinite(p.alpha) || !(p.kappa > 0) || !(p.alpha > 0))
        return unavailable(Reason::ParametersNotFinite);
    return p;
}

Result<SqrtEtParameters, FitUnavailable> sqrtEtCvParameters(const Sample& s) {
    const SampleStats stats = computeSampleStats(s);
    return sqrtEtCvParameters(stats.mean, stats.coefVariation);
}

}  // namespace

namespace detail {

Result<CatalogueFit, FitUnavailable> sqrtEtCvFit(double mean, double coefVariation) {
    const auto p = sqrtEtCvParameters(mean, coefVariation);
    if (!p) return p.error();
    return CatalogueFit{
        parametersOf(*SqrtEtPublishedDistribution::make(p.value().kappa, p.value().alpha)), {}};
}

}  // namespace detail

namespace {

Fit fitSqrtEtMaxMethod(const Sample& s) {
    const auto p = sqrtEtCvParameters(s);
    if (!p) {
        if (p.error().reason == Reason::CoefVariationTooLow)
            return mainMethod(kSqrtEtMax,
                              {MethodUnavailable::Reason::CoefVariationTooLow, p.error().value, 0});
        return mainMethod(kSqrtEtMax, {MethodUnavailable::Reason::SqrtEtParameters, 0, 0});
    }
    return CatalogueFit{parametersOf(*SqrtEtMaxDistribution::make(p.value())), {}};
}

// The catalogue's own fits.

template <typename D, Result<D, FitUnavailable> (*Estimate)(const LMoments&)>
Fit fitByLMoments(const Sample& s) {
    if (s.count() < 4) return unavailable(Reason::TooFewValues, s.count());
    return fitted(Estimate(sampleLMoments(s.values)));
}

Fit fitGevMlEntry(const Sample& s) {
    if (s.count() < 4) return unavailable(Reason::TooFewValues, s.count());
    const auto start = fitGevLMoments(sampleLMoments(s.values));
    // Without an L-moment fit the search starts from the Gumbel one.
    if (!start) {
        const auto gumbel = fitEv1LMoments(sampleLMoments(s.values));
        if (!gumbel) return gumbel.error();
        return fitted(fitGevMl(s.values, *GevDistribution::make(gumbel.value().location(),
                                                                gumbel.value().scale(), 0)));
    }
    return fitted(fitGevMl(s.values, start.value()));
}

Fit fitEv1MlEntry(const Sample& s) {
    const auto start = fitEv1LMoments(sampleLMoments(s.values));
    if (!start) return start.error();
    return fitted(fitEv1Ml(s.values, start.value()));
}

Fit fitSqrtEtCvEntry(const Sample& s) {
    const SampleStats stats = computeSampleStats(s);
    return detail::sqrtEtCvFit(stats.mean, stats.coefVariation);
}

Fit fitSqrtEtMlEntry(const Sample& s) {
    // From the Cv fit where there is one; else from α = 10/mean, whose t = √(αx) is
    // about 3 at the mean, a typical place.
    const auto p = sqrtEtCvParameters(s);
    const double alpha = p ? p.value().alpha : 10 / (s.sum / s.count());
    const auto start = SqrtEtPublishedDistribution::make(1, alpha);
    if (!start) return unavailable(Reason::ParametersNotFinite);
    return fitted(fitSqrtEtPublishedMl(s.values, *start));
}

// Maximum likelihood from a given start: a bootstrap replicate's, from the data's own
// fit, near the replicate's optimum.
template <typename D>
Fit refitMl(const std::vector<double>& values, const Parameters& p, const DrawnSample* drawn) {
    const auto start = build<D>(p);
    if (!start) return unavailable(Reason::ParametersNotFinite);
    if constexpr (std::is_same_v<D, GevDistribution>)
        return fitted(fitGevMl(values, *start, true, drawn));
    else if constexpr (std::is_same_v<D, GumbelDistribution>)
        return fitted(fitEv1Ml(values, *start, true, drawn));
    else
        return fitted(fitSqrtEtPublishedMl(values, *start, true, drawn));
}

template <typename D>
constexpr CatalogueEntry entry(
    const char* key, const char* name, const char* distribution, const char* estimator, int count,
    std::array<const char*, kMaxParameters> names, std::array<const char*, kMaxParameters> symbols,
    Fit (*fit)(const Sample&),
    Fit (*refit)(const std::vector<double>&, const Parameters&, const DrawnSample*) = nullptr) {
    return {key,     name, distribution, estimator,      count,          names,
            symbols, fit,  &cdfAt<D>,    &survivalAt<D>, &quantileAt<D>, &logLikelihoodAt<D>,
            refit};
}

constexpr std::array<const char*, kMaxParameters> kHosking = {"location", "scale", "shape"};
constexpr std::array<const char*, kMaxParameters> kTwo = {"location", "scale", nullptr};
constexpr std::array<const char*, kMaxParameters> kSqrtEt = {"kappa", "alpha", nullptr};
constexpr std::array<const char*, kMaxParameters> kXiAlphaK = {"ξ", "α", "k"};
constexpr std::array<const char*, kMaxParameters> kXiAlpha = {"ξ", "α", nullptr};
constexpr std::array<const char*, kMaxParameters> kKappaAlpha = {"κ", "α", nullptr};

const std::array<CatalogueEntry, kCatalogueSize> kCatalogue = {
    entry<GumbelDistribution>("gumbel", "Gumbel", "ev1", "moments", 2, kTwo, kXiAlpha,
                              fitGumbelMethod),
    entry<LogPearson3Distribution>("lpiii", "Log-Pearson III", "lpiii", "moments", 3, kHosking,
                                   {"μ (log)", "σ (log)", "γ (log)"}, fitLp3Method),
    entry<SqrtEtMaxDistribution>("sqrtEtMax", "SQRT-ET max", "sqrtEtMax", "moments", 2, kSqrtEt,
                                 kKappaAlpha, fitSqrtEtMaxMethod),
    entry<GevDistribution>("gev-lmom", "GEV (momentos L)", "gev", "lmoments", 3, kHosking,
                           kXiAlphaK, fitByLMoments<GevDistribution, fitGevLMoments>),
    entry<GevDistribution>("gev-ml", "GEV (máxima verosimilitud)", "gev", "ml", 3, kHosking,
                           kXiAlphaK, fitGevMlEntry, refitMl<GevDistribution>),
    entry<GumbelDistribution>("ev1-lmom", "Gumbel EV1 (momentos L)", "ev1", "lmoments", 2, kTwo,
                              kXiAlpha, fitByLMoments<GumbelDistribution, fitEv1LMoments>),
    entry<GumbelDistribution>("ev1-ml", "Gumbel EV1 (máxima verosimilitud)", "ev1", "ml", 2, kTwo,
                              kXiAlpha, fitEv1MlEntry, refitMl<GumbelDistribution>),
    entry<GloDistribution>("glo-lmom", "Logística generalizada (momentos L)", "glo", "lmoments", 3,
                           kHosking, kXiAlphaK, fitByLMoments<GloDistribution, fitGloLMoments>),
    entry<GnoDistribution>("gno-lmom", "Normal generalizada (momentos L)", "gno", "lmoments", 3,
                           kHosking, kXiAlphaK, fitByLMoments<GnoDistribution, fitGnoLMoments>),
    entry<Pe3Distribution>("pe3-lmom", "Pearson III (momentos L)", "pe3", "lmoments", 3, kHosking,
                           {"μ", "σ", "γ"}, fitByLMoments<Pe3Distribution, fitPe3LMoments>),
    entry<GpaDistribution>("gpa-lmom", "Pareto generalizada (momentos L)", "gpa", "lmoments", 3,
                           kHosking, kXiAlphaK, fitByLMoments<GpaDistribution, fitGpaLMoments>),
    entry<WeiDistribution>("wei-lmom", "Weibull (momentos L)", "wei", "lmoments", 3, kHosking,
                           {"ζ", "β", "δ"}, fitByLMoments<WeiDistribution, fitWeiLMoments>),
    entry<SqrtEtPublishedDistribution>("sqrtet-cv", "SQRT-ET max publicada (polinomios de Cv)",
                                       "sqrtet", "moments", 2, kSqrtEt, kKappaAlpha,
                                       fitSqrtEtCvEntry),
    entry<SqrtEtPublishedDistribution>("sqrtet-ml", "SQRT-ET max publicada (máxima verosimilitud)",
                                       "sqrtet", "ml", 2, kSqrtEt, kKappaAlpha, fitSqrtEtMlEntry,
                                       refitMl<SqrtEtPublishedDistribution>),
};

}  // namespace

const std::array<CatalogueEntry, kCatalogueSize>& catalogue() { return kCatalogue; }

const CatalogueEntry* findCatalogueEntry(std::string_view key) {
    for (const CatalogueEntry& e : kCatalogue)
        if (key == e.key) return &e;
    return nullptr;
}

Result<InformationCriteria, FitUnavailable> informationCriteria(const CatalogueEntry& e,
                                                                const Parameters& p,
                                                                const std::vector<double>& values) {
    const auto l = e.logLikelihood(p, values);
    if (!l) return l.error();
    return informationCriteria(l.value(), e.parameterCount, static_cast<int>(values.size()));
}

Sample sampleOf(std::vector<double> values) {
    Sample s;
    s.values.reserve(values.size());
    s.logs.reserve(values.size());
    for (double x : values) addToSample(s, x);
    return s;
}

}  // namespace orvalia
