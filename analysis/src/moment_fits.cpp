#include "orvalia/moment_fits.h"

#include <cmath>

// Boost 1.74's pchip calls isnan unqualified, found only when it is in scope.
namespace boost::math::interpolators {
using std::isnan;
}

#include <boost/math/interpolators/pchip.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <utility>
#include <vector>

namespace orvalia {

namespace {

constexpr double kLowestLnKappa = -4;
constexpr double kHighestLnKappa = 24;
constexpr double kLnKappaStep = 1.0 / 16;

// E[Y] and E[Y²] of Y = alpha·X for a kappa: with t = √y, E[Y] = ∫ 2t·S dt and
// E[Y²] = ∫ 4t³·S dt over t ≥ 0, S = 1 − F = 1 − exp(−kappa·√(1 + t²)·e^(−t)). S is
// near 1 up to t ≈ ln kappa and falls like kappa·t·e^(−t) beyond, so the range is
// split there; 60 units further S is below e^−55.
std::pair<double, double> scaledMoments(double kappa) {
    using Quadrature = boost::math::quadrature::gauss_kronrod<double, 31>;
    const double edge = std::max(0.0, std::log(kappa));
    auto survival = [kappa](double t) {
        return -std::expm1(-kappa * std::sqrt(1 + t * t) * std::exp(-t));
    };
    auto first = [&](double t) { return 2 * t * survival(t); };
    auto second = [&](double t) { return 4 * t * t * t * survival(t); };
    double m1 = 0, m2 = 0;
    const double cuts[] = {0, edge, edge + 10, edge + 60};
    for (int i = 0; i < 3; ++i) {
        if (!(cuts[i + 1] > cuts[i])) continue;
        m1 += Quadrature::integrate(first, cuts[i], cuts[i + 1], 15, 1e-13);
        m2 += Quadrature::integrate(second, cuts[i], cuts[i + 1], 15, 1e-13);
    }
    return {m1, m2};
}

double coefVariationOf(const std::pair<double, double>& m) {
    return std::sqrt(m.second - m.first * m.first) / m.first;
}

// ln kappa as a function of −ln Cv (rising), and ln E[alpha·X] of ln kappa.
struct MomentTable {
    boost::math::interpolators::pchip<std::vector<double>> lnKappa;
    boost::math::interpolators::pchip<std::vector<double>> lnScaledMean;
    double lowest = 0;  // −ln Cv at the lowest ln kappa
    double highest = 0;
};

MomentTable makeMomentTable() {
    const int steps =
        static_cast<int>(std::lround((kHighestLnKappa - kLowestLnKappa) / kLnKappaStep));
    std::vector<double> negLnCv(steps + 1), lnK(steps + 1), lnK2(steps + 1), lnMean(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double u = kLowestLnKappa + i * kLnKappaStep;
        const auto m = scaledMoments(std::exp(u));
        lnK[i] = u;
        lnK2[i] = u;
        negLnCv[i] = -std::log(coefVariationOf(m));
        lnMean[i] = std::log(m.first);
    }
    const double lowest = negLnCv.front();
    const double highest = negLnCv.back();
    return {
        boost::math::interpolators::pchip<std::vector<double>>(std::move(negLnCv), std::move(lnK)),
        boost::math::interpolators::pchip<std::vector<double>>(std::move(lnK2), std::move(lnMean)),
        lowest, highest};
}

// A constant table, made on first use.
const MomentTable& momentTable() {
    static const MomentTable table = makeMomentTable();
    return table;
}

}  // namespace

std::optional<SqrtEtMaxDistribution> sqrtEtMaxByMoments(double mean, double coefVariation) {
    if (!(mean > 0) || !(coefVariation > 0) || !std::isfinite(mean)) return std::nullopt;
    const MomentTable& t = momentTable();
    const double x = -std::log(coefVariation);
    if (!(x >= t.lowest && x <= t.highest)) return std::nullopt;
    const double lnKappa = t.lnKappa(x);
    const double scaledMean = std::exp(t.lnScaledMean(lnKappa));
    return SqrtEtMaxDistribution::make(std::exp(lnKappa), scaledMean / mean);
}

Moments sqrtEtMaxMoments(const SqrtEtMaxDistribution& d) {
    const auto m = scaledMoments(d.kappa());
    return {m.first / d.alpha(), coefVariationOf(m)};
}

double correctedLogSkew(double skew, int count) { return skew * (1 + 8.5 / count); }

}  // namespace orvalia
