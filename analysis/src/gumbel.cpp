#include "orvalia/gumbel.h"

#include <cmath>

namespace orvalia {

ReducedValues selectReducedValues(int n) {
    const auto& t = GumbelReducedTable;
    auto between = [&](int lowIndex, int highIndex, int lowSize, int span) {
        const int steps = n - lowSize;  // a whole number of sizes past the lower entry
        return ReducedValues{
            t.yn[lowIndex] + ((t.yn[highIndex] - t.yn[lowIndex]) * steps) / span,
            t.sigmaN[lowIndex] + ((t.sigmaN[highIndex] - t.sigmaN[lowIndex]) * steps) / span};
    };
    if (n >= 100 && n <= 249) return between(100, kGumbelIndex250, 100, 150);
    if (n >= 250 && n <= 500) return between(kGumbelIndex250, kGumbelIndex500, 250, 250);
    return {t.yn[n], t.sigmaN[n]};
}

double gumbelReducedVariate(double returnPeriod) {
    const double ratio = returnPeriod / (returnPeriod - 1);
    return -std::log(std::log(ratio));
}

std::array<double, kPeriodCount> computeGumbelQuantiles(const SampleStats& stats,
                                                        const ReducedValues& reduced) {
    std::array<double, kPeriodCount> q{};
    for (int r = 0; r < kPeriodCount; ++r) {
        const double yT = gumbelReducedVariate(ReturnPeriods[r]);
        q[r] = stats.mean + gumbelFrequencyFactor(yT, reduced) * stats.stdDev;
    }
    return q;
}

}  // namespace orvalia
