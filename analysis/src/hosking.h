// The pieces that the distributions in Hosking's (ξ, α, k) parameters share.
//
// Each of GEV, GLO, GNO and GPA is a transform of a fixed variable W (Gumbel,
// logistic, normal, exponential): x = ξ + α·g(W, k) with g(w, k) = (1 − e^(−kw))/k,
// and back, W = y((x − ξ)/α, k) with y(z, k) = −ln(1 − kz)/k. Both are written with
// expm1 and log1p, so that they reach their k = 0 limits (g = w, y = z) smoothly.
#pragma once

#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <limits>

namespace orvalia::detail {

inline double hoskingG(double w, double k) {
    if (k == 0) return w;
    return -std::expm1(-k * w) / k;
}

// +infinity beyond an upper bound (k > 0), −infinity below a lower one (k < 0).
inline double hoskingY(double z, double k) {
    if (k == 0) return z;
    const double u = -k * z;
    if (!(u > -1))
        return k > 0 ? std::numeric_limits<double>::infinity()
                     : -std::numeric_limits<double>::infinity();
    return -std::log1p(u) / k;
}

// The L-moments λ2, λ3, λ4 of a quantile function on (0, 1), by tanh-sinh quadrature of
// x(F) times the shifted Legendre polynomials (λ1 is left to the closed forms).
struct HigherLMoments {
    double l2 = 0;
    double l3 = 0;
    double l4 = 0;
};

template <typename Quantile>
HigherLMoments lmomentsByQuadrature(Quantile x) {
    boost::math::quadrature::tanh_sinh<double> integrator;
    constexpr double kTolerance = 1e-13;
    HigherLMoments m;
    m.l2 = integrator.integrate([&x](double f) -> double { return x(f) * (2 * f - 1); }, 0.0, 1.0,
                                kTolerance);
    m.l3 = integrator.integrate([&x](double f) -> double { return x(f) * ((6 * f - 6) * f + 1); },
                                0.0, 1.0, kTolerance);
    m.l4 = integrator.integrate(
        [&x](double f) -> double { return x(f) * (((20 * f - 30) * f + 12) * f - 1); }, 0.0, 1.0,
        kTolerance);
    return m;
}

inline double nan() { return std::numeric_limits<double>::quiet_NaN(); }
inline double inf() { return std::numeric_limits<double>::infinity(); }
inline bool isProbability(double p) { return p >= 0 && p <= 1; }

}  // namespace orvalia::detail
