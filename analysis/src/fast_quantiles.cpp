#include "fast_quantiles.h"

#include <cmath>
#include <limits>
#include <utility>

#include "math_policy.h"
#include "solve.h"

namespace orvalia::detail {

HermiteTable::HermiteTable(std::vector<double> y, std::vector<double> slope, double x0, double step)
    : y_(std::move(y)), dy_(std::move(slope)), x0_(x0), inverseStep_(1 / step) {
    for (double& d : dy_) d *= step;
    last_ = x0_ + static_cast<double>(y_.size() - 1) / inverseStep_;
}

namespace {

constexpr double kScoreStep = 1.0 / 32;
constexpr double kSkewStep = 1.0 / 32;

HermiteTable scoreTable(double skew, bool normal) {
    const double span = Pearson3ByNormalScore::kSpan;
    const int steps = normal ? 1 : static_cast<int>(2 * span / kScoreStep);
    const double step = 2 * span / steps;
    std::vector<double> k(steps + 1);
    std::vector<double> slope(steps + 1);
    const Pearson3 p3(skew);
    const Pearson3 reflected(-skew);
    for (int i = 0; i <= steps; ++i) {
        const double z = -span + i * step;
        if (normal) {
            k[i] = z;
            slope[i] = 1;
            continue;
        }
        // Above the median through the reflected distribution, K_g(z) = −K_−g(−z), so
        // that no probability is rounded to 1.
        const double lower = boost::math::cdf(Normal(), -std::fabs(z));
        k[i] = z <= 0 ? p3.quantile(lower) : -reflected.quantile(lower);
        const double density = p3.density(k[i]);
        // Against a bound of the distribution the factor hardly moves any more.
        slope[i] = density > 0 ? boost::math::pdf(Normal(), z) / density : 0;
        if (!std::isfinite(slope[i])) slope[i] = 0;
    }
    return {std::move(k), std::move(slope), -span, step};
}

}  // namespace

Pearson3ByNormalScore::Pearson3ByNormalScore(double skew)
    : normal_(Pearson3(skew).isNormal()), table_(scoreTable(skew, normal_)) {}

FrequencyFactorsBySkew::FrequencyFactorsBySkew(std::vector<double> probabilities)
    : probabilities_(std::move(probabilities)) {}

const std::vector<double>& FrequencyFactorsBySkew::node(int index) {
    Node* node = nullptr;
    {
        // A map's elements stay where they are while others are added.
        const std::lock_guard<std::mutex> lock(mutex_);
        node = &nodes_[index];
    }
    std::call_once(node->filled, [&] {
        const Pearson3 p3(index * kSkewStep);
        node->k.resize(probabilities_.size());
        for (std::size_t i = 0; i < node->k.size(); ++i)
            node->k[i] = p3.quantile(probabilities_[i]);
    });
    return node->k;
}

void FrequencyFactorsBySkew::factors(double skew, std::vector<double>& out) {
    out.resize(probabilities_.size());
    factors(skew, 0, out.size(), out.data());
}

void FrequencyFactorsBySkew::factors(double skew, std::size_t first, std::size_t count,
                                     double* out) {
    const double s = skew / kSkewStep;
    const int j = static_cast<int>(std::floor(s));
    const double t = s - j;  // in [0, 1): between grid skews j and j + 1
    // Lagrange weights of the cubic through the grid skews j − 1, j, j + 1, j + 2.
    const double w0 = -t * (t - 1) * (t - 2) / 6;
    const double w1 = (t + 1) * (t - 1) * (t - 2) / 2;
    const double w2 = -(t + 1) * t * (t - 2) / 2;
    const double w3 = (t + 1) * t * (t - 1) / 6;
    const double* k0 = node(j - 1).data() + first;
    const double* k1 = node(j).data() + first;
    const double* k2 = node(j + 1).data() + first;
    const double* k3 = node(j + 2).data() + first;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = w0 * k0[i] + w1 * k1[i] + w2 * k2[i] + w3 * k3[i];
}

double sqrtEtRoot(double level) {
    if (!(level < 0)) return std::isnan(level) ? level : 0;
    auto h = [level](double t) {
        const double value = 0.5 * std::log1p(t * t) - t - level;
        const double slope = t / (1 + t * t) - 1;
        return std::make_pair(value, slope);
    };
    // h falls with a slope between −1 and −1/2, and h(−level) ≥ 0: the root lies
    // between −level and −level + 2·h(−level).
    const double low = -level;
    const double high = low + 2 * h(low).first;
    if (!(high > low)) return low;
    return newtonInBracket(h, low, low, high);
}

namespace {

constexpr double kCoarseLevelStep = 1.0 / 32;
constexpr double kFineLevelStep = 1.0 / 512;

HermiteTable levelTable(double from, double to, double step) {
    const int steps = static_cast<int>(std::lround((to - from) / step));
    std::vector<double> t(steps + 1);
    std::vector<double> slope(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        t[i] = sqrtEtRoot(from + i * step);
        slope[i] = -(1 + t[i] * t[i]) / (1 - t[i] + t[i] * t[i]);  // 1 / h'(t)
    }
    return {std::move(t), std::move(slope), from, step};
}

}  // namespace

SqrtEtRootByLevel::SqrtEtRootByLevel()
    : coarse_(levelTable(kLowest, SqrtEtRootByLevel::kSplit, kCoarseLevelStep)),
      fine_(levelTable(SqrtEtRootByLevel::kSplit, 0, kFineLevelStep)) {}

}  // namespace orvalia::detail
