#include "orvalia/lp3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math_policy.h"
#include "pearson3.h"

namespace orvalia {

double lp3Skew(int count, double logStdDev, double logCubedDeviationSum) {
    const double n = count;
    // s^3 as a product, the same bits in every build (see computeSampleStats).
    const double cubedStdDev = logStdDev * logStdDev * logStdDev;
    return ((n * logCubedDeviationSum) / (n - 1)) / (n - 2) / cubedStdDev;
}

std::array<double, kPeriodCount> lp3FrequencyFactors(double skew) {
    const auto& table = Lp3FrequencyTable;
    // First row whose skew is at or below G; the skews fall from 3.0 to -3.0.
    int i = 1;
    while (i < kLp3Rows - 1 && !(table[i][0] <= skew)) ++i;
    const auto& row = table[i];
    const auto& above = table[i - 1];  // row 0, all zeros, above 3.0
    const double f = (skew - row[0]) / (above[0] - row[0]);
    std::array<double, kPeriodCount> k{};
    for (int j = 0; j < kPeriodCount; ++j) k[j] = row[j + 1] + f * (above[j + 1] - row[j + 1]);
    return k;
}

Result<Lp3Result, MethodUnavailable> Lp3Fit(const SampleStats& stats) {
    using Reason = MethodUnavailable::Reason;
    Lp3Result fit;
    fit.logSkew = lp3Skew(stats.count, stats.logStdDev, stats.logCubedDeviationSum);
    if (!(stats.logStdDev > 0) || !std::isfinite(fit.logSkew))
        return MethodUnavailable{Reason::FlatLogs, 0, 0};
    if (!lp3TabulatedSkew(fit.logSkew))
        return MethodUnavailable{Reason::LogSkewBelowTable, fit.logSkew, 0};

    fit.frequencyFactors = lp3FrequencyFactors(fit.logSkew);
    for (int j = 0; j < kPeriodCount; ++j) {
        const double logQ = stats.logMean + fit.frequencyFactors[j] * stats.logStdDev;
        fit.quantiles[j] = std::pow(10.0, logQ);
    }
    return fit;
}

namespace {

// The exact Pearson III factor of a return period, from the exceedance 1/T through
// the reflected distribution's lower tail (K_g(1 − q) = −K_−g(q)) where 1/T is the
// smaller probability, so that long periods keep their digits.
double exactFactor(double skew, double t) {
    const double q = 1 / t;
    return q > 0.5 ? detail::Pearson3(skew).quantile(1 - q) : -detail::Pearson3(-skew).quantile(q);
}

// The normal score of a return period, for the spans where the exact factor is flat.
double normalScore(double t) { return boost::math::quantile(detail::Normal(), 1 - 1 / t); }

}  // namespace

Lp3FactorCurve::Lp3FactorCurve(double skew) : skew_(skew), table_(lp3FrequencyFactors(skew)) {
    for (int j = 0; j < kPeriodCount; ++j) exact_[j] = exactFactor(skew, ReturnPeriods[j]);
}

double Lp3FactorCurve::factor(double t) const {
    if (!(t > 1)) return std::numeric_limits<double>::quiet_NaN();
    const double e = exactFactor(skew_, t);
    constexpr int last = kPeriodCount - 1;
    if (t <= ReturnPeriods[0]) return e + (table_[0] - exact_[0]);
    if (t >= ReturnPeriods[last]) return e + (table_[last] - exact_[last]);
    int j = 0;
    while (t > ReturnPeriods[j + 1]) ++j;
    const double span = exact_[j + 1] - exact_[j];
    double f = 0;
    if (span > 0) {
        f = (e - exact_[j]) / span;
    } else {
        // Exact factors equal to the last digit (against a bound): by the normal score.
        const double z0 = normalScore(ReturnPeriods[j]);
        f = (normalScore(t) - z0) / (normalScore(ReturnPeriods[j + 1]) - z0);
    }
    f = std::clamp(f, 0.0, 1.0);
    return table_[j] + f * (table_[j + 1] - table_[j]);
}

double Lp3FactorCurve::returnPeriodOf(double k) const {
    if (std::isnan(k)) return k;
    const detail::Pearson3 p3(skew_);
    constexpr int last = kPeriodCount - 1;
    double e = 0;  // the exact factor of the same return period
    if (k <= table_[0]) {
        e = k - (table_[0] - exact_[0]);
    } else if (k >= table_[last]) {
        e = k - (table_[last] - exact_[last]);
    } else {
        int j = 0;
        while (k > table_[j + 1]) ++j;
        const double span = table_[j + 1] - table_[j];
        if (!(span > 0)) return ReturnPeriods[j];
        const double f = (k - table_[j]) / span;
        if (!(exact_[j + 1] > exact_[j])) {
            const double z0 = normalScore(ReturnPeriods[j]);
            const double zk = z0 + f * (normalScore(ReturnPeriods[j + 1]) - z0);
            return 1 / boost::math::cdf(boost::math::complement(detail::Normal(), zk));
        }
        e = exact_[j] + f * (exact_[j + 1] - exact_[j]);
    }
    return 1 / p3.survival(e);
}

}  // namespace orvalia
