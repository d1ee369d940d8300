// Estimators by maximum likelihood. Each starts from a given fit (the L-moment fit
// of the same distribution, or for SQRT-ET max its Cv-polynomial fit) and either
// converges or fails with NoConvergence; an optimum that lies at a parameter's
// bound, or a GEV shape beyond ±0.5 on fewer than kShortRecord values, is returned
// with its warning.
#pragma once

#include <vector>

#include "orvalia/dist_ev1.h"
#include "orvalia/dist_gev.h"
#include "orvalia/dist_sqrtet_published.h"
#include "orvalia/fit_errors.h"
#include "orvalia/result.h"

namespace orvalia {

// A sample drawn from the start's own distribution (a bootstrap replicate of the data's
// fit), value i being the start's quantile at a probability Fᵢ whose Gumbel variable
// wᵢ = −ln(−ln Fᵢ) and −ln Fᵢ = e^(−wᵢ) are given, in the order of the values. At the start
// the likelihood's terms are then known without a logarithm or exponential a value: a
// nearby search takes its first step from them, and takes the likelihood's own terms
// from the next point on.
struct DrawnSample {
    const std::vector<double>& gumbel;     // wᵢ
    const std::vector<double>& minusLogF;  // −ln Fᵢ = e^(−wᵢ)
};

template <typename Distribution>
struct MlFit {
    Distribution distribution;
    double logLikelihood = 0;
    std::vector<FitWarning> warnings;
};

// GEV: the three parameters by NLopt's BOBYQA search, confirmed by its Subplex search
// from there, on values standardised by the start's location and scale, with the shape
// kept in [−kGevMlShapeBound, kGevMlShapeBound] (beyond 1 the likelihood has no maximum).
// A start near the optimum (nearby: a bootstrap replicate's search from the data's own
// fit) is searched by BOBYQA alone with small first steps, and confirmed by Subplex
// only where BOBYQA does not converge.
inline constexpr double kGevMlShapeBound = 0.999;
Result<MlFit<GevDistribution>, FitUnavailable> fitGevMl(const std::vector<double>& values,
                                                        const GevDistribution& start,
                                                        bool nearby = false,
                                                        const DrawnSample* drawn = nullptr);

// EV1: the scale from the likelihood equation α = x̄ − Σx·e^(−x/α) / Σe^(−x/α) by TOMS 748
// root finding between 1e-6 and 10 times the values' span (no start is needed), the
// location then in closed form. From a nearby start (a bootstrap replicate's, from the
// data's own fit) the same root by Newton's method from the start's scale, the
// equation's derivative 1 + (the weighted variance of the values)/α² coming with it,
// and the log-likelihood left not-a-number (a replicate needs only the parameters).
Result<MlFit<GumbelDistribution>, FitUnavailable> fitEv1Ml(const std::vector<double>& values,
                                                           const GumbelDistribution& start,
                                                           bool nearby = false,
                                                           const DrawnSample* drawn = nullptr);

// SQRT-ET max, published form: for a given α the likelihood is greatest at
// κ = n / Σ(1 + t_i)e^(−t_i), t_i = √(αx_i); the profile likelihood of ln α is then
// maximised by Brent's method. All values must be positive.
// A nearby start (a bootstrap replicate's, from the data's own fit) first looks for the
// basin within e^±1 of its α, where the profile's slope is solved by Newton's method;
// it leaves the log-likelihood not-a-number (a replicate needs only the parameters).
Result<MlFit<SqrtEtPublishedDistribution>, FitUnavailable> fitSqrtEtPublishedMl(
    const std::vector<double>& values, const SqrtEtPublishedDistribution& start,
    bool nearby = false, const DrawnSample* drawn = nullptr);

}  // namespace orvalia
