// The shapes of the L-moment fits as functions of the L-skewness: the exact root of
// τ3(k) = t3, and for the bootstrap's refits, where thousands of replicates are fitted
// with shapes near one another, tables of the inverse functions k(t3).
#pragma once

#include <algorithm>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "fast_quantiles.h"
#include "math_policy.h"

namespace orvalia::detail {

// GEV's τ3 falls from 1 at k = −1 to −1 as k grows; past these its shape is of no use.
inline constexpr double kGevLowestShape = -1 + 1e-9;
inline constexpr double kGevHighestShape = 60;
// GNO's shapes as its make() admits them.
inline constexpr double kGnoShapeLimit = 3.99;
// PE3's skews searched: τ3 near ±0.99 at the ends.
inline constexpr double kPe3HighestSkew = 200;

// τ3's derivative in the shape: GEV's by its closed form and GNO's from its own
// quadrature, exact; Pearson III's (in the skew) by fourth-order differences of the exact
// τ3, the incomplete beta function's derivative in its parameters having no closed form.
double gevLSkewnessSlope(double k);
double gnoLSkewnessSlope(double k);
double pe3LSkewnessSlope(double skew);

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

// The inverse k(t3) of a monotone τ3 over [lowest, highest] of t3, by cubic Hermite
// interpolation of the exact roots and of the slopes 1/τ3'(k) at equal steps. Within
// 2e-10 of the exact root over its range (checked in the tests). The resolution is how
// finely τ3 as computed resolves t3 about its roots (the rounding of its terms).
class ShapeByLSkewness {
public:
    ShapeByLSkewness(double (*tau3)(double), double (*slope)(double), double lowShape,
                     double highShape, double lowest, double highest, int steps, double resolution);
    double lowest() const { return lowest_; }
    double highest() const { return highest_; }
    double resolution() const { return resolution_; }
    // Not a number beyond the range.
    double operator()(double t3) const;
    // The root of τ3(k) = t3: the table's value, or the value after one Newton step on
    // the exact τ3, where it meets the equation to the exact solver's tolerance (or to
    // the resolution); empty beyond the range or where neither does.
    std::optional<double> root(double t3) const;

private:
    double (*tau3_)(double);
    double resolution_;  // how finely τ3 resolves t3 about its roots
    double lowest_;
    double highest_;
    HermiteTable table_;
};

// The tables, each filled once at its first use (thread-safe).
const ShapeByLSkewness& gevShapeTable();
const ShapeByLSkewness& gnoShapeTable();
// Pearson III's skew γ ≥ 0 by |t3|.
const ShapeByLSkewness& pe3SkewTable();

}  // namespace orvalia::detail
