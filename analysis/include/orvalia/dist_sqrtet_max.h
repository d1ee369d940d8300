// Density and support of the main method's SQRT-ET max distribution (declared in
// distributions.h), F(x) = exp(−κ·√(1 + αx)·e^(−√(αx))), for the likelihood: with
// t = √(αx), f(x) = κ·(α/2)·e^(−t)·(√(1 + t²)/t − 1/√(1 + t²))·F(x) for x > 0.
#pragma once

#include "orvalia/dist_support.h"
#include "orvalia/distributions.h"

namespace orvalia {

constexpr int parameterCount(const SqrtEtMaxDistribution&) { return 2; }
double pdf(const SqrtEtMaxDistribution& d, double x);
// The density of x > 0, without the probability exp(−kappa) at 0.
double logPdf(const SqrtEtMaxDistribution& d, double x);
Support support(const SqrtEtMaxDistribution& d);

}  // namespace orvalia
