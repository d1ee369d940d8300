// Generalized extreme value distribution in Hosking's parameters (ξ location,
// α scale, k shape): F(x) = exp(−(1 − k(x − ξ)/α)^(1/k)), and at k = 0 the Gumbel
// limit F(x) = exp(−exp(−(x − ξ)/α)), reached smoothly as k tends to 0. k > 0 bounds it
// above at ξ + α/k, k < 0 below at ξ + α/k (a heavy upper tail).
// Quantile x(F) = ξ + α(1 − (−ln F)^k)/k.
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class GevDistribution {
public:
    // Empty unless all three are finite, the scale is greater than 0 and the shape
    // lies in (−1, +infinity) (the mean is infinite at k ≤ −1).
    static std::optional<GevDistribution> make(double location, double scale, double shape);
    double location() const { return location_; }
    double scale() const { return scale_; }
    double shape() const { return shape_; }

private:
    GevDistribution(double location, double scale, double shape)
        : location_(location), scale_(scale), shape_(shape) {}
    double location_;
    double scale_;
    double shape_;
};

constexpr int parameterCount(const GevDistribution&) { return 3; }
double cdf(const GevDistribution& d, double x);
double survival(const GevDistribution& d, double x);
double quantile(const GevDistribution& d, double p);
double pdf(const GevDistribution& d, double x);
double logPdf(const GevDistribution& d, double x);  // −infinity outside the support
Support support(const GevDistribution& d);

// The distribution's own L-moments (λ1, λ2, τ3, τ4).
LMoments lmoments(const GevDistribution& d);
// (τ3, τ4) as functions of the shape alone: a curve of the ratio diagram.
LMomentRatios gevLMomentRatios(double shape);

}  // namespace orvalia
