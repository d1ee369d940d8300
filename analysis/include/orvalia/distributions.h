// The three fitted methods as probability distributions of the annual maximum.
//
// Each is a small value type made only through its make() (empty when the
// parameters are not usable), with the same free functions for all three:
//   cdf(d, x)          non-exceedance probability F(x)
//   survival(d, x)     exceedance probability 1 − F(x), accurate far in the upper tail
//   quantile(d, p)     the value x with F(x) = p, for 0 ≤ p ≤ 1 (not-a-number outside)
//   returnPeriod(d, x) 1 / (1 − F(x)) in years; +infinity where 1 − F(x) is 0
// so that the confidence limits, the fit statistics and the bootstrap are written
// once for all of them.
#pragma once

#include <optional>

#include "orvalia/gumbel.h"
#include "orvalia/sample.h"
#include "orvalia/sqrtet.h"

namespace orvalia {

// Gumbel (extreme value type I, maxima): F(x) = exp(−exp(−(x − location) / scale)).
class GumbelDistribution {
public:
    // Empty unless both are finite and the scale is greater than 0.
    static std::optional<GumbelDistribution> make(double location, double scale);
    double location() const { return location_; }
    double scale() const { return scale_; }

private:
    GumbelDistribution(double location, double scale) : location_(location), scale_(scale) {}
    double location_;
    double scale_;
};

// Log-Pearson type III: y = log10 x follows a Pearson type III distribution with
// the given mean, standard deviation and skew (a gamma distribution shifted and
// scaled, reflected for a negative skew; the normal distribution at skew 0). The
// CDF is exact, through the regularised incomplete gamma function. Where the skew
// is not 0 the distribution is bounded: below 10^(logMean − 2·logStdDev/logSkew)
// for a positive skew, above it for a negative one.
class LogPearson3Distribution {
public:
    // Empty unless all three are finite and the deviation is greater than 0.
    static std::optional<LogPearson3Distribution> make(double logMean, double logStdDev,
                                                       double logSkew);
    double logMean() const { return logMean_; }
    double logStdDev() const { return logStdDev_; }
    double logSkew() const { return logSkew_; }

private:
    LogPearson3Distribution(double m, double s, double g)
        : logMean_(m), logStdDev_(s), logSkew_(g) {}
    double logMean_;
    double logStdDev_;
    double logSkew_;
};

// SQRT-ET max: F(x) = exp(−kappa · (1 + alpha·x)^0.5 · exp(−(alpha·x)^0.5)) for x ≥ 0,
// the method's own CDF (SqrtEtCdf), and 0 below 0. F jumps from 0 to exp(−kappa) at
// x = 0: the quantile of any p up to exp(−kappa) is 0.
class SqrtEtMaxDistribution {
public:
    // Empty unless both are finite, kappa > 0 and alpha > 0.
    static std::optional<SqrtEtMaxDistribution> make(double kappa, double alpha);
    static std::optional<SqrtEtMaxDistribution> make(const SqrtEtParameters& p) {
        return make(p.kappa, p.alpha);
    }
    double kappa() const { return kappa_; }
    double alpha() const { return alpha_; }
    SqrtEtParameters parameters() const { return {kappa_, alpha_}; }

private:
    SqrtEtMaxDistribution(double kappa, double alpha) : kappa_(kappa), alpha_(alpha) {}
    double kappa_;
    double alpha_;
};

double cdf(const GumbelDistribution& d, double x);
double survival(const GumbelDistribution& d, double x);
double quantile(const GumbelDistribution& d, double p);

double cdf(const LogPearson3Distribution& d, double x);
double survival(const LogPearson3Distribution& d, double x);
double quantile(const LogPearson3Distribution& d, double p);

double cdf(const SqrtEtMaxDistribution& d, double x);
double survival(const SqrtEtMaxDistribution& d, double x);
double quantile(const SqrtEtMaxDistribution& d, double p);

// The Pearson type III of the logarithms on its own: the frequency factor K(p)
// (the standardised quantile, so log10 of the quantile is logMean + K·logStdDev)
// and the CDF of a logarithm y.
double frequencyFactor(const LogPearson3Distribution& d, double p);
double logCdf(const LogPearson3Distribution& d, double y);
double logSurvival(const LogPearson3Distribution& d, double y);

// Return period in years of a value: 1 / (1 − F(x)), +infinity where 1 − F(x) is 0.
template <typename Distribution>
double returnPeriod(const Distribution& d, double x) {
    return 1 / survival(d, x);
}

// The distributions of a fit, formed as the methods form their quantiles:
// Gumbel scale = stdDev / sigmaN and location = mean − yn·scale (this reproduces the
// method's quantiles exactly); Log-Pearson III from the logs' mean, deviation and
// skew (stats.logSkew must be set), empty below the table's skew of −3 as the method
// is; SQRT-ET max from its two parameters.
std::optional<GumbelDistribution> gumbelDistribution(const SampleStats& stats,
                                                     const ReducedValues& reduced);
// The same from a mean and a standard deviation (of a replicate, say).
inline std::optional<GumbelDistribution> gumbelByMoments(double mean, double stdDev,
                                                         const ReducedValues& reduced) {
    const double scale = stdDev / reduced.sigmaN;
    return GumbelDistribution::make(mean - reduced.yn * scale, scale);
}
std::optional<LogPearson3Distribution> logPearson3Distribution(const SampleStats& stats);
std::optional<SqrtEtMaxDistribution> sqrtEtMaxDistribution(const SqrtEtParameters& parameters);

}  // namespace orvalia
