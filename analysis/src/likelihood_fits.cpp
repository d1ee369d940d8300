#include "orvalia/likelihood_fits.h"

#include <algorithm>
#include <array>
#include <boost/math/tools/minima.hpp>
#include <cmath>
#include <limits>

namespace orvalia {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSkewBound = 2;

}  // namespace

std::optional<SqrtEtMaxDistribution> sqrtEtMaxByLikelihood(const std::vector<double>& values,
                                                           const SqrtEtMaxDistribution& start) {
    const double n = static_cast<double>(values.size());
    auto fitAt = [&](double lnAlpha) {
        const double alpha = std::exp(lnAlpha);
        double sum = 0;
        for (double x : values) {
            const double t = std::sqrt(alpha * x);
            sum += std::sqrt(1 + t * t) * std::exp(-t);
        }
        return SqrtEtMaxDistribution::make(n / sum, alpha);
    };
    auto minusLogLikelihood = [&](double lnAlpha) {
        const auto d = fitAt(lnAlpha);
        if (!d) return kInf;
        const auto l = logLikelihood(*d, values);
        return l ? -l.value() : kInf;
    };
    const double centre = std::log(start.alpha());
    const auto best =
        boost::math::tools::brent_find_minima(minusLogLikelihood, centre - 6, centre + 6, 40);
    return fitAt(best.first);
}

std::optional<LogPearson3Distribution> logPearson3ByLikelihood(
    const std::vector<double>& values, const LogPearson3Distribution& start) {
    using Point = std::array<double, 3>;  // mean, ln deviation, skew of the logs
    auto cost = [&](const Point& p) {
        if (!(std::fabs(p[2]) <= kSkewBound)) return kInf;
        const auto d = LogPearson3Distribution::make(p[0], std::exp(p[1]), p[2]);
        if (!d) return kInf;
        const auto l = logLikelihood(*d, values);
        return l ? -l.value() : kInf;
    };
    const double g0 = std::clamp(start.logSkew(), -kSkewBound + 0.05, kSkewBound - 0.05);
    std::array<Point, 4> simplex = {
        Point{start.logMean(), std::log(start.logStdDev()), g0},
        Point{start.logMean() + 0.1 * start.logStdDev(), std::log(start.logStdDev()), g0},
        Point{start.logMean(), std::log(start.logStdDev()) + 0.1, g0},
        Point{start.logMean(), std::log(start.logStdDev()), g0 + (g0 > 0 ? -0.2 : 0.2)}};
    std::array<double, 4> f{};
    for (int i = 0; i < 4; ++i) f[i] = cost(simplex[i]);
    auto blend = [](const Point& a, const Point& b, double t) {
        return Point{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
    };
    for (int iteration = 0; iteration < 400; ++iteration) {
        std::array<int, 4> order = {0, 1, 2, 3};
        std::sort(order.begin(), order.end(), [&](int a, int b) { return f[a] < f[b]; });
        const int best = order[0], worst = order[3], second = order[2];
        if (std::fabs(f[worst] - f[best]) < 1e-10 * (1 + std::fabs(f[best]))) break;
        Point centroid{0, 0, 0};
        for (int i : {order[0], order[1], order[2]})
            for (int k = 0; k < 3; ++k) centroid[k] += simplex[i][k] / 3;
        const Point reflected = blend(centroid, simplex[worst], -1);
        const double fr = cost(reflected);
        if (fr < f[best]) {
            const Point expanded = blend(centroid, simplex[worst], -2);
            const double fe = cost(expanded);
            simplex[worst] = fe < fr ? expanded : reflected;
            f[worst] = std::min(fe, fr);
        } else if (fr < f[second]) {
            simplex[worst] = reflected;
            f[worst] = fr;
        } else {
            const Point contracted = blend(centroid, simplex[worst], 0.5);
            const double fc = cost(contracted);
            if (fc < f[worst]) {
                simplex[worst] = contracted;
                f[worst] = fc;
            } else {
                for (int i : {order[1], order[2], order[3]}) {
                    simplex[i] = blend(simplex[best], simplex[i], 0.5);
                    f[i] = cost(simplex[i]);
                }
            }
        }
    }
    const int best = static_cast<int>(std::min_element(f.begin(), f.end()) - f.begin());
    if (!std::isfinite(f[best])) return std::nullopt;
    return LogPearson3Distribution::make(simplex[best][0], std::exp(simplex[best][1]),
                                         simplex[best][2]);
}

}  // namespace orvalia
