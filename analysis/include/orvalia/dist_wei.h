// Three-parameter Weibull distribution, bounded below, in Hosking's parameters
// (ζ location, β scale, δ shape): F(x) = 1 − exp(−((x − ζ)/β)^δ) for x ≥ ζ.
// Its reflection −X follows a GEV with ξ = −ζ − β, α = β/δ, k = 1/δ: its L-moments
// (and its L-moment fit) come from that GEV.
#pragma once

#include <optional>

#include "orvalia/dist_gev.h"
#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class WeiDistribution {
public:
    // Empty unless all three are finite and β and δ are greater than 0.
    static std::optional<WeiDistribution> make(double location, double scale, double shape);
    double location() const { return location_; }  // ζ
    double scale() const { return scale_; }        // β
    double shape() const { return shape_; }        // δ

private:
    WeiDistribution(double location, double scale, double shape)
        : location_(location), scale_(scale), shape_(shape) {}
    double location_;
    double scale_;
    double shape_;
};

constexpr int parameterCount(const WeiDistribution&) { return 3; }
double cdf(const WeiDistribution& d, double x);
double survival(const WeiDistribution& d, double x);
double quantile(const WeiDistribution& d, double p);
double pdf(const WeiDistribution& d, double x);
double logPdf(const WeiDistribution& d, double x);  // −infinity outside the support
Support support(const WeiDistribution& d);

// The GEV that −X follows.
GevDistribution reflectedGev(const WeiDistribution& d);

LMoments lmoments(const WeiDistribution& d);
// (τ3, τ4) as functions of δ.
LMomentRatios weiLMomentRatios(double shape);

}  // namespace orvalia
