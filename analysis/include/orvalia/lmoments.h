// L-moments: of a sample, from its unbiased probability-weighted moments, and the
// ratios a distribution's shape gives, for fitting and for the ratio diagram.
#pragma once

#include <vector>

namespace orvalia {

// The first two L-moments and the next two as ratios to the second:
// l1 (the mean), l2 (L-scale), t3 = l3/l2 (L-skewness), t4 = l4/l2 (L-kurtosis).
struct LMoments {
    double l1 = 0;
    double l2 = 0;
    double t3 = 0;
    double t4 = 0;
};

// The L-moment ratios (τ3, τ4) of a distribution, a point of the ratio diagram.
struct LMomentRatios {
    double tau3 = 0;
    double tau4 = 0;
};

// The sample L-moments of values in any order, from the unbiased probability-weighted
// moments b_r = n⁻¹ Σ_j C(j−1, r) / C(n−1, r) · x_(j) of the ascending order statistics:
// l1 = b0, l2 = 2b1 − b0, l3 = 6b2 − 6b1 + b0, l4 = 20b3 − 30b2 + 12b1 − b0.
// With fewer than four values t4 (and below three, t3) is not-a-number; with all
// values equal l2 is 0 and both ratios are not-a-number.
LMoments sampleLMoments(std::vector<double> values);

// The same on values already sorted in ascending order.
LMoments sampleLMomentsOfSorted(const std::vector<double>& sorted);

// The points of the ratio diagram that belong to no curve.
inline constexpr LMomentRatios kGumbelLMomentRatios = {0.16992500144231236,   // log2(9/8)
                                                       0.15037499278843819};  // 16 − 10·log2 3
inline constexpr LMomentRatios kNormalLMomentRatios = {0.0,
                                                       0.12260171954089094};  // 30/π·atan√2 − 9

}  // namespace orvalia
