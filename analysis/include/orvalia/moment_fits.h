// Estimators of the distributions that are consistent for their own model, for the
// confidence limits: the parametric bootstrap draws from, and refits by, these.
//
// The methods' own estimates stay as they are for the results table. Two of them
// are not consistent for the distribution the program uses: SQRT-ET max takes kappa
// and alpha from Cv polynomials made for the CDF exp(−kappa(1 + √(alpha x))e^(−√(alpha x))),
// not for the CDF used here (distributions.h), so its fitted distribution has neither
// the data's mean nor its Cv; and the sample skew of the logs is biased toward 0 on
// short records.
#pragma once

#include <optional>

#include "orvalia/distributions.h"

namespace orvalia {

// SQRT-ET max with the given mean and coefficient of variation in the CDF used:
// Cv depends on kappa alone (alpha only scales), so kappa solves Cv(kappa) = cv and
// alpha = E[alpha·X] / mean. The moments come from a table of numerical integrals
// over ln kappa from −4 to 24 (Cv from about 13 down to 0.075), interpolated by a
// monotone cubic; empty for a Cv outside that range or a mean that is not positive.
std::optional<SqrtEtMaxDistribution> sqrtEtMaxByMoments(double mean, double coefVariation);

// The mean and Cv of a SQRT-ET max distribution, by the same integrals (for checks).
struct Moments {
    double mean = 0;
    double coefVariation = 0;
};
Moments sqrtEtMaxMoments(const SqrtEtMaxDistribution& d);

// The skew of the logs corrected for its small-sample bias, g·(1 + 8.5/n).
double correctedLogSkew(double skew, int count);

}  // namespace orvalia
