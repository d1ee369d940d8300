#include "orvalia/extended.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <utility>

#include "bootstrap.h"
#include "fast_quantiles.h"
#include "math_policy.h"
#include "orvalia/likelihood_fits.h"
#include "orvalia/ml_fits.h"
#include "orvalia/moment_fits.h"
#include "orvalia/numfmt.h"
#include "orvalia/parallel.h"
#include "pearson3.h"

namespace orvalia {

namespace {

using detail::bootstrapLimits;
using detail::correlation;
using detail::exceedance;
using detail::MathPolicy;
using detail::Normal;
using detail::Pearson3;
using detail::plottingProbabilities;
using detail::QuantileReplicates;
using detail::ReplicateProgress;
using detail::sortedUniforms;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using ChiSquared = boost::math::chi_squared_distribution<double, MathPolicy>;

// Parameters each method estimates, taken off the chi-square's degrees of freedom.
constexpr std::array<int, kMethodCount> kParameterCount = {2, 3, 2};

// The four statistics of a sorted sample against a distribution, from the values'
// F and 1 − F and their quantile scores at the plotting positions.
struct Statistics {
    double ks = 0;
    double ad = 0;
    double ppcc = 0;
    double chi2 = 0;
};

// The uniforms of one replicate, sorted, with the forms the samplers start from.
struct Draws {
    std::vector<double> u;
    std::vector<double> logLogs;  // ln(−ln u), falling as u rises
    std::vector<double> z;        // Φ⁻¹(u)
};

// One sample and its fit. F and 1 − F are each computed in their own tail, so that
// both logarithms keep their digits.
struct Workspace {
    std::vector<double> values;  // sorted; logs for Log-Pearson III
    std::vector<double> f;       // F of each value
    std::vector<double> s;       // 1 − F of each value
    std::vector<double> logF;
    std::vector<double> logS;
    std::vector<double> scores;  // fitted quantiles (or an affine form of them)
    std::vector<int> counts;     // chi-square classes

    void resize(std::size_t n) {
        f.resize(n);
        s.resize(n);
        logF.resize(n);
        logS.resize(n);
    }
};

Statistics statistics(Workspace& w, int classes) {
    const int n = static_cast<int>(w.values.size());
    const double nn = n;
    Statistics st;
    double adSum = 0;
    w.counts.assign(classes, 0);
    for (int i = 0; i < n; ++i) {
        const double f = w.f[i];
        st.ks = std::max({st.ks, (i + 1) / nn - f, f - i / nn});
        // A² = −n − (1/n)·Σ (2i − 1)·(ln F_i + ln(1 − F_(n+1−i))), regrouped by value.
        adSum += (2 * i + 1) * w.logF[i] + (2 * (n - i) - 1) * w.logS[i];
        // F = 1 belongs to the last class; a value without a probability to the first.
        const int c = f > 0 ? static_cast<int>(std::min(f * classes, classes - 1.0)) : 0;
        ++w.counts[c];
    }
    st.ad = -nn - adSum / nn;
    if (std::isnan(st.ad)) st.ad = std::numeric_limits<double>::infinity();
    const double expected = nn / classes;
    for (int c : w.counts) st.chi2 += (c - expected) * (c - expected) / expected;
    st.ppcc = correlation(w.values, w.scores);
    return st;
}

int chiSquareClasses(int n) {
    return std::max(5, static_cast<int>(std::floor(2 * std::pow(static_cast<double>(n), 0.4))));
}

// Standard error of a Gumbel quantile with K = (x_T − x̄)/s: s·√(1 + 1.1396K + 1.1K²)/√n.
double gumbelStandardError(double sd, double k, int n) {
    return sd * std::sqrt(1 + 1.1396 * k + 1.1 * k * k) / std::sqrt(static_cast<double>(n));
}

// Standard error of y_T = ȳ + K·s by the moment estimators of a Pearson III with
// skew g, the skew estimated as well (dk = ∂K/∂g):
// s²/n·(1 + gK + K²/2·(1 + 3g²/4) + 3K·dk·(g + g³/4) + 3dk²·(2 + 3g² + 5g⁴/8)).
double lp3StandardError(double sd, double g, double k, double dk, int n) {
    const double g2 = g * g;
    const double v = 1 + g * k + k * k / 2 * (1 + 0.75 * g2) + 3 * k * dk * (g + g2 * g / 4) +
                     3 * dk * dk * (2 + 3 * g2 + 0.625 * g2 * g2);
    return sd * std::sqrt(std::max(v, 0.0) / n);
}

// The large-sample standard error of y_T = ȳ + K·s for normal logs, s·√(1 + K²/2)/√n,
// from s and the deviation K·s = y_T − ȳ: the studentiser of LogStudentized.
double normalLogStandardError(double sd, double deviation, int n) {
    return std::sqrt((sd * sd + deviation * deviation / 2) / n);
}

// The step in skew of the slopes ∂K/∂g.
constexpr double kSkewSlopeStep = 1.0 / 64;

// The exact factor and its slope in the skew at a probability.
std::pair<double, double> factorAndSlope(double g, double p) {
    const double k = Pearson3(g).quantile(p);
    const double up = Pearson3(g + kSkewSlopeStep).quantile(p);
    const double down = Pearson3(g - kSkewSlopeStep).quantile(p);
    return {k, (up - down) / (2 * kSkewSlopeStep)};
}

// Gumbel: x_T ∓ z·s·√(1 + 1.1396K + 1.1K²)/√n with K = (x_T − x̄)/s.
ConfidenceLimits gumbelLimits(const SampleStats& st, double xT, double z) {
    const double half = z * gumbelStandardError(st.stdDev, (xT - st.mean) / st.stdDev, st.count);
    return {xT - half, xT + half};
}

// Log-Pearson III: the normal approximation of the non-central t,
// K_L,U = (K ∓ √(K² − ab)) / a, a = 1 − z²/(2(n − 1)), b = K² − z²/n.
ConfidenceLimits lp3Limits(const SampleStats& st, double k, double z) {
    const double n = st.count;
    const double a = 1 - z * z / (2 * (n - 1));
    const double b = k * k - z * z / n;
    const double disc = k * k - a * b;
    if (!(a > 0) || !(disc >= 0)) return {};
    const double root = std::sqrt(disc);
    return {std::pow(10.0, st.logMean + (k - root) / a * st.logStdDev),
            std::pow(10.0, st.logMean + (k + root) / a * st.logStdDev)};
}

// Everything the bootstrap of one method gathers.
struct Tally {
    Statistics observed;
    int used = 0;
    int rejected = 0;
    int ks = 0, ad = 0, ppcc = 0, chi2 = 0;  // replicates that fit as badly or worse
    void add(const Statistics& st) {
        ++used;
        ks += st.ks >= observed.ks;
        ad += st.ad >= observed.ad;
        ppcc += st.ppcc <= observed.ppcc;
        chi2 += st.chi2 >= observed.chi2;
    }
    double p(int count) const { return used > 0 ? (1.0 + count) / (1.0 + used) : kNaN; }
};

FitStatistics fitOf(const Tally& t, int classes, int method) {
    FitStatistics fit;
    fit.ks = t.observed.ks;
    fit.ad = t.observed.ad;
    fit.ppcc = t.observed.ppcc;
    fit.chi2 = t.observed.chi2;
    fit.ksP = t.p(t.ks);
    // A value outside the range fits infinitely badly: no replicate does worse.
    fit.adP = std::isinf(t.observed.ad) ? 0 : t.p(t.ad);
    fit.ppccP = t.p(t.ppcc);
    fit.chi2P = t.p(t.chi2);
    fit.chi2Classes = classes;
    fit.chi2DegreesOfFreedom = classes - 1 - kParameterCount[method];
    fit.chi2AsymptoticP =
        boost::math::cdf(boost::math::complement(ChiSquared(fit.chi2DegreesOfFreedom), fit.chi2));
    return fit;
}

// Mean and deviation (divisor n − 1) by two passes, as the analysis forms them.
std::pair<double, double> meanAndStdDev(const std::vector<double>& v) {
    const double n = static_cast<double>(v.size());
    double sum = 0;
    for (double x : v) sum += x;
    const double mean = sum / n;
    double squares = 0;
    for (double x : v) squares += (x - mean) * (x - mean);
    return {mean, std::sqrt(squares / (n - 1))};
}

// The three methods in the bootstrap. For the fit: drawing a sorted sample from
// the method's fitted distribution at sorted uniforms, refitting it by the method's
// own estimation, and F, 1 − F and the quantile scores of the refitted
// distribution. For the limits: drawing from the method's model, refitting it by
// the model's estimator and the refitted model's quantiles at the nine periods.
// Their members are read-only during the replicates; what a replicate changes lives
// in its ReplicateWork.

// What one replicate leaves: for each method, its fit statistics (empty when it
// could not be refitted) and the refitted model's quantiles and parameters (empty
// likewise).
struct LimitReplicate {
    std::array<double, kPeriodCount> quantiles{};
    std::array<double, kPeriodCount> standardErrors{};  // not-a-number without a formula
    std::array<double, 3> parameters{};
};
struct ReplicateRecord {
    std::array<std::optional<Statistics>, kMethodCount> fit;
    std::array<std::optional<LimitReplicate>, kMethodCount> limits;
};

// The scratch space of the replicates: one per running thread, nothing in it
// outlives a replicate. The tables filled on first need are shared by the threads.
struct ReplicateWork {
    Draws draws;
    Workspace w;
    detail::FrequencyFactorsBySkew& scoreFactors;   // at the plotting positions
    detail::FrequencyFactorsBySkew& periodFactors;  // at the nine return periods
    std::vector<double> up, down;                   // factors at skews a step apart
};

// Blocks of replicates per thread: enough for the threads to share out replicates
// of uneven cost and finish together, few enough that a block's start costs nothing
// to speak of.
constexpr unsigned kBlocksPerThread = 16;

// ln(−ln p) and the Gumbel reduced variate −ln(−ln p) at the nine return periods.
std::array<double, kPeriodCount> periodLevels() {
    std::array<double, kPeriodCount> levels{};
    for (int j = 0; j < kPeriodCount; ++j)
        levels[j] = std::log(-std::log(1 - 1 / ReturnPeriods[j]));
    return levels;
}

std::vector<double> periodProbabilities() {
    std::vector<double> p(kPeriodCount);
    for (int j = 0; j < kPeriodCount; ++j) p[j] = 1 - 1 / ReturnPeriods[j];
    return p;
}

struct GumbelBoot {
    GumbelDistribution fitted;
    ReducedValues reduced;
    std::vector<double> reducedScores;  // −ln(−ln p) at the plotting positions
    std::array<double, kPeriodCount> levels;

