// The return-period axes of the frequency chart. On a logarithmic axis a return
// period T stands at log T. On probability paper it stands at the quantile of a
// reference distribution at its non-exceedance probability 1 − 1/T, so that the
// reference distribution's quantile curve is a straight line: on Gumbel paper the
// reduced variate y = −ln(−ln(1 − 1/T)), on normal paper z = Φ⁻¹(1 − 1/T).
#pragma once

#include <QString>
#include <vector>

namespace orvalia::ui {

enum class AxisScale { Logarithmic, GumbelPaper, NormalPaper };
inline constexpr int kAxisScaleCount = 3;

// The scale's name in the chart's choice: "Logarítmico", "Papel de Gumbel", "Papel normal".
QString axisScaleName(AxisScale scale);

// What the return-period axis is on that scale, in a sentence's words: for the
// report, which says what paper its frequency chart was drawn on.
QString axisScaleText(AxisScale scale);

// The paper's linear measure of a return period: log10 T (T > 0), or y or z (T > 1;
// Gumbel's is gumbelReducedVariate). Not-a-number outside, where 1 − 1/T is no
// probability.
double paperAbscissa(AxisScale scale, double returnPeriod);

// The return period at an abscissa of the paper: the inverse of paperAbscissa.
double paperReturnPeriod(AxisScale scale, double abscissa);

// The return periods labelled on the paper, from 1.01 to 10000 years. On the
// logarithmic axis the ticks follow the zoom (1, 2 and 5 times the powers of ten)
// and this gives its first such ticks over the same span.
std::vector<double> paperTickPeriods(AxisScale scale);

}  // namespace orvalia::ui
