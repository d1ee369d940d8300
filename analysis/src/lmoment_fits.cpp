#include "orvalia/lmoment_fits.h"

#include <cmath>
#include <limits>
#include <optional>

#include "lmoment_shapes.h"

namespace orvalia {

namespace {

using detail::kGevHighestShape;
using detail::kGevLowestShape;
using detail::kGnoShapeLimit;
using detail::kPe3HighestSkew;
using detail::solveShape;
using Reason = FitUnavailable::Reason;

FitUnavailable unavailable(Reason reason, double value = 0) { return {reason, value, kGumbel, {}}; }

// Where the sample's L-moments cannot be fitted by anything.
std::optional<FitUnavailable> unusable(const LMoments& m) {
    if (!(m.l2 > 0) || !std::isfinite(m.l2) || !std::isfinite(m.l1))
        return unavailable(Reason::NoVariation);
    if (!(std::fabs(m.t3) < 1)) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return std::nullopt;
}

// λ1 and λ2 of a standard member (τ3 and τ4 where they come free).
template <typename D>
LMoments leading(const D& d) {
    return lmoments(d);
}
LMoments leading(const GnoDistribution& d) { return lmoments2(d); }
LMoments leading(const Pe3Distribution& d) { return lmoments2(d); }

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

// The estimates with the shape from the table where it holds the root (the bootstrap's
// refits), else by the exact solve, from the nearby shape where there is one.
template <typename Table>
std::optional<double> shapeOf(const Table& table, bool byTable, double t3) {
    return byTable ? table().root(t3) : std::nullopt;
}

Result<GevDistribution, FitUnavailable> fitGev(const LMoments& m, double nearShape, bool byTable) {
    if (auto why = unusable(m)) return *why;
    auto k = shapeOf(detail::gevShapeTable, byTable, m.t3);
    if (!k)
        k = solveShape([](double k) { return gevLMomentRatios(k).tau3; }, m.t3, kGevLowestShape,
                       kGevHighestShape, nearShape);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GevDistribution>(m, *k);
}

Result<GnoDistribution, FitUnavailable> fitGno(const LMoments& m, double nearShape, bool byTable) {
    if (auto why = unusable(m)) return *why;
    if (m.t3 == 0) return locationScale<GnoDistribution>(m, 0.0);
    auto k = shapeOf(detail::gnoShapeTable, byTable, m.t3);
    if (!k) k = solveShape(gnoLSkewness, m.t3, -kGnoShapeLimit, kGnoShapeLimit, nearShape);
    if (!k) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
    return locationScale<GnoDistribution>(m, *k);
}

Result<Pe3Distribution, FitUnavailable> fitPe3(const LMoments& m, double nearSkew, bool byTable) {
    if (auto why = unusable(m)) return *why;
    double skew = 0;
    if (m.t3 != 0) {
        // The skew's size from |t3|, near the size of a nearby skew of the same sign.
        auto g = shapeOf(detail::pe3SkewTable, byTable, std::fabs(m.t3));
        if (!g) {
            const double near = (nearSkew > 0) == (m.t3 > 0)
                                    ? std::fabs(nearSkew)
                                    : std::numeric_limits<double>::quiet_NaN();
            g = solveShape(pe3LSkewness, std::fabs(m.t3), 0.0, kPe3HighestSkew, near);
        }
        if (!g) return unavailable(Reason::LSkewnessOutOfRange, m.t3);
        skew = m.t3 > 0 ? *g : -*g;
    }
    // μ = l1: the location of the PE3 is its mean, its λ1.
    return locationScale<Pe3Distribution>(m, skew);
}

}  // namespace

Result<GevDistribution, FitUnavailable> fitGevLMomentsNear(const LMoments& m, double nearShape) {
    return fitGev(m, nearShape, true);
}

Result<GevDistribution, FitUnavailable> fitGevLMoments(const LMoments& m) {
    return fitGev(m, std::numeric_limits<double>::quiet_NaN(), false);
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
    return fitGno(m, nearShape, true);
}

Result<GnoDistribution, FitUnavailable> fitGnoLMoments(const LMoments& m) {
    return fitGno(m, std::numeric_limits<double>::quiet_NaN(), false);
}

Result<Pe3Distribution, FitUnavailable> fitPe3LMoments(const LMoments& m) {
    return fitPe3(m, std::numeric_limits<double>::quiet_NaN(), false);
}

Result<Pe3Distribution, FitUnavailable> fitPe3LMomentsNear(const LMoments& m, double nearSkew) {
    return fitPe3(m, nearSkew, true);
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
