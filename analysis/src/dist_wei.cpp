#include "orvalia/dist_wei.h"

#include <cmath>

#include "hosking.h"

namespace orvalia {

std::optional<WeiDistribution> WeiDistribution::make(double location, double scale, double shape) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0) ||
        !std::isfinite(shape) || !(shape > 0))
        return std::nullopt;
    return WeiDistribution(location, scale, shape);
}

namespace {

// ((x − ζ)/β)^δ for x ≥ ζ.
double power(const WeiDistribution& d, double x) {
    return std::pow((x - d.location()) / d.scale(), d.shape());
}

}  // namespace

double cdf(const WeiDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > d.location())) return 0;
    return -std::expm1(-power(d, x));
}

double survival(const WeiDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > d.location())) return 1;
    return std::exp(-power(d, x));
}

double quantile(const WeiDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    return d.location() + d.scale() * std::pow(-std::log1p(-p), 1 / d.shape());
}

double logPdf(const WeiDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > d.location()) || std::isinf(x)) return -detail::inf();
    const double z = (x - d.location()) / d.scale();
    return std::log(d.shape() / d.scale()) + (d.shape() - 1) * std::log(z) - std::pow(z, d.shape());
}

double pdf(const WeiDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const WeiDistribution& d) {
    Support s;
    s.lower = d.location();
    return s;
}

GevDistribution reflectedGev(const WeiDistribution& d) {
    return *GevDistribution::make(-d.location() - d.scale(), d.scale() / d.shape(), 1 / d.shape());
}

LMomentRatios weiLMomentRatios(double shape) {
    if (!(shape > 0)) return {detail::nan(), detail::nan()};
    const LMomentRatios r = gevLMomentRatios(1 / shape);
    return {-r.tau3, r.tau4};
}

LMoments lmoments(const WeiDistribution& d) {
    const LMoments m = lmoments(reflectedGev(d));
    return {-m.l1, m.l2, -m.t3, m.t4};
}

}  // namespace orvalia
