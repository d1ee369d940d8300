// The three methods as distributions and the extended analysis: spot values and
// statistics against values computed once by SciPy 1.10 and mpmath (Debian's
// python3-scipy and python3-mpmath), round trips, limits, the bootstrap, the
// observed data, the reverse query, the warnings and the quick tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/math/interpolators/cubic_hermite.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "../src/fast_quantiles.h"
#include "../src/pearson3.h"
#include "helpers.h"
#include "orvalia/extended.h"
#include "orvalia/moment_fits.h"

namespace orvalia {
namespace {

using test::lines;

void expectNear(double actual, double expected, double relative, const std::string& what) {
    if (expected == 0 || std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, relative * std::fabs(expected)) << what;
}

// Reference values:
//   Gumbel:  scipy.stats.gumbel_r(loc=100, scale=25).cdf / .sf / .ppf
//   Pearson III of the logs: scipy.stats.pearson3(G, loc=2, scale=0.25).cdf / .sf / .ppf,
//     K = (ppf − 2) / 0.25; for G = 0.1 and −0.05 also mpmath.gammainc, which agrees to 1e-15
//   SQRT-ET max: mpmath at 40 digits, F = exp(−k·sqrt(1 + a·x)·exp(−sqrt(a·x))) and its
//     root in x by 200 bisections
struct SpotCase {
    const char* what;
    std::function<double()> actual;
    double expected;
    double relative;
};

const auto gumbel = *GumbelDistribution::make(100, 25);
LogPearson3Distribution lp3(double skew) { return *LogPearson3Distribution::make(2, 0.25, skew); }
const auto sqrtEtA = *SqrtEtMaxDistribution::make(44.5907, 0.42585);
const auto sqrtEtK1 = *SqrtEtMaxDistribution::make(1.0, 0.00790988);

std::vector<SpotCase> spotCases() {
    return {
        {"gumbel cdf 80", [] { return cdf(gumbel, 80); }, 0.10800897769659155, 1e-14},
        {"gumbel cdf 150", [] { return cdf(gumbel, 150); }, 0.8734230184931167, 1e-14},
        {"gumbel sf 400", [] { return survival(gumbel, 400); }, 6.144193477694148e-06, 1e-12},
        {"gumbel q .001", [] { return quantile(gumbel, 0.001); }, 51.683881652098364, 1e-14},
        {"gumbel q .5", [] { return quantile(gumbel, 0.5); }, 109.1628230145416, 1e-14},
        {"gumbel q .999999", [] { return quantile(gumbel, 0.999999); }, 445.38775144838274, 1e-12},
        // Pearson III, gamma form below a = 200
        {"p3 0.5 cdf 1.5", [] { return logCdf(lp3(0.5), 1.5); }, 0.008231010986844851, 1e-13},
        {"p3 0.5 sf 2.75", [] { return logSurvival(lp3(0.5), 2.75); }, 0.005425745355836176, 1e-13},
        {"p3 0.5 K .001", [] { return frequencyFactor(lp3(0.5), 0.001); }, -2.3986681771495455,
         1e-13},
        {"p3 0.5 K .999999", [] { return frequencyFactor(lp3(0.5), 0.999999); }, 6.65394383962647,
         1e-12},
        {"p3 -0.8 cdf 2.375", [] { return logCdf(lp3(-0.8), 2.375); }, 0.9675817915213518, 1e-14},
        {"p3 -0.8 sf 2.375", [] { return logSurvival(lp3(-0.8), 2.375); }, 0.03241820847864818,
         1e-13},
        {"p3 -0.8 above its bound", [] { return logSurvival(lp3(-0.8), 2.75); }, 0, 0},
        {"p3 -0.8 K .001", [] { return frequencyFactor(lp3(-0.8), 0.001); }, -4.244392266029794,
         1e-13},
        {"p3 -0.8 K .99", [] { return frequencyFactor(lp3(-0.8), 0.99); }, 1.732705016416423,
         1e-13},
        {"p3 2.5 below its bound", [] { return logCdf(lp3(2.5), 1.5); }, 0, 0},
        {"p3 2.5 cdf 2", [] { return logCdf(lp3(2.5), 2.0); }, 0.6632639387281, 1e-13},
        {"p3 2.5 K .999999", [] { return frequencyFactor(lp3(2.5), 0.999999); }, 14.874115425303252,
         1e-12},
        {"p3 4.5 sf 2.75", [] { return logSurvival(lp3(4.5), 2.75); }, 0.023963220967136323, 1e-13},
        {"p3 4.5 K .99", [] { return frequencyFactor(lp3(4.5), 0.99); }, 4.48302545712772, 1e-13},
        // Temme's expansion and Newton's method from a = 200 on
        {"p3 0.1 cdf 1.5", [] { return logCdf(lp3(0.1), 1.5); }, 0.019986044771065944, 1e-13},
        {"p3 0.1 sf 2.75", [] { return logSurvival(lp3(0.1), 2.75); }, 0.0019987177422107205,
         1e-12},
        {"p3 0.1 K .001", [] { return frequencyFactor(lp3(0.1), 0.001); }, -2.948338675324642,
         1e-13},
        {"p3 0.1 K .999999", [] { return frequencyFactor(lp3(0.1), 0.999999); }, 5.118238869117867,
         1e-12},
        {"p3 -0.05 cdf 2.375", [] { return logCdf(lp3(-0.05), 2.375); }, 0.934581739723617, 1e-13},
        {"p3 -0.05 sf 2.75", [] { return logSurvival(lp3(-0.05), 2.75); }, 0.001070021815940403,
         1e-12},
        {"p3 -0.05 K .5", [] { return frequencyFactor(lp3(-0.05), 0.5); }, 0.00833302462093144,
         1e-11},
        {"p3 -0.05 K .99", [] { return frequencyFactor(lp3(-0.05), 0.99); }, 2.289520092650804,
         1e-13},
        // The normal distribution at skew 0 and just beside it
        {"p3 0 cdf 1.5", [] { return logCdf(lp3(0), 1.5); }, 0.022750131948179195, 1e-14},
        {"p3 1e-9 sf 2.75", [] { return logSurvival(lp3(1e-9), 2.75); }, 0.0013498980316301035,
         1e-8},
        {"p3 1e-9 K .99", [] { return frequencyFactor(lp3(1e-9), 0.99); }, 2.3263478740408416,
         1e-8},
        // SQRT-ET max
        {"sqrtet cdf 50", [] { return cdf(sqrtEtA, 50); }, 0.12417706958736285, 1e-14},
        {"sqrtet sf 300", [] { return survival(sqrtEtA, 300); }, 0.006222930761933882, 1e-13},
        {"sqrtet q .5", [] { return quantile(sqrtEtA, 0.5); }, 83.513453501530338, 1e-13},
        {"sqrtet q .999999", [] { return quantile(sqrtEtA, 0.999999); }, 1000.5213216401284, 1e-12},
        {"sqrtet k=1 cdf 100", [] { return cdf(sqrtEtK1, 100); }, 0.57699878716590466, 1e-14},
        {"sqrtet k=1 q .99", [] { return quantile(sqrtEtK1, 0.99); }, 5309.8316333236465, 1e-12},
        // Up to F(0) = exp(−1) the quantile is 0.
        {"sqrtet k=1 q .3", [] { return quantile(sqrtEtK1, 0.3); }, 0, 0},
        {"sqrtet k=1 cdf 0", [] { return cdf(sqrtEtK1, 0); }, 0.36787944117144232, 1e-15},
    };
}

TEST(Distributions, SpotValuesAgainstScipyAndMpmath) {
    for (const SpotCase& c : spotCases()) expectNear(c.actual(), c.expected, c.relative, c.what);
}

TEST(Distributions, ParametersAreChecked) {
    EXPECT_FALSE(GumbelDistribution::make(0, 0));
    EXPECT_FALSE(GumbelDistribution::make(std::nan(""), 1));
    EXPECT_FALSE(LogPearson3Distribution::make(1, -1, 0));
    EXPECT_FALSE(LogPearson3Distribution::make(1, 1, INFINITY));
    EXPECT_FALSE(SqrtEtMaxDistribution::make(0, 1));
    EXPECT_FALSE(SqrtEtMaxDistribution::make(1, INFINITY));
    EXPECT_TRUE(std::isnan(quantile(gumbel, 1.5)));
    EXPECT_TRUE(std::isnan(quantile(lp3(0.3), -0.1)));
    EXPECT_TRUE(std::isnan(quantile(sqrtEtA, std::nan(""))));
    // The fitted Log-Pearson III stops where the frequency-factor table does.
    SampleStats st;
    st.logMean = 1;
    st.logStdDev = 0.2;
    st.logSkew = -3.2;
    EXPECT_FALSE(logPearson3Distribution(st));
}

template <typename D>
void expectRoundTrips(const D& d, const std::string& what, double shortest = 1.5) {
    for (double t : {shortest, 2.0, 10.0, 100.0, 1e4, 1e6}) {
        const double x = quantile(d, 1 - 1 / t);
        expectNear(returnPeriod(d, x), t, 1e-8, what + " T " + std::to_string(t));
        expectNear(quantile(d, cdf(d, x)), x, 1e-9, what + " x " + std::to_string(x));
    }
}

TEST(Distributions, ReturnPeriodOfTheQuantileIsItsPeriod) {
    expectRoundTrips(gumbel, "gumbel");
    // Down to −2.2: closer to −3 the upper bound lies so near the 10⁶-year quantile
    // that rounding K alone moves its period by more than 1e-8.
    for (double g : {-2.2, -0.8, -0.05, 0.0, 1e-9, 0.1, 0.5, 2.5, 4.5})
        expectRoundTrips(lp3(g), "lp3 " + std::to_string(g));
    expectRoundTrips(sqrtEtA, "sqrtet");
    // Periods below 1/(1 − exp(−1)) = 1.58 years fall on the jump at 0 (see SpotValues).
    expectRoundTrips(sqrtEtK1, "sqrtet k=1", 2.0);
    expectRoundTrips(*SqrtEtMaxDistribution::make(6093.48, 2.91176), "sqrtet class 3");
}

// Twenty annual maximum flows.
const std::string kFlows = lines({"283.7", "410.8", "642.5", "652.0", "267.4", "269.5", "264.5",
                                  "554.3", "289.1", "445.8", "446.4", "550.3", "560.7", "350.8",
                                  "781.3", "245.8", "284.0", "399.7", "478.7", "262.6"});

AnalysisResult analyzed(const std::string& bytes) {
    auto r = analyzeData(bytes);
    EXPECT_TRUE(r.ok()) << describe(r.error());
    return std::move(r).value();
}

ExtendedResult extended(const AnalysisResult& r, ExtendedOptions o = {}) {
    auto e = analyzeExtended(r, o);
    EXPECT_TRUE(e.ok());
    return std::move(e).value();
}

TEST(Distributions, FittedGumbelGivesTheMethodsQuantiles) {
    const AnalysisResult r = analyzed(kFlows);
    const auto d = gumbelDistribution(r.stats, r.reduced);
    ASSERT_TRUE(d);
    for (int j = 0; j < kPeriodCount; ++j)
        expectNear(quantile(*d, 1 - 1 / ReturnPeriods[j]), r.results.quantile[kGumbel][j], 1e-13,
                   "row " + std::to_string(j));
}

// The same twenty flows in SciPy: sorted values (log10 for Log-Pearson III) against
// each fitted distribution, Weibull positions p = i/(n + 1):
//   ks  = scipy.stats.kstest(values, dist.cdf).statistic
//   ad  = −n − Σ(2i − 1)(ln F_i + ln(1 − F_(n+1−i)))/n with F from dist.cdf
//   ppcc = numpy.corrcoef(values, dist.ppf(p))[0, 1]
//   chi2 = scipy.stats.chisquare(numpy.histogram(F, numpy.linspace(0, 1, 7))[0]).statistic,
//          asymptotic p = scipy.stats.chi2.sf(chi2, 6 − 1 − parameters)
// with gumbel_r(loc = x̄ − 0.5236·s/1.0628, scale = s/1.0628), pearson3(G) of the logs' moments,
// and for SQRT-ET max a scipy.stats.rv_continuous of the analysis' kappa and alpha.
TEST(ExtendedAnalysis, FitStatisticsAgainstScipy) {
    const ExtendedResult e = extended(analyzed(kFlows));
    struct Expected {
        Method method;
        double ks, ad, ppcc, chi2, chi2P;
    };
    const Expected cases[] = {
        {kGumbel, 0.16379005284350825, 0.5747409414752482, 0.9809848575151061, 7.6,
         0.05504393637887811},
        {kLogPearson3, 0.20130533859261376, 0.663088889398388, 0.972341815341754, 2.8,
         0.24659696394160646},
        {kSqrtEtMax, 0.19596858704130737, 0.9384953448029094, 0.9815847460709978, 5.2,
         0.157724450396663},
    };
    for (const Expected& c : cases) {
        ASSERT_TRUE(e.methods[c.method]);
        const FitStatistics& f = e.methods[c.method]->fit;
        const std::string m = MethodKeys[c.method];
        expectNear(f.ks, c.ks, 1e-10, m + " ks");
        expectNear(f.ad, c.ad, 1e-10, m + " ad");
        expectNear(f.ppcc, c.ppcc, 1e-10, m + " ppcc");
        expectNear(f.chi2, c.chi2, 1e-12, m + " chi2");
        expectNear(f.chi2AsymptoticP, c.chi2P, 1e-9, m + " chi2 p");
        EXPECT_EQ(f.chi2Classes, 6);  // max(5, ⌊2·20^0.4⌋)
    }
    EXPECT_EQ(e.methods[kLogPearson3]->fit.chi2DegreesOfFreedom, 2);
    // Ranked by the AIC of maximum-likelihood fits, 2k − 2·Σ logpdf, in SciPy: Gumbel
    // gumbel_r.fit(x); Log-Pearson III scipy.optimize.minimize(Nelder–Mead, from six
    // skews) of −Σ (pearson3(g, loc=m, scale=e^l).logpdf(log10 x) − log(x·ln 10)) with
    // |g| ≤ 2 (the fit ends on g = 2); SQRT-ET max minimize_scalar over ln α of the
    // likelihood with κ = n/Σ√(1 + αx)e^(−√(αx)) (α = 0.1536638789072742).
    expectNear(e.methods[kGumbel]->fit.rankValue, 259.0998880550207, 1e-12, "gumbel aic");
    expectNear(e.methods[kLogPearson3]->fit.rankValue, 255.505701617241, 1e-7, "lpiii aic");
    expectNear(e.methods[kSqrtEtMax]->fit.rankValue, 258.27008756656136, 1e-10, "sqrt aic");
    EXPECT_EQ(e.methods[kLogPearson3]->fit.rank, 1);
    EXPECT_EQ(e.methods[kSqrtEtMax]->fit.rank, 2);
    EXPECT_EQ(e.methods[kGumbel]->fit.rank, 3);
    // The model of the SQRT-ET max limits: the data's mean and Cv (divisor n − 1) in the
    // CDF used, by scipy.optimize.brentq on the Cv of scipy.integrate.quad moments.
    expectNear(e.sqrtEtMaxModel->kappa(), 258.79869593494124, 1e-6, "kappa");
    expectNear(e.sqrtEtMaxModel->alpha(), 0.16566619387711556, 1e-7, "alpha");
}

// A series whose largest gap between the data's and the fitted distribution's CDF
// lies below the fitted CDF (D− = max F(x_i) − (i − 1)/n is the largest) for all
// three methods; D+ is 0.132, 0.113 and 0.159. At the analysis' own parameters
// (below), computed once with scipy 1.10.1 and mpmath 1.2.1:
//   D  = scipy.stats.kstest(x, 'gumbel_r', args=(loc, scale)).statistic (statistic_sign −1),
//        kstest(numpy.log10(x), 'pearson3', args=(G, m, sd)) for Log-Pearson III, and for
//        SQRT-ET max kstest(x, F) with F(x) = exp(−k·sqrt(1 + a·x)·exp(−sqrt(a·x))) in
//        mpmath at 40 digits;
//   A² = −n − Σ (2i − 1)·(ln F(x_(i)) + ln(1 − F(x_(n+1−i))))/n over the sorted values,
//        ln F and ln(1 − F) from scipy's logcdf and logsf (mpmath for SQRT-ET max).
const std::string kLowerGapLargest = lines({"129.7", "227.0", "215.1", "138.8", "248.7", "310.2",
                                            "238.9", "182.1", "304.8", "223.6", "223.9", "275.6"});

TEST(ExtendedAnalysis, FitStatisticsWhereTheLowerGapIsTheLargest) {
    const ExtendedResult e = extended(analyzed(kLowerGapLargest));
    ASSERT_TRUE(e.gumbel && e.lpiii && e.sqrtEtMax);
    // The parameters the references were computed at.
    EXPECT_NEAR(e.gumbel->location(), 197.49655590909182, 1e-9);
    EXPECT_NEAR(e.gumbel->scale(), 57.66986578796725, 1e-9);
    EXPECT_NEAR(e.lpiii->logMean(), 2.341138287731032, 1e-13);
    EXPECT_NEAR(e.lpiii->logStdDev(), 0.1190090356099107, 1e-13);
    EXPECT_NEAR(e.lpiii->logSkew(), -0.824863826888842, 1e-12);
    EXPECT_NEAR(e.sqrtEtMax->kappa(), 9385.497019555618, 1e-6);
    EXPECT_NEAR(e.sqrtEtMax->alpha(), 0.6989142849289948, 1e-12);
    struct Expected {
        Method method;
        double ks, ad;
    };
    const Expected cases[] = {
        {kGumbel, 0.22857481564132698, 0.51106470346971378},
        {kLogPearson3, 0.16746532980078926, 0.29953202073941121},
        {kSqrtEtMax, 0.32906201430429183, 1.8645530991320047},
    };
    for (const Expected& c : cases) {
        ASSERT_TRUE(e.methods[c.method]);
        const FitStatistics& f = e.methods[c.method]->fit;
        const std::string m = MethodKeys[c.method];
        expectNear(f.ks, c.ks, 1e-10, m + " ks");
        expectNear(f.ad, c.ad, 1e-10, m + " ad");
    }
}

TEST(Ranking, SmallestFirstTiesInTheOrderOfTheMethodsNaNLast) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::array<double, kMethodCount> values;
        std::array<bool, kMethodCount> fitted;
        std::array<int, kMethodCount> ranks;
    };
    const Case cases[] = {
        {{3, 1, 2}, {true, true, true}, {3, 1, 2}},
        {{5, 5, 5}, {true, true, true}, {1, 2, 3}},  // a full tie: the order of the methods
        {{7, 2, 2}, {true, true, true}, {3, 1, 2}},  // a tie for first
        {{2, 9, 2}, {true, true, true}, {1, 3, 2}},
        {{inf, 4, inf}, {true, true, true}, {2, 1, 3}},  // outside the range: last, tied
        {{nan, 4, 1}, {true, true, true}, {3, 2, 1}},
        {{1, 0, 2}, {true, false, true}, {1, 0, 2}},  // a method not fitted has no rank
    };
    for (const Case& c : cases) EXPECT_EQ(rankByCriterion(c.values, c.fitted), c.ranks);
}

