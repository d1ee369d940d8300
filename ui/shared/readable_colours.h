// Legibility of text colours: the contrast ratio of two colours by the relative
// luminance of WCAG 2, and the repair of a text colour that does not stand out
// from its background.
#pragma once

#include <QColor>

namespace orvalia::ui {

// The least contrast at which body text counts as readable (WCAG 2, level AA).
inline constexpr double kMinimumContrast = 4.5;

// The greatest contrast there is: black on white.
inline constexpr double kFullContrast = 21.0;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& colour);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter of the two: 1 for equal colours,
// 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// `preferred` itself when it reads on `background` at kMinimumContrast or better.
// Otherwise `preferred` blended towards black or white, whichever stands further
// from the background, just far enough to reach `target` (kMinimumContrast or
// more), or all the way when even black or white falls short of it. A small target
// keeps the hue of a coloured text; kFullContrast gives plain black or white.
QColor readableOn(const QColor& preferred, const QColor& background,
                  double target = kMinimumContrast);

}  // namespace orvalia::ui
