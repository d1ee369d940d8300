#include "orvalia/sqrtet.h"

#include <algorithm>
#include <cmath>

#include "orvalia/tables.h"

namespace orvalia {

namespace {

constexpr double kProbeStep = 10;  // data units, whatever the size of the values
constexpr int kMaxProbes = 500;
constexpr int kMaxBisections = 500;
constexpr double kTolerance = 1e-7;  // on |F(x) - p|
constexpr double kRestartFactor = 1.2;

double polynomial(const std::array<double, 8>& terms, double x) {
    double sum = 0;
    for (int i = 1; i <= 7; ++i) sum += terms[i] * std::pow(x, i - 1);
    return sum;
}

AnalysisError noRoot() {
    return {0, "No se pudo hallar el cuantil de la distribución SQRT-ET max."};
}

}  // namespace

int sqrtEtClass(double cv) {
    int h = 0;
    if (cv <= 0.9999) h = 1;
    if (cv <= 0.7) h = 2;
    if (cv > 0.19 && cv < 0.3) h = 3;
    return h;
}

SqrtEtEstimate estimateSqrtEt(double mean, double coefVariation) {
    SqrtEtEstimate e;
    e.coefficientClass = sqrtEtClass(coefVariation);
    const double lnKappa =
        polynomial(SqrtEtCoefficients.A[e.coefficientClass], std::log(coefVariation));
    e.kappa = std::exp(lnKappa);
    const double lnG = polynomial(SqrtEtCoefficients.B[e.coefficientClass], std::log(e.kappa));
    e.g = std::exp(lnG);
    e.alpha = ((e.kappa * e.g) / (1 - std::exp(-e.kappa))) / 2 / mean;
    return e;
}

SqrtEtParameters SqrtEtFit(double mean, double coefVariation) {
    return estimateSqrtEt(mean, coefVariation).parameters();
}

double SqrtEtCdf(double x, const SqrtEtParameters& p) {
    const double ax = p.alpha * x;
    return std::exp(-p.kappa * std::pow(1 + ax, 0.5) * std::exp(-std::pow(ax, 0.5)));
}

Result<double> SqrtEtQuantile(const SqrtEtParameters& parameters, double p, double seed) {
    auto residual = [&](double x) { return SqrtEtCdf(x, parameters) - p; };

    // Bisection of a span whose ends lie on either side of the root; the result is
    // the midpoint whose residual met the tolerance (or the last one).
    auto bisect = [&](double x0, double x1) {
        double xm = x0;
        for (int k = 1; k <= kMaxBisections; ++k) {
            xm = (x1 + x0) / 2;
            const double f1 = residual(x1);
            const double f0 = residual(x0);
            const double fm = residual(xm);
            if (std::fabs(fm) < kTolerance) break;
            if (f1 * fm > 0) x1 = xm;
            if (f0 * fm > 0) x0 = xm;
        }
        return xm;
    };

    // A negative seed (a negative Gumbel quantile) would take the square root of a
    // negative number; the walk then starts from 0, where F lies below every p.
    double x0 = std::max(seed, 0.0);
    for (;;) {
        if (!std::isfinite(x0)) return noRoot();
        const double f0 = residual(x0);
        const int d = f0 > 0 ? -1 : 1;
        bool restart = false;
        for (int i = 1; i <= kMaxProbes; ++i) {
            const double x1 = x0 + d * kProbeStep * i;
            if (parameters.alpha * x1 < 0) {
                restart = true;
                break;
            }
            if (f0 * residual(x1) < 0) return bisect(x0, x1);
        }
        if (restart) {
            x0 = kRestartFactor * x0;
            continue;
        }

        // No change of sign within reach of the walk: bracket the root instead.
        if (d < 0) return bisect(0.0, x0);  // F(0) < p < F(x0)
        double low = x0;
        double distance = kProbeStep * kMaxProbes;
        if (residual(x0 + distance) <= 0) {
            low = x0 + distance;
            for (;;) {
                const double high = x0 + 2 * distance;
                if (!std::isfinite(high)) return noRoot();
                if (residual(high) > 0) return bisect(low, high);
                low = high;
                distance *= 2;
            }
        }
        return bisect(low, x0 + distance);
    }
}

}  // namespace orvalia