    void draw(const Draws& d, Workspace& w) const {
        w.values.resize(d.u.size());
        for (std::size_t i = 0; i < d.u.size(); ++i)
            w.values[i] = fitted.location() - fitted.scale() * d.logLogs[i];
    }
    // The method's own estimation is consistent for its model: one replicate serves
    // the fit and the limits.
    void run(ReplicateWork& work, int classes, ReplicateRecord& record) const {
        Workspace& w = work.w;
        draw(work.draws, w);
        const auto [mean, sd] = meanAndStdDev(w.values);
        const auto d = gumbelByMoments(mean, sd, reduced);
        if (!d) return;
        evaluate(*d, w);
        w.scores = reducedScores;  // the correlation is the same for any location and scale
        record.fit[kGumbel] = statistics(w, classes);
        LimitReplicate l;
        const int n = static_cast<int>(w.values.size());
        for (int j = 0; j < kPeriodCount; ++j) {
            l.quantiles[j] = d->location() - d->scale() * levels[j];
            l.standardErrors[j] =
                gumbelStandardError(sd, gumbelFrequencyFactor(-levels[j], reduced), n);
        }
        l.parameters = {d->location(), d->scale(), 0};
        record.limits[kGumbel] = l;
    }
    static void evaluate(const GumbelDistribution& d, Workspace& w) {
        const std::size_t n = w.values.size();
        w.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double e = std::exp(-(w.values[i] - d.location()) / d.scale());
            w.f[i] = std::exp(-e);
            w.s[i] = w.f[i] < 0.5 ? 1 - w.f[i] : -std::expm1(-e);
            w.logF[i] = -e;
            w.logS[i] = std::log(w.s[i]);
        }
    }
};

struct Lp3Boot {
    LogPearson3Distribution fitted;
    detail::Pearson3ByNormalScore sampler;
    LogPearson3Distribution model;  // the skew corrected for its bias
    detail::Pearson3ByNormalScore modelSampler;

    static void draw(const LogPearson3Distribution& from, const detail::Pearson3ByNormalScore& k,
                     const Draws& d, Workspace& w) {
        w.values.resize(d.z.size());
        for (std::size_t i = 0; i < d.z.size(); ++i)
            w.values[i] = from.logMean() + from.logStdDev() * k(d.z[i]);
        if (!std::is_sorted(w.values.begin(), w.values.end()))
            std::sort(w.values.begin(), w.values.end());
    }
    // The logs' mean, deviation and skew as the analysis forms them.
    static void moments(const Workspace& w, double& mean, double& sd, double& skew) {
        const auto ms = meanAndStdDev(w.values);
        mean = ms.first;
        sd = ms.second;
        double cubes = 0;
        for (double y : w.values) cubes += (y - mean) * (y - mean) * (y - mean);
        skew = lp3Skew(static_cast<int>(w.values.size()), sd, cubes);
    }
    void run(ReplicateWork& work, int classes, ReplicateRecord& record) const {
        Workspace& w = work.w;
        double mean = 0, sd = 0, skew = 0;
        // The fit: a sample without spread or with a skew below the table's −3
        // cannot be fitted by the method.
        draw(fitted, sampler, work.draws, w);
        moments(w, mean, sd, skew);
        if (lp3TabulatedSkew(skew)) {
            if (const auto d = LogPearson3Distribution::make(mean, sd, skew)) {
                evaluate(*d, w);
                work.scoreFactors.factors(skew, w.scores);
                record.fit[kLogPearson3] = statistics(w, classes);
            }
        }
        // The limits: the skew re-estimated and corrected as in the model.
        draw(model, modelSampler, work.draws, w);
        moments(w, mean, sd, skew);
        const double corrected = correctedLogSkew(skew, static_cast<int>(w.values.size()));
        if (!LogPearson3Distribution::make(mean, sd, corrected)) return;
        work.periodFactors.factors(corrected, w.scores);
        work.periodFactors.factors(corrected + kSkewSlopeStep, work.up);
        work.periodFactors.factors(corrected - kSkewSlopeStep, work.down);
        const int n = static_cast<int>(w.values.size());
        LimitReplicate l;
        for (int j = 0; j < kPeriodCount; ++j) {
            l.quantiles[j] = std::pow(10.0, mean + w.scores[j] * sd);
            const double slope = (work.up[j] - work.down[j]) / (2 * kSkewSlopeStep);
            l.standardErrors[j] = lp3StandardError(sd, corrected, w.scores[j], slope, n);
        }
        l.parameters = {mean, sd, corrected};
        record.limits[kLogPearson3] = l;
    }
    static void evaluate(const LogPearson3Distribution& d, Workspace& w) {
        const Pearson3 p3(d.logSkew());
        const std::size_t n = w.values.size();
        w.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            p3.cdfAndSurvival((w.values[i] - d.logMean()) / d.logStdDev(), w.f[i], w.s[i]);
            w.logF[i] = std::log(w.f[i]);
            w.logS[i] = std::log(w.s[i]);
        }
    }
};

