#include "orvalia/extended.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "fast_quantiles.h"
#include "math_policy.h"
#include "orvalia/numfmt.h"
#include "pearson3.h"

namespace orvalia {

namespace {

using detail::MathPolicy;
using detail::Normal;
using detail::Pearson3;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kProgressReports = 100;

using ChiSquared = boost::math::chi_squared_distribution<double, MathPolicy>;

// Parameters each method estimates, taken off the chi-square's degrees of freedom.
constexpr std::array<int, kMethodCount> kParameterCount = {2, 3, 2};

// A uniform in (0, 1) from the top 53 bits of one draw: never 0 nor 1.
double uniform(std::mt19937_64& rng) { return (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53; }

// n uniforms in rising order, distributed as the order statistics of n independent
// uniforms: the partial sums of n + 1 standard exponentials, −ln of a uniform each,
// over their total. One logarithm per value and no sort.
void sortedUniforms(std::mt19937_64& rng, std::vector<double>& u) {
    double sum = 0;
    for (double& x : u) {
        sum -= std::log(uniform(rng));
        x = sum;
    }
    sum -= std::log(uniform(rng));
    const double belowOne = std::nextafter(1.0, 0.0);
    for (double& x : u) x = std::min(x / sum, belowOne);
}

// The four statistics of a sorted sample against a distribution, from the values'
// F and 1 − F and their quantile scores at the plotting positions.
struct Statistics {
    double ks = 0;
    double ad = 0;
    double ppcc = 0;
    double chi2 = 0;
};

double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - mx;
        const double dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    return sxy / std::sqrt(sxx * syy);
}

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

// Percentile of sorted values by linear interpolation between order statistics
// (the definition most statistics packages use by default).
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return kNaN;
    const double h = (sorted.size() - 1) * p;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    if (lo + 1 >= sorted.size()) return sorted.back();
    return sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo]);
}

ConfidenceLimits percentileLimits(std::vector<double> values, double confidence) {
    std::sort(values.begin(), values.end());
    return {percentile(values, (1 - confidence) / 2), percentile(values, (1 + confidence) / 2)};
}

