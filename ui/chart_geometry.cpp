#include "chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvalia/numfmt.h"
#include "orvalia/tables.h"

namespace orvalia::ui {

double chartXMax() { return std::log(ReturnPeriods.back()); }

double chartTop(double shownValue) {
    const double top = std::floor(shownValue / 10) * 10 + 10;
    return top > 0 ? top : 10;
}

std::optional<double> chartTopFromText(const std::string& shownText, char decimalSeparator) {
    const auto v = parseNumber(shownText, decimalSeparator);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return chartTop(*v);
}

std::array<std::string, 5> axisLabelTexts(double yMax, char decimalSeparator) {
    return {formatNumber(yMax, kAxisPattern, decimalSeparator),
            formatNumber(3 * yMax / 4, kAxisPattern, decimalSeparator),
            formatNumber(yMax / 2, kAxisPattern, decimalSeparator),
            formatNumber(yMax / 4, kAxisPattern, decimalSeparator), "0"};
}

std::string exponentText(double v, int significant, char decimalSeparator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", std::max(significant, 1) - 1, v);
    std::string result(text);
    for (char& c : result)
        if (c == '.') c = decimalSeparator;
    return result;
}

std::vector<std::array<std::string, 5>> axisLabelForms(double yMax, char decimalSeparator) {
    std::vector<std::array<std::string, 5>> forms{axisLabelTexts(yMax, decimalSeparator)};
    for (int significant = 3; significant >= 1; --significant) {
        forms.push_back({exponentText(yMax, significant, decimalSeparator),
                         exponentText(3 * yMax / 4, significant, decimalSeparator),
                         exponentText(yMax / 2, significant, decimalSeparator),
                         exponentText(yMax / 4, significant, decimalSeparator), "0"});
    }
    return forms;
}

QPointF toPixel(double x, double y, double xMax, double yMax, QSize area) {
    const double right = area.width() - 1;
    const double bottom = area.height() - 1;
    return {x / xMax * right, (1 - y / yMax) * bottom};
}

std::optional<QLineF> clipSegment(const QLineF& segment, const QRectF& box) {
    const double x0 = segment.x1(), y0 = segment.y1();
    const double dx = segment.dx(), dy = segment.dy();
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy))
        return std::nullopt;

    double t0 = 0, t1 = 1;
    // Each pair is (p, q) of one edge: the point at t is inside that edge when p t <= q.
    const std::array<std::array<double, 2>, 4> edges = {{{-dx, x0 - box.left()},
                                                         {dx, box.right() - x0},
                                                         {-dy, y0 - box.top()},
                                                         {dy, box.bottom() - y0}}};
    for (const auto& [p, q] : edges) {
        if (p == 0) {
            if (q < 0) return std::nullopt;  // parallel to this edge and outside it
            continue;
        }
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return std::nullopt;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return std::nullopt;
            if (t < t1) t1 = t;
        }
    }
    return QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
}

}  // namespace orvalia::ui