// The ranking of any number of fits (the catalogue's): not-a-number after the
// infinities, ties among them in the order given, the unranked skipped.
TEST(ExtendedAnalysis, RanksOfAnyLength) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        std::vector<bool> ranked;
        std::vector<int> ranks;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{nan, 2, nan, inf, -1, 2}, {true, true, true, true, true, true}, {5, 2, 6, 4, 1, 3}},
        {{4, 1, 3, nan, 0}, {true, false, true, true, false}, {2, 0, 1, 3, 0}},
        {{nan, nan}, {true, true}, {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(ranksSmallestFirst(c.values, c.ranked), c.ranks);
}

TEST(ExtendedAnalysis, FormulaLimits) {
    const AnalysisResult r = analyzed(kFlows);
    ExtendedOptions formula;
    formula.limitsMethod = LimitsMethod::Formula;
    const ExtendedResult e = extended(r, formula);
    EXPECT_EQ(limitsMethodNamed("formula"), LimitsMethod::Formula);
    EXPECT_FALSE(limitsMethodNamed("Formula"));
    // Gumbel, T = 100, c = 0.90: x_T ∓ z·s·√(1 + 1.1396K + 1.1K²)/√n with
    // z = scipy.stats.norm.ppf(0.95).
    EXPECT_NEAR(e.methods[kGumbel]->limits[5].lower, 759.5839905538187, 1e-9);
    EXPECT_NEAR(e.methods[kGumbel]->limits[5].upper, 1301.3526305166279, 1e-9);
    // Log-Pearson III, T = 100: the normal approximation against the exact one-sided
    // tolerance limits of the non-central t, 10^(ȳ + s_y·scipy.stats.nct.ppf(0.05 | 0.95,
    // n − 1, K·√n)/√n) with the table factor K = 2.5142892637622007: within 1.5 %.
    EXPECT_NEAR(e.methods[kLogPearson3]->limits[5].lower, 794.8578177851311, 0.015 * 794.86);
    EXPECT_NEAR(e.methods[kLogPearson3]->limits[5].upper, 1449.8074926044255, 0.015 * 1449.8);
    // SQRT-ET max has no formula: its limits are the bootstrap's.
    const ExtendedResult boot = extended(r);
    EXPECT_EQ(e.methods[kSqrtEtMax]->limits[5].upper, boot.methods[kSqrtEtMax]->limits[5].upper);
    EXPECT_NE(e.methods[kGumbel]->limits[5].upper, boot.methods[kGumbel]->limits[5].upper);
    // The formula limits bracket the table's quantile.
    for (int m : {kGumbel, kLogPearson3})
        for (int j = 0; j < kPeriodCount; ++j) {
            EXPECT_LT(e.methods[m]->limits[j].lower, r.results.quantile[m][j]) << m << " " << j;
            EXPECT_GT(e.methods[m]->limits[j].upper, r.results.quantile[m][j]) << m << " " << j;
        }

    // a = 1 − z²/(2(n − 1)) ≤ 0 for n = 20 once z² ≥ 38: no Log-Pearson III limits, and
    // a warning that says so.
    formula.confidenceLevel = 1 - 1e-12;
    formula.replicates = kMinReplicates;
    const ExtendedResult high = extended(r, formula);
    EXPECT_TRUE(std::isnan(high.methods[kLogPearson3]->limits[5].lower));
    EXPECT_TRUE(std::isnan(high.methods[kLogPearson3]->limits[5].upper));
    EXPECT_TRUE(std::isfinite(high.methods[kGumbel]->limits[5].lower));
    const auto withheld = std::find_if(high.warnings.begin(), high.warnings.end(), [](auto& w) {
        return w.kind == ExtendedWarning::Kind::LimitsWithheld;
    });
    ASSERT_NE(withheld, high.warnings.end());
    EXPECT_EQ(withheld->method, kLogPearson3);
    EXPECT_STREQ(warningCode(withheld->kind), "limits-withheld");
}

TEST(ExtendedAnalysis, BootstrapLimits) {
    const AnalysisResult r = analyzed(kFlows);
    const ExtendedResult e = extended(r);
    // SQRT-ET max, T = 100, seed and B as by default: the bias-corrected percentile
    // interval of the replicates' quantiles quantile(SqrtEtMaxDistribution(replicate),
    // 0.99), written out once, by NumPy:
    //   share = (sum(q < c) + sum(q == c)/2)/len(q), z0 = norm.ppf(share),
    //   numpy.percentile(q, 100·norm.cdf(2·z0 ∓ norm.ppf(0.95)))
    // with c = 973.7326729668448, the model's quantile (share 0.633).
    expectNear(quantile(*e.sqrtEtMaxModel, 0.99), 973.7326729668448, 1e-9, "centre");
    expectNear(e.methods[kSqrtEtMax]->limits[5].lower, 781.0192842098048, 1e-9, "lower");
    expectNear(e.methods[kSqrtEtMax]->limits[5].upper, 1491.1156380465818, 1e-9, "upper");
    EXPECT_EQ(e.sqrtEtReplicates.size(),
              static_cast<std::size_t>(e.methods[kSqrtEtMax]->usedLimitReplicates));
    // Log-Pearson III, T = 2, 100 and 1000: the percentile-t on the logarithms over the
    // replicates' models (logMean, logStdDev, logSkew), written out once, by NumPy and
    // SciPy, with the model (m, s, g) = (2.5972306780809675, 0.15908594373803939,
    // 0.36869750119602179) and n = 20:
    //   c = m + pearson3.ppf(p, g)·s, se0 = sqrt((s² + (c − m)²/2)/n)
    //   y_b = m_b + pearson3.ppf(p, g_b)·s_b, se_b = sqrt((s_b² + (y_b − m_b)²/2)/n)
    //   t = (y − c)/se, 10^(c − numpy.percentile(t, 95 | 5)·se0)
    // The replicates' quantiles come from the quick factor tables (within 1e-8).
    expectNear(e.lpiiiModel->logSkew(), 0.36869750119602179, 1e-13, "lpiii model skew");
    const struct {
        int row;
        double lower, upper;
    } lp3Cases[] = {{0, 329.49275996865094, 459.5973445292005},
                    {5, 730.6216335578404, 2101.5129803493387},
                    {8, 845.5522392927588, 5396.43910517214}};
    for (const auto& c : lp3Cases) {
        const ConfidenceLimits& l = e.methods[kLogPearson3]->limits[c.row];
        expectNear(l.lower, c.lower, 1e-7, "lpiii lower " + std::to_string(c.row));
        expectNear(l.upper, c.upper, 1e-7, "lpiii upper " + std::to_string(c.row));
    }
    // One rule per method: percentile-t of the logarithms for Log-Pearson III, the
    // bias-corrected percentiles for the others; a named interval is used as it is.
    EXPECT_EQ(ExtendedOptions{}.interval, BootstrapInterval::ByMethod);
    EXPECT_EQ(intervalOf(BootstrapInterval::ByMethod, kLogPearson3),
              BootstrapInterval::LogStudentized);
    EXPECT_EQ(intervalOf(BootstrapInterval::ByMethod, kGumbel), BootstrapInterval::BiasCorrected);
    EXPECT_EQ(intervalOf(BootstrapInterval::ByMethod, kSqrtEtMax),
              BootstrapInterval::BiasCorrected);
    EXPECT_EQ(intervalOf(BootstrapInterval::Basic, kLogPearson3), BootstrapInterval::Basic);
    EXPECT_EQ(intervalOf(BootstrapInterval::LogStudentized, kGumbel),
              BootstrapInterval::BiasCorrected);
    // Every interval holds its model's quantile, widens with the return period, and
    // the reverse query forms it again from the kept replicates.
    for (int m = 0; m < kMethodCount; ++m) {
        const auto& limits = e.methods[m]->limits;
        for (int j = 0; j < kPeriodCount; ++j) {
            const double p = 1 - 1 / ReturnPeriods[j];
            const double model = m == kGumbel        ? quantile(*e.gumbel, p)
                                 : m == kLogPearson3 ? quantile(*e.lpiiiModel, p)
                                                     : quantile(*e.sqrtEtMaxModel, p);
            EXPECT_LT(limits[j].lower, model) << m << " " << j;
            EXPECT_GT(limits[j].upper, model) << m << " " << j;
            const auto off = quantilesAt(e, ReturnPeriods[j] * (1 + 1e-12))[m].limits;
            EXPECT_NEAR(off.lower, limits[j].lower, 1e-6 * limits[j].lower) << m << " " << j;
            EXPECT_NEAR(off.upper, limits[j].upper, 1e-6 * limits[j].upper) << m << " " << j;
            if (j > 0) {
                EXPECT_GT(limits[j].upper - limits[j].lower,
                          limits[j - 1].upper - limits[j - 1].lower);
            }
        }
    }
    // A higher level gives wider limits, and the other intervals are formed too.
    ExtendedOptions o;
    o.confidenceLevel = 0.99;
    const ExtendedResult wide = extended(r, o);
    for (int m = 0; m < kMethodCount; ++m) {
        EXPECT_LT(wide.methods[m]->limits[5].lower, e.methods[m]->limits[5].lower);
        EXPECT_GT(wide.methods[m]->limits[5].upper, e.methods[m]->limits[5].upper);
    }
    for (BootstrapInterval kind :
         {BootstrapInterval::BiasCorrected, BootstrapInterval::Basic, BootstrapInterval::Percentile,
          BootstrapInterval::Studentized, BootstrapInterval::Accelerated,
          BootstrapInterval::LogStudentized}) {
        ExtendedOptions k;
        k.interval = kind;
        const ExtendedResult other = extended(r, k);
        for (int m = 0; m < kMethodCount; ++m) {
            EXPECT_LT(other.methods[m]->limits[5].lower, other.methods[m]->limits[5].upper);
            EXPECT_NEAR(other.methods[m]->limits[5].upper, e.methods[m]->limits[5].upper,
                        0.3 * e.methods[m]->limits[5].upper);
            if (intervalOf(kind, Method(m)) == intervalOf(BootstrapInterval::ByMethod, Method(m))) {
                EXPECT_EQ(other.methods[m]->limits[5].upper, e.methods[m]->limits[5].upper);
            }
        }
    }
}

TEST(ExtendedAnalysis, BootstrapRepeatsWithItsSeedAndSeesAPoorFit) {
    const AnalysisResult r = analyzed(kFlows);
    const ExtendedResult a = extended(r);
    const ExtendedResult b = extended(r);
    ExtendedOptions other;
    other.seed = 7;
    const ExtendedResult c = extended(r, other);
    for (int m = 0; m < kMethodCount; ++m) {
        const MethodExtended& x = *a.methods[m];
        EXPECT_EQ(x.fit.adP, b.methods[m]->fit.adP);
        EXPECT_EQ(x.limits[8].upper, b.methods[m]->limits[8].upper);
        EXPECT_EQ(x.usedReplicates + x.rejectedReplicates, kDefaultReplicates);
        for (double p : {x.fit.ksP, x.fit.adP, x.fit.ppccP, x.fit.chi2P}) {
            EXPECT_GT(p, 0);
            EXPECT_LE(p, 1);
        }
        // Another seed moves a p-value by Monte Carlo noise only.
        EXPECT_NEAR(c.methods[m]->fit.adP, x.fit.adP, 0.1);
    }
    EXPECT_NE(c.methods[kSqrtEtMax]->limits[8].upper, a.methods[kSqrtEtMax]->limits[8].upper);
    EXPECT_EQ(a.sqrtEtReplicates.size(),
              static_cast<std::size_t>(a.methods[kSqrtEtMax]->usedLimitReplicates));
    EXPECT_EQ(a.lpiiiReplicates.size(), static_cast<std::size_t>(kDefaultReplicates));

    // Two clusters, a decade apart: neither Gumbel nor Log-Pearson III fits them.
    const ExtendedResult poor = extended(analyzed(
        lines({"100",  "102",  "104",  "106",  "108",  "110",  "112",  "114",  "116",  "118",
               "1000", "1020", "1040", "1060", "1080", "1100", "1120", "1140", "1160", "1180"})));
    EXPECT_LT(poor.methods[kGumbel]->fit.adP, 0.01);
    EXPECT_LT(poor.methods[kLogPearson3]->fit.adP, 0.05);
    EXPECT_LT(poor.methods[kGumbel]->fit.ppccP, 0.01);
}

// A bootstrap p-value is (1 + count)/(1 + used) for a count of replicates from 0 to
// used: (1 + used)·p − 1 is such a whole number, whatever the replicates drew. Pinned
// seeds and few replicates, over a good fit, a poor one and a small sample.
TEST(ExtendedAnalysis, BootstrapPValuesAreWholeCountsOfTheReplicatesUsed) {
    const std::string poorFit =
        lines({"100",  "102",  "104",  "106",  "108",  "110",  "112",  "114",  "116",  "118",
               "1000", "1020", "1040", "1060", "1080", "1100", "1120", "1140", "1160", "1180"});
    struct Case {
        const std::string* data;
        int replicates;
        std::uint64_t seed;
    };
    const Case cases[] = {
        {&kFlows, 100, 1}, {&kFlows, 137, 2}, {&poorFit, 100, 3}, {&kLowerGapLargest, 101, 4}};
    bool sawTheSmallest = false;
    for (const Case& c : cases) {
        ExtendedOptions o;
        o.replicates = c.replicates;
        o.seed = c.seed;
        const ExtendedResult e = extended(analyzed(*c.data), o);
        for (int m = 0; m < kMethodCount; ++m) {
            ASSERT_TRUE(e.methods[m]);
            const MethodExtended& x = *e.methods[m];
            EXPECT_EQ(x.usedReplicates + x.rejectedReplicates, c.replicates);
            ASSERT_GT(x.usedReplicates, 0);
            const double used = x.usedReplicates;
            for (const double p : {x.fit.ksP, x.fit.adP, x.fit.ppccP, x.fit.chi2P}) {
                SCOPED_TRACE(std::string(MethodKeys[m]) + " seed " + std::to_string(c.seed) +
                             " p " + std::to_string(p));
                const double count = (1 + used) * p - 1;
                EXPECT_NEAR(count, std::round(count), 1e-9);
                EXPECT_GE(std::round(count), 0);
                EXPECT_LE(std::round(count), used);
                EXPECT_GE(p, 1 / (1 + used) * (1 - 1e-12));
                EXPECT_LE(p, 1);
                sawTheSmallest = sawTheSmallest || std::round(count) == 0;
            }
        }
    }
    EXPECT_TRUE(sawTheSmallest);  // the poor fit: no replicate fits as badly
}

TEST(ExtendedAnalysis, ObservedDataRanksAndPlottingPositions) {
    // n = 10 with ties: equal values take consecutive ranks in file order.
    const AnalysisResult r = analyzed(lines({"5", "3", "8", "3", "10", "1", "8", "2", "7", "4"}));
    struct Case {
        PlottingPosition position;
        double a;
    };
    for (const Case c :
         {Case{PlottingPosition::Weibull, 0}, Case{PlottingPosition::Gringorten, 0.44},
          Case{PlottingPosition::Cunnane, 0.40}, Case{PlottingPosition::Hazen, 0.5}}) {
        ExtendedOptions o;
        o.plottingPosition = c.position;
        o.replicates = kMinReplicates;
        const ExtendedResult e = extended(r, o);
        ASSERT_EQ(e.observed.size(), 10u);
        const double values[] = {10, 8, 8, 7, 5, 4, 3, 3, 2, 1};
        for (int m = 1; m <= 10; ++m) {
            const ObservedValue& v = e.observed[m - 1];
            EXPECT_EQ(v.rank, m);
            EXPECT_EQ(v.value, values[m - 1]);
            EXPECT_DOUBLE_EQ(v.exceedance, (m - c.a) / (11 - 2 * c.a));
            EXPECT_DOUBLE_EQ(v.returnPeriod, 1 / v.exceedance);
        }
    }
    EXPECT_EQ(plottingPositionConstant(PlottingPosition::Gringorten), 0.44);
    EXPECT_EQ(plottingPositionNamed("cunnane"), PlottingPosition::Cunnane);
    EXPECT_FALSE(plottingPositionNamed("Weibull"));
}

TEST(ExtendedAnalysis, ReturnPeriodsOfValues) {
    const AnalysisResult r = analyzed(kFlows);
    ExtendedOptions o;
    o.replicates = kMinReplicates;
    o.values = {r.results.quantile[kGumbel][5], 1e300};
    const ExtendedResult e = extended(r, o);
    ASSERT_EQ(e.values.size(), 2u);
    EXPECT_NEAR(e.values[0].returnPeriod[kGumbel], 100, 1e-9);
    EXPECT_GT(e.values[0].returnPeriod[kLogPearson3], 50);
    // Beyond the range of a double in every method: +infinity, never a gap.
    for (int m = 0; m < kMethodCount; ++m)
        EXPECT_EQ(e.values[1].returnPeriod[m], std::numeric_limits<double>::infinity());
    // A Log-Pearson III with negative skew has an upper bound: beyond it the value is
    // never exceeded, an infinite period.
    const AnalysisResult neg = analyzed(lines(test::series(10)));
    const ExtendedResult en = extended(neg, o);
    EXPECT_LT(neg.stats.logSkew, 0);
    EXPECT_EQ(returnPeriodsOf(en, 1000).returnPeriod[kLogPearson3],
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isfinite(returnPeriodsOf(en, 1000).returnPeriod[kGumbel]));
}

TEST(ExtendedAnalysis, PartialResultLeavesTheMissingMethodOut) {
    // Cv about 0.05: SQRT-ET max cannot be fitted; the others are given in full.
    const AnalysisResult r = analyzed(lines(test::series(20, 100, 1)));
    ASSERT_FALSE(r.available(kSqrtEtMax));
    ExtendedOptions o;
    o.replicates = kMinReplicates;
    o.values = {110};
    const ExtendedResult e = extended(r, o);
    EXPECT_FALSE(e.available(kSqrtEtMax));
    EXPECT_FALSE(e.sqrtEtMax);
    EXPECT_TRUE(e.sqrtEtReplicates.empty());
    EXPECT_TRUE(e.available(kGumbel) && e.available(kLogPearson3));
    EXPECT_TRUE(std::isnan(e.values[0].returnPeriod[kSqrtEtMax]));
    EXPECT_TRUE(std::isfinite(e.values[0].returnPeriod[kGumbel]));
    const auto at = quantilesAt(e, 30);
    EXPECT_TRUE(std::isnan(at[kSqrtEtMax].quantile));
    EXPECT_TRUE(std::isfinite(at[kGumbel].limits.upper));
    // The ranking counts the fitted methods only.
    std::set<int> ranks = {e.methods[kGumbel]->fit.rank, e.methods[kLogPearson3]->fit.rank};
    EXPECT_EQ(ranks, (std::set<int>{1, 2}));
}

TEST(ExtendedAnalysis, QuantilesAtAnyReturnPeriod) {
    const AnalysisResult r = analyzed(kFlows);
    const ExtendedResult e = extended(r);
    // At the table's periods: the table's figures.
    const auto at100 = quantilesAt(e, 100);
    for (int m = 0; m < kMethodCount; ++m) {
        EXPECT_EQ(at100[m].quantile, r.results.quantile[m][5]);
        EXPECT_EQ(at100[m].limits.lower, e.methods[m]->limits[5].lower);
    }
    // Between them: between their quantiles, inside its own limits, and each a
    // quantile of that return period.
    const auto at37 = quantilesAt(e, 37);
    for (int m = 0; m < kMethodCount; ++m) {
        EXPECT_GT(at37[m].quantile, r.results.quantile[m][3]) << m;
        EXPECT_LT(at37[m].quantile, r.results.quantile[m][4]) << m;
        EXPECT_LT(at37[m].limits.lower, at37[m].quantile) << m;
        EXPECT_GT(at37[m].limits.upper, at37[m].quantile) << m;
    }
    // The return period of each is its period: the reverse query and returnPeriodsOf
    // read the same curve.
    const ValueReturnPeriods back = returnPeriodsOf(e, 0);
    for (int m = 0; m < kMethodCount; ++m)
        EXPECT_NEAR(returnPeriodsOf(e, at37[m].quantile).returnPeriod[m], 37, 1e-9) << m;
    EXPECT_EQ(back.returnPeriod[kLogPearson3], 1);
    // The limits are continuous off the table.
    for (int m = 0; m < kMethodCount; ++m)
        EXPECT_NEAR(quantilesAt(e, 100.0000001)[m].limits.upper, e.methods[m]->limits[5].upper,
                    1e-3)
            << m;
    EXPECT_TRUE(std::isnan(quantilesAt(e, 1)[kGumbel].quantile));
}

// The drawn curves and bands against the exact reverse query: the same quantiles,
// the same limits at the nine periods and from the formulas, and elsewhere limits
// from the tabled replicate quantiles within 1e-6 of the exact ones, for every
// interval, with any number of threads.
TEST(ExtendedAnalysis, DrawnQuantilesFollowTheExactQuery) {
    // A long record whose logarithms lean to the right (skew about 0.6), beside kFlows
    // whose logarithms lean to the left.
    std::vector<std::string> skewed;
    for (int i = 1; i <= 60; ++i) {
        const double u = (i - 0.3) / 60.4;
        skewed.push_back(std::to_string(50 * std::exp(0.9 * std::pow(-std::log(1 - u), 0.8))));
    }
    std::vector<double> periods = {0.5, 1, 1.0001};
    for (int i = 0; i <= 60; ++i) periods.push_back(1.01 * std::pow(5000 / 1.01, i / 60.0));
    periods.insert(periods.end(), ReturnPeriods.begin(), ReturnPeriods.end());

    struct Case {
        const char* what;
        const std::string* data;
        LimitsMethod limits;
        BootstrapInterval interval;
    };
    const std::string skewedData = lines(skewed);
    const std::vector<Case> cases = {
        {"by method", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::ByMethod},
        {"bias corrected", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::BiasCorrected},
        {"basic", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::Basic},
        {"percentile", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::Percentile},
        {"studentized", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::Studentized},
        {"accelerated", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::Accelerated},
        {"log-t", &kFlows, LimitsMethod::Bootstrap, BootstrapInterval::LogStudentized},
        {"formula", &kFlows, LimitsMethod::Formula, BootstrapInterval::ByMethod},
        {"skewed, by method", &skewedData, LimitsMethod::Bootstrap, BootstrapInterval::ByMethod},
        {"skewed, studentized", &skewedData, LimitsMethod::Bootstrap,
         BootstrapInterval::Studentized},
        {"skewed, percentile", &skewedData, LimitsMethod::Bootstrap, BootstrapInterval::Percentile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnalysisResult r = analyzed(*c.data);
        ExtendedOptions o;
        o.limitsMethod = c.limits;
        o.interval = c.interval;
        o.replicates = 200;
        const ExtendedResult e = extended(r, o);
        const auto drawn = drawnQuantilesAt(e, periods, 1);
        ASSERT_EQ(drawn.size(), periods.size());
        int bands = 0;
        for (std::size_t i = 0; i < periods.size(); ++i) {
            const double t = periods[i];
            const bool tabled =
                std::find(ReturnPeriods.begin(), ReturnPeriods.end(), t) != ReturnPeriods.end();
            const auto exact = quantilesAt(e, t);
            for (int m = 0; m < kMethodCount; ++m) {
                // SQRT-ET max has no formula: its limits are the bootstrap's alone.
                const bool exactly =
                    tabled || (c.limits == LimitsMethod::Formula && m != kSqrtEtMax);
                const std::string at = std::to_string(m) + " at T = " + std::to_string(t);
                const QuantileEstimate& d = drawn[i][m];
                const QuantileEstimate& x = exact[m];
                EXPECT_EQ(std::isnan(d.quantile), std::isnan(x.quantile)) << at;
                if (!std::isnan(x.quantile)) {
                    EXPECT_EQ(d.quantile, x.quantile) << at;
                }
                for (const auto& [drawnLimit, exactLimit] :
                     {std::pair{d.limits.lower, x.limits.lower},
                      std::pair{d.limits.upper, x.limits.upper}}) {
                    ASSERT_EQ(std::isnan(drawnLimit), std::isnan(exactLimit)) << at;
                    if (std::isnan(exactLimit)) continue;
                    if (exactly)
                        EXPECT_EQ(drawnLimit, exactLimit) << at;
                    else
                        EXPECT_NEAR(drawnLimit, exactLimit, 1e-6 * std::fabs(exactLimit)) << at;
                }
                if (std::isfinite(x.limits.upper)) ++bands;
            }
        }
        // Every method has its band at every period above one year.
        EXPECT_EQ(bands, kMethodCount * static_cast<int>(periods.size() - 2));
        // The threads share the work out and change no figure.
        const auto shared = drawnQuantilesAt(e, periods, 4);
        for (std::size_t i = 0; i < periods.size(); ++i)
            for (int m = 0; m < kMethodCount; ++m) {
                EXPECT_EQ(std::memcmp(&shared[i][m], &drawn[i][m], sizeof(QuantileEstimate)), 0)
                    << m << " at T = " << periods[i];
            }
    }
}

TEST(ExtendedAnalysis, ProgressCancelAndBadOptions) {
    const AnalysisResult r = analyzed(kFlows);
    std::vector<int> done;
    ExtendedProgress progress;
    progress.report = [&](int d, int total) {
        EXPECT_EQ(total, kDefaultReplicates);
        done.push_back(d);
    };
    ASSERT_TRUE(analyzeExtended(r, {}, progress).ok());
    ASSERT_FALSE(done.empty());
    EXPECT_LE(done.size(), 101u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), kDefaultReplicates);

    // Cancelled from the progress report, as a window's button would between two reports.
    std::atomic<bool> cancel{false};
    ExtendedProgress cancelling;
    cancelling.cancel = &cancel;
    cancelling.report = [&](int, int) { cancel = true; };
    const auto stopped = analyzeExtended(r, {}, cancelling);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().kind, ExtendedStop::Kind::Cancelled);

    struct Bad {
        ExtendedOptions options;
        const char* message;
    };
    ExtendedOptions zero, one, few, nan;
    zero.confidenceLevel = 0;
    one.confidenceLevel = 1;
    few.replicates = 99;
    nan.values = {std::nan("")};
    for (const Bad& b : {Bad{zero, "nivel de confianza"}, Bad{one, "nivel de confianza"},
                         Bad{few, "entre 100 y 100000"}, Bad{nan, "finitos"}}) {
        const auto e = analyzeExtended(r, b.options);
        ASSERT_FALSE(e.ok());
        EXPECT_EQ(e.error().kind, ExtendedStop::Kind::BadOptions);
        EXPECT_NE(e.error().message.find(b.message), std::string::npos) << e.error().message;
    }
}

