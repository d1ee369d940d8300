#include "orvalia/dist_sqrtet_published.h"

#include <boost/math/special_functions/lambert_w.hpp>
#include <cmath>

#include "hosking.h"
#include "math_policy.h"

namespace orvalia {

namespace {

// κ(1 + t)e^(−t) = −ln F, t = √(αx).
double minusLogCdf(const SqrtEtPublishedDistribution& d, double x) {
    const double t = std::sqrt(d.alpha() * x);
    return d.kappa() * (1 + t) * std::exp(-t);
}

}  // namespace

std::optional<SqrtEtPublishedDistribution> SqrtEtPublishedDistribution::make(double kappa,
                                                                             double alpha) {
    if (!std::isfinite(kappa) || !std::isfinite(alpha) || !(kappa > 0) || !(alpha > 0))
        return std::nullopt;
    return SqrtEtPublishedDistribution(kappa, alpha);
}

double cdf(const SqrtEtPublishedDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (x < 0) return 0;
    if (std::isinf(x)) return 1;
    return std::exp(-minusLogCdf(d, x));
}

double survival(const SqrtEtPublishedDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (x < 0) return 1;
    if (std::isinf(x)) return 0;
    return -std::expm1(-minusLogCdf(d, x));
}

double quantile(const SqrtEtPublishedDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    if (p == 1) return detail::inf();
    // (1 + t)e^(−t) = c with c = −ln p / κ; u = −(1 + t) solves u·e^u = −c/e on W's lower branch.
    const double z = std::log(p) / (d.kappa() * std::exp(1.0));
    if (!(z > -1 / std::exp(1.0))) return 0;  // p at or below e^(−κ): the mass at 0
    if (z == 0) return detail::inf();
    const double t = -1 - boost::math::lambert_wm1(z, detail::MathPolicy());
    if (!(t > 0)) return 0;
    return t * t / d.alpha();
}

double logPdf(const SqrtEtPublishedDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > 0) || std::isinf(x)) return -detail::inf();
    const double t = std::sqrt(d.alpha() * x);
    return std::log(d.kappa() * d.alpha() / 2) - t - minusLogCdf(d, x);
}

double pdf(const SqrtEtPublishedDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const SqrtEtPublishedDistribution&) {
    Support s;
    s.lower = 0;
    return s;
}

}  // namespace orvalia
