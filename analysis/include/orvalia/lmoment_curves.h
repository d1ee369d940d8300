// The theoretical curves of the L-moment ratio diagram: for each three-parameter
// family of the catalogue, τ3 and τ4 as functions of its shape, and the shapes at
// which a diagram samples them. A family added here is drawn by every diagram.
#pragma once

#include <vector>

#include "orvalia/lmoments.h"

namespace orvalia {

// One family's curve: its ratios sampled at `count` shapes from `first` to `last`
// (evenly, or evenly in the logarithm). The ranges reach τ3 ≈ ±0.9, well past where
// annual maxima lie, so that a sample far out still finds its curves; PE3 and GNO
// take a quadrature for each τ4, which keeps their counts modest.
struct LMomentRatioCurve {
    const char* name;  // Spanish, for the diagram's legend
    LMomentRatios (*ratios)(double shape);
    double first;
    double last;
    int count;
    bool logarithmic;
};

// GEV, GLO, GNO, PE3, GPA and Weibull, in the order of the legend.
const std::vector<LMomentRatioCurve>& lmomentRatioCurves();

}  // namespace orvalia