// The same bits, NaN included.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every figure of two extended analyses, bit for bit: the limits, the fit statistics
// and p-values, the ranks, the counts of replicates, the replicates kept and the
// warnings.
void expectSameFigures(const ExtendedResult& a, const ExtendedResult& b, const std::string& what) {
    SCOPED_TRACE(what);
    for (int m = 0; m < kMethodCount; ++m) {
        ASSERT_EQ(a.methods[m].has_value(), b.methods[m].has_value()) << MethodKeys[m];
        if (!a.methods[m]) continue;
        const MethodExtended& x = *a.methods[m];
        const MethodExtended& y = *b.methods[m];
        for (int j = 0; j < kPeriodCount; ++j) {
            EXPECT_TRUE(sameBits(x.limits[j].lower, y.limits[j].lower)) << MethodKeys[m] << j;
            EXPECT_TRUE(sameBits(x.limits[j].upper, y.limits[j].upper)) << MethodKeys[m] << j;
        }
        const FitStatistics &f = x.fit, &g = y.fit;
        for (const auto& [u, v] : {std::pair{f.ks, g.ks},
                                   {f.ksP, g.ksP},
                                   {f.ad, g.ad},
                                   {f.adP, g.adP},
                                   {f.ppcc, g.ppcc},
                                   {f.ppccP, g.ppccP},
                                   {f.chi2, g.chi2},
                                   {f.chi2P, g.chi2P},
                                   {f.chi2AsymptoticP, g.chi2AsymptoticP},
                                   {f.rankValue, g.rankValue}})
            EXPECT_TRUE(sameBits(u, v)) << MethodKeys[m] << ": " << u << " against " << v;
        EXPECT_EQ(f.rank, g.rank) << MethodKeys[m];
        EXPECT_EQ(x.usedReplicates, y.usedReplicates) << MethodKeys[m];
        EXPECT_EQ(x.rejectedReplicates, y.rejectedReplicates) << MethodKeys[m];
        EXPECT_EQ(x.usedLimitReplicates, y.usedLimitReplicates) << MethodKeys[m];
    }
    auto sameDoubles = [](const std::vector<double>& u, const std::vector<double>& v) {
        return u.size() == v.size() && std::equal(u.begin(), u.end(), v.begin(), sameBits);
    };
    auto flat = [](const auto& replicates, auto... parameter) {
        std::vector<double> out;
        for (const auto& d : replicates) (out.push_back((d.*parameter)()), ...);
        return out;
    };
    EXPECT_TRUE(sameDoubles(
        flat(a.gumbelReplicates, &GumbelDistribution::location, &GumbelDistribution::scale),
        flat(b.gumbelReplicates, &GumbelDistribution::location, &GumbelDistribution::scale)));
    EXPECT_TRUE(
        sameDoubles(flat(a.lpiiiReplicates, &LogPearson3Distribution::logMean,
                         &LogPearson3Distribution::logStdDev, &LogPearson3Distribution::logSkew),
                    flat(b.lpiiiReplicates, &LogPearson3Distribution::logMean,
                         &LogPearson3Distribution::logStdDev, &LogPearson3Distribution::logSkew)));
    std::vector<double> sa, sb;
    for (const SqrtEtParameters& p : a.sqrtEtReplicates) sa.insert(sa.end(), {p.kappa, p.alpha});
    for (const SqrtEtParameters& p : b.sqrtEtReplicates) sb.insert(sb.end(), {p.kappa, p.alpha});
    EXPECT_TRUE(sameDoubles(sa, sb));
    ASSERT_EQ(a.warnings.size(), b.warnings.size());
    for (std::size_t i = 0; i < a.warnings.size(); ++i) {
        EXPECT_EQ(a.warnings[i].kind, b.warnings[i].kind);
        EXPECT_EQ(a.warnings[i].rows, b.warnings[i].rows);
        EXPECT_TRUE(sameDoubles(a.warnings[i].excess, b.warnings[i].excess));
    }
}

