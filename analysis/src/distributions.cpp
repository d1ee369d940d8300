#include "orvalia/distributions.h"

#include <boost/math/distributions/extreme_value.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <utility>

#include "fast_quantiles.h"
#include "math_policy.h"
#include "orvalia/lp3.h"
#include "pearson3.h"
#include "solve.h"

namespace orvalia {

namespace {

using detail::MathPolicy;
using detail::Normal;
using detail::Pearson3;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// From this gamma shape on the incomplete gamma comes from Temme's expansion.
constexpr double kTemmeShape = 200;

using ExtremeValue = boost::math::extreme_value_distribution<double, MathPolicy>;

bool isProbability(double p) { return p >= 0 && p <= 1; }

// The smaller tail of the regularised incomplete gamma by Temme's uniform
// expansion: P(a, x) for x < a, Q(a, x) for x ≥ a.
double temmeSmallerTail(double a, double x) {
    using Tag = boost::integral_constant<int, 53>;
    return boost::math::detail::igamma_temme_large(a, x, MathPolicy(),
                                                   static_cast<const Tag*>(nullptr));
}

}  // namespace

namespace detail {

Pearson3::Pearson3(double skew) : skew_(skew), normal_(!(std::fabs(skew) >= kPearson3NormalSkew)) {
    if (normal_) return;
    a_ = 4 / (skew * skew);
    rootA_ = 2 / std::fabs(skew);
    sign_ = skew > 0 ? 1 : -1;
}

double Pearson3::incompleteGamma(double x, bool upper) const {
    if (a_ >= kTemmeShape) {
        const double smaller = temmeSmallerTail(a_, x);
        const bool smallerIsUpper = x >= a_;
        return upper == smallerIsUpper ? smaller : 1 - smaller;
    }
    return upper ? boost::math::gamma_q(a_, x, MathPolicy())
                 : boost::math::gamma_p(a_, x, MathPolicy());
}

double Pearson3::cdf(double k) const {
    if (std::isnan(k)) return kNaN;
    if (normal_) return boost::math::cdf(Normal(), k);
    const double x = gammaX(k);
    if (!(x > 0)) return sign_ > 0 ? 0 : 1;
    if (std::isinf(x)) return sign_ > 0 ? 1 : 0;
    return incompleteGamma(x, sign_ < 0);
}

double Pearson3::survival(double k) const {
    if (std::isnan(k)) return kNaN;
    if (normal_) return boost::math::cdf(boost::math::complement(Normal(), k));
    const double x = gammaX(k);
    if (!(x > 0)) return sign_ > 0 ? 1 : 0;
    if (std::isinf(x)) return sign_ > 0 ? 0 : 1;
    return incompleteGamma(x, sign_ > 0);
}

void Pearson3::cdfAndSurvival(double k, double& f, double& s) const {
    if (normal_ || std::isnan(k)) {
        f = cdf(k);
        s = survival(k);
        return;
    }
    const double x = gammaX(k);
    if (!(x > 0) || std::isinf(x)) {
        f = cdf(k);
        s = survival(k);
        return;
    }
    // The gamma's smaller tail directly, the larger one as its complement.
    const bool lowerIsSmaller = x < a_;
    const double smaller = incompleteGamma(x, !lowerIsSmaller);
    const double lower = lowerIsSmaller ? smaller : 1 - smaller;  // P(a, x)
    const double upper = lowerIsSmaller ? 1 - smaller : smaller;  // Q(a, x)
    f = sign_ > 0 ? lower : upper;
    s = sign_ > 0 ? upper : lower;
}

double Pearson3::density(double k) const {
    if (std::isnan(k)) return kNaN;
    if (normal_) return boost::math::pdf(Normal(), k);
    const double x = gammaX(k);
    if (!(x > 0) || std::isinf(x)) return 0;
    return rootA_ * boost::math::gamma_p_derivative(a_, x, MathPolicy());
}

double Pearson3::quantile(double p) const {
    if (!isProbability(p)) return kNaN;
    if (normal_) return boost::math::quantile(Normal(), p);
    // Ends of the range: the bound of the gamma on one side, infinity on the other.
    const double bound = -sign_ * rootA_;
    if (p == 0) return sign_ > 0 ? bound : -kInf;
    if (p == 1) return sign_ > 0 ? kInf : bound;

    if (a_ < kTemmeShape) {
        // F(K) = P(a, x) for a positive skew, Q(a, x) for a negative one.
        const double x = sign_ > 0 ? boost::math::gamma_p_inv(a_, p, MathPolicy())
                                   : boost::math::gamma_q_inv(a_, p, MathPolicy());
        return sign_ * (x - a_) / rootA_;
    }

    // Newton's method on K, started from the Wilson–Hilferty approximation, on the
    // lower tail's probability below p = 0.5 and on the upper tail's above it, so
    // that no digits are lost to 1 − p.
    const double z = boost::math::quantile(Normal(), p);
    const double g = skew_;
    const double wilsonHilferty = 2 / g * (std::pow(1 + g * z / 6 - g * g / 36, 3) - 1);
    const bool upperTail = p > 0.5;
    const double target = upperTail ? 1 - p : p;
    auto f = [&](double k) {
        const double d = density(k);
        return upperTail ? std::make_pair(survival(k) - target, -d)
                         : std::make_pair(cdf(k) - target, d);
    };
    // The gamma's bound on one side; on the other a K far beyond any double p.
    const double low = sign_ > 0 ? bound : -60.0;
    const double high = sign_ > 0 ? 60.0 : bound;
    double guess = std::isfinite(wilsonHilferty) ? wilsonHilferty : z;
    if (guess <= low || guess >= high) guess = z;
    return detail::newtonInBracket(f, guess, low, high);
}

}  // namespace detail

// Gumbel

std::optional<GumbelDistribution> GumbelDistribution::make(double location, double scale) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    return GumbelDistribution(location, scale);
}

