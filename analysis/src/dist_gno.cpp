#include "orvalia/dist_gno.h"

#include <boost/math/constants/constants.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <cmath>

#include "hosking.h"
#include "math_policy.h"

namespace orvalia {

using detail::hoskingG;
using detail::hoskingY;
using detail::MathPolicy;
using detail::Normal;

namespace {

constexpr double kShapeLimit = 4;
constexpr double kLogRootTwoPi = 0.91893853320467274;  // ln √(2π)

}  // namespace

std::optional<GnoDistribution> GnoDistribution::make(double location, double scale, double shape) {
    if (!std::isfinite(location) || !std::isfinite(scale) || !(scale > 0) ||
        !(std::fabs(shape) < kShapeLimit))
        return std::nullopt;
    return GnoDistribution(location, scale, shape);
}

double cdf(const GnoDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    if (std::isinf(y)) return y > 0 ? 1 : 0;
    return boost::math::cdf(Normal(), y);
}

double survival(const GnoDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    if (std::isinf(y)) return y > 0 ? 0 : 1;
    return boost::math::cdf(boost::math::complement(Normal(), y));
}

double quantile(const GnoDistribution& d, double p) {
    if (!detail::isProbability(p)) return detail::nan();
    const double k = d.shape();
    if (p == 0 || p == 1) {
        const double w = p == 0 ? -detail::inf() : detail::inf();
        return d.location() + d.scale() * hoskingG(w, k);
    }
    return d.location() + d.scale() * hoskingG(boost::math::quantile(Normal(), p), k);
}

double logPdf(const GnoDistribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const Support s = support(d);
    if (!(x > s.lower && x < s.upper)) return -detail::inf();
    const double y = hoskingY((x - d.location()) / d.scale(), d.shape());
    return -std::log(d.scale()) + d.shape() * y - y * y / 2 - kLogRootTwoPi;
}

double pdf(const GnoDistribution& d, double x) { return std::exp(logPdf(d, x)); }

Support support(const GnoDistribution& d) {
    Support s;
    const double k = d.shape();
    if (k > 0) s.upper = d.location() + d.scale() / k;
    if (k < 0) s.lower = d.location() + d.scale() / k;
    return s;
}

double gnoLSkewness(double k) {
    if (!(std::fabs(k) < kShapeLimit)) return detail::nan();
    if (k == 0) return 0;
    // τ3 = −sign(k)·(6/√π)·∫₀^(|k|/2) erf(x/√3)·e^(−x²) dx / erf(|k|/2).
    const double half = std::fabs(k) / 2;
    const double rootThird = 1 / std::sqrt(3.0);
    const double integral = boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
        [&](double x) { return boost::math::erf(x * rootThird, MathPolicy()) * std::exp(-x * x); },
        0.0, half, 5, 1e-13);
    const double t = 6 / boost::math::constants::root_pi<double>() * integral /
                     boost::math::erf(half, MathPolicy());
    return k > 0 ? -t : t;
}

LMomentRatios gnoLMomentRatios(double k) {
    if (!(std::fabs(k) < kShapeLimit)) return {detail::nan(), detail::nan()};
    if (k == 0) return {0, kNormalLMomentRatios.tau4};
    const auto m = detail::lmomentsByQuadrature(
        [k](double f) { return hoskingG(boost::math::quantile(Normal(), f), k); });
    return {gnoLSkewness(k), m.l4 / m.l2};
}

LMoments lmoments2(const GnoDistribution& d) {
    const double k = d.shape();
    const double a = d.scale();
    const double rootPi = boost::math::constants::root_pi<double>();
    // λ1 = ξ + α(1 − e^(k²/2))/k and λ2 = α·e^(k²/2)·erf(k/2)/k, with their k = 0 limits.
    const double meanTerm = k == 0 ? 0 : -std::expm1(k * k / 2) / k;
    const double scaleTerm =
        k == 0 ? 1 / rootPi : std::exp(k * k / 2) * boost::math::erf(k / 2, MathPolicy()) / k;
    return {d.location() + a * meanTerm, a * scaleTerm, detail::nan(), detail::nan()};
}

LMoments lmoments3(const GnoDistribution& d) {
    LMoments m = lmoments2(d);
    m.t3 = gnoLSkewness(d.shape());
    return m;
}

LMoments lmoments(const GnoDistribution& d) {
    LMoments m = lmoments3(d);
    m.t4 = gnoLMomentRatios(d.shape()).tau4;
    return m;
}

}  // namespace orvalia
