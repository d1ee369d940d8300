#include "orvalia/dist_gpa.h"

#include <cmath>

#include "hosking.h"

namespace orvalia {

using detail::hoskingG;
using detail::hoskingY;

std::optional<GpaDistribution> GpaDistribution::make(double location, double scale, double shape) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0) || !(shape > -1) ||
        !std::isfinite(shape))
        return std::nullopt;
    return GpaDistribution(location, scale, shape);
}

double cdf(const GpaDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (x < d.location()) return 0;
    return -std::expm1(-hoskingY((x - d.location()) / d.scale(), d.shape()));
}

double survival(const GpaDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (x < d.location()) return 1;
    return std::exp(-hoskingY((x - d.location()) / d.scale(), d.shape()));
}

double quantile(const GpaDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    const double w = -std::log1p(-p);  // the exponential variate
    return d.location() + d.scale() * hoskingG(w, d.shape());
}

double logPdf(const GpaDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const Support s = support(d);
    if (!(x >= s.lower && x < s.upper)) return -detail::inf();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return -std::log(d.scale()) - (1 - d.shape()) * y;
}

double pdf(const GpaDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const GpaDistribution& d) {
    Support s;
    s.lower = d.location();
    if (d.shape() > 0) s.upper = d.location() + d.scale() / d.shape();
    return s;
}

LMomentRatios gpaLMomentRatios(double k) {
    if (!(k > -1)) return {detail::nan(), detail::nan()};
    return {(1 - k) / (3 + k), (1 - k) * (2 - k) / ((3 + k) * (4 + k))};
}

LMoments lmoments(const GpaDistribution& d) {
    const double k = d.shape();
    const LMomentRatios r = gpaLMomentRatios(k);
    return {d.location() + d.scale() / (1 + k), d.scale() / ((1 + k) * (2 + k)), r.tau3, r.tau4};
}

}  // namespace orvalia