double cdf(const GumbelDistribution& d, double x) {
    if (std::isinf(x)) return x > 0 ? 1 : 0;
    return boost::math::cdf(ExtremeValue(d.location(), d.scale()), x);
}

double survival(const GumbelDistribution& d, double x) {
    if (std::isinf(x)) return x > 0 ? 0 : 1;
    return boost::math::cdf(boost::math::complement(ExtremeValue(d.location(), d.scale()), x));
}

double quantile(const GumbelDistribution& d, double p) {
    if (!isProbability(p)) return kNaN;
    return boost::math::quantile(ExtremeValue(d.location(), d.scale()), p);
}

// Log-Pearson III

std::optional<LogPearson3Distribution> LogPearson3Distribution::make(double logMean,
                                                                     double logStdDev,
                                                                     double logSkew) {
    if (!std::isfinite(logMean) || !std::isfinite(logStdDev) || !std::isfinite(logSkew) ||
        !(logStdDev > 0))
        return std::nullopt;
    return LogPearson3Distribution(logMean, logStdDev, logSkew);
}

double logCdf(const LogPearson3Distribution& d, double y) {
    return Pearson3(d.logSkew()).cdf((y - d.logMean()) / d.logStdDev());
}

double logSurvival(const LogPearson3Distribution& d, double y) {
    return Pearson3(d.logSkew()).survival((y - d.logMean()) / d.logStdDev());
}

double frequencyFactor(const LogPearson3Distribution& d, double p) {
    return Pearson3(d.logSkew()).quantile(p);
}

double cdf(const LogPearson3Distribution& d, double x) {
    if (std::isnan(x)) return kNaN;
    if (!(x > 0)) return 0;
    return logCdf(d, log10Of(x));
}

double survival(const LogPearson3Distribution& d, double x) {
    if (std::isnan(x)) return kNaN;
    if (!(x > 0)) return 1;
    return logSurvival(d, log10Of(x));
}

double quantile(const LogPearson3Distribution& d, double p) {
    const double k = frequencyFactor(d, p);
    if (std::isnan(k)) return kNaN;
    return std::pow(10.0, d.logMean() + k * d.logStdDev());
}

// SQRT-ET max

std::optional<SqrtEtMaxDistribution> SqrtEtMaxDistribution::make(double kappa, double alpha) {
    if (!std::isfinite(kappa) || !std::isfinite(alpha) || !(kappa > 0) || !(alpha > 0))
        return std::nullopt;
    return SqrtEtMaxDistribution(kappa, alpha);
}

double cdf(const SqrtEtMaxDistribution& d, double x) {
    if (std::isnan(x)) return kNaN;
    if (x < 0) return 0;
    if (std::isinf(x)) return 1;
    return SqrtEtCdf(x, d.parameters());
}

double survival(const SqrtEtMaxDistribution& d, double x) {
    if (std::isnan(x)) return kNaN;
    if (x < 0) return 1;
    if (std::isinf(x)) return 0;
    return -std::expm1(-SqrtEtMinusLogCdf(x, d.parameters()));
}

double quantile(const SqrtEtMaxDistribution& d, double p) {
    if (!isProbability(p)) return kNaN;
    if (p == 1) return kInf;
    // With t = √(alpha·x), F(x) = p reads ln √(1 + t²) − t = ln(−ln p) − ln kappa.
    const double t = detail::sqrtEtRoot(std::log(-std::log(p)) - std::log(d.kappa()));
    return t * t / d.alpha();
}

// The distributions of a fit

std::optional<GumbelDistribution> gumbelDistribution(const SampleStats& stats,
                                                     const ReducedValues& reduced) {
    return gumbelByMoments(stats.mean, stats.stdDev, reduced);
}

std::optional<LogPearson3Distribution> logPearson3Distribution(const SampleStats& stats) {
    if (!lp3TabulatedSkew(stats.logSkew)) return std::nullopt;
    return LogPearson3Distribution::make(stats.logMean, stats.logStdDev, stats.logSkew);
}

std::optional<SqrtEtMaxDistribution> sqrtEtMaxDistribution(const SqrtEtParameters& parameters) {
    return SqrtEtMaxDistribution::make(parameters);
}

}  // namespace orvalia
