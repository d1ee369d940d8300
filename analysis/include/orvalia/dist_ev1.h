// Gumbel (EV1) distribution in Hosking's parameters, ξ location and α scale:
// F(x) = exp(−exp(−(x − ξ)/α)). The value type is GumbelDistribution, shared with the
// finite-sample Gumbel method; this header adds what the other distributions have.
#pragma once

#include "orvalia/dist_support.h"
#include "orvalia/distributions.h"
#include "orvalia/lmoments.h"

namespace orvalia {

using Ev1Distribution = GumbelDistribution;

constexpr int parameterCount(const GumbelDistribution&) { return 2; }
double pdf(const GumbelDistribution& d, double x);
double logPdf(const GumbelDistribution& d, double x);
Support support(const GumbelDistribution& d);

// λ1 = ξ + γ_E·α, λ2 = α·ln 2, and the Gumbel point (τ3, τ4) = kGumbelLMomentRatios.
LMoments lmoments(const GumbelDistribution& d);

}  // namespace orvalia
