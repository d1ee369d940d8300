#include "orvalia/dist_gev.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "hosking.h"
#include "math_policy.h"

namespace orvalia {

using detail::hoskingG;
using detail::hoskingY;

namespace {

constexpr double kEulerGamma = 0.57721566490153286;

// (1 − j^(−k))/k, → ln j as k → 0.
double oneMinusPowerOverK(double j, double k) {
    if (k == 0) return std::log(j);
    return -std::expm1(-k * std::log(j)) / k;
}

}  // namespace

std::optional<GevDistribution> GevDistribution::make(double location, double scale, double shape) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0) || !(shape > -1) ||
        !std::isfinite(shape))
        return std::nullopt;
    return GevDistribution(location, scale, shape);
}

double cdf(const GevDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return std::exp(-std::exp(-y));
}

double survival(const GevDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return -std::expm1(-std::exp(-y));
}

double quantile(const GevDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    const double w = -std::log(-std::log(p));  // the Gumbel reduced variate
    return d.location() + d.scale() * hoskingG(w, d.shape());
}

double logPdf(const GevDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const Support s = support(d);
    if (!(x > s.lower && x < s.upper)) return -detail::inf();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return -std::log(d.scale()) - (1 - d.shape()) * y - std::exp(-y);
}

double pdf(const GevDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const GevDistribution& d) {
    Support s;
    const double k = d.shape();
    if (k > 0) s.upper = d.location() + d.scale() / k;
    if (k < 0) s.lower = d.location() + d.scale() / k;
    return s;
}

LMomentRatios gevLMomentRatios(double k) {
    if (!(k > -1)) return {detail::nan(), detail::nan()};
    const double a2 = oneMinusPowerOverK(2, k);
    const double a3 = oneMinusPowerOverK(3, k);
    const double a4 = oneMinusPowerOverK(4, k);
    return {2 * a3 / a2 - 3, (5 * a4 - 10 * a3 + 6 * a2) / a2};
}

LMoments lmoments(const GevDistribution& d) {
    const double k = d.shape();
    const double a = d.scale();
    const double gamma1pk = boost::math::tgamma1pm1(k, detail::MathPolicy()) + 1;  // Γ(1 + k)
    // (1 − Γ(1 + k))/k, → γ_E as k → 0.
    const double meanTerm =
        k == 0 ? kEulerGamma : -boost::math::tgamma1pm1(k, detail::MathPolicy()) / k;
    const LMomentRatios r = gevLMomentRatios(k);
    return {d.location() + a * meanTerm, a * oneMinusPowerOverK(2, k) * gamma1pk, r.tau3, r.tau4};
}

}  // namespace orvalia