struct SqrtEtBoot {
    SqrtEtMaxDistribution fitted;
    std::optional<SqrtEtMaxDistribution> model;  // the data's mean and Cv in the CDF used
    std::vector<double> scoreLevels;             // ln(−ln p) at the plotting positions
    std::array<double, kPeriodCount> levels;     // ln(−ln p) at the nine return periods
    detail::SqrtEtRootByLevel root;

    void draw(const SqrtEtMaxDistribution& from, const Draws& d, Workspace& w) const {
        const double lnKappa = std::log(from.kappa());
        w.values.resize(d.u.size());
        for (std::size_t i = 0; i < d.u.size(); ++i) {
            const double t = root(d.logLogs[i] - lnKappa);
            w.values[i] = t * t / from.alpha();
        }
    }
    void run(ReplicateWork& work, int classes, ReplicateRecord& record) const {
        Workspace& w = work.w;
        // The fit: mean and the coefficient of variation with divisor n, as the
        // analysis forms them, through the same Cv polynomials; a Cv at or below
        // 0.19 or parameters that are not finite cannot be fitted.
        draw(fitted, work.draws, w);
        const auto [mean, cv] = meanAndCoefVariation(w.values);
        if (sqrtEtFittableCv(cv)) {
            if (const auto d = SqrtEtMaxDistribution::make(SqrtEtFit(mean, cv))) {
                evaluate(*d, w);
                // t² at the plotting positions: the quantiles but for the scale 1/alpha.
                const double lnKappa = std::log(d->kappa());
                w.scores.resize(scoreLevels.size());
                for (std::size_t i = 0; i < scoreLevels.size(); ++i) {
                    const double t = root(scoreLevels[i] - lnKappa);
                    w.scores[i] = t * t;
                }
                record.fit[kSqrtEtMax] = statistics(w, classes);
            }
        }
        // The limits: the replicate's mean and Cv (divisor n − 1) matched again.
        if (!model) return;
        draw(*model, work.draws, w);
        const auto [m, sd] = meanAndStdDev(w.values);
        const auto d = sqrtEtMaxByMoments(m, sd / m);
        if (!d) return;
        const double lnKappa = std::log(d->kappa());
        LimitReplicate l;
        for (int j = 0; j < kPeriodCount; ++j) {
            const double t = root(levels[j] - lnKappa);
            l.quantiles[j] = t * t / d->alpha();
            l.standardErrors[j] = kNaN;
        }
        l.parameters = {d->kappa(), d->alpha(), 0};
        record.limits[kSqrtEtMax] = l;
    }
    static void evaluate(const SqrtEtMaxDistribution& d, Workspace& w) {
        const std::size_t n = w.values.size();
        w.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // −ln F = kappa · √(1 + alpha·x) · exp(−√(alpha·x)), for x ≥ 0.
            const double ax = d.alpha() * w.values[i];
            const double m = d.kappa() * std::sqrt(1 + ax) * std::exp(-std::sqrt(ax));
            w.f[i] = std::exp(-m);
            w.s[i] = w.f[i] < 0.5 ? 1 - w.f[i] : -std::expm1(-m);
            w.logF[i] = -m;
            w.logS[i] = std::log(w.s[i]);
        }
    }
};

// Below this chance of a sample with no value at 0, the model of the data's mean and
// Cv contradicts the data it was fitted to.
constexpr double kLeastChanceOfNoZero = 0.05;

// Why the model of the data's mean and Cv cannot stand for n values all above 0, or
// empty when it can. F(0) = exp(−kappa): a high Cv asks for a small kappa, which puts
// that probability on exactly 0, and a sample of n values holds none with chance
// (1 − F(0))^n. Bootstrap replicates drawn from such a model are mostly zeros at the
// short periods, and their limits (0 to 0, or wholly below the estimate) tell nothing.
std::string sqrtEtModelMisfit(const SqrtEtMaxDistribution& model, int n) {
    const double atZero = std::exp(-model.kappa());
    if (std::pow(1 - atZero, n) >= kLeastChanceOfNoZero) return {};
    return "el modelo con la media y el coeficiente de variación de los datos pone en "
           "exactamente 0 tanta probabilidad que una muestra de " +
           std::to_string(n) + " valores sin ningún 0, como esta, tendría con él menos del 5 %";
}

// The sorted values (data units) whose F or 1 − F is 0 in the workspace just
// evaluated: outside the distribution's range.
std::vector<double> valuesOutsideRange(const Workspace& w, const std::vector<double>& sorted) {
    std::vector<double> out;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (!(w.f[i] > 0) || !(w.s[i] > 0)) out.push_back(sorted[i]);
    return out;
}

template <typename Distribution>
double aic(const std::optional<Distribution>& d, const std::vector<double>& values,
           int parameters) {
    if (!d) return kNaN;
    const auto l = logLikelihood(*d, values);
    return l ? 2.0 * parameters - 2 * l.value() : std::numeric_limits<double>::infinity();
}

// The ranking criterion of a method: the AIC of its family's maximum-likelihood fit,
// started from the model of the limits (or the method's own distribution).
double likelihoodCriterion(const ExtendedResult& e, int m, const std::vector<double>& values) {
    const int k = kParameterCount[m];
    if (m == kGumbel) {
        const auto ml = fitEv1Ml(values, *e.gumbel);
        return aic(ml ? std::optional(ml.value().distribution) : std::nullopt, values, k);
    }
    if (m == kLogPearson3) {
        const auto& start = e.lpiiiModel ? e.lpiiiModel : e.lpiii;
        return start ? aic(logPearson3ByLikelihood(values, *start), values, k) : kNaN;
    }
    const auto& start = e.sqrtEtMaxModel ? e.sqrtEtMaxModel : e.sqrtEtMax;
    return start ? aic(sqrtEtMaxByLikelihood(values, *start), values, k) : kNaN;
}

std::vector<ObservedValue> observedValues(const std::vector<double>& values, double a) {
    const int n = static_cast<int>(values.size());
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Largest first; equal values keep their order in the file.
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return values[i] > values[j]; });
    std::vector<ObservedValue> out(n);
    for (int m = 1; m <= n; ++m) {
        const double q = exceedance(m, n, a);
        out[m - 1] = {values[order[m - 1]], m, q, 1 / q};
    }
    return out;
}

// The model's quantile of each method at a non-exceedance probability p.
double modelQuantile(const ExtendedResult& e, int m, double p) {
    if (m == kGumbel) return e.gumbel ? quantile(*e.gumbel, p) : kNaN;
    if (m == kLogPearson3) return e.lpiiiModel ? quantile(*e.lpiiiModel, p) : kNaN;
    return e.sqrtEtMaxModel ? quantile(*e.sqrtEtMaxModel, p) : kNaN;
}

