#include "orvalia/dist_sqrtet_max.h"

#include <cmath>

#include "hosking.h"

namespace orvalia {

double logPdf(const SqrtEtMaxDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > 0) || std::isinf(x)) return -detail::inf();
    const double t = std::sqrt(d.alpha() * x);
    const double onePlusT2 = 1 + t * t;
    return std::log(d.kappa() * d.alpha() / 2) - t + std::log(onePlusT2 - t) - std::log(t) -
           std::log(onePlusT2) / 2 - SqrtEtMinusLogCdf(x, d.parameters());
}

double pdf(const SqrtEtMaxDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const SqrtEtMaxDistribution&) {
    Support s;
    s.lower = 0;
    return s;
}

}  // namespace orvalia
