#include "bootstrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "math_policy.h"
#include "orvalia/numfmt.h"

namespace orvalia::detail {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// A uniform in (0, 1) from the top 53 bits of one draw: never 0 nor 1.
double uniform(std::mt19937_64& rng) { return (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53; }

// n uniforms in rising order, distributed as the order statistics of n independent
// uniforms: the partial sums of n + 1 standard exponentials, −ln of a uniform each,
// over their total. One logarithm per value and no sort.
void sortedUniforms(std::mt19937_64& rng, std::vector<double>& u) {
    double sum = 0;
    for (double& x : u) {
        sum -= std::log(uniform(rng));
        x = sum;
    }
    sum -= std::log(uniform(rng));
    const double belowOne = std::nextafter(1.0, 0.0);
    for (double& x : u) x = std::min(x / sum, belowOne);
}

double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - mx;
        const double dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    return sxy / std::sqrt(sxx * syy);
}

// The plotting position's exceedance q of the value of rank m (1 = largest) among n.
double exceedance(int rank, int n, double a) { return (rank - a) / (n + 1 - 2 * a); }

// Non-exceedance probabilities 1 − q of the plotting positions, smallest value first.
std::vector<double> plottingProbabilities(int n, double a) {
    std::vector<double> p(n);
    for (int i = 0; i < n; ++i) p[i] = 1 - exceedance(n - i, n, a);
    return p;
}

// Percentile of sorted values by linear interpolation between order statistics
// (the definition most statistics packages use by default).
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return kNaN;
    const double h = (sorted.size() - 1) * p;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    if (lo + 1 >= sorted.size()) return sorted.back();
    return sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo]);
}

// The bootstrap interval of a quantile from its replicates and the model's value
// and standard error (see BootstrapInterval); logs: the basic interval on the
// logarithms, and for the studentized one the errors are of log10.
ConfidenceLimits bootstrapLimits(QuantileReplicates reps, double centre, double centreError,
                                 double acceleration, double confidence, BootstrapInterval kind,
                                 bool logs) {
    std::vector<double>& replicates = reps.values;
    if (replicates.empty() || !std::isfinite(centre)) return {};
    const double lowShare = (1 - confidence) / 2;
    const double highShare = (1 + confidence) / 2;
    if (kind == BootstrapInterval::Studentized || kind == BootstrapInterval::LogStudentized) {
        if (reps.standardErrors.size() == replicates.size() && std::isfinite(centreError) &&
            (!logs || centre > 0)) {
            auto scale = [logs](double x) { return logs ? log10Of(x) : x; };
            const double c = scale(centre);
            std::vector<double> t;
            t.reserve(replicates.size());
            for (std::size_t b = 0; b < replicates.size(); ++b)
                if (reps.standardErrors[b] > 0 && replicates[b] > (logs ? 0 : -INFINITY))
                    t.push_back((scale(replicates[b]) - c) / reps.standardErrors[b]);
            if (t.empty()) return {};
            std::sort(t.begin(), t.end());
            const double lo = c - percentile(t, highShare) * centreError;
            const double hi = c - percentile(t, lowShare) * centreError;
            return logs ? ConfidenceLimits{std::pow(10.0, lo), std::pow(10.0, hi)}
                        : ConfidenceLimits{lo, hi};
        }
        kind = BootstrapInterval::BiasCorrected;
    }
    std::sort(replicates.begin(), replicates.end());
    switch (kind) {
        case BootstrapInterval::Percentile:
        case BootstrapInterval::Studentized:  // without errors: BiasCorrected above
        case BootstrapInterval::LogStudentized:
            return {percentile(replicates, lowShare), percentile(replicates, highShare)};
        case BootstrapInterval::Basic: {
            const double lo = percentile(replicates, lowShare);
            const double hi = percentile(replicates, highShare);
            if (logs && centre > 0 && lo > 0) return {centre * centre / hi, centre * centre / lo};
            return {2 * centre - hi, 2 * centre - lo};
        }
        case BootstrapInterval::ByMethod:  // resolved by intervalOf before
        case BootstrapInterval::BiasCorrected:
        case BootstrapInterval::Accelerated: {
            const auto below = std::lower_bound(replicates.begin(), replicates.end(), centre);
            const auto above = std::upper_bound(below, replicates.end(), centre);
            const double b = static_cast<double>(replicates.size());
            double share = ((below - replicates.begin()) + 0.5 * (above - below)) / b;
            // A model value beyond every replicate: as if it were half a replicate inside.
            share = std::clamp(share, 0.5 / b, 1 - 0.5 / b);
            const double z0 = boost::math::quantile(Normal(), share);
            const double z = boost::math::quantile(Normal(), highShare);
            const double a = kind == BootstrapInterval::Accelerated && std::isfinite(acceleration)
                                 ? acceleration
                                 : 0;
            auto level = [&](double zc) {
                const double w = z0 + zc;
                const double d = 1 - a * w;
                // Past the pole the level runs to the end of the replicates.
                if (!(d > 0)) return zc < 0 ? 0.0 : 1.0;
                return boost::math::cdf(Normal(), z0 + w / d);
            };
            return {percentile(replicates, level(-z)), percentile(replicates, level(z))};
        }
    }
    return {};
}

}  // namespace orvalia::detail
