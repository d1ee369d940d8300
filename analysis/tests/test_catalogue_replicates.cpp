// The catalogue bootstrap's quick draws, refits and statistics against each entry's own
// quantile, estimator, CDF and survival, on the examples' fits and on replicates of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "../src/bootstrap.h"
#include "../src/catalogue_replicates.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"

namespace {

using namespace orvalia;

// Equal within tolerance relative to the larger magnitude (and to 1 near 0); equal
// infinities and not-a-numbers count as equal.
::testing::AssertionResult close(double a, double b, double tolerance) {
    if (a == b || (std::isnan(a) && std::isnan(b))) return ::testing::AssertionSuccess();
    const double scale = std::max({std::fabs(a), std::fabs(b), 1.0});
    if (std::fabs(a - b) <= tolerance * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " against " << b;
}

TEST(CatalogueReplicates, QuickFormsAgreeWithTheEntriesOwnFunctions) {
    for (const char* name : {"caudales-rio.txt", "caudales-quebrada.txt", "lluvia-24h.txt"}) {
        const auto analysed = analyzeFile(std::string(ORVALIA_EXAMPLES_DIR) + "/" + name);
        ASSERT_TRUE(analysed) << name;
        const Sample& sample = analysed.value().sample;
        std::vector<double> sorted = sample.values;
        std::sort(sorted.begin(), sorted.end());
        const int n = static_cast<int>(sorted.size());
        // Weibull and Hazen plotting positions.
        for (double a : {0.0, 0.5}) {
            const std::vector<double> probabilities = detail::plottingProbabilities(n, a);
            for (std::size_t e = kMethodCount; e < catalogue().size(); ++e) {
                const CatalogueEntry& entry = catalogue()[e];
                const auto fit = entry.fit(sample);
                if (!fit) continue;
                const Parameters& p = fit.value().parameters;
                const detail::EntryReplicates quick(entry, p, probabilities);
                detail::Variates plotting;
                quick.want(plotting);
                plotting.fill(probabilities);
                detail::Variates variates = plotting;
                // The Pearson III and SQRT-ET draws and scores come from tables; the
                // others are the entries' own formulas.
                const std::string family = entry.distribution;
                const double tolerance = family == "pe3" || family == "sqrtet" ? 1e-7 : 1e-13;
                const std::string where = std::string(name) + " " + entry.key;

                // The data themselves (an observation outside a fitted range included),
                // then replicates.
                std::vector<double> scores, exactScores;
                auto compareStatistics = [&](const Parameters& q, const std::vector<double>& x,
                                             const std::string& at) {
                    const auto fast = quick.statistics(q, x, plotting, scores);
                    const auto exact =
                        detail::exactStatistics(entry, q, x, probabilities, exactScores);
                    EXPECT_TRUE(close(fast.ks, exact.ks, 1e-12)) << at << " KS";
                    EXPECT_TRUE(close(fast.ad, exact.ad, 1e-9)) << at << " A²";
                    EXPECT_TRUE(close(fast.ppcc, exact.ppcc, tolerance)) << at << " PPCC";
                    for (int i = 0; i < n; ++i)
                        EXPECT_TRUE(close(scores[i], exactScores[i], tolerance))
                            << at << " score " << i;
                };
                compareStatistics(p, sorted, where + " data");

                std::mt19937_64 rng(11);
                std::vector<double> u(n), values;
                for (int replicate = 0; replicate < 3; ++replicate) {
                    const std::string at = where + " replicate " + std::to_string(replicate);
                    detail::sortedUniforms(rng, u);
                    variates.fill(u);
                    ASSERT_TRUE(quick.draw(u, variates, values)) << at;
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE(close(values[i], entry.quantile(p, u[i]), tolerance))
                            << at << " draw " << i;
                    const auto exactFit =
                        entry.refit ? entry.refit(values, p, nullptr) : entry.fit(sampleOf(values));
                    const auto fastFit = quick.refit(values);
                    ASSERT_EQ(fastFit.ok(), exactFit.ok()) << at;
                    if (!fastFit) continue;
                    // The L-moment shapes that are solved for are solved from the data's
                    // own shape: the same root to the solver's tolerance; the other
                    // estimates are the same bits.
                    const bool solved = family == "gev" || family == "gno" || family == "pe3";
                    const double fitTolerance = !entry.refit && solved ? 1e-13 : 0;
                    const Parameters& q = fastFit.value().parameters;
                    for (int j = 0; j < kMaxParameters; ++j)
                        EXPECT_TRUE(close(q[j], exactFit.value().parameters[j], fitTolerance))
                            << at << " parameter " << j;
                    // A likelihood search told the variables of the draws takes its first
                    // step from them and ends at the same optimum; the other estimators
                    // do not read them.
                    const auto drawnFit = quick.refit(values, &variates);
                    ASSERT_TRUE(drawnFit.ok()) << at << " from the draws' variables";
                    for (int j = 0; j < kMaxParameters; ++j)
                        EXPECT_TRUE(
                            close(drawnFit.value().parameters[j], q[j], entry.refit ? 1e-9 : 0))
                            << at << " parameter " << j << " from the draws' variables";
                    compareStatistics(q, values, at);
                }
            }
        }
    }
}

// The running products' sums of logarithms against the logarithms summed one by one,
// over sequences whose products underflow many times over, with subnormal and tiny
// values, values near 1, a 0 and a not-a-number.
TEST(CatalogueReplicates, LogProductsSumTheLogarithmsOfTheirValues) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> uniforms(2000), tails(1000), nearOne(300);
    for (double& x : uniforms) x = uniform(rng);
    for (double& x : tails) x = std::exp(-700 * uniform(rng));  // down to 1e-304
    for (double& x : nearOne) x = 1 - 1e-15 * uniform(rng);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"one value", {0.3}},
        {"ones", {1, 1, 1, 1}},
        {"uniforms", uniforms},
        {"far tails", tails},
        {"near 1", nearOne},
        {"subnormal and tiny", {0.5, 4.9e-324, 1e-310, 2.2e-308, 1e-300, 0x1p-500, 0.9, 1e-200}},
        {"a zero", {0.5, 0.0, 0.25}},
        {"a not-a-number", {0.5, nan, 0.0}},
    };
    for (const auto& c : cases) {
        detail::LogProducts products;
        double sum = 0, weighted = 0;
        const double n = static_cast<double>(c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            products.add(c.values[i]);
            sum += std::log(c.values[i]);
            weighted += (n - static_cast<double>(i)) * std::log(c.values[i]);
        }
        if (std::isnan(sum) || std::isinf(sum)) {
            const bool hasNan = std::any_of(c.values.begin(), c.values.end(),
                                            [](double x) { return std::isnan(x); });
            EXPECT_TRUE(close(products.sum(), hasNan ? nan : -inf, 0)) << c.name;
            EXPECT_TRUE(close(products.weightedSum(), hasNan ? nan : -inf, 0)) << c.name;
            continue;
        }
        // Rounding in the products: a few units in the last place a factor.
        EXPECT_TRUE(close(products.sum(), sum, 1e-13)) << c.name;
        EXPECT_TRUE(close(products.weightedSum(), weighted, 1e-13)) << c.name;
    }
}

