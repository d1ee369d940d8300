// Quick quantiles for the bootstrap, where the same few distributions are asked
// for hundreds of thousands of values: tables filled once from the exact quantile
// and interpolated, with errors far below the bootstrap's own Monte Carlo noise.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "pearson3.h"

namespace orvalia::detail {

// Cubic Hermite interpolation of values and slopes at equal steps from x0: on
// [x_i, x_i+1], with t = (x − x_i)/step, r = 1 − t and the slopes scaled by the step,
// r²·(y_i·(1 + 2t) + y'_i·t) + t²·(y_i+1·(3 − 2t) − y'_i+1·r), term for term as Boost's
// cardinal_cubic_hermite forms it (the samples of the bootstrap keep their bits). At
// least two nodes; the caller keeps x within the table; the last node gives its value
// exactly.
class HermiteTable {
public:
    HermiteTable(std::vector<double> y, std::vector<double> slope, double x0, double step);
    double operator()(double x) const {
        if (x == last_) return y_.back();
        const double s = (x - x0_) * inverseStep_;
        // s ≥ 0: its whole part by truncation; the last interval takes an s rounded up
        // to the last node.
        std::size_t i = static_cast<std::size_t>(s);
        if (i + 1 >= y_.size()) i = y_.size() - 2;
        const double t = s - static_cast<double>(i);
        const double r = 1 - t;
        return r * r * (y_[i] * (1 + 2 * t) + dy_[i] * t) +
               t * t * (y_[i + 1] * (3 - 2 * t) - dy_[i + 1] * r);
    }
    // The interpolant's derivative at x, on the same interval.
    double slope(double x) const {
        const double s = (x - x0_) * inverseStep_;
        std::size_t i = x == last_ ? y_.size() - 2 : static_cast<std::size_t>(s);
        if (i + 1 >= y_.size()) i = y_.size() - 2;
        const double t = x == last_ ? 1 : s - static_cast<double>(i);
        return (6 * t * (1 - t) * (y_[i + 1] - y_[i]) + dy_[i] * (1 - t) * (1 - 3 * t) +
                dy_[i + 1] * t * (3 * t - 2)) *
               inverseStep_;
    }

private:
    std::vector<double> y_;
    std::vector<double> dy_;  // slopes times the step
    double x0_;
    double inverseStep_;
    double last_;  // the abscissa of the last node
};

// The frequency factor K of one standardised Pearson III distribution at any
// normal score z in [−kSpan, kSpan] (z = Φ⁻¹(u) of a uniform u), by cubic Hermite
// interpolation of the exact K and dK/dz = φ(z) / density(K) at steps of 1/32.
// Within 2e-8 of the exact factor for skews from −3 to 6 (checked in the tests).
class Pearson3ByNormalScore {
public:
    static constexpr double kSpan = 8.5;  // beyond the normal score of any uniform in use
    explicit Pearson3ByNormalScore(double skew);
    double operator()(double z) const {
        if (normal_) return z;
        if (z < -kSpan) z = -kSpan;
        if (z > kSpan) z = kSpan;
        return table_(z);
    }

private:
    bool normal_;
    HermiteTable table_;
};

// Frequency factors at a fixed set of probabilities for any skew: the exact factors
// at skews on a grid of step 1/32, each computed when first needed, interpolated by
// the cubic through the four nearest grid skews. Within 1e-8 of the exact factors
// for probabilities between 0.0005 and 0.9995 (checked in the tests).
//
// One table serves every thread of a bootstrap: factors() may be called from several
// threads at once. A grid skew's factors are computed once, by the first thread that
// needs them, while a thread that needs the same ones meanwhile waits for them and
// one that needs others goes on; they depend on the grid skew alone, so the figures
// are the same whichever thread computed them.
class FrequencyFactorsBySkew {
public:
    explicit FrequencyFactorsBySkew(std::vector<double> probabilities);
    FrequencyFactorsBySkew(const FrequencyFactorsBySkew&) = delete;
    FrequencyFactorsBySkew& operator=(const FrequencyFactorsBySkew&) = delete;
    // K(p_i; skew) for every probability, in their order.
    void factors(double skew, std::vector<double>& out);
    // The same for the count probabilities from the first on alone, into out[0 … count).
    void factors(double skew, std::size_t first, std::size_t count, double* out);

private:
    struct Node {
        std::once_flag filled;
        std::vector<double> k;
    };
    const std::vector<double>& node(int index);

    const std::vector<double> probabilities_;
    std::mutex mutex_;  // guards the map; a node's factors are guarded by its flag
    std::map<int, Node> nodes_;
};

// The SQRT-ET max quantile in the variable t = √(alpha·x): the root of
// ln √(1 + t²) − t = level, with level = ln(−ln p) − ln kappa; 0 for a level at or
// above 0 (p at or below F(0) = exp(−kappa)). Exact, by Newton's method.
double sqrtEtRoot(double level);

// The same root by cubic Hermite interpolation of exact roots and slopes, at steps
// of 1/32 over levels from −64 to −4 and of 1/512 from −4 to 0 (every kappa below
// e^26 at every uniform in use), exact beyond. Within 1e-10 of the exact root
// (checked in the tests).
class SqrtEtRootByLevel {
public:
    static constexpr double kLowest = -64;
    // The root has complex singularities about half a unit from the levels just below
    // 0, so the table is much finer above this level.
    static constexpr double kSplit = -4;
    SqrtEtRootByLevel();
    double operator()(double level) const {
        if (!(level < 0)) return std::isnan(level) ? level : 0;
        if (level < kLowest) return sqrtEtRoot(level);
        return level < kSplit ? coarse_(level) : fine_(level);
    }

private:
    HermiteTable coarse_;
    HermiteTable fine_;
};

}  // namespace orvalia::detail