// The bootstrap shared out over 3, 4 and 7 threads gives every figure of the
// one-thread run, bit for bit: on a good fit, a poor one, a small sample and one of
// low variation whose replicates are partly rejected, with replicate counts that the
// threads' blocks do not divide evenly, and under each interval.
TEST(ExtendedAnalysis, BootstrapGivesTheSameBitsOnAnyNumberOfThreads) {
    const std::string poorFit =
        lines({"100",  "102",  "104",  "106",  "108",  "110",  "112",  "114",  "116",  "118",
               "1000", "1020", "1040", "1060", "1080", "1100", "1120", "1140", "1160", "1180"});
    // A coefficient of variation of about 0.2: many replicates fall at or below
    // SQRT-ET max's 0.19.
    const std::string lowVariation =
        lines({"100", "131", "87", "112", "95", "140", "104", "79", "118", "101", "92", "125"});
    struct Case {
        const std::string* data;
        int replicates;
        BootstrapInterval interval;
    };
    const Case cases[] = {{&kFlows, 1000, BootstrapInterval::BiasCorrected},
                          {&kFlows, 1003, BootstrapInterval::Studentized},
                          {&poorFit, 257, BootstrapInterval::Accelerated},
                          {&kLowerGapLargest, 100, BootstrapInterval::Basic},
                          {&lowVariation, 501, BootstrapInterval::Percentile}};
    bool sawRejected = false;
    for (const Case& c : cases) {
        const AnalysisResult r = analyzed(*c.data);
        ExtendedOptions o;
        o.replicates = c.replicates;
        o.interval = c.interval;
        o.values = {150, 900};
        o.threads = 1;
        const ExtendedResult one = extended(r, o);
        for (const MethodExtended* m :
             {&*one.methods[kGumbel], &*one.methods[kLogPearson3], &*one.methods[kSqrtEtMax]})
            sawRejected =
                sawRejected || m->rejectedReplicates > 0 || m->usedLimitReplicates < c.replicates;
        for (const unsigned threads : {3u, 4u, 7u}) {
            o.threads = threads;
            expectSameFigures(one, extended(r, o),
                              std::to_string(c.replicates) + " replicates on " +
                                  std::to_string(threads) + " threads");
        }
    }
    EXPECT_TRUE(sawRejected);
}

