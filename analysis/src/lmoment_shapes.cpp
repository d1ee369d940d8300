#include "lmoment_shapes.h"

#include <boost/math/constants/constants.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <utility>
#include <vector>

#include "orvalia/dist_gev.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_pe3.h"

namespace orvalia::detail {

namespace {

double gevLSkewness(double k) { return gevLMomentRatios(k).tau3; }

// φ(u) = (1 − e^(−u))/u and its derivative; GEV's (1 − j^(−k))/k is ln j·φ(k·ln j).
double phi(double u) { return u == 0 ? 1 : -std::expm1(-u) / u; }
double phiSlope(double u) {
    if (std::fabs(u) < 0.5) {
        // −1/2 + u/3 − u²/8 + …: the terms n(−u)^(n−1)·(−1)/(n + 1)!, to rounding.
        double sum = 0, power = 1, factorial = 2;
        for (int n = 1; n <= 20; ++n) {
            sum += (n % 2 == 1 ? -1 : 1) * n * power / factorial;
            power *= u;
            factorial *= n + 2;
        }
        return sum;
    }
    return (u * std::exp(-u) + std::expm1(-u)) / (u * u);
}

// The tables' steps: 160 over each range of t3 (below) hold the interpolation within
// 2e-10; its error grows as the shapes run off towards the ends of τ3's range, which are
// left to the exact solve.
constexpr int kTableSteps = 160;

// How finely each τ3 resolves t3 about its roots, as measured at the exact roots over
// the tables' ranges, with some room: GEV's 2·a3/a2 − 3 to some 8ε, GNO's quadrature to
// some ε, Pearson III's 6·I − 3 to some 200ε, and to some 1e-13 at skews below 0.3, where
// the incomplete beta function of large parameters holds fewer digits.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kGevResolution = 16 * kEpsilon;
constexpr double kGnoResolution = 4 * kEpsilon;
constexpr double kPe3Resolution = 2e-13;

}  // namespace

double gevLSkewnessSlope(double k) {
    // τ3 = 2·a3/a2 − 3 with a_j = (1 − j^(−k))/k.
    const double l2 = std::log(2.0), l3 = std::log(3.0);
    const double a2 = l2 * phi(k * l2), a3 = l3 * phi(k * l3);
    const double da2 = l2 * l2 * phiSlope(k * l2), da3 = l3 * l3 * phiSlope(k * l3);
    return 2 * (da3 * a2 - a3 * da2) / (a2 * a2);
}

double gnoLSkewnessSlope(double k) {
    // τ3 = −sign(k)·(6/√π)·R(h), h = |k|/2, R = J(h)/erf(h), J = ∫₀^h erf(x/√3)·e^(−x²) dx:
    // τ3' = −(3/√π)·R'(h), R' = e^(−h²)·(erf(h/√3) − (2/√π)·R)/erf(h), R read back from τ3.
    const double rootPi = boost::math::constants::root_pi<double>();
    if (k == 0) return -std::sqrt(3.0) / (2 * rootPi);
    const double h = std::fabs(k) / 2;
    const double r = rootPi * std::fabs(gnoLSkewness(k)) / 6;
    const double rSlope = std::exp(-h * h) *
                          (boost::math::erf(h / std::sqrt(3.0), MathPolicy()) - 2 / rootPi * r) /
                          boost::math::erf(h, MathPolicy());
    return -3 / rootPi * rSlope;
}

double pe3LSkewnessSlope(double skew) {
    // Fourth-order central differences: truncation near 1e-12 of the slope at this step,
    // and τ3's resolution over the step, below 1e-9 of it.
    const double h = 1e-3 * (1 + std::fabs(skew));
    return (8 * (pe3LSkewness(skew + h) - pe3LSkewness(skew - h)) -
            (pe3LSkewness(skew + 2 * h) - pe3LSkewness(skew - 2 * h))) /
           (12 * h);
}

namespace {

HermiteTable inverseTable(double (*tau3)(double), double (*slope)(double), double lowShape,
                          double highShape, double lowest, double highest, int steps) {
    const double step = (highest - lowest) / steps;
    std::vector<double> k(steps + 1);
    std::vector<double> dk(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t3 = i == steps ? highest : lowest + i * step;
        double root = std::numeric_limits<double>::quiet_NaN();
        if (i > 0) {
            // From the line of the node before, the chord's iteration with τ3's slope
            // there: the start lies some 1e-5 off, and each step takes the error down by
            // the chord's slope error, some 2 % at most, so a change of 1e-11 leaves
            // some 2e-13 of the root.
            double x = k[i - 1] + (t3 - (lowest + (i - 1) * step)) * dk[i - 1];
            const double chord = 1 / dk[i - 1];
            const bool usable = std::isfinite(chord) && chord != 0;
            for (int j = 0; usable && j < 8 && std::isfinite(x); ++j) {
                const double change = (tau3(x) - t3) / chord;
                x -= change;
                if (std::fabs(change) <= 1e-11 * (1 + std::fabs(x))) {
                    root = x;
                    break;
                }
            }
            if (!(root > lowShape && root < highShape))
                root = std::numeric_limits<double>::quiet_NaN();
        }
        if (std::isnan(root)) {
            const auto solved = solveShape(tau3, t3, lowShape, highShape, i > 0 ? k[i - 1] : root);
            if (solved) root = *solved;
        }
        k[i] = root;
        dk[i] = 1 / slope(root);
    }
    return {std::move(k), std::move(dk), lowest, step};
}

}  // namespace

ShapeByLSkewness::ShapeByLSkewness(double (*tau3)(double), double (*slope)(double), double lowShape,
                                   double highShape, double lowest, double highest, int steps,
                                   double resolution)
    : tau3_(tau3),
      resolution_(resolution),
      lowest_(lowest),
      highest_(highest),
      table_(inverseTable(tau3, slope, lowShape, highShape, lowest, highest, steps)) {}

double ShapeByLSkewness::operator()(double t3) const {
    if (!(t3 >= lowest_ && t3 <= highest_)) return std::numeric_limits<double>::quiet_NaN();
    return table_(t3);
}

std::optional<double> ShapeByLSkewness::root(double t3) const {
    if (!(t3 >= lowest_ && t3 <= highest_)) return std::nullopt;
    const double slope = table_.slope(t3);
    // Met where the step the root still lies away is within the bracket TOMS 748 stops
    // at (4ε of the shape), or τ3 is met to its own rounding, where the exact solve's
    // bracket ends too.
    auto met = [&](double k, double f) {
        return std::fabs(f) <= resolution_ || std::fabs(f * slope) <= 4 * kEpsilon * std::fabs(k);
    };
    const double k0 = table_(t3);
    const double f0 = tau3_(k0) - t3;
    if (!std::isfinite(f0)) return std::nullopt;
    if (met(k0, f0)) return k0;
    // One Newton step, dk/dt3 from the table.
    const double k1 = k0 - f0 * slope;
    if (met(k1, tau3_(k1) - t3)) return k1;
    return std::nullopt;
}

const ShapeByLSkewness& gevShapeTable() {
    static const ShapeByLSkewness table(gevLSkewness, gevLSkewnessSlope, kGevLowestShape,
                                        kGevHighestShape, -0.2, 0.7, kTableSteps, kGevResolution);
    return table;
}

const ShapeByLSkewness& gnoShapeTable() {
    static const ShapeByLSkewness table(gnoLSkewness, gnoLSkewnessSlope, -kGnoShapeLimit,
                                        kGnoShapeLimit, -0.45, 0.45, kTableSteps, kGnoResolution);
    return table;
}

const ShapeByLSkewness& pe3SkewTable() {
    static const ShapeByLSkewness table(pe3LSkewness, pe3LSkewnessSlope, 0, kPe3HighestSkew, 0, 0.5,
                                        kTableSteps, kPe3Resolution);
    return table;
}

}  // namespace orvalia::detail
