#include "fitted_curves.h"

#include <algorithm>
#include <cmath>

#include "orvalia/gumbel.h"
#include "probability_paper.h"

namespace orvalia::ui {

// Evenly spread on every abscissa, so that the curve is smooth whichever axis is
// on show.
std::vector<double> drawnPeriods(double first) {
    // Forty steps on each abscissa draw the smooth curves without a visible corner;
    // each period costs the SQRT-ET max band a quantile of every bootstrap replicate.
    constexpr int kSteps = 40;
    std::vector<double> periods;
    const double lnFirst = std::log(first);
    const double lnLast = std::log(kLastDrawnPeriod);
    const double yFirst = gumbelReducedVariate(first);
    const double yLast = gumbelReducedVariate(kLastDrawnPeriod);
    const double zFirst = paperAbscissa(AxisScale::NormalPaper, first);
    const double zLast = paperAbscissa(AxisScale::NormalPaper, kLastDrawnPeriod);
    for (int i = 0; i <= kSteps; ++i) {
        periods.push_back(std::exp(lnFirst + (lnLast - lnFirst) * i / kSteps));
        const double y = yFirst + (yLast - yFirst) * i / kSteps;
        periods.push_back(1 / (1 - std::exp(-std::exp(-y))));
        // On normal paper the two spacings above leave wide gaps only below about
        // six years (z < 1); above, they are denser than this one.
        const double z = zFirst + (zLast - zFirst) * i / kSteps;
        if (z < 1) periods.push_back(paperReturnPeriod(AxisScale::NormalPaper, z));
    }
    // quantilesAt gives the results table's figures at the nine tabulated periods
    // (Log-Pearson III from the interpolated factor table) and the exact ones
    // elsewhere: the curves keep to the exact ones, so that they have no kinks.
    periods.erase(std::remove_if(periods.begin(), periods.end(),
                                 [](double t) {
                                     for (double tabulated : ReturnPeriods)
                                         if (std::abs(t - tabulated) <= 1e-9 * tabulated)
                                             return true;
                                     return false;
                                 }),
                  periods.end());
    std::sort(periods.begin(), periods.end());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    return periods;
}

FittedCurves fittedCurves(const ExtendedResult& extended, unsigned threads) {
    FittedCurves out;
    // Every curve and band starts at the smallest return period plotted: the
    // smallest observed one, or just above one year.
    for (const ObservedValue& o : extended.observed)
        out.firstPeriod = std::min(out.firstPeriod, o.returnPeriod);
    const std::vector<double> periods = drawnPeriods(out.firstPeriod);

    const std::vector<std::array<QuantileEstimate, kMethodCount>> estimates =
        drawnQuantilesAt(extended, periods, threads);
    for (int m = 0; m < kMethodCount; ++m) {
        if (!extended.available(Method(m))) continue;
        FittedCurve& curve = out.curves[m];
        for (std::size_t i = 0; i < periods.size(); ++i) {
            const QuantileEstimate& e = estimates[i][m];
            if (std::isfinite(e.quantile)) {
                curve.periods.push_back(periods[i]);
                curve.values.push_back(e.quantile);
            }
            if (std::isfinite(e.limits.lower) && std::isfinite(e.limits.upper)) {
                curve.bandPeriods.push_back(periods[i]);
                curve.lower.push_back(e.limits.lower);
                curve.upper.push_back(e.limits.upper);
            }
        }
    }
    return out;
}

}  // namespace orvalia::ui
