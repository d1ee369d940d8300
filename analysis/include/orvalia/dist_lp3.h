// Density and support of the Log-Pearson III distribution (declared in
// distributions.h), for the likelihood: f(x) = g((log10 x − m)/s) / (s·x·ln 10), g the
// standardised Pearson III density of the logarithms' skew.
#pragma once

#include "orvalia/dist_support.h"
#include "orvalia/distributions.h"

namespace orvalia {

constexpr int parameterCount(const LogPearson3Distribution&) { return 3; }
double pdf(const LogPearson3Distribution& d, double x);
double logPdf(const LogPearson3Distribution& d, double x);
Support support(const LogPearson3Distribution& d);

}  // namespace orvalia