// The acceleration Σd³/(6·(Σd²)^1.5) of the jackknife's quantiles at p, d = θ̄ − θ_(i).
// logs: of the quantiles' base-10 logarithms.
template <typename Distribution>
double acceleration(const std::vector<Distribution>& jackknife, double p, bool logs) {
    if (jackknife.size() < 3) return kNaN;
    std::vector<double> q;
    q.reserve(jackknife.size());
    for (const Distribution& d : jackknife)
        q.push_back(logs ? log10Of(quantile(d, p)) : quantile(d, p));
    const double mean = std::accumulate(q.begin(), q.end(), 0.0) / static_cast<double>(q.size());
    double squares = 0, cubes = 0;
    for (double x : q) {
        const double d = mean - x;
        squares += d * d;
        cubes += d * d * d;
    }
    return squares > 0 ? cubes / (6 * std::pow(squares, 1.5)) : 0;
}

double modelAcceleration(const ExtendedResult& e, int m, double p) {
    if (intervalOf(e.options.interval, Method(m)) != BootstrapInterval::Accelerated) return kNaN;
    if (m == kGumbel) return acceleration(e.gumbelJackknife, p, false);
    if (m == kLogPearson3) return acceleration(e.lpiiiJackknife, p, true);
    return acceleration(e.sqrtEtJackknife, p, false);
}

// The models refitted to the sorted data without value i, for every i.
void jackknife(ExtendedResult& e, const std::vector<double>& sorted, const ReducedValues& reduced) {
    const int n = static_cast<int>(sorted.size());
    std::vector<double> rest(n - 1), logs(n - 1);
    // The logarithms of the sorted values, taken once for all n refits.
    std::vector<double> sortedLogs;
    if (e.lpiiiModel) {
        sortedLogs.resize(n);
        for (int k = 0; k < n; ++k) sortedLogs[k] = log10Of(sorted[k]);
    }
    for (int i = 0; i < n; ++i) {
        std::copy(sorted.begin(), sorted.begin() + i, rest.begin());
        std::copy(sorted.begin() + i + 1, sorted.end(), rest.begin() + i);
        const auto [mean, sd] = meanAndStdDev(rest);
        if (e.gumbel)
            if (const auto d = gumbelByMoments(mean, sd, reduced)) e.gumbelJackknife.push_back(*d);
        if (e.sqrtEtMaxModel)
            if (const auto d = sqrtEtMaxByMoments(mean, sd / mean)) e.sqrtEtJackknife.push_back(*d);
        if (e.lpiiiModel) {
            std::copy(sortedLogs.begin(), sortedLogs.begin() + i, logs.begin());
            std::copy(sortedLogs.begin() + i + 1, sortedLogs.end(), logs.begin() + i);
            const auto [lm, ls] = meanAndStdDev(logs);
            double cubes = 0;
            for (double y : logs) cubes += (y - lm) * (y - lm) * (y - lm);
            const double g = correctedLogSkew(lp3Skew(n - 1, ls, cubes), n - 1);
            if (const auto d = LogPearson3Distribution::make(lm, ls, g))
                e.lpiiiJackknife.push_back(*d);
        }
    }
}

// The standard error of the model's quantile by its family's formula; NaN without one.
double modelStandardError(const AnalysisResult& r, const ExtendedResult& e, int m, double p) {
    const int n = r.stats.count;
    if (m == kGumbel)
        return gumbelStandardError(r.stats.stdDev,
                                   gumbelFrequencyFactor(-std::log(-std::log(p)), r.reduced), n);
    if (m == kLogPearson3 && e.lpiiiModel) {
        if (intervalOf(e.options.interval, kLogPearson3) == BootstrapInterval::LogStudentized)
            return normalLogStandardError(
                e.lpiiiModel->logStdDev(),
                log10Of(quantile(*e.lpiiiModel, p)) - e.lpiiiModel->logMean(), n);
        const auto [k, slope] = factorAndSlope(e.lpiiiModel->logSkew(), p);
        return lp3StandardError(e.lpiiiModel->logStdDev(), e.lpiiiModel->logSkew(), k, slope, n);
    }
    return kNaN;
}

// A lower limit below 0 given as 0; true when it was.
bool clipLowerLimit(ConfidenceLimits& l) {
    if (!(l.lower < 0)) return false;
    l.lower = 0;
    return true;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : separator) + parts[i];
    return out;
}

std::string periodList(const std::vector<int>& rows) {
    std::vector<std::string> parts;
    for (int j : rows) parts.push_back(ReturnPeriodTexts[j]);
    return joined(parts, ", ");
}

}  // namespace

std::string limitsOrigin(const ExtendedOptions& o) {
    if (o.limitsMethod == LimitsMethod::Formula)
        return "fórmulas publicadas, que suponen conocida la asimetría (Gumbel y Log-Pearson III); "
               "SQRT-ET max, que no tiene fórmula, por bootstrap paramétrico";
    const char* interval = "";
    switch (o.interval) {
        case BootstrapInterval::ByMethod:
            interval =
                "percentil corregido por sesgo (BC) para Gumbel y SQRT-ET max, percentil-t de "
                "los logaritmos para Log-Pearson III";
            break;
        case BootstrapInterval::BiasCorrected:
            interval = "percentil corregido por sesgo (BC)";
            break;
        case BootstrapInterval::Basic:
            interval = "básico";
            break;
        case BootstrapInterval::Percentile:
            interval = "percentil";
            break;
        case BootstrapInterval::Studentized:
            interval = "percentil-t";
            break;
        case BootstrapInterval::Accelerated:
            interval = "percentil corregido y acelerado (BCa)";
            break;
        case BootstrapInterval::LogStudentized:
            interval = "percentil-t de los logaritmos";
            break;
    }
    return std::string("bootstrap paramétrico del modelo de cada método, intervalo ") + interval;
}

std::string returnPeriodText(double years, char sep) {
    if (std::isnan(years)) return {};
    if (years > 1e6) return "> 1000000";  // +infinity too
    return formatNumber(years, kQuantilePattern, sep);
}

double plottingPositionConstant(PlottingPosition position) {
    switch (position) {
        case PlottingPosition::Weibull:
            return 0;
        case PlottingPosition::Gringorten:
            return 0.44;
        case PlottingPosition::Cunnane:
            return 0.40;
        case PlottingPosition::Hazen:
            return 0.5;
    }
    return 0;
}

std::optional<PlottingPosition> plottingPositionNamed(const std::string& key) {
    for (int i = 0; i < kPlottingPositionCount; ++i)
        if (key == PlottingPositionKeys[i]) return PlottingPosition(i);
    return std::nullopt;
}

std::optional<LimitsMethod> limitsMethodNamed(const std::string& key) {
    for (int i = 0; i < kLimitsMethodCount; ++i)
        if (key == LimitsMethodKeys[i]) return LimitsMethod(i);
    return std::nullopt;
}

