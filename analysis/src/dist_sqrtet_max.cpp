#include "orvalia/dist_sqrtet_max.h"

#include <cmath>

#include "hosking.h"

namespace orvalia {

double logPdf(const SqrtEtMaxDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > 0) || std::isinf(x)) return -detail::inf();
    // With t = √(alpha·x) and s = √(1 + t²): −ln F = kappa·s·e^(−t), and
    // f = F · kappa·alpha·e^(−t)·(1 − t + t²) / (2·s·t).
    const double t = std::sqrt(d.alpha() * x);
    const double s = std::sqrt(1 + t * t);
    return -d.kappa() * s * std::exp(-t) + std::log(d.kappa() * d.alpha()) - t +
           std::log(1 - t + t * t) - std::log(2 * s * t);
}

double pdf(const SqrtEtMaxDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const SqrtEtMaxDistribution&) {
    Support s;
    s.lower = 0;
    return s;
}

}  // namespace orvalia
