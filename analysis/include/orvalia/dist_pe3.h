// Pearson type III distribution in Hosking's parameters: μ the mean, σ the standard
// deviation, γ the skew. For γ > 0 it is a gamma distribution of shape 4/γ² bounded
// below at μ − 2σ/γ; for γ < 0 the reflected one, bounded above there; at γ = 0 the
// normal distribution.
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/lmoments.h"

namespace orvalia {

class Pe3Distribution {
public:
    // Empty unless all three are finite and σ is greater than 0.
    static std::optional<Pe3Distribution> make(double mean, double stdDev, double skew);
    double location() const { return mean_; }  // μ
    double scale() const { return stdDev_; }   // σ
    double shape() const { return skew_; }     // γ

private:
    Pe3Distribution(double mean, double stdDev, double skew)
        : mean_(mean), stdDev_(stdDev), skew_(skew) {}
    double mean_;
    double stdDev_;
    double skew_;
};

constexpr int parameterCount(const Pe3Distribution&) { return 3; }
double cdf(const Pe3Distribution& d, double x);
double survival(const Pe3Distribution& d, double x);
double quantile(const Pe3Distribution& d, double p);
double pdf(const Pe3Distribution& d, double x);
double logPdf(const Pe3Distribution& d, double x);  // −infinity outside the support
Support support(const Pe3Distribution& d);

// λ1 = μ, λ2 = σ·|γ|/(2√π)·Γ(α + ½)/Γ(α) with α = 4/γ² (σ/√π at γ = 0),
// τ3 = sign(γ)·(6·I_{1/3}(α, 2α) − 3) (I the regularised incomplete beta function), and τ4
// by tanh-sinh quadrature of the quantile function.
LMoments lmoments(const Pe3Distribution& d);
// λ1, λ2 and τ3 alone, without the quadrature that τ4 takes (τ4 is not-a-number).
LMoments lmoments3(const Pe3Distribution& d);
// λ1 and λ2 alone (τ3 and τ4 are not-a-number): what a fit's scale and location take.
LMoments lmoments2(const Pe3Distribution& d);
// (τ3, τ4) as functions of the skew γ; τ3 alone is cheaper.
LMomentRatios pe3LMomentRatios(double skew);
double pe3LSkewness(double skew);

}  // namespace orvalia