std::optional<std::string> checkExtendedOptions(const ExtendedOptions& o) {
    const int position = static_cast<int>(o.plottingPosition);
    if (position < 0 || position >= kPlottingPositionCount)
        return std::string("La posición de trazado no es ninguna de las conocidas.");
    if (!(o.confidenceLevel > 0 && o.confidenceLevel < 1))
        return std::string("El nivel de confianza debe ser mayor que 0 y menor que 1.");
    if (o.replicates < kMinReplicates || o.replicates > kMaxReplicates)
        return "El número de réplicas debe estar entre " + std::to_string(kMinReplicates) + " y " +
               std::to_string(kMaxReplicates) + ".";
    for (double v : o.values)
        if (!std::isfinite(v))
            return std::string("Los valores a evaluar deben ser números finitos.");
    const int limits = static_cast<int>(o.limitsMethod);
    if (limits < 0 || limits >= kLimitsMethodCount)
        return std::string("El método de los límites no es ninguno de los conocidos.");
    const int interval = static_cast<int>(o.interval);
    if (interval < 0 || interval >= kBootstrapIntervalCount)
        return std::string("El intervalo bootstrap no es ninguno de los conocidos.");
    return std::nullopt;
}

BootstrapInterval intervalOf(BootstrapInterval kind, Method m) {
    if (m == kLogPearson3)
        return kind == BootstrapInterval::ByMethod ? BootstrapInterval::LogStudentized : kind;
    return kind == BootstrapInterval::ByMethod || kind == BootstrapInterval::LogStudentized
               ? BootstrapInterval::BiasCorrected
               : kind;
}

std::vector<int> ranksSmallestFirst(const std::vector<double>& values,
                                    const std::vector<bool>& ranked) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (ranked[i]) order.push_back(i);
    // Smallest first; not-a-number last; ties in the order given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        if (std::isnan(values[j])) return !std::isnan(values[i]);
        return values[i] < values[j];
    });
    std::vector<int> ranks(values.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) ranks[order[k]] = static_cast<int>(k) + 1;
    return ranks;
}

std::array<int, kMethodCount> rankByCriterion(const std::array<double, kMethodCount>& values,
                                              const std::array<bool, kMethodCount>& fitted) {
    const std::vector<double> all(values.begin(), values.end());
    const std::vector<bool> ranked(fitted.begin(), fitted.end());
    const std::vector<int> ranks = ranksSmallestFirst(all, ranked);
    std::array<int, kMethodCount> out{};
    std::copy(ranks.begin(), ranks.end(), out.begin());
    return out;
}

const char* warningCode(ExtendedWarning::Kind kind) {
    switch (kind) {
        case ExtendedWarning::Kind::ValueOutsideRange:
            return "value-outside-range";
        case ExtendedWarning::Kind::LowerLimitClipped:
            return "lower-limit-clipped";
        case ExtendedWarning::Kind::LimitsWithheld:
            return "limits-withheld";
        case ExtendedWarning::Kind::EstimateOutsideLimits:
            return "estimate-outside-limits";
    }
    return "";
}

std::string describe(const ExtendedWarning& w, char sep) {
    const std::string method = std::string(MethodNames[w.method]) + ": ";
    std::vector<std::string> parts;
    switch (w.kind) {
        case ExtendedWarning::Kind::ValueOutsideRange:
            for (double v : w.values) parts.push_back(shortestNumber(v, sep));
            return method + (w.values.size() == 1 ? "el valor " : "los valores ") +
                   joined(parts, "; ") + (w.values.size() == 1 ? " queda" : " quedan") +
                   " fuera del intervalo de la distribución ajustada: su A² es infinito (∞) y su "
                   "valor p, 0.";
        case ExtendedWarning::Kind::LowerLimitClipped:
            return method + "el límite inferior salía negativo en T = " + periodList(w.rows) +
                   " años; se da como 0, pues los datos son todos positivos.";
        case ExtendedWarning::Kind::LimitsWithheld:
            return method + "no se dan límites de confianza: " + w.reason + ".";
        case ExtendedWarning::Kind::EstimateOutsideLimits:
            for (std::size_t i = 0; i < w.rows.size(); ++i)
                parts.push_back(
                    std::string("T = ") + ReturnPeriodTexts[w.rows[i]] + ", " +
                    formatFigure(w.values[i], kQuantilePattern, sep) + ", " +
                    formatFigure(std::fabs(w.excess[i]) * 100, "#0.0", sep) + " % " +
                    (w.excess[i] < 0 ? "por debajo del inferior" : "por encima del superior"));
            return method +
                   "el cuantil de la tabla de resultados queda fuera de los límites del modelo (" +
                   joined(parts, "; ") + ").";
    }
    return {};
}

ValueReturnPeriods returnPeriodsOf(const ExtendedResult& e, double value) {
    ValueReturnPeriods out{value, {kNaN, kNaN, kNaN}};
    if (e.gumbel) out.returnPeriod[kGumbel] = returnPeriod(*e.gumbel, value);
    if (e.lpiii && e.lpiiiCurve) {
        // The inverse of the results table's curve; a value at or below 0 lies below it.
        const double t = value > 0
                             ? e.lpiiiCurve->returnPeriodOf((log10Of(value) - e.lpiii->logMean()) /
                                                            e.lpiii->logStdDev())
                             : 1.0;
        out.returnPeriod[kLogPearson3] = t;
    }
    if (e.sqrtEtMax) out.returnPeriod[kSqrtEtMax] = returnPeriod(*e.sqrtEtMax, value);
    return out;
}

