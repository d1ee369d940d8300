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
#include "../src/vector_math.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/tables.h"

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

// The probabilities of the return periods, at which a replicate's quantiles are taken.
std::vector<double> periodProbabilities() {
    std::vector<double> p;
    for (double t : ReturnPeriods) p.push_back(1 - 1 / t);
    return p;
}

// The quick quantiles at the periods against the entry's own quantile function.
void expectQuantilesClose(const detail::EntryReplicates& quick, const CatalogueEntry& entry,
                          const Parameters& q, double tolerance, const std::string& at) {
    const std::vector<double> periods = periodProbabilities();
    std::vector<double> quantiles(periods.size());
    quick.quantiles(q, quantiles.data());
    for (std::size_t t = 0; t < periods.size(); ++t)
        EXPECT_TRUE(close(quantiles[t], entry.quantile(q, periods[t]), tolerance))
            << at << " quantile at " << ReturnPeriods[t] << " years";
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
                const detail::EntryReplicates quick(entry, p, probabilities, periodProbabilities());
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
                // The quantiles by the tables within their tolerance, the others by the
                // entries' own formulas, the same bits.
                const double quantileTolerance = tolerance == 1e-13 ? 0 : tolerance;
                expectQuantilesClose(quick, entry, p, quantileTolerance, where + " data");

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
                    expectQuantilesClose(quick, entry, q, quantileTolerance, at);
                }
            }
        }
    }
}