// On four threads: the progress reports come one at a time, never fall, end with the
// total; a cancel from a report, or one set before the start, stops the run.
TEST(ExtendedAnalysis, ProgressAndCancelOnSeveralThreads) {
    const AnalysisResult r = analyzed(kFlows);
    ExtendedOptions o;
    o.threads = 4;
    std::vector<int> done;
    std::atomic<int> inside{0};
    bool overlapped = false;
    ExtendedProgress progress;
    progress.report = [&](int d, int total) {
        overlapped = overlapped || inside.fetch_add(1) != 0;
        EXPECT_EQ(total, kDefaultReplicates);
        done.push_back(d);
        inside.fetch_sub(1);
    };
    ASSERT_TRUE(analyzeExtended(r, o, progress).ok());
    EXPECT_FALSE(overlapped);
    ASSERT_FALSE(done.empty());
    EXPECT_LE(done.size(), 101u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), kDefaultReplicates);

    std::atomic<bool> cancel{false};
    ExtendedProgress cancelling;
    cancelling.cancel = &cancel;
    std::atomic<int> reportsAfterCancel{0};
    cancelling.report = [&](int, int) {
        if (cancel.exchange(true)) ++reportsAfterCancel;
    };
    const auto stopped = analyzeExtended(r, o, cancelling);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().kind, ExtendedStop::Kind::Cancelled);
    // Each thread notices the cancel before its next replicate: a few reports at most.
    EXPECT_LE(reportsAfterCancel.load(), 4);

    std::atomic<bool> already{true};
    ExtendedProgress before;
    before.cancel = &already;
    int reports = 0;
    before.report = [&](int, int) { ++reports; };
    const auto none = analyzeExtended(r, o, before);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ExtendedStop::Kind::Cancelled);
    EXPECT_EQ(reports, 0);
}

