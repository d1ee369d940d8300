// Estimators by L-moments: each distribution whose first L-moments (λ1, λ2, τ3)
// equal the sample's (l1, l2, t3); EV1 matches l1 and l2 only. The shape equations
// τ3(k) = t3 are solved by root finding to full double precision (closed forms for
// GLO and GPA); location and scale then follow from l1 and l2.
#pragma once

#include "orvalia/dist_ev1.h"
#include "orvalia/dist_gev.h"
#include "orvalia/dist_glo.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_gpa.h"
#include "orvalia/dist_pe3.h"
#include "orvalia/dist_wei.h"
#include "orvalia/fit_errors.h"
#include "orvalia/lmoments.h"
#include "orvalia/result.h"

namespace orvalia {

// The lower-bounded Weibull reaches only L-skewness above that of the Gumbel reflected.
inline constexpr double kWeibullLowestLSkewness = -kGumbelLMomentRatios.tau3;

// Each fails with NoVariation where l2 is not positive, LSkewnessOutOfRange where
// t3 lies beyond what the distribution reaches (|t3| ≥ 1, or the shape's limits).
Result<GevDistribution, FitUnavailable> fitGevLMoments(const LMoments& m);
Result<GumbelDistribution, FitUnavailable> fitEv1LMoments(const LMoments& m);
Result<GloDistribution, FitUnavailable> fitGloLMoments(const LMoments& m);
Result<GnoDistribution, FitUnavailable> fitGnoLMoments(const LMoments& m);
Result<Pe3Distribution, FitUnavailable> fitPe3LMoments(const LMoments& m);

// The same estimates for a bootstrap's replicates, their shape (Pearson III's skew) from
// a table of the inverse function k(t3) where, after at most one Newton step, it meets
// τ3(k) = t3 to the exact solve's tolerance (or to τ3's own rounding), else solved for
// from a nearby one first (a replicate's, from the data's own fit): the same root to
// that tolerance, in fewer evaluations of τ3. A shape that is not finite is no start.
Result<GevDistribution, FitUnavailable> fitGevLMomentsNear(const LMoments& m, double nearShape);
Result<GnoDistribution, FitUnavailable> fitGnoLMomentsNear(const LMoments& m, double nearShape);
Result<Pe3Distribution, FitUnavailable> fitPe3LMomentsNear(const LMoments& m, double nearSkew);
Result<GpaDistribution, FitUnavailable> fitGpaLMoments(const LMoments& m);
// Through the GEV of −X; fails with WeibullLSkewness where t3 ≤ kWeibullLowestLSkewness.
Result<WeiDistribution, FitUnavailable> fitWeiLMoments(const LMoments& m);

}  // namespace orvalia
