#include "orvalia/dist_glo.h"

#include <boost/math/constants/constants.hpp>
#include <cmath>

#include "hosking.h"

namespace orvalia {

using detail::hoskingG;
using detail::hoskingY;

namespace {

constexpr double kPi = boost::math::constants::pi<double>();

// 1/k − π/sin(kπ), → 0 as k → 0; by its series −π²k/6 − 7π⁴k³/360 for small |k|.
double meanTerm(double k) {
    if (std::fabs(k) < 1e-4) {
        const double k2 = k * k;
        return -kPi * kPi * k / 6 * (1 + 7 * kPi * kPi * k2 / 60);
    }
    return 1 / k - kPi / std::sin(k * kPi);
}

// kπ/sin(kπ), → 1 as k → 0.
double scaleTerm(double k) {
    if (k == 0) return 1;
    return k * kPi / std::sin(k * kPi);
}

}  // namespace

std::optional<GloDistribution> GloDistribution::make(double location, double scale, double shape) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0) || !(shape > -1) ||
        !(shape < 1))
        return std::nullopt;
    return GloDistribution(location, scale, shape);
}

double cdf(const GloDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return 1 / (1 + std::exp(-y));
}

double survival(const GloDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return 1 / (1 + std::exp(y));
}

double quantile(const GloDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    const double w = std::log(p) - std::log1p(-p);  // the logistic variate ln(F/(1 − F))
    return d.location() + d.scale() * hoskingG(w, d.shape());
}

double logPdf(const GloDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const Support s = support(d);
    if (!(x > s.lower && x < s.upper)) return -detail::inf();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    // ln f = −ln α − (1 − k)y − 2 ln(1 + e^(−y)), with the logarithm kept finite for large |y|.
    const double log1pExp = y < 0 ? -y + std::log1p(std::exp(y)) : std::log1p(std::exp(-y));
    return -std::log(d.scale()) - (1 - d.shape()) * y - 2 * log1pExp;
}

double pdf(const GloDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const GloDistribution& d) {
    Support s;
    const double k = d.shape();
    if (k > 0) s.upper = d.location() + d.scale() / k;
    if (k < 0) s.lower = d.location() + d.scale() / k;
    return s;
}

LMomentRatios gloLMomentRatios(double k) {
    if (!(k > -1 && k < 1)) return {detail::nan(), detail::nan()};
    return {-k, (1 + 5 * k * k) / 6};
}

LMoments lmoments(const GloDistribution& d) {
    const double k = d.shape();
    const LMomentRatios r = gloLMomentRatios(k);
    return {d.location() + d.scale() * meanTerm(k), d.scale() * scaleTerm(k), r.tau3, r.tau4};
}

}  // namespace orvalia
