// The colour of each method's curve, the same in every chart of the program.
#pragma once

#include <QColor>
#include <array>

#include "orvalia/analysis.h"

namespace orvalia::ui {

// Curve colour of each method, in the order Gumbel, Log-Pearson III, SQRT-ET max.
inline const std::array<QColor, kMethodCount> kCurveColours = {QColor(0, 0, 0), QColor(0, 128, 0),
                                                               QColor(128, 0, 0)};

}  // namespace orvalia::ui
