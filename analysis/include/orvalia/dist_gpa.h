// Generalized Pareto distribution in Hosking's parameters (ξ, α, k):
// F(x) = 1 − (1 − k(x − ξ)/α)^(1/k) for x ≥ ξ, the exponential at k = 0. k > 0 bounds
// it above at ξ + α/k. Quantile x(F) = ξ + α(1 − (1 − F)^k)/k.
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class GpaDistribution {
public:
    // Empty unless all three are finite, the scale is greater than 0 and the shape
    // lies in (−1, +infinity).
    static std::optional<GpaDistribution> make(double location, double scale, double shape);
    double location() const { return location_; }
    double scale() const { return scale_; }
    double shape() const { return shape_; }

private:
    GpaDistribution(double location, double scale, double shape)
        : location_(location), scale_(scale), shape_(shape) {}
    double location_;
    double scale_;
    double shape_;
};

constexpr int parameterCount(const GpaDistribution&) { return 3; }
double cdf(const GpaDistribution& d, double x);
double survival(const GpaDistribution& d, double x);
double quantile(const GpaDistribution& d, double p);
double pdf(const GpaDistribution& d, double x);
double logPdf(const GpaDistribution& d, double x);  // −infinity outside the support
Support support(const GpaDistribution& d);

// The distribution's own L-moments (λ1, λ2, τ3, τ4).
LMoments lmoments(const GpaDistribution& d);
// (τ3, τ4) as functions of the shape alone: a curve of the ratio diagram.
LMomentRatios gpaLMomentRatios(double shape);

}  // namespace orvalia
