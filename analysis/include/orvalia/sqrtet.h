// SQRT-ET max distribution: parameter estimation from Cv and the quantile solver.
#pragma once

#include "orvalia/result.h"

namespace orvalia {

struct SqrtEtParameters {
    double kappa = 0;
    double alpha = 0;  // reciprocal data units
};

// The estimation with its working values, for inspection and tests.
struct SqrtEtEstimate {
    int coefficientClass = 0;  // 0..3
    double kappa = 0;
    double g = 0;
    double alpha = 0;
    SqrtEtParameters parameters() const { return {kappa, alpha}; }
};

// Above this coefficient of variation the estimation is in class 0, whose zero
// coefficients leave kappa at 1.
inline constexpr double kKappaFixedCoefVariation = 0.9999;

// At and below this coefficient of variation the estimation breaks down: the
// parameters overflow or squash every quantile towards zero.
inline constexpr double kMinCoefVariation = 0.19;
// Whether the Cv polynomials can estimate the parameters from this Cv.
inline bool sqrtEtFittableCv(double coefVariation) { return coefVariation > kMinCoefVariation; }

// Coefficient class for a coefficient of variation (later tests override earlier ones).
int sqrtEtClass(double coefVariation);

// Closed-form estimation; makes no checks (below Cv ~ 0.16 G overflows).
SqrtEtEstimate estimateSqrtEt(double mean, double coefVariation);
SqrtEtParameters SqrtEtFit(double mean, double coefVariation);

// std::pow(x, 0.5) to the bit, at the cost of a square root where that is the same
// number (nearly always).
double powHalf(double x);

// -ln F(x) = kappa * (1 + alpha x)^0.5 * exp(-(alpha x)^0.5), for alpha x >= 0.
double SqrtEtMinusLogCdf(double x, const SqrtEtParameters& parameters);

// F(x) = exp(-kappa * (1 + alpha x)^0.5 * exp(-(alpha x)^0.5)), for alpha x >= 0.
double SqrtEtCdf(double x, const SqrtEtParameters& parameters);

// Solves F(x) = p from the seed (the Gumbel quantile of the same period): a walk
// in steps of 10 data units until the residual changes sign, then bisection to
// |F(xm) - p| < 1e-7, for as many steps as that takes (or until the span cannot
// shrink). Returns the midpoint that met the tolerance. A negative seed
// starts from 0; a walk that finds no change of sign brackets the root instead.
Result<double> SqrtEtQuantile(const SqrtEtParameters& parameters, double p, double seed);

}  // namespace orvalia
