#include "orvalia/lmoment_fits.h"

#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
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
// the bracket holds none.
template <typename Tau3>
std::optional<double> solveShape(Tau3 tau3, double t3, double low, double high) {
    auto f = [&](double k) { return tau3(k) - t3; };
    const double fLow = f(low);
    const double fHigh = f(high);
    if (fLow == 0) return low;
    if (fHigh == 0) return high;
    if (!(fLow * fHigh < 0)) return std::nullopt;
    std::uintmax_t iterations = 200;
    const auto span = boost::math::tools::toms748_solve(
        f, low, high, fLow, fHigh, boost::math::tools::eps_tolerance<double>(52), iterations,
        detail::MathPolicy());
    if (iterations >= 200) return std::nullopt;
    return (span.first + span.second) / 2;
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

Result<GevDistribution, FitUnavailable> fitGevLMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    const auto k = solveShape([](double k) { return gevLMomentRatios(k).tau3; }, m.t3,
                              kGevLowestShape, kGevHighestShape);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GevDistribution>(m, *k);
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

Result<GnoDistribution, FitUnavailable> fitGnoLMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    if (m.t3 == 0) return locationScale<GnoDistribution>(m, 0.0);
    const auto k = solveShape(gnoLSkewness, m.t3, -kGnoShapeLimit, kGnoShapeLimit);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GnoDistribution>(m, *k);
}

Result<Pe3Distribution, FitUnavailable> fitPe3LMoments(const LMoments& m) {
    if (auto why = unusable(m)) return *why;
    double skew = 0;
    if (m.t3 != 0) {
        const auto g = solveShape(pe3LSkewness, std::fabs(m.t3), 0.0, kPe3HighestSkew);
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
