// Maximum-likelihood fits of the three families, for comparing them by a likelihood
// criterion on an equal footing (each at its own best parameters).
#pragma once

#include <optional>
#include <vector>

#include "orvalia/dist_lp3.h"
#include "orvalia/dist_sqrtet_max.h"
#include "orvalia/distributions.h"
#include "orvalia/likelihood.h"

namespace orvalia {

// Gumbel is fitted by fitEv1Ml (ml_fits.h); the log-likelihood is likelihood.h's.

// SQRT-ET max (the density of x > 0): for a given alpha the best kappa is
// n/Σ√(1 + alpha·x)e^(−√(alpha·x)); ln alpha is found by Brent's method within e^±6
// of the start's.
std::optional<SqrtEtMaxDistribution> sqrtEtMaxByLikelihood(const std::vector<double>& values,
                                                           const SqrtEtMaxDistribution& start);

// Log-Pearson III: the logs' mean, ln deviation and skew by the Nelder–Mead simplex
// from the start, the skew kept within ±2 (a gamma shape of at least 1, where the
// likelihood stays bounded).
std::optional<LogPearson3Distribution> logPearson3ByLikelihood(
    const std::vector<double>& values, const LogPearson3Distribution& start);

}  // namespace orvalia
