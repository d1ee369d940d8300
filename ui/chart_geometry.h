// Pure geometry of the frequency chart: the scale rule, the mapping of user
// coordinates (x = ln T, y = quantile) to pixels, and the clipping of segments.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvalia::ui {

// Right edge of the chart in user units: ln 1000, the longest return period.
double chartXMax();

// Top of the y axis for the SQRT-ET max 1000-year value as shown in its cell: the
// next multiple of 10 strictly above it (57.32 -> 60, 60.00 -> 70, 0..9.99 -> 10).
// A scale needs a positive top, so anything below 0 also gets 10.
double chartTop(double shownValue);

// The same from the cell's text, read back with the separator that wrote it;
// nullopt when the text is not a number.
std::optional<double> chartTopFromText(const std::string& shownText, char decimalSeparator);

// Texts of the five y-axis value labels, top to bottom: y_max, 3/4, 1/2 and 1/4 of
// it in the axis pattern, then "0".
std::array<std::string, 5> axisLabelTexts(double yMax, char decimalSeparator);

// `v` in exponent form with `significant` digits (1 or more) and the given decimal
// separator: 5.01E+99, 2E+101, 1,25E+12.
std::string exponentText(double v, int significant, char decimalSeparator);

// The forms in which the five value labels may be written, the one to prefer first:
// axisLabelTexts, then the four values in exponent form with 3, 2 and 1 significant
// digits (the bottom label stays "0"). A scale too large for its values to be
// written whole beside the chart is written in the first of them that fits.
std::vector<std::array<std::string, 5>> axisLabelForms(double yMax, char decimalSeparator);

// Pixel position, within a drawing area of `area` pixels, of the user point (x, y)
// on a chart spanning x = 0..xMax left to right and y = 0..yMax bottom to top.
// (0, yMax) -> (0, 0) and (xMax, 0) -> (w - 1, h - 1), so that lines on both ends
// of either range still fall on pixels of the area.
QPointF toPixel(double x, double y, double xMax, double yMax, QSize area);

// The part of `segment` that lies inside `box` (Liang-Barsky), or nullopt when
// nothing of it does. Non-finite end points give nullopt.
std::optional<QLineF> clipSegment(const QLineF& segment, const QRectF& box);

}  // namespace orvalia::ui