Result<ExtendedResult, ExtendedStop> analyzeExtended(const AnalysisResult& r,
                                                     const ExtendedOptions& options,
                                                     const ExtendedProgress& progress) {
    if (const auto bad = checkExtendedOptions(options))
        return ExtendedStop{ExtendedStop::Kind::BadOptions, *bad};

    ExtendedResult e;
    e.analysis = r;
    e.options = options;
    e.z = boost::math::quantile(Normal(), (1 + options.confidenceLevel) / 2);
    const SampleStats& st = r.stats;
    const int n = st.count;
    const double c = options.confidenceLevel;
    const double a = plottingPositionConstant(options.plottingPosition);
    const auto& q = r.results.quantile;

    if (r.available(kGumbel)) e.gumbel = gumbelDistribution(st, r.reduced);
    if (r.available(kLogPearson3)) e.lpiii = logPearson3Distribution(st);
    if (r.available(kSqrtEtMax)) e.sqrtEtMax = sqrtEtMaxDistribution(r.sqrtEt);
    if (e.lpiii) {
        e.lpiiiCurve.emplace(e.lpiii->logSkew());
        e.lpiiiModel = LogPearson3Distribution::make(st.logMean, st.logStdDev,
                                                     correctedLogSkew(st.logSkew, n));
    }
    if (e.sqrtEtMax) e.sqrtEtMaxModel = sqrtEtMaxByMoments(st.mean, st.stdDev / st.mean);

    e.observed = observedValues(r.sample.values, a);
    for (double v : options.values) e.values.push_back(returnPeriodsOf(e, v));

    // The observed statistics, each method against its own fitted distribution.
    const int classes = chiSquareClasses(n);
    const std::vector<double> probabilities = plottingProbabilities(n, a);
    std::vector<double> sorted = r.sample.values;
    std::sort(sorted.begin(), sorted.end());
    std::array<Tally, kMethodCount> tally;
    std::array<std::vector<double>, kMethodCount> outside;
    Workspace w;
    const std::array<double, kPeriodCount> levels = periodLevels();

    std::optional<GumbelBoot> gumbelBoot;
    if (e.gumbel) {
        std::vector<double> scores(n);
        for (int i = 0; i < n; ++i) scores[i] = -std::log(-std::log(probabilities[i]));
        w.values = sorted;
        GumbelBoot::evaluate(*e.gumbel, w);
        w.scores = scores;
        tally[kGumbel].observed = statistics(w, classes);
        outside[kGumbel] = valuesOutsideRange(w, sorted);
        gumbelBoot = GumbelBoot{*e.gumbel, r.reduced, std::move(scores), levels};
    }
    std::optional<Lp3Boot> lp3Boot;
    if (e.lpiii && e.lpiiiModel) {
        w.values.resize(n);
        for (int i = 0; i < n; ++i) w.values[i] = log10Of(sorted[i]);
        Lp3Boot::evaluate(*e.lpiii, w);
        const Pearson3 p3(e.lpiii->logSkew());
        w.scores.resize(n);
        for (int i = 0; i < n; ++i) w.scores[i] = p3.quantile(probabilities[i]);
        tally[kLogPearson3].observed = statistics(w, classes);
        outside[kLogPearson3] = valuesOutsideRange(w, sorted);
        lp3Boot.emplace(Lp3Boot{*e.lpiii, detail::Pearson3ByNormalScore(e.lpiii->logSkew()),
                                *e.lpiiiModel,
                                detail::Pearson3ByNormalScore(e.lpiiiModel->logSkew())});
    }
    std::optional<SqrtEtBoot> sqrtEtBoot;
    if (e.sqrtEtMax) {
        w.values = sorted;
        SqrtEtBoot::evaluate(*e.sqrtEtMax, w);
        w.scores.resize(n);
        for (int i = 0; i < n; ++i) w.scores[i] = quantile(*e.sqrtEtMax, probabilities[i]);
        tally[kSqrtEtMax].observed = statistics(w, classes);
        outside[kSqrtEtMax] = valuesOutsideRange(w, sorted);
        std::vector<double> scoreLevels(n);
        for (int i = 0; i < n; ++i) scoreLevels[i] = std::log(-std::log(probabilities[i]));
        sqrtEtBoot.emplace(
            SqrtEtBoot{*e.sqrtEtMax, e.sqrtEtMaxModel, std::move(scoreLevels), levels, {}});
    }

    // The parametric bootstrap: replicate b takes the draws b·(n + 1) onwards of the
    // seeded stream, n + 1 for its n sorted uniforms, and the same uniforms serve
    // every method. It leaves its figures in records[b] and touches nothing else but
    // its ReplicateWork, so that the records can be combined in the order of b.
    // The replicates run in blocks of consecutive ones on a pool of threads; each
    // worker has a ReplicateWork of its own and draws a block from its own copy of the
    // stream at the block's first draw (BlockStreams), so the records are the same
    // bits whichever worker ran a replicate and however many there are. The tables of
    // frequency factors by skew are filled on first need and shared
    // (FrequencyFactorsBySkew).
    const int total = options.replicates;
    std::vector<ReplicateRecord> records(total);
    detail::FrequencyFactorsBySkew scoreFactors(probabilities);
    detail::FrequencyFactorsBySkew periodFactors(periodProbabilities());
    const unsigned threads = std::min(options.threads > 0 ? options.threads : defaultThreadCount(),
                                      static_cast<unsigned>(total));
    ThreadPool pool(threads);
    std::vector<std::optional<ReplicateWork>> works(pool.threads());
    const std::size_t blocks = pool.blockCount(static_cast<std::size_t>(total), kBlocksPerThread);
    detail::BlockStreams streams(options.seed, static_cast<std::size_t>(total), blocks,
                                 static_cast<std::uint64_t>(n) + 1);
    ReplicateProgress counter(progress.report, total);
    std::atomic<bool> cancelled{false};
    // Block k of the replicates, on a worker's own ReplicateWork and copy of the stream.
    auto replicates = [&](std::size_t k, unsigned worker) {
        std::optional<ReplicateWork>& slot = works[worker];
        if (!slot) {
            slot.emplace(ReplicateWork{{}, {}, scoreFactors, periodFactors, {}, {}});
            slot->draws.u.resize(n);
            slot->draws.logLogs.resize(n);
            slot->draws.z.resize(n);
        }
        ReplicateWork& work = *slot;
        std::mt19937_64 rng = streams.at(k);
        const std::size_t end = ThreadPool::blockBegin(total, blocks, k + 1);
        for (std::size_t b = ThreadPool::blockBegin(total, blocks, k); b < end; ++b) {
            if (progress.cancel != nullptr && progress.cancel->load(std::memory_order_relaxed)) {
                cancelled = true;
                return;
            }
            Draws& draws = work.draws;
            sortedUniforms(rng, draws.u);
            if (gumbelBoot || sqrtEtBoot)
                for (int i = 0; i < n; ++i) draws.logLogs[i] = std::log(-std::log(draws.u[i]));
            if (lp3Boot)
                for (int i = 0; i < n; ++i)
                    draws.z[i] = boost::math::quantile(Normal(), draws.u[i]);
            if (gumbelBoot) gumbelBoot->run(work, classes, records[b]);
            if (lp3Boot) lp3Boot->run(work, classes, records[b]);
            if (sqrtEtBoot) sqrtEtBoot->run(work, classes, records[b]);
            counter.replicateDone();
        }
        streams.handOn(k + 1, rng);
    };
    // Beside the replicates, as the pool's first item, the work that does not need
    // them: the jackknife of the models and the ranking criterion of each method.
    std::array<bool, kMethodCount> fitted{};
    for (int m = 0; m < kMethodCount; ++m)
        fitted[m] = (m == kGumbel && e.gumbel) || (m == kLogPearson3 && e.lpiii) ||
                    (m == kSqrtEtMax && e.sqrtEtMax);
    std::array<double, kMethodCount> criterion{kNaN, kNaN, kNaN};
    auto beside = [&] {
        if (progress.cancel != nullptr && progress.cancel->load(std::memory_order_relaxed)) return;
        jackknife(e, sorted, r.reduced);
        for (int m = 0; m < kMethodCount; ++m)
            if (fitted[m]) criterion[m] = likelihoodCriterion(e, m, sorted);
    };
    pool.parallelFor(
        blocks + 1,
        [&](std::size_t item, unsigned worker) {
            if (item == 0) return beside();
            replicates(item - 1, worker);
        },
        &cancelled);
    if (cancelled) return ExtendedStop{ExtendedStop::Kind::Cancelled, "Cálculo cancelado."};

    // The records in the order of the replicates.
    std::array<std::array<QuantileReplicates, kPeriodCount>, kMethodCount> replicateQuantiles;
    for (const ReplicateRecord& record : records) {
        for (int m = 0; m < kMethodCount; ++m) {
            if (record.fit[m])
                tally[m].add(*record.fit[m]);
            else
                ++tally[m].rejected;
            if (!record.limits[m]) continue;
            const LimitReplicate& l = *record.limits[m];
            const auto& par = l.parameters;
            const bool logT = m == kLogPearson3 && intervalOf(options.interval, kLogPearson3) ==
                                                       BootstrapInterval::LogStudentized;
            for (int j = 0; j < kPeriodCount; ++j) {
                replicateQuantiles[m][j].values.push_back(l.quantiles[j]);
                if (logT)
                    replicateQuantiles[m][j].standardErrors.push_back(
                        normalLogStandardError(par[1], log10Of(l.quantiles[j]) - par[0], n));
                else if (m != kSqrtEtMax)
                    replicateQuantiles[m][j].standardErrors.push_back(l.standardErrors[j]);
            }
            if (m == kGumbel)
                e.gumbelReplicates.push_back(*GumbelDistribution::make(par[0], par[1]));
            if (m == kLogPearson3)
                e.lpiiiReplicates.push_back(*LogPearson3Distribution::make(par[0], par[1], par[2]));
            if (m == kSqrtEtMax) e.sqrtEtReplicates.push_back({par[0], par[1]});
        }
    }
    records.clear();

    // Limits, fit, warnings and ranking.
    const bool formula = options.limitsMethod == LimitsMethod::Formula;
    for (int m = 0; m < kMethodCount; ++m) {
        if (!fitted[m]) continue;
        MethodExtended me;
        me.fit = fitOf(tally[m], classes, m);
        me.usedReplicates = tally[m].used;
        me.rejectedReplicates = tally[m].rejected;
        me.usedLimitReplicates = static_cast<int>(replicateQuantiles[m][0].values.size());
        if (!outside[m].empty())
            e.warnings.push_back(
                {ExtendedWarning::Kind::ValueOutsideRange, Method(m), outside[m], {}, {}, {}});

        const bool byFormula = formula && m != kSqrtEtMax;
        std::string withheld;
        if (!byFormula) {
            if (m == kSqrtEtMax && !e.sqrtEtMaxModel)
                withheld =
                    "ninguna distribución SQRT-ET max tiene la media y el coeficiente de "
                    "variación de los datos";
            else if (m == kSqrtEtMax && st.coefVariation > kKappaFixedCoefVariation)
                // Where the method fixes kappa at 1 (class 0), the model of the data's
                // mean and Cv stands for the data only if it leaves room for them.
                withheld = sqrtEtModelMisfit(*e.sqrtEtMaxModel, n);
            if (withheld.empty() && 2 * me.usedLimitReplicates < total)
                withheld = "menos de la mitad de las réplicas del bootstrap se pudieron ajustar";
        }
        ExtendedWarning clipped{
            ExtendedWarning::Kind::LowerLimitClipped, Method(m), {}, {}, {}, {}};
        ExtendedWarning beyond{
            ExtendedWarning::Kind::EstimateOutsideLimits, Method(m), {}, {}, {}, {}};
        bool unformed = false;
        for (int j = 0; j < kPeriodCount && withheld.empty(); ++j) {
            ConfidenceLimits& l = me.limits[j];
            if (byFormula) {
                l = m == kGumbel ? gumbelLimits(st, q[kGumbel][j], e.z)
                                 : lp3Limits(st, r.lp3Factors[j], e.z);
                unformed = unformed || std::isnan(l.lower);
            } else {
                const double p = 1 - 1 / ReturnPeriods[j];
                l = bootstrapLimits(replicateQuantiles[m][j], modelQuantile(e, m, p),
                                    modelStandardError(r, e, m, p), modelAcceleration(e, m, p), c,
                                    intervalOf(options.interval, Method(m)), m != kGumbel);
                if (l.lower >= l.upper || l.upper <= 0) {
                    withheld = "el intervalo degenera en T = " + std::string(ReturnPeriodTexts[j]) +
                               " años (límite superior no mayor que el inferior ni que 0)";
                    break;
                }
            }
            if (clipLowerLimit(l)) clipped.rows.push_back(j);
            const double x = q[m][j];
            if (x < l.lower || x > l.upper) {
                const double limit = x < l.lower ? l.lower : l.upper;
                beyond.rows.push_back(j);
                beyond.values.push_back(x);
                beyond.excess.push_back((x - limit) / limit);
            }
        }
        if (unformed)
            withheld =
                "la aproximación de la t no central no existe con tan pocos datos a este nivel";
        if (!withheld.empty()) {
            // Withheld at every period: none of the limits formed so far is shown.
            me.limits = {};
            e.warnings.push_back(
                {ExtendedWarning::Kind::LimitsWithheld, Method(m), {}, {}, {}, withheld});
        } else {
            if (!clipped.rows.empty()) e.warnings.push_back(clipped);
            if (!beyond.rows.empty()) e.warnings.push_back(beyond);
        }

        me.fit.rankValue = criterion[m];
        e.methods[m] = me;
    }
    const auto ranks = rankByCriterion(criterion, fitted);
    for (int m = 0; m < kMethodCount; ++m)
        if (e.methods[m]) e.methods[m]->fit.rank = ranks[m];
    return e;
}

