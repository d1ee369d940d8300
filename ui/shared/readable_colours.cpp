#include "readable_colours.h"

#include <algorithm>
#include <cmath>

namespace orvalia::ui {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor blend(const QColor& from, const QColor& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())));
}

}  // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& preferred, const QColor& background, double target) {
    if (contrastRatio(preferred, background) >= kMinimumContrast) return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor extreme =
        contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
    target = std::max(target, kMinimumContrast);
    // The contrast need not grow steadily along the way (a dark text on a dark
    // face passes the face's own luminance on its way to white), so the way is
    // walked from the start in small steps.
    constexpr int kSteps = 256;
    for (int step = 1; step < kSteps; ++step) {
        const QColor candidate = blend(preferred, extreme, double(step) / kSteps);
        if (contrastRatio(candidate, background) >= target) return candidate;
    }
    return extreme;
}

}  // namespace orvalia::ui
