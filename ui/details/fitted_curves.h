// The three methods' fitted curves and confidence bands as the detailed window's
// frequency chart draws them: each method's quantile and limits (drawnQuantilesAt) at
// return periods spread evenly on every abscissa of the chart, from the smallest
// one plotted to well beyond 1000 years. Each period costs every bootstrap
// replicate's quantile of each method, many times the chart's drawing: the window
// forms them in its worker, beside the extended analysis, on every core.
// Plain C++ (no Qt): any thread may call it.
#pragma once

#include <array>
#include <vector>

#include "orvalia/analysis.h"
#include "orvalia/extended.h"

namespace orvalia::ui {

// Drawn curves reach from just above one year to well past the last tabulated
// period, so that a pan to the right still shows them.
inline constexpr double kFirstDrawnPeriod = 1.01;
inline constexpr double kLastDrawnPeriod = 5000;

struct FittedCurve {
    std::vector<double> periods;  // T in years
    std::vector<double> values;
    std::vector<double> bandPeriods;  // where both limits exist
    std::vector<double> lower;
    std::vector<double> upper;
};

struct FittedCurves {
    // The smallest return period plotted: the smallest observed one, or kFirstDrawnPeriod.
    double firstPeriod = kFirstDrawnPeriod;
    std::array<FittedCurve, kMethodCount> curves{};  // empty for a method not available
};

// The return periods at which a curve starting at `first` is drawn, rising.
std::vector<double> drawnPeriods(double first);

// The curves of the analysis, the periods shared out over `threads` threads (0:
// every core); the same figures with any number of threads.
FittedCurves fittedCurves(const ExtendedResult& extended, unsigned threads = 1);

}  // namespace orvalia::ui
