#include "orvalia/lmoment_fits.h"

#include <algorithm>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "math_policy.h"

namespace orvalia {

namespace {

using Reason = FitUnavailable::Reason;

FitUnavailable unavailable(Reason reason, double value = 0) { return {reason, value, kGumbel, {}}; }

// Where the sample's L-moments cannot be fitted by anything.
std::optional<FitUnavailable> unusable(const LMoments& m) {
    if (!(m.l2 > 0) || !std::isfinite(m.l2) || !std::isfinite(m.l1))
        return unavailable(Reason::NoVariation);
    if (!(std::fabs(m.t3) < 1)) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return std::nullopt;
}

// The root of tau3(k) = t3 for k in [low, high], where tau3 is monotone; empty when
// the bracket holds none. From a shape near the root (near, a bootstrap replicate's from
// the data's own fit), the root is bracketed from there first: the first step,
// kNearReach·(1 + |near|), shows which way τ3 runs and so on which side the root lies,
// and the steps double that way until they pass it, within [low, high]; where they do
// not, the search goes over [low, high] as without a start. The root being the only one,
// every bracket ends at it, to the same tolerance.
constexpr double kNearReach = 0.05;
template <typename Tau3>
std::optional<double> solveShape(Tau3 tau3, double t3, double low, double high,
                                 double near = std::numeric_limits<double>::quiet_NaN()) {
    auto f = [&](double k) { return tau3(k) - t3; };
    auto solve = [&](double from, double to, double fFrom, double fTo) -> std::optional<double> {
        std::uintmax_t iterations = 200;
        const auto span = boost::math::tools::toms748_solve(
            f, from, to, fFrom, fTo, boost::math::tools::eps_tolerance<double>(52), iterations,
            detail::MathPolicy());
        if (iterations >= 200) return std::nullopt;
        return (span.first + span.second) / 2;
    };
    if (near > low && near < high) {
        double step = kNearReach * (1 + std::fabs(near));
        double a = near, fa = f(a);
        double b = std::min(high, near + step), fb = f(b);
        if (fa * fb < 0) return solve(a, b, fa, fb);
        // Away from the root, |f| grows: the root lies beyond the smaller of the two.
        if (std::isfinite(fa) && std::isfinite(fb) && fa != fb) {
            const bool up = std::fabs(fb) < std::fabs(fa);
            if (up) {
                a = b;
                fa = fb;
            }
            for (int i = 0; i < 8 && fa != 0; ++i) {
                step *= 2;
                b = up ? std::min(high, a + step) : std::max(low, a - step);
                fb = f(b);
                if (fa * fb < 0) return up ? solve(a, b, fa, fb) : solve(b, a, fb, fa);
                if (b == low || b == high || !std::isfinite(fb)) break;
                a = b;
                fa = fb;
            }
        }
    }
    const double fLow = f(low);
    const double fHigh = f(high);
    if (fLow == 0) return low;
    if (fHigh == 0) return high;
    if (!(fLow * fHigh < 0)) return std::nullopt;
    return solve(low, high, fLow, fHigh);
}

// λ1 and λ2 of a standard member (τ4 where it comes free).
template <typename D>
LMoments leading(const D& d) {
    return lmoments(d);
}
LMoments leading(const GnoDistribution& d) { return lmoments3(d); }
LMoments leading(const Pe3Distribution& d) { return lmoments3(d); }

// A location-scale family fitted from its standard member's L-moments: the scale
// from the ratio of λ2's, the location from λ1.
template <typename D, typename... Shape>
Result<D, FitUnavailable> locationScale(const LMoments& m, Shape... shape) {
    const auto standard = D::make(0, 1, shape...);
    if (!standard) return unavailable(Reason::ParametersNotFinite);
    const LMoments s = leading(*standard);
    const double scale = m.l2 / s.l2;
    const auto d = D::make(m.l1 - scale * s.l1, scale, shape...);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    return *d;
}

// GEV's τ3 falls from 1 at k = −1 to −1 as k grows; past these its shape is of no use.
constexpr double kGevLowestShape = -1 + 1e-9;
constexpr double kGevHighestShape = 60;
// GNO's shapes as its make() admits them.
constexpr double kGnoShapeLimit = 3.99;
// PE3's skews searched: τ3 near ±0.99 at the ends.
constexpr double kPe3HighestSkew = 200;

}  // namespace

Result<GevDistribution, FitUnavailable> fitGevLMomentsNear(const LMoments& m, double nearShape) {
    if (auto why = unusable(m)) return *why;
    const auto k = solveShape([](double k) { return gevLMomentRatios(k).tau3; }, m.t3,
                              kGevLowestShape, kGevHighestShape, nearShape);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GevDistribution>(m, *k);
}

Result<GevDistribution, FitUnavailable> fitGevLMoments(const LMoments& m) {
    return fitGevLMomentsNear(m, std::numeric_limits<double>::quiet_NaN());
}

Result<GumbelDistribution, FitUnavailable> fitEv1LMoments(const LMoments& m) {
    if (!(m.l2 > 0) || !std::isfinite(m.l2) || !std::isfinite(m.l1))
        return unavailable(Reason::NoVariation);
    const auto standard = *GumbelDistribution::make(0, 1);
    const LMoments s = lmoments(standard);
    const double scale = m.l2 / s.l2;
    const auto d = GumbelDistribution::make(m.l1 - scale * s.l1, scale);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    return *d;
}

Result<GloDistribution, FitUnavailable> fitGloLMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    return locationScale<GloDistribution>(m, -m.t3);
}

