// Generalized logistic distribution in Hosking's parameters (ξ, α, k):
// F(x) = 1 / (1 + (1 − k(x − ξ)/α)^(1/k)), the logistic at k = 0. k > 0 bounds it
// above at ξ + α/k, k < 0 below. Quantile x(F) = ξ + α(1 − ((1 − F)/F)^k)/k.
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class GloDistribution {
public:
    // Empty unless all three are finite, the scale is greater than 0 and the shape
    // lies in (−1, 1).
    static std::optional<GloDistribution> make(double location, double scale, double shape);
    double location() const { return location_; }
    double scale() const { return scale_; }
    double shape() const { return shape_; }

private:
    GloDistribution(double location, double scale, double shape)
        : location_(location), scale_(scale), shape_(shape) {}
    double location_;
    double scale_;
    double shape_;
};

constexpr int parameterCount(const GloDistribution&) { return 3; }
double cdf(const GloDistribution& d, double x);
double survival(const GloDistribution& d, double x);
double quantile(const GloDistribution& d, double p);
double pdf(const GloDistribution& d, double x);
double logPdf(const GloDistribution& d, double x);  // −infinity outside the support
Support support(const GloDistribution& d);

// The distribution's own L-moments (λ1, λ2, τ3, τ4).
LMoments lmoments(const GloDistribution& d);
// (τ3, τ4) as functions of the shape alone: a curve of the ratio diagram.
LMomentRatios gloLMomentRatios(double shape);

}  // namespace orvalia
