#include "orvalia/dist_ev1.h"

#include <cmath>

#include "hosking.h"

namespace orvalia {

namespace {
constexpr double kEulerGamma = 0.57721566490153286;
constexpr double kLn2 = 0.69314718055994531;
}  // namespace

double logPdf(const GumbelDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (std::isinf(x)) return -detail::inf();
    const double y = (x - d.location()) / d.scale();
    return -std::log(d.scale()) - y - std::exp(-y);
}

double pdf(const GumbelDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const GumbelDistribution&) { return {}; }

LMoments lmoments(const GumbelDistribution& d) {
    return {d.location() + kEulerGamma * d.scale(), kLn2 * d.scale(), kGumbelLMomentRatios.tau3,
            kGumbelLMomentRatios.tau4};
}

}  // namespace orvalia
