// Log-Pearson Type III fit by the frequency-factor method.
#pragma once

#include <array>

#include "orvalia/methods.h"
#include "orvalia/result.h"
#include "orvalia/sample.h"
#include "orvalia/tables.h"

namespace orvalia {

// The skews of the first and the last row of the frequency-factor table.
inline constexpr double kHighestTabulatedSkew = 3.0;
inline constexpr double kLowestTabulatedSkew = -3.0;
// Whether the table reaches a skew: at or above its lowest row (and a number). Above
// its highest row the factors are extrapolated.
inline bool lp3TabulatedSkew(double skew) { return skew >= kLowestTabulatedSkew; }

struct Lp3Result {
    double logSkew = 0;
    std::array<double, kPeriodCount> frequencyFactors{};
    std::array<double, kPeriodCount> quantiles{};
};

// G = ((n * S3) / (n - 1)) / (n - 2) / s^3.
double lp3Skew(int count, double logStdDev, double logCubedDeviationSum);

// Frequency factors interpolated in the table for a skew G >= -3.0. Above 3.0 the
// zero row scales row 1 in proportion to G.
std::array<double, kPeriodCount> lp3FrequencyFactors(double skew);

// The whole fit; fails when the skew cannot be formed or lies below -3.0.
Result<Lp3Result, MethodUnavailable> Lp3Fit(const SampleStats& stats);

// The frequency factor of the method's curve as a continuous, non-decreasing function
// of the return period, and its inverse. At the nine tabulated periods it is the
// table's factor interpolated by skew (lp3FrequencyFactors, the results table's
// figure); between two of them it follows the exact Pearson III factor of the same
// skew, mapped linearly onto the two table factors,
//   K(T) = K_j + (K_j+1 − K_j)·(E(T) − E_j)/(E_j+1 − E_j),  E: the exact factor;
// below 2 and above 1000 years it is the exact factor shifted to meet the table's
// factor at 2 or 1000 years. So the return period of a value, 1/(1 − F), inverts the
// very curve whose quantiles are shown.
class Lp3FactorCurve {
public:
    explicit Lp3FactorCurve(double skew);
    double skew() const { return skew_; }
    // K(T) for T > 1; not-a-number otherwise.
    double factor(double returnPeriod) const;
    // The T with K(T) = k: +infinity beyond the curve's upper end (a bounded exact
    // factor shifted), 1 at or below its lower end; not-a-number for a NaN k.
    double returnPeriodOf(double k) const;

private:
    double skew_;
    std::array<double, kPeriodCount> table_{};  // the table's factors at the nine periods
    std::array<double, kPeriodCount> exact_{};  // the exact factors there
};

}  // namespace orvalia