// The quick statistics at hand-set parameters whose support leaves values out (above a
// GEV's or GLO's upper bound, below a lower one, below GPA's ξ, at and below Weibull's ζ,
// below SQRT-ET's 0), where the tails are 0 or 1 and A² infinite, against the entries'
// own functions; and with the shape exactly 0, where Hosking's y is the standardised value.
// The quantiles at the return periods there too, Pearson III's also at skews beyond its
// tables.
TEST(CatalogueReplicates, QuickStatisticsAtAndBeyondTheSupportsBounds) {
    const std::vector<double> values = {-3.0, -0.5, 0.0, 0.4, 1.0, 2.5, 4.0, 7.5, 12.0, 30.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* key;
        Parameters p;
    } cases[] = {
        {"gev-lmom", {2.0, 3.0, 0.2}},    // upper bound 17
        {"gev-ml", {2.0, 3.0, -0.4}},     // lower bound −5.5
        {"gev-lmom", {2.0, 3.0, 0.0}},    // Gumbel
        {"gev-lmom", {-10.0, 1.0, 0.5}},  // every value above the upper bound −8
        {"gev-ml", {40.0, 1.0, -0.5}},    // every value below the lower bound 38
        {"glo-lmom", {-10.0, 1.0, 0.5}}, {"gno-lmom", {40.0, 1.0, -0.5}},
        {"gpa-lmom", {40.0, 1.0, 0.5}},  {"glo-lmom", {1.0, 2.0, 0.3}},  // upper bound 7.67
        {"glo-lmom", {1.0, 2.0, -0.5}},                                  // lower bound −3
        {"gno-lmom", {1.0, 2.0, 0.25}},                                  // upper bound 9
        {"gno-lmom", {1.0, 2.0, -0.6}},                                  // lower bound −2.33
        {"gpa-lmom", {0.2, 3.0, 0.1}},                                   // between 0.2 and 30.2
        {"gpa-lmom", {-1.0, 2.0, -0.3}},                                 // from −1
        {"wei-lmom", {0.0, 4.0, 1.5}},  // from 0, the value at 0 included
        {"wei-lmom", {-5.0, 6.0, 0.8}},  {"ev1-ml", {1.0, 2.5, nan}},
        {"sqrtet-ml", {5.0, 0.4, nan}},  // from 0
        {"pe3-lmom", {4.0, 5.0, 1.5}},   // from −2.67
        {"pe3-lmom", {4.0, 5.0, -1.0}},  // up to 14
        {"pe3-lmom", {4.0, 5.0, 7.5}},   // beyond the tables by skew: exact
        {"pe3-lmom", {4.0, 5.0, -3.5}},
    };
    const int n = static_cast<int>(values.size());
    const std::vector<double> probabilities = detail::plottingProbabilities(n, 0.0);
    for (const auto& c : cases) {
        const CatalogueEntry& entry = *findCatalogueEntry(c.key);
        const detail::EntryReplicates quick(entry, c.p, probabilities, periodProbabilities());
        detail::Variates plotting;
        quick.want(plotting);
        plotting.fill(probabilities);
        std::vector<double> scores, exactScores;
        const auto fast = quick.statistics(c.p, values, plotting, scores);
        const auto exact = detail::exactStatistics(entry, c.p, values, probabilities, exactScores);
        const std::string at = std::string(c.key) + " shape " + std::to_string(c.p[2]);
        EXPECT_TRUE(close(fast.ks, exact.ks, 1e-12)) << at << " KS";
        EXPECT_TRUE(close(fast.ad, exact.ad, 1e-9)) << at << " A²";
        EXPECT_TRUE(close(fast.ppcc, exact.ppcc, 1e-7)) << at << " PPCC";
        // The tables' quantiles within their tolerance; the formulas', and Pearson III's
        // beyond its tables, the same bits.
        const std::string family = entry.distribution;
        const bool tabled = family == "sqrtet" || (family == "pe3" && c.p[2] >= -3 && c.p[2] <= 6);
        expectQuantilesClose(quick, entry, c.p, tabled ? 1e-7 : 0, at);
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
        // The factors one by one and all together.
        std::vector<double> fs, ss;
        quick(factors, fs, ss);
        ASSERT_EQ(fs.size(), factors.size());
        ASSERT_EQ(ss.size(), factors.size());
        for (std::size_t i = 0; i < factors.size(); ++i) {
            const double k = factors[i];
            double f = 0, s = 0, fExact = 0, sExact = 0;
            quick(k, f, s);
            exact.cdfAndSurvival(k, fExact, sExact);
            const std::string at = "skew " + std::to_string(skew) + " factor " + std::to_string(k);
            EXPECT_TRUE(relativelyClose(f, fExact)) << at << " F " << f << " against " << fExact;
            EXPECT_TRUE(relativelyClose(s, sExact))
                << at << " 1 - F " << s << " against " << sExact;
            EXPECT_TRUE(relativelyClose(fs[i], fExact))
                << at << " F of all " << fs[i] << " against " << fExact;
            EXPECT_TRUE(relativelyClose(ss[i], sExact))
                << at << " 1 - F of all " << ss[i] << " against " << sExact;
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

// The elementary functions over arrays against <cmath>'s, within a few units in the last
// place, at their special values (exactly) and over wide ranges; a value's result is the
// same bits whether it lies in the array's last, padded group or not, and in place.
TEST(CatalogueReplicates, ArrayFunctionsAgreeWithTheScalarOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937_64 rng(3);
    auto uniform = [&rng](double low, double high, int count) {
        std::uniform_real_distribution<double> u(low, high);
        std::vector<double> v(static_cast<std::size_t>(count));
        for (double& x : v) x = u(rng);
        return v;
    };
    auto join = [](std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<double> special = {0.0, -0.0, inf, -inf, nan, 4.9e-324, 1e-310};
    const struct {
        const char* name;
        void (*array)(const double*, double*, std::size_t);
        double (*scalar)(double);
        std::vector<double> x;
    } cases[] = {
        {"exp", detail::expOf, [](double x) { return std::exp(x); },
         join(join(special, {-745.2, -708.5, 709.7, 710.0, 1e-18}), uniform(-50, 50, 1001))},
        {"expm1", detail::expm1Of, [](double x) { return std::expm1(x); },
         join(join(special, {-40.0, 1e-300, -1e-17, 709.0}), uniform(-3, 3, 1001))},
        {"log", detail::logOf, [](double x) { return std::log(x); },
         join(join(special, {-1.0, 1.0, 1.0 + 1e-15, 1e300}), uniform(0, 5, 1001))},
        {"log1p", detail::log1pOf, [](double x) { return std::log1p(x); },
         join(join(special, {-1.0, -2.0, -1 + 1e-16, 1e-20, 1e300}), uniform(-1, 3, 1001))},
        {"erfc", detail::erfcOf, [](double x) { return std::erfc(x); },
         join(join(special, {-6.0, 5.9, 26.0, 27.3, 30.0}), uniform(-6, 27, 1001))},
    };
    for (const auto& c : cases) {
        const std::size_t n = c.x.size();
        std::vector<double> all(n), inPlace = c.x;
        c.array(c.x.data(), all.data(), n);
        c.array(inPlace.data(), inPlace.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string at = std::string(c.name) + "(" + std::to_string(c.x[i]) + ")";
            const double expected = c.scalar(c.x[i]);
            double alone = 0;
            c.array(&c.x[i], &alone, 1);
            if (std::isnan(expected) || std::isinf(expected) || expected == 0) {
                EXPECT_TRUE(std::isnan(expected) ? std::isnan(all[i]) : all[i] == expected)
                    << at << " " << all[i] << " against " << expected;
            } else {
                // Relative to the value; subnormal results by units of the smallest one.
                const double tolerance = std::max(2e-15 * std::fabs(expected),
                                                  4 * std::numeric_limits<double>::denorm_min());
                EXPECT_LE(std::fabs(all[i] - expected), tolerance)
                    << at << " " << all[i] << " against " << expected;
            }
            EXPECT_TRUE(close(alone, all[i], 0)) << at << " alone";
            EXPECT_TRUE(close(inPlace[i], all[i], 0)) << at << " in place";
        }
    }
}

}  // namespace
