// Gumbel (EV1) fit by Gumbel's finite-sample method.
#pragma once

#include <array>

#include "orvalia/sample.h"
#include "orvalia/tables.h"

namespace orvalia {

struct ReducedValues {
    double yn = 0;
    double sigmaN = 0;
};

// yn and sigmaN for a sample of n values (10..500): table entries for 10..99,
// straight-line interpolation over 100..249 and 250..500.
ReducedValues selectReducedValues(int n);

// y_T = -ln(ln(T / (T - 1))).
double gumbelReducedVariate(double returnPeriod);

// The method's frequency factor of a reduced variate y: K = (y − yn) / sigmaN.
inline double gumbelFrequencyFactor(double reducedVariate, const ReducedValues& reduced) {
    return (reducedVariate - reduced.yn) / reduced.sigmaN;
}

// Quantile per return period: mean + K(y_T) * stdDev.
std::array<double, kPeriodCount> computeGumbelQuantiles(const SampleStats& stats,
                                                        const ReducedValues& reduced);

}  // namespace orvalia