// The Log-Pearson III curve: the table's factors at the nine periods, continuous and
// rising between and beyond them, and a return period that inverts it, for skews on
// table rows, between them (−2.5, 0.05), where a row's factor exceeds the exact bound
// (−1.0 at 1000 years: 1.880 against the exact 1.786; −3.0: 0.668 against 0.667) and
// above the table (3.2).
TEST(Lp3Curve, InvertsTheTablesFactorsContinuouslyAndMonotonically) {
    for (double g : {-3.0, -2.5, -1.0, -0.3, 0.0, 0.05, 0.8, 3.0, 3.2}) {
        const Lp3FactorCurve curve(g);
        const auto table = lp3FrequencyFactors(g);
        for (int j = 0; j < kPeriodCount; ++j) {
            const double t = ReturnPeriods[j];
            EXPECT_EQ(curve.factor(t), table[j]) << g << " " << t;
            // The row of −3 repeats factors (0.666 at 25 and 50 years): such a value
            // takes the shortest of its periods.
            const bool repeated = j > 0 && table[j] == table[j - 1];
            if (!repeated) {
                EXPECT_NEAR(curve.returnPeriodOf(table[j]), t, 1e-9 * t) << g << " " << t;
            }
            // No jump at the node.
            EXPECT_NEAR(curve.factor(t * (1 + 1e-9)), table[j], 1e-6) << g << " " << t;
            EXPECT_NEAR(curve.factor(t * (1 - 1e-9)), table[j], 1e-6) << g << " " << t;
        }
        double previous = -INFINITY;
        for (double t = 1.001; t < 1e6; t *= 1.07) {
            const double k = curve.factor(t);
            EXPECT_GE(k, previous) << g << " " << t;
            previous = k;
            // The inverse lands on the same point of the curve (against a bound the
            // period itself is ill-conditioned: the factor hardly moves).
            const double back = curve.returnPeriodOf(k);
            EXPECT_NEAR(curve.factor(back), k, 1e-9) << g << " " << t;
            if (std::fabs(g) < 2.5) {
                EXPECT_NEAR(back, t, 1e-6 * t) << g << " " << t;
            }
        }
        EXPECT_TRUE(std::isnan(curve.factor(1)));
    }
    // Beyond a bounded curve's upper end no period is finite.
    EXPECT_TRUE(std::isinf(Lp3FactorCurve(-1.0).returnPeriodOf(2.5)));
    EXPECT_EQ(Lp3FactorCurve(1.0).returnPeriodOf(-5), 1);
}

