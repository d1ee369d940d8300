#include "orvalia/dist_pe3.h"

#include <boost/math/constants/constants.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "hosking.h"
#include "math_policy.h"
#include "pearson3.h"

namespace orvalia {

using detail::MathPolicy;
using detail::Pearson3;

std::optional<Pe3Distribution> Pe3Distribution::make(double mean, double stdDev, double skew) {
    if (!std::isfinite(mean) || !std::isfinite(stdDev) || !(stdDev > 0) || !std::isfinite(skew))
        return std::nullopt;
    return Pe3Distribution(mean, stdDev, skew);
}

double cdf(const Pe3Distribution& d, double x) {
    return Pearson3(d.shape()).cdf((x - d.location()) / d.scale());
}

double survival(const Pe3Distribution& d, double x) {
    return Pearson3(d.shape()).survival((x - d.location()) / d.scale());
}

double quantile(const Pe3Distribution& d, double p) {
    return d.location() + d.scale() * Pearson3(d.shape()).quantile(p);
}

double pdf(const Pe3Distribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    return Pearson3(d.shape()).density((x - d.location()) / d.scale()) / d.scale();
}

double logPdf(const Pe3Distribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    const double f = pdf(d, x);
    return f > 0 ? std::log(f) : -detail::inf();
}

Support support(const Pe3Distribution& d) {
    Support s;
    if (Pearson3(d.shape()).isNormal()) return s;
    const double bound = d.location() - 2 * d.scale() / d.shape();
    if (d.shape() > 0) s.lower = bound;
    if (d.shape() < 0) s.upper = bound;
    return s;
}

namespace {

// Below this |γ| the incomplete beta function of shape 4/γ² loses more digits (about
// 5e-10 of τ3 here, 3e-8 at 0.01, all of them below 1e-5) than the series
// τ3 = γ/√(12π)·(1 + c2·γ² + c4·γ⁴) leaves out (under 1e-13 of τ3). The series' leading
// term is the normal limit of Γ(α + ½)/Γ(α) and the incomplete beta function; c2 and c4
// were fitted to τ3 computed by tanh-sinh quadrature of the quantile function at
// γ = 0.03 to 0.3, whose residuals were under 4e-10.
constexpr double kSeriesSkew = 0.003;
constexpr double kSeriesC2 = 0.01273148;
constexpr double kSeriesC4 = -0.00163371;

}  // namespace

double pe3LSkewness(double skew) {
    if (!std::isfinite(skew)) return detail::nan();
    if (Pearson3(skew).isNormal()) return 0;
    if (std::fabs(skew) < kSeriesSkew) {
        const double g2 = skew * skew;
        const double rootTwelvePi = std::sqrt(12 * boost::math::constants::pi<double>());
        return skew / rootTwelvePi * (1 + g2 * (kSeriesC2 + g2 * kSeriesC4));
    }
    const double a = 4 / (skew * skew);
    const double t = 6 * boost::math::ibeta(a, 2 * a, 1.0 / 3, MathPolicy()) - 3;
    return skew > 0 ? t : -t;
}

LMomentRatios pe3LMomentRatios(double skew) {
    if (!std::isfinite(skew)) return {detail::nan(), detail::nan()};
    if (Pearson3(skew).isNormal()) return kNormalLMomentRatios;
    const Pearson3 standard(skew);
    const auto m = detail::lmomentsByQuadrature([&](double f) { return standard.quantile(f); });
    return {pe3LSkewness(skew), m.l4 / m.l2};
}

LMoments lmoments2(const Pe3Distribution& d) {
    const double g = d.shape();
    const double rootPi = boost::math::constants::root_pi<double>();
    double l2 = d.scale() / rootPi;  // the normal's
    if (!Pearson3(g).isNormal()) {
        // λ2 = σ|γ|/(2√π) · Γ(α + ½)/Γ(α), α = 4/γ².
        const double a = 4 / (g * g);
        l2 = d.scale() * std::fabs(g) / (2 * rootPi) /
             boost::math::tgamma_delta_ratio(a, 0.5, MathPolicy());
    }
    return {d.location(), l2, detail::nan(), detail::nan()};
}

LMoments lmoments3(const Pe3Distribution& d) {
    LMoments m = lmoments2(d);
    m.t3 = pe3LSkewness(d.shape());
    return m;
}

LMoments lmoments(const Pe3Distribution& d) {
    LMoments m = lmoments3(d);
    m.t4 = pe3LMomentRatios(d.shape()).tau4;
    return m;
}

}  // namespace orvalia