Result<GnoDistribution, FitUnavailable> fitGnoLMomentsNear(const LMoments& m, double nearShape) {
    if (auto why = unusable(m)) return *why;
    if (m.t3 == 0) return locationScale<GnoDistribution>(m, 0.0);
    const auto k = solveShape(gnoLSkewness, m.t3, -kGnoShapeLimit, kGnoShapeLimit, nearShape);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GnoDistribution>(m, *k);
}

Result<GnoDistribution, FitUnavailable> fitGnoLMoments(const LMoments& m) {
    return fitGnoLMomentsNear(m, std::numeric_limits<double>::quiet_NaN());
}

Result<Pe3Distribution, FitUnavailable> fitPe3LMoments(const LMoments& m) {
    return fitPe3LMomentsNear(m, std::numeric_limits<double>::quiet_NaN());
}

Result<Pe3Distribution, FitUnavailable> fitPe3LMomentsNear(const LMoments& m, double nearSkew) {
    if (auto why = unusable(m)) return *why;
    double skew = 0;
    if (m.t3 != 0) {
        // The skew's size from |t3|, near the size of a nearby skew of the same sign.
        const double near = (nearSkew > 0) == (m.t3 > 0) ? std::fabs(nearSkew)
                                                         : std::numeric_limits<double>::quiet_NaN();
        const auto g = solveShape(pe3LSkewness, std::fabs(m.t3), 0.0, kPe3HighestSkew, near);
        if (!g) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
        skew = m.t3 > 0 ? *g : -*g;
    }
    // μ = l1: the location of the PE3 is its mean, its λ1.
    return locationScale<Pe3Distribution>(m, skew);
}

Result<GpaDistribution, FitUnavailable> fitGpaLMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    return locationScale<GpaDistribution>(m, (1 - 3 * m.t3) / (1 + m.t3));
}

Result<WeiDistribution, FitUnavailable> fitWeiLMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    if (!(m.t3 > kWeibullLowestLSkewness)) return unavailable(Reason::WeibullLSkewness, m.t3);
    const auto gev = fitGevLMoments({-m.l1, m.l2, -m.t3, m.t4});
    if (!gev) return gev.error();
    const GevDistribution& g = gev.value();
    const double delta = 1 / g.shape();
    const double beta = g.scale() / g.shape();
    const auto d = WeiDistribution::make(-g.location() - beta, beta, delta);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    return *d;
}

}  // namespace orvalia