// Gumbel: x_T ∓ z·s·√(1 + 1.1396K + 1.1K²)/√n with K = (x_T − x̄)/s.
ConfidenceLimits gumbelLimits(const SampleStats& st, double xT, double z) {
    const double k = (xT - st.mean) / st.stdDev;
    const double half = z * st.stdDev * std::sqrt(1 + 1.1396 * k + 1.1 * k * k) /
                        std::sqrt(static_cast<double>(st.count));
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

// The plotting position's exceedance q of the value of rank m (1 = largest) among n.
double exceedance(int rank, int n, double a) { return (rank - a) / (n + 1 - 2 * a); }

// Non-exceedance probabilities 1 − q of the plotting positions, smallest value first.
std::vector<double> plottingProbabilities(int n, double a) {
    std::vector<double> p(n);
    for (int i = 0; i < n; ++i) p[i] = 1 - exceedance(n - i, n, a);
    return p;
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
    fit.adP = t.p(t.ad);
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

// The three methods in the bootstrap: drawing a sorted sample from the fitted
// distribution at sorted uniforms, refitting it by the method's own estimation,
// and F, 1 − F and the quantile scores of the refitted distribution.

struct GumbelBoot {
    GumbelDistribution fitted;
    ReducedValues reduced;
    std::vector<double> reducedScores;  // −ln(−ln p) at the plotting positions

    void draw(const Draws& d, Workspace& w) const {
        w.values.resize(d.u.size());
        for (std::size_t i = 0; i < d.u.size(); ++i)
            w.values[i] = fitted.location() - fitted.scale() * d.logLogs[i];
    }
    bool refit(Workspace& w) const {
        const auto [mean, sd] = meanAndStdDev(w.values);
        const auto d = GumbelDistribution::make(mean - reduced.yn * (sd / reduced.sigmaN),
                                                sd / reduced.sigmaN);
        if (!d) return false;
        evaluate(*d, w);
        w.scores = reducedScores;  // the correlation is the same for any location and scale
        return true;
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
    detail::FrequencyFactorsBySkew factors;

    void draw(const Draws& d, Workspace& w) const {
        w.values.resize(d.z.size());
        for (std::size_t i = 0; i < d.z.size(); ++i)
            w.values[i] = fitted.logMean() + fitted.logStdDev() * sampler(d.z[i]);
        if (!std::is_sorted(w.values.begin(), w.values.end()))
            std::sort(w.values.begin(), w.values.end());
    }
    // The logs' mean, deviation and skew as the analysis forms them; a sample
    // without spread or with a skew below the table's −3 cannot be fitted.
    bool refit(Workspace& w) {
        const auto [mean, sd] = meanAndStdDev(w.values);
        double cubes = 0;
        for (double y : w.values) cubes += (y - mean) * (y - mean) * (y - mean);
        const int n = static_cast<int>(w.values.size());
        const double skew = lp3Skew(n, sd, cubes);
        if (!(skew >= kLowestTabulatedSkew)) return false;
        const auto d = LogPearson3Distribution::make(mean, sd, skew);
        if (!d) return false;
        evaluate(*d, w);
        factors.factors(skew, w.scores);
        return true;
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
    std::vector<double> scoreLevels;                // ln(−ln p) at the plotting positions
    std::array<double, kPeriodCount> periodLevels;  // ln(−ln p) at the nine return periods
    detail::SqrtEtRootByLevel root;
    std::vector<SqrtEtParameters> kept;
    std::array<std::vector<double>, kPeriodCount> quantiles;

    void draw(const Draws& d, Workspace& w) const {
        const double lnKappa = std::log(fitted.kappa());
        w.values.resize(d.u.size());
        for (std::size_t i = 0; i < d.u.size(); ++i) {
            const double t = root(d.logLogs[i] - lnKappa);
            w.values[i] = t * t / fitted.alpha();
        }
    }
    // Mean and the coefficient of variation with divisor n, as the analysis forms
    // them, through the same Cv polynomials; a Cv at or below 0.19 or parameters
    // that are not finite cannot be fitted.
    bool refit(Workspace& w) {
        const double n = static_cast<double>(w.values.size());
        double sum = 0, squares = 0;
        for (double x : w.values) {
            sum += x;
            squares += x * x;
        }
        const double mean = sum / n;
        const double cv = coefVariation(mean, squares / n);
        if (!(cv > kMinCoefVariation)) return false;
        const auto d = SqrtEtMaxDistribution::make(SqrtEtFit(mean, cv));
        if (!d) return false;
        evaluate(*d, w);
        // t² at the plotting positions: the quantiles but for the scale 1/alpha.
        const double lnKappa = std::log(d->kappa());
        w.scores.resize(scoreLevels.size());
        for (std::size_t i = 0; i < scoreLevels.size(); ++i) {
            const double t = root(scoreLevels[i] - lnKappa);
            w.scores[i] = t * t;
        }
        kept.push_back(d->parameters());
        for (int j = 0; j < kPeriodCount; ++j) {
            const double t = root(periodLevels[j] - lnKappa);
            quantiles[j].push_back(t * t / d->alpha());
        }
        return true;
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

template <typename Boot>
void replicate(Boot& boot, const Draws& draws, Workspace& w, Tally& tally, int classes) {
    boot.draw(draws, w);
    if (!boot.refit(w)) {
        ++tally.rejected;
        return;
    }
    tally.add(statistics(w, classes));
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

}  // namespace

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
    return std::nullopt;
}

ValueReturnPeriods returnPeriodsOf(const ExtendedResult& e, double value) {
    ValueReturnPeriods out{value, {kNaN, kNaN, kNaN}};
    if (e.gumbel) out.returnPeriod[kGumbel] = returnPeriod(*e.gumbel, value);
    if (e.lpiii) out.returnPeriod[kLogPearson3] = returnPeriod(*e.lpiii, value);
    if (e.sqrtEtMax) out.returnPeriod[kSqrtEtMax] = returnPeriod(*e.sqrtEtMax, value);
    return out;
}

Result<ExtendedResult, ExtendedStop> analyzeExtended(const AnalysisResult& r,
                                                     const ExtendedOptions& options,
                                                     const ExtendedProgress& progress) {
    if (const auto bad = checkExtendedOptions(options))
        return ExtendedStop{ExtendedStop::Kind::BadOptions, *bad};

    ExtendedResult e;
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

    e.observed = observedValues(r.sample.values, a);
    for (double v : options.values) e.values.push_back(returnPeriodsOf(e, v));

    // The observed statistics, each method against its own fitted distribution.
    const int classes = chiSquareClasses(n);
    const std::vector<double> probabilities = plottingProbabilities(n, a);
    std::vector<double> sorted = r.sample.values;
    std::sort(sorted.begin(), sorted.end());
    std::array<Tally, kMethodCount> tally;
    Workspace w;

    std::optional<GumbelBoot> gumbelBoot;
    if (e.gumbel) {
        std::vector<double> scores(n);
        for (int i = 0; i < n; ++i) scores[i] = -std::log(-std::log(probabilities[i]));
        w.values = sorted;
        GumbelBoot::evaluate(*e.gumbel, w);
        w.scores = scores;
        tally[kGumbel].observed = statistics(w, classes);
        gumbelBoot = GumbelBoot{*e.gumbel, r.reduced, std::move(scores)};
    }
    std::optional<Lp3Boot> lp3Boot;
    if (e.lpiii) {
        w.values.resize(n);
        for (int i = 0; i < n; ++i) w.values[i] = log10Of(sorted[i]);
        Lp3Boot::evaluate(*e.lpiii, w);
        const Pearson3 p3(e.lpiii->logSkew());
        w.scores.resize(n);
        for (int i = 0; i < n; ++i) w.scores[i] = p3.quantile(probabilities[i]);
        tally[kLogPearson3].observed = statistics(w, classes);
        lp3Boot.emplace(Lp3Boot{*e.lpiii, detail::Pearson3ByNormalScore(e.lpiii->logSkew()),
                                detail::FrequencyFactorsBySkew(probabilities)});
    }
    std::optional<SqrtEtBoot> sqrtEtBoot;
    if (e.sqrtEtMax) {
        w.values = sorted;
        SqrtEtBoot::evaluate(*e.sqrtEtMax, w);
        w.scores.resize(n);
        for (int i = 0; i < n; ++i) w.scores[i] = quantile(*e.sqrtEtMax, probabilities[i]);
        tally[kSqrtEtMax].observed = statistics(w, classes);
        std::vector<double> levels(n);
        for (int i = 0; i < n; ++i) levels[i] = std::log(-std::log(probabilities[i]));
        std::array<double, kPeriodCount> periodLevels{};
        for (int j = 0; j < kPeriodCount; ++j)
            periodLevels[j] = std::log(-std::log(1 - 1 / ReturnPeriods[j]));
        sqrtEtBoot.emplace(SqrtEtBoot{*e.sqrtEtMax, std::move(levels), periodLevels, {}, {}, {}});
        for (auto& column : sqrtEtBoot->quantiles) column.reserve(options.replicates);
        sqrtEtBoot->kept.reserve(options.replicates);
    }

    // The parametric bootstrap: one stream of uniforms from the seed, n + 1 per
    // replicate for n sorted uniforms, and the same uniforms for every method.
    std::mt19937_64 rng(options.seed);
    Draws draws;
    draws.u.resize(n);
    draws.logLogs.resize(n);
    draws.z.resize(n);
    const int total = options.replicates;
    const int step = std::max(1, total / kProgressReports);
    for (int b = 0; b < total; ++b) {
        if (progress.cancel != nullptr && progress.cancel->load(std::memory_order_relaxed))
            return ExtendedStop{ExtendedStop::Kind::Cancelled, "Cálculo cancelado."};
        sortedUniforms(rng, draws.u);
        if (gumbelBoot || sqrtEtBoot)
            for (int i = 0; i < n; ++i) draws.logLogs[i] = std::log(-std::log(draws.u[i]));
        if (lp3Boot)
            for (int i = 0; i < n; ++i) draws.z[i] = boost::math::quantile(Normal(), draws.u[i]);
        if (gumbelBoot) replicate(*gumbelBoot, draws, w, tally[kGumbel], classes);
        if (lp3Boot) replicate(*lp3Boot, draws, w, tally[kLogPearson3], classes);
        if (sqrtEtBoot) replicate(*sqrtEtBoot, draws, w, tally[kSqrtEtMax], classes);
        if (progress.report && ((b + 1) % step == 0 || b + 1 == total))
            progress.report(b + 1, total);
    }

    // Limits, fit and ranking.
    for (int m = 0; m < kMethodCount; ++m) {
        const bool fitted = (m == kGumbel && e.gumbel) || (m == kLogPearson3 && e.lpiii) ||
                            (m == kSqrtEtMax && e.sqrtEtMax);
        if (!fitted) continue;
        MethodExtended me;
        me.fit = fitOf(tally[m], classes, m);
        me.usedReplicates = tally[m].used;
        me.rejectedReplicates = tally[m].rejected;
        for (int j = 0; j < kPeriodCount; ++j) {
            if (m == kGumbel) me.limits[j] = gumbelLimits(st, q[kGumbel][j], e.z);
            if (m == kLogPearson3) me.limits[j] = lp3Limits(st, r.lp3Factors[j], e.z);
            if (m == kSqrtEtMax) me.limits[j] = percentileLimits(sqrtEtBoot->quantiles[j], c);
        }
        e.methods[m] = me;
    }
    if (sqrtEtBoot) e.sqrtEtReplicates = std::move(sqrtEtBoot->kept);

    std::vector<int> order;
    for (int m = 0; m < kMethodCount; ++m)
        if (e.methods[m]) order.push_back(m);
    // Smallest A² first; not-a-number last; ties in the order of the methods.
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
        const double ai = e.methods[i]->fit.ad;
        const double aj = e.methods[j]->fit.ad;
        if (std::isnan(aj)) return !std::isnan(ai);
        return ai < aj;
    });
    for (std::size_t k = 0; k < order.size(); ++k)
        e.methods[order[k]]->fit.rank = static_cast<int>(k) + 1;
    return e;
}

std::array<QuantileEstimate, kMethodCount> quantilesAt(const AnalysisResult& r,
                                                       const ExtendedResult& e, double t) {
    std::array<QuantileEstimate, kMethodCount> out{};
    if (!(t > 1)) return out;
    const double p = 1 - 1 / t;
    const SampleStats& st = r.stats;
    int row = -1;
    for (int j = 0; j < kPeriodCount; ++j)
        if (ReturnPeriods[j] == t) row = j;

    if (e.gumbel && e.methods[kGumbel]) {
        if (row >= 0) {
            out[kGumbel] = {r.results.quantile[kGumbel][row], e.methods[kGumbel]->limits[row]};
        } else {
            const double x = quantile(*e.gumbel, p);
            out[kGumbel] = {x, gumbelLimits(st, x, e.z)};
        }
    }
    if (e.lpiii && e.methods[kLogPearson3]) {
        if (row >= 0) {
            out[kLogPearson3] = {r.results.quantile[kLogPearson3][row],
                                 e.methods[kLogPearson3]->limits[row]};
        } else {
            const double k = frequencyFactor(*e.lpiii, p);
            out[kLogPearson3] = {std::pow(10.0, st.logMean + k * st.logStdDev),
                                 lp3Limits(st, k, e.z)};
        }
    }
    if (e.sqrtEtMax && e.methods[kSqrtEtMax]) {
        if (row >= 0) {
            out[kSqrtEtMax] = {r.results.quantile[kSqrtEtMax][row],
                               e.methods[kSqrtEtMax]->limits[row]};
        } else {
            std::vector<double> replicates;
            replicates.reserve(e.sqrtEtReplicates.size());
            for (const SqrtEtParameters& par : e.sqrtEtReplicates)
                if (const auto d = SqrtEtMaxDistribution::make(par))
                    replicates.push_back(quantile(*d, p));
            out[kSqrtEtMax] = {quantile(*e.sqrtEtMax, p),
                               percentileLimits(std::move(replicates), e.options.confidenceLevel)};
        }
    }
    return out;
}

}  // namespace orvalia