namespace {

// Limits withheld at the nine periods are withheld everywhere.
bool limitsWithheld(const ExtendedResult& e, int m) {
    return std::isnan(e.methods[m]->limits[0].lower);
}

// Whether the limits of method m at a period off the nine come from its replicates.
bool limitsFromReplicates(const ExtendedResult& e, int m) {
    if (!e.methods[m] || limitsWithheld(e, m)) return false;
    if (m == kGumbel) return e.gumbel && e.options.limitsMethod != LimitsMethod::Formula;
    if (m == kLogPearson3)
        return e.lpiii && e.lpiiiCurve && e.options.limitsMethod != LimitsMethod::Formula;
    return e.sqrtEtMax.has_value();
}

// The kept replicates' quantiles of method m at p, each by its exact quantile, with the
// standard errors its interval needs.
QuantileReplicates exactReplicates(const ExtendedResult& e, int m, double p) {
    const AnalysisResult& r = e.analysis;
    const int n = r.stats.count;
    const bool studentized = e.options.interval == BootstrapInterval::Studentized;
    QuantileReplicates replicates;
    if (m == kGumbel) {
        const double k = gumbelFrequencyFactor(-std::log(-std::log(p)), r.reduced);
        for (const GumbelDistribution& d : e.gumbelReplicates) {
            replicates.values.push_back(quantile(d, p));
            if (studentized)
                replicates.standardErrors.push_back(
                    gumbelStandardError(d.scale() * r.reduced.sigmaN, k, n));
        }
    } else if (m == kLogPearson3) {
        const bool logT =
            intervalOf(e.options.interval, kLogPearson3) == BootstrapInterval::LogStudentized;
        for (const LogPearson3Distribution& d : e.lpiiiReplicates) {
            if (logT) {
                const double x = quantile(d, p);
                replicates.values.push_back(x);
                replicates.standardErrors.push_back(
                    normalLogStandardError(d.logStdDev(), log10Of(x) - d.logMean(), n));
            } else if (studentized) {
                const auto [kb, slope] = factorAndSlope(d.logSkew(), p);
                replicates.values.push_back(std::pow(10.0, d.logMean() + kb * d.logStdDev()));
                replicates.standardErrors.push_back(
                    lp3StandardError(d.logStdDev(), d.logSkew(), kb, slope, n));
            } else {
                replicates.values.push_back(quantile(d, p));
            }
        }
    } else {
        replicates.values.reserve(e.sqrtEtReplicates.size());
        for (const SqrtEtParameters& par : e.sqrtEtReplicates)
            if (const auto d = SqrtEtMaxDistribution::make(par))
                replicates.values.push_back(quantile(*d, p));
    }
    return replicates;
}

// Each method's quantile and limits at T > 1; replicatesOf(m) gives the replicates'
// quantiles of method m at T where its limits come from them.
template <typename ReplicatesOf>
std::array<QuantileEstimate, kMethodCount> estimatesAt(const ExtendedResult& e, double t,
                                                       ReplicatesOf&& replicatesOf) {
    const AnalysisResult& r = e.analysis;
    std::array<QuantileEstimate, kMethodCount> out{};
    if (!(t > 1)) return out;
    const double p = 1 - 1 / t;
    const SampleStats& st = r.stats;
    int row = -1;
    for (int j = 0; j < kPeriodCount; ++j)
        if (ReturnPeriods[j] == t) row = j;
    const double c = e.options.confidenceLevel;
    const bool formula = e.options.limitsMethod == LimitsMethod::Formula;
    // The limits of the model's quantile at p from the kept replicates.
    auto bootstrap = [&](int m) {
        ConfidenceLimits l = bootstrapLimits(
            replicatesOf(m), modelQuantile(e, m, p), modelStandardError(r, e, m, p),
            modelAcceleration(e, m, p), c, intervalOf(e.options.interval, Method(m)), m != kGumbel);
        clipLowerLimit(l);
        return l;
    };

    if (e.gumbel && e.methods[kGumbel]) {
        if (row >= 0) {
            out[kGumbel] = {r.results.quantile[kGumbel][row], e.methods[kGumbel]->limits[row]};
        } else {
            const double x = quantile(*e.gumbel, p);
            ConfidenceLimits l;
            if (formula) {
                l = gumbelLimits(st, x, e.z);
                clipLowerLimit(l);
            } else if (limitsFromReplicates(e, kGumbel)) {
                l = bootstrap(kGumbel);
            }
            out[kGumbel] = {x, l};
        }
    }
    if (e.lpiii && e.lpiiiCurve && e.methods[kLogPearson3]) {
        if (row >= 0) {
            out[kLogPearson3] = {r.results.quantile[kLogPearson3][row],
                                 e.methods[kLogPearson3]->limits[row]};
        } else {
            const double k = e.lpiiiCurve->factor(t);
            ConfidenceLimits l;
            if (formula)
                l = lp3Limits(st, k, e.z);
            else if (limitsFromReplicates(e, kLogPearson3))
                l = bootstrap(kLogPearson3);
            out[kLogPearson3] = {std::pow(10.0, st.logMean + k * st.logStdDev), l};
        }
    }
    if (e.sqrtEtMax && e.methods[kSqrtEtMax]) {
        if (row >= 0) {
            out[kSqrtEtMax] = {r.results.quantile[kSqrtEtMax][row],
                               e.methods[kSqrtEtMax]->limits[row]};
        } else {
            ConfidenceLimits l;
            if (limitsFromReplicates(e, kSqrtEtMax)) l = bootstrap(kSqrtEtMax);
            out[kSqrtEtMax] = {quantile(*e.sqrtEtMax, p), l};
        }
    }
    return out;
}

// Whether T is one of the nine tabulated return periods.
bool tabulatedPeriod(double t) {
    return std::find(ReturnPeriods.begin(), ReturnPeriods.end(), t) != ReturnPeriods.end();
}

}  // namespace

