// Maximum-likelihood fits of the three families, for comparing them by a likelihood
// criterion on an equal footing (each at its own best parameters).
#pragma once

#include <optional>
#include <vector>

#include "orvalia/distributions.h"

namespace orvalia {

// Σ ln f(x_i) of a distribution; −infinity when a value lies outside its range.
template <typename Distribution>
double logLikelihood(const Distribution& d, const std::vector<double>& values) {
    double sum = 0;
    for (double x : values) sum += logDensity(d, x);
    return sum;
}

// Gumbel: the scale solves β = x̄ − Σx·e^(−x/β)/Σe^(−x/β), the location
// −β·ln(Σe^(−x/β)/n). Empty for values without spread.
std::optional<GumbelDistribution> gumbelByLikelihood(const std::vector<double>& values);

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