// The results table's Log-Pearson III quantiles have their own periods back through
// returnPeriodsOf, within 1 %, on series whose skews need the interpolation
// (the data of the tests and the negative-skew series).
TEST(Lp3Curve, ReturnPeriodsOfTheTablesQuantiles) {
    for (const std::string& data : {kFlows, lines(test::series(10))}) {
        const AnalysisResult r = analyzed(data);
        ExtendedOptions o;
        o.replicates = kMinReplicates;
        const ExtendedResult e = extended(r, o);
        for (int j = 0; j < kPeriodCount; ++j) {
            const double t =
                returnPeriodsOf(e, r.results.quantile[kLogPearson3][j]).returnPeriod[kLogPearson3];
            EXPECT_NEAR(t, ReturnPeriods[j], 0.01 * ReturnPeriods[j]) << r.stats.logSkew;
        }
    }
}

// The SQRT-ET max distribution of a mean and Cv in the CDF used, against
// scipy.optimize.brentq on the Cv of scipy.integrate.quad moments (mean 100).
TEST(MomentFits, SqrtEtMaxOfAMeanAndCv) {
    struct Case {
        double cv, kappa, alpha;
    };
    for (const Case& c : {Case{0.3, 1268.587249722243, 1.0247786701282964},
                          Case{0.5, 55.38514164673193, 0.43751098695731316},
                          Case{1.03, 4.992028669552312, 0.14198283385995591},
                          Case{2.0, 1.1756556498275366, 0.04723300045218325}}) {
        const auto d = sqrtEtMaxByMoments(100, c.cv);
        ASSERT_TRUE(d) << c.cv;
        expectNear(d->kappa(), c.kappa, 1e-6, "kappa");
        expectNear(d->alpha(), c.alpha, 1e-6, "alpha");
        const Moments m = sqrtEtMaxMoments(*d);
        expectNear(m.mean, 100, 1e-6, "mean");
        expectNear(m.coefVariation, c.cv, 1e-6, "cv");
    }
    EXPECT_FALSE(sqrtEtMaxByMoments(100, 0.05));  // beyond the table
    EXPECT_FALSE(sqrtEtMaxByMoments(100, 50));
    EXPECT_FALSE(sqrtEtMaxByMoments(-1, 0.5));
    EXPECT_DOUBLE_EQ(correctedLogSkew(0.4, 17), 0.6);
}