std::array<QuantileEstimate, kMethodCount> quantilesAt(const ExtendedResult& e, double t) {
    const double p = 1 - 1 / t;
    return estimatesAt(e, t, [&](int m) { return exactReplicates(e, m, p); });
}

std::vector<std::array<QuantileEstimate, kMethodCount>> drawnQuantilesAt(
    const ExtendedResult& e, const std::vector<double>& periods, unsigned threads) {
    // The periods whose limits take the replicates' quantiles: above one year and off
    // the nine, whose figures are the tables'.
    std::vector<std::size_t> slotOf(periods.size(), 0);
    std::vector<double> probabilities;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const double t = periods[i];
        if (!(t > 1) || tabulatedPeriod(t)) continue;
        slotOf[i] = probabilities.size();
        probabilities.push_back(1 - 1 / t);
    }
    const std::size_t slots = probabilities.size();
    const int n = e.analysis.stats.count;

    // Log-Pearson III: each replicate's factors at every period at once, from the
    // exact factors at a grid of skews (FrequencyFactorsBySkew); the percentile and
    // log-studentized intervals need the factor, the studentized one its slope in the
    // skew too, as the bootstrap forms them.
    std::vector<QuantileReplicates> lp3(slots);
    if (slots > 0 && limitsFromReplicates(e, kLogPearson3)) {
        const BootstrapInterval kind = intervalOf(e.options.interval, kLogPearson3);
        const bool errors =
            kind == BootstrapInterval::LogStudentized || kind == BootstrapInterval::Studentized;
        const std::size_t count = e.lpiiiReplicates.size();
        for (QuantileReplicates& q : lp3) {
            q.values.resize(count);
            if (errors) q.standardErrors.resize(count);
        }
        detail::FrequencyFactorsBySkew table(probabilities);
        parallelFor(count, threads, [&](std::size_t b, unsigned) {
            const LogPearson3Distribution& d = e.lpiiiReplicates[b];
            std::vector<double> k, up, down;
            table.factors(d.logSkew(), k);
            if (kind == BootstrapInterval::Studentized) {
                table.factors(d.logSkew() + kSkewSlopeStep, up);
                table.factors(d.logSkew() - kSkewSlopeStep, down);
            }
            for (std::size_t j = 0; j < slots; ++j) {
                const double x = std::pow(10.0, d.logMean() + k[j] * d.logStdDev());
                lp3[j].values[b] = x;
                if (kind == BootstrapInterval::LogStudentized) {
                    lp3[j].standardErrors[b] =
                        normalLogStandardError(d.logStdDev(), log10Of(x) - d.logMean(), n);
                } else if (kind == BootstrapInterval::Studentized) {
                    const double slope = (up[j] - down[j]) / (2 * kSkewSlopeStep);
                    lp3[j].standardErrors[b] =
                        lp3StandardError(d.logStdDev(), d.logSkew(), k[j], slope, n);
                }
            }
        });
    }

    // SQRT-ET max: each replicate's roots from the interpolated table by level.
    std::vector<QuantileReplicates> sqrtEt(slots);
    if (slots > 0 && limitsFromReplicates(e, kSqrtEtMax)) {
        std::vector<SqrtEtMaxDistribution> kept;
        kept.reserve(e.sqrtEtReplicates.size());
        for (const SqrtEtParameters& par : e.sqrtEtReplicates)
            if (const auto d = SqrtEtMaxDistribution::make(par)) kept.push_back(*d);
        std::vector<double> levels(slots);
        for (std::size_t j = 0; j < slots; ++j) levels[j] = std::log(-std::log(probabilities[j]));
        for (QuantileReplicates& q : sqrtEt) q.values.resize(kept.size());
        const detail::SqrtEtRootByLevel root;
        parallelFor(kept.size(), threads, [&](std::size_t b, unsigned) {
            const double lnKappa = std::log(kept[b].kappa());
            const double alpha = kept[b].alpha();
            for (std::size_t j = 0; j < slots; ++j) {
                const double r = root(levels[j] - lnKappa);
                sqrtEt[j].values[b] = r * r / alpha;
            }
        });
    }

    std::vector<std::array<QuantileEstimate, kMethodCount>> out(periods.size());
    parallelFor(periods.size(), threads, [&](std::size_t i, unsigned) {
        const double t = periods[i];
        const double p = 1 - 1 / t;
        out[i] = estimatesAt(e, t, [&](int m) {
            if (m == kLogPearson3) return std::move(lp3[slotOf[i]]);
            if (m == kSqrtEtMax) return std::move(sqrtEt[slotOf[i]]);
            return exactReplicates(e, m, p);
        });
    });
    return out;
}

}  // namespace orvalia
