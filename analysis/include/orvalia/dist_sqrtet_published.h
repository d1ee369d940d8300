// SQRT-ET max in its published form: F(x) = exp(−κ(1 + √(αx))·e^(−√(αx))) for x ≥ 0,
// the form its coefficient-of-variation polynomials were made for. (The main method's
// SqrtEtMaxDistribution has √(1 + αx) in place of 1 + √(αx).) F jumps from 0 to e^(−κ)
// at x = 0, so the quantile of any p up to e^(−κ) is 0; for x > 0 the density is
// f(x) = κ·(α/2)·e^(−√(αx))·F(x).
#pragma once

#include <optional>

#include "orvalia/dist_support.h"
#include "orvalia/sqrtet.h"

namespace orvalia {

class SqrtEtPublishedDistribution {
public:
    // Empty unless both are finite, κ > 0 and α > 0.
    static std::optional<SqrtEtPublishedDistribution> make(double kappa, double alpha);
    double kappa() const { return kappa_; }
    double alpha() const { return alpha_; }  // reciprocal data units
    SqrtEtParameters parameters() const { return {kappa_, alpha_}; }

private:
    SqrtEtPublishedDistribution(double kappa, double alpha) : kappa_(kappa), alpha_(alpha) {}
    double kappa_;
    double alpha_;
};

constexpr int parameterCount(const SqrtEtPublishedDistribution&) { return 2; }
double cdf(const SqrtEtPublishedDistribution& d, double x);
double survival(const SqrtEtPublishedDistribution& d, double x);
// Through the lower branch of Lambert's W: √(αx) = −1 − W₋₁(ln p / (κe)).
double quantile(const SqrtEtPublishedDistribution& d, double p);
double pdf(const SqrtEtPublishedDistribution& d, double x);  // the density for x > 0
double logPdf(const SqrtEtPublishedDistribution& d, double x);
Support support(const SqrtEtPublishedDistribution& d);

}  // namespace orvalia