// Samples drawn from a method's own model: the default limits hold the true quantile
// about as often as they say. A small seeded run (the full one is the coverage
// benchmark): SQRT-ET max at Cv 0.75 and n = 30, where the method's own parameters
// miss the mean by 12 %, and Gumbel; 40 samples of B = 200. An interval as one-sided
// as (1 − c, c) or one left at the method's biased estimate misses far more often.
TEST(Coverage, SmokeRunHoldsTheLevel) {
    struct Model {
        Method method;
        std::function<double(double)> quantileOf;
    };
    const auto sqrtEt = *SqrtEtMaxDistribution::make(SqrtEtFit(300, 0.75));
    const auto gumbelModel = *GumbelDistribution::make(300, 100);
    for (const Model& model :
         {Model{kSqrtEtMax, [&](double p) { return quantile(sqrtEt, p); }},
          Model{kGumbel, [&](double p) { return quantile(gumbelModel, p); }}}) {
        const int samples = 40;
        std::array<int, kPeriodCount> held{}, above{}, below{};
        for (int s = 0; s < samples; ++s) {
            std::mt19937_64 rng(1000 + s);
            std::string data;
            for (int i = 0; i < 30; ++i) {
                const double u = (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53;
                data += std::to_string(model.quantileOf(u)) + "\n";
            }
            ExtendedOptions o;
            o.replicates = 200;
            o.seed = s;
            const ExtendedResult e = extended(analyzed(data), o);
            ASSERT_TRUE(e.methods[model.method]);
            for (int j : {0, 5}) {
                const ConfidenceLimits& l = e.methods[model.method]->limits[j];
                const double truth = model.quantileOf(1 - 1 / ReturnPeriods[j]);
                held[j] += truth >= l.lower && truth <= l.upper;
                above[j] += truth > l.upper;
                below[j] += truth < l.lower;
            }
        }
        for (int j : {0, 5}) {
            EXPECT_GE(held[j], 0.75 * samples) << model.method << " T " << ReturnPeriods[j];
            EXPECT_LE(above[j], 0.15 * samples) << model.method << " T " << ReturnPeriods[j];
            EXPECT_LE(below[j], 0.15 * samples) << model.method << " T " << ReturnPeriods[j];
        }
    }
}

// The quick tables of the bootstrap against the exact functions they stand for.
TEST(QuickTables, WithinTheirStatedErrors) {
    for (double g : {-3.0, -1.5, -0.3, -0.02, 0.0, 0.05, 0.5, 2.0, 4.5, 6.0}) {
        const detail::Pearson3ByNormalScore table(g);
        const detail::Pearson3 exact(g);
        const detail::Pearson3 reflected(-g);
        double worst = 0;
        for (double z = -8.3; z <= 8.3; z += 0.0173) {
            // The exact factor above the median through K_g(z) = −K_−g(−z), where the
            // probability keeps its digits.
            const double lower = 0.5 * std::erfc(std::fabs(z) / std::sqrt(2.0));
            const double k = z <= 0 ? exact.quantile(lower) : -reflected.quantile(lower);
            worst = std::max(worst, std::fabs(table(z) - k));
        }
        EXPECT_LT(worst, 2e-8) << "skew " << g;
    }
    std::vector<double> p;
    for (double x = 0.0005; x < 0.9996; x += 0.0131) p.push_back(x);
    detail::FrequencyFactorsBySkew bySkew(p);
    std::vector<double> k;
    for (double g : {-2.97, -1.59, -0.07, 0.003, 0.21, 1.27, 3.3, 5.9}) {
        bySkew.factors(g, k);
        const detail::Pearson3 exact(g);
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(k[i], exact.quantile(p[i]), 1e-7) << "skew " << g << " p " << p[i];
    }
    const detail::SqrtEtRootByLevel root;
    double worst = 0;
    for (double level = -70; level < 0.5; level += 0.00371)
        worst = std::max(worst, std::fabs(root(level) - detail::sqrtEtRoot(level)));
    EXPECT_LT(worst, 1e-10);
}

// Our cubic Hermite gives, bit for bit, what Boost's cardinal_cubic_hermite gives for
// the same nodes, at the nodes, between them and at the table's two ends: the samples
// of the bootstrap, and so every figure, were formed by Boost's before.
TEST(QuickTables, HermiteTableGivesTheBitsOfBoostsInterpolation) {
    struct Case {
        double x0, step;
        int nodes;
    };
    for (const Case c : {Case{-8.5, 1.0 / 32, 545}, Case{-4, 1.0 / 512, 2049},
                         Case{-64, 1.0 / 32, 1921}, Case{0.3, 0.7, 2}, Case{-1.1, 0.37, 40}}) {
        std::vector<double> y(c.nodes), slope(c.nodes);
        for (int i = 0; i < c.nodes; ++i) {
            const double x = c.x0 + i * c.step;
            y[i] = std::sin(x) + 0.1 * x * x;
            slope[i] = std::cos(x) + 0.2 * x;
        }
        const detail::HermiteTable ours(y, slope, c.x0, c.step);
        const boost::math::interpolators::cardinal_cubic_hermite<std::vector<double>> boosts(
            std::vector<double>(y), std::vector<double>(slope), c.x0, c.step);
        const double last = c.x0 + (c.nodes - 1) / (1 / c.step);
        std::vector<double> xs = {c.x0, last, std::nextafter(last, c.x0),
                                  std::nextafter(c.x0, last)};
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> within(c.x0, last);
        for (int i = 0; i < 20000; ++i) xs.push_back(within(rng));
        for (int i = 0; i < c.nodes; ++i) xs.push_back(c.x0 + i * c.step);
        for (double x : xs) {
            if (x < c.x0 || x > last) continue;
            // Just below the last node the scaled abscissa can round up to it, where
            // Boost would read past its table; ours gives the last node's value there.
            if (x != last && (x - c.x0) * (1 / c.step) >= c.nodes - 1) {
                EXPECT_EQ(ours(x), y.back()) << "x " << x;
                continue;
            }
            const double a = ours(x), b = boosts(x);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "x " << x << ": " << a << " " << b;
        }
    }
}

// K_N of the 10 % one-sided Grubbs–Beck test against the critical value of Grubbs'
// statistic itself: (n − 1)/√n·√(t²/(n − 2 + t²)), t = scipy.stats.t.ppf(0.10/n, n − 2).
// The K_N formula fits that closely for small samples and drifts a little above 100.
TEST(Warnings, GrubbsBeckThresholds) {
    struct Case {
        int n;
        double critical, tolerance;
    };
    for (const Case c :
         {Case{10, 2.0362, 0.0005}, Case{15, 2.2476, 0.0005}, Case{20, 2.3853, 0.001},
          Case{100, 3.0239, 0.01}, Case{500, 3.5197, 0.025}}) {
        SampleStats st;
        st.count = c.n;
        st.logMean = 1;
        st.logStdDev = 0.5;
        const OutlierThresholds t = grubbsBeckThresholds(st);
        EXPECT_NEAR((std::log10(t.high) - 1) / 0.5, c.critical, c.tolerance) << c.n;
        EXPECT_NEAR((1 - std::log10(t.low)) / 0.5, c.critical, c.tolerance) << c.n;
    }
}

TEST(Warnings, EachKindFromAFixture) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> codes;
        std::string named;  // a value the outlier message names
    };
    std::vector<std::string> lowOne = test::series(20, 100, 1);
    lowOne.push_back("1");
    const Case cases[] = {
        // Cv 2.7, log skew 3.16 and a value far above the rest.
        {{"1", "1", "1", "1", "1", "1", "1", "1", "1", "100"},
         {"sqrtet-kappa-fixed", "lp3-skew-above-3", "high-outlier"},
         ": 100."},
        {lowOne, {"low-outlier"}, ": 1."},
        {{"283.7", "410.8", "642.5", "652.0", "267.4", "269.5", "264.5", "554.3", "289.1", "445.8"},
         {},
         ""},
    };
    for (const Case& c : cases) {
        const AnalysisResult r = analyzed(lines(c.values));
        std::vector<std::string> codes;
        for (const Warning& w : r.warnings) {
            codes.push_back(warningCode(w.kind));
            const std::string text = describe(w, ',');
            EXPECT_FALSE(text.empty());
            if (w.kind == Warning::Kind::LowOutlier || w.kind == Warning::Kind::HighOutlier) {
                EXPECT_NE(text.find(c.named), std::string::npos) << text;
            }
        }
        EXPECT_EQ(codes, c.codes);
    }
}

// The extended analysis' warnings, each from a fixture. Eight tens, a one and a
// hundred thousand: Cv 3.0 and log skew 2.3, so that Log-Pearson III's lower bound
// lies above the 1, Gumbel's lower limit at 2 years comes out below 0, and the SQRT-ET
// max estimate with kappa fixed at 1 lies far above the limits of the model with the
// data's mean and Cv.
TEST(Warnings, ExtendedKindsFromAFixture) {
    const AnalysisResult r =
        analyzed(lines({"1", "10", "10", "10", "10", "10", "10", "10", "10", "100000"}));
    ExtendedOptions o;
    o.replicates = 200;
    const ExtendedResult e = extended(r, o);
    std::vector<std::pair<std::string, Method>> found;
    for (const ExtendedWarning& w : e.warnings) {
        found.emplace_back(warningCode(w.kind), w.method);
        EXPECT_NE(describe(w, ',').find(MethodNames[w.method]), std::string::npos);
    }
    const std::vector<std::pair<std::string, Method>> expected = {
        {"lower-limit-clipped", kGumbel},
        {"value-outside-range", kLogPearson3},
        {"limits-withheld", kSqrtEtMax}};
    EXPECT_EQ(found, expected);
    // Outside the range of the method's fit: the value named, A² infinite with p 0. The
    // family's maximum-likelihood fit takes the value in, so its criterion stays finite.
    EXPECT_EQ(e.warnings[1].values, std::vector<double>{1});
    const FitStatistics& lp3Fit = e.methods[kLogPearson3]->fit;
    EXPECT_TRUE(std::isinf(lp3Fit.ad));
    EXPECT_EQ(lp3Fit.adP, 0);
    EXPECT_TRUE(std::isfinite(lp3Fit.rankValue));
    // Clipped at 2 years: 0, not below.
    EXPECT_EQ(e.warnings[0].rows, std::vector<int>{0});
    EXPECT_EQ(e.methods[kGumbel]->limits[0].lower, 0);
    // Cv 3: the model of the data's mean and Cv puts most of its probability at 0, so
    // its bootstrap limits (0 to 10.58 around 2724.19 at 2 years) are withheld, all of
    // them, with the reason, and no other warning speaks of them.
    const ExtendedWarning& withheld = e.warnings[2];
    EXPECT_NE(withheld.reason.find("exactamente 0"), std::string::npos);
    for (const ConfidenceLimits& l : e.methods[kSqrtEtMax]->limits) {
        EXPECT_TRUE(std::isnan(l.lower));
        EXPECT_TRUE(std::isnan(l.upper));
    }
    EXPECT_TRUE(std::isnan(quantilesAt(e, 37)[kSqrtEtMax].limits.upper));
}

}  // namespace
}  // namespace orvalia
