// Generalized normal distribution in Hosking's parameters (ξ, α, k), the
// three-parameter lognormal: F(x) = Φ(y), y = −ln(1 − k(x − ξ)/α)/k, the normal at
// k = 0. k < 0 (positive skew) bounds it below at ξ + α/k, k > 0 above.
// Quantile x(F) = ξ + α(1 − exp(−k·Φ⁻¹(F)))/k.
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class GnoDistribution {
public:
    // Empty unless all three are finite, the scale is greater than 0 and the shape
    // lies in (−4, 4) (beyond, τ3 exceeds ±0.99).
    static std::optional<GnoDistribution> make(double location, double scale, double shape);
    double location() const { return location_; }
    double scale() const { return scale_; }
    double shape() const { return shape_; }

private:
    GnoDistribution(double location, double scale, double shape)
        : location_(location), scale_(scale), shape_(shape) {}
    double location_;
    double scale_;
    double shape_;
};

constexpr int parameterCount(const GnoDistribution&) { return 3; }
double cdf(const GnoDistribution& d, double x);
double survival(const GnoDistribution& d, double x);
double quantile(const GnoDistribution& d, double p);
double pdf(const GnoDistribution& d, double x);
double logPdf(const GnoDistribution& d, double x);  // −infinity outside the support
Support support(const GnoDistribution& d);

// The distribution's own L-moments (λ1, λ2, τ3, τ4).
LMoments lmoments(const GnoDistribution& d);
// λ1, λ2 and τ3 alone, without the quadrature that τ4 takes (τ4 is not-a-number).
LMoments lmoments3(const GnoDistribution& d);
// λ1 and λ2 alone (τ3 and τ4 are not-a-number): what a fit's scale and location take.
LMoments lmoments2(const GnoDistribution& d);
// (τ3, τ4) as functions of the shape alone: a curve of the ratio diagram.
LMomentRatios gnoLMomentRatios(double shape);
// τ3 alone, by a one-dimensional integral (τ4 takes a quadrature of the quantile function).
double gnoLSkewness(double shape);

}  // namespace orvalia