// The replicates' Pearson III tails against the program's own, each relative to itself
// in its own tail, over skews of both signs from near the normal's (a large gamma shape)
// to 6 (a shape below 1), at frequency factors from the far lower tail to the far upper
// one, the support's edge and points outside it included.
TEST(CatalogueReplicates, Pearson3TailsAgreeWithTheProgramsOwn) {
    auto relativelyClose = [](double a, double b) {
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    };
    for (double skew : {0.1, 0.142, 0.15, 0.3, 0.7, 1.14, 2.0, 3.5, 6.0, -0.2, -1.14, -3.0, 1e-9}) {
        const detail::Pearson3 exact(skew);
        const detail::Pearson3Tails quick(skew);
        std::vector<double> factors;
        for (double p :
             {1e-300, 1e-100, 1e-15, 1e-6, 0.01, 0.2, 0.5, 0.8, 0.99, 1 - 1e-6, 1 - 1e-13})
            factors.push_back(exact.quantile(p));
        const double edge = -2 / skew;  // the support's bound
        for (double shift : {-1e-3, 0.0, 1e-12, 1e-3})
            factors.push_back(edge + (skew > 0 ? shift : -shift));
        for (double k : factors) {
            double f = 0, s = 0, fExact = 0, sExact = 0;
            quick(k, f, s);
            exact.cdfAndSurvival(k, fExact, sExact);
            const std::string at = "skew " + std::to_string(skew) + " factor " + std::to_string(k);
            EXPECT_TRUE(relativelyClose(f, fExact)) << at << " F " << f << " against " << fExact;
            EXPECT_TRUE(relativelyClose(s, sExact))
                << at << " 1 - F " << s << " against " << sExact;
        }
    }
}

// The root of the published SQRT-ET quantile by its table, at levels between and on
// the nodes, near 0 (where the root behaves as √(−2·level)), up to the table's reach and
// beyond it, and at and above 0 (the mass at 0).
TEST(CatalogueReplicates, SqrtEtRootByItsTableIsWithinItsTolerance) {
    const detail::SqrtEtPublishedRoot root;
    double worst = 0;
    for (double s = 1e-6; s < 9; s = s < 0.01 ? s * 1.7 : s + 0.00731) {
        const double level = -s * s;
        const double exact = detail::SqrtEtPublishedRoot::exact(level);
        // The root itself solves ln(1 + t) − t = level.
        ASSERT_NEAR(std::log1p(exact) - exact, level, 1e-13 * std::max(1.0, -level)) << level;
        worst = std::max(worst, std::fabs(root(level) - exact) / std::max(exact, 1e-300));
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_EQ(root(0), 0);
    EXPECT_EQ(root(0.5), 0);
    EXPECT_TRUE(std::isnan(root(std::nan(""))));
}

}  // namespace
