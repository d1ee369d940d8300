// The catalogue's distributions and estimators against values computed once by
// independent tools. The scipy values come from tests/reference/catalogue_reference.py
// (/usr/bin/python3 catalogue_reference.py): each L-moment fit there is found by
// integrating the L-moments of scipy's own distribution from its quantile function
// and solving λ1 = l1, λ2 = l2, τ3 = t3 with scipy.optimize.fsolve, with scipy's
// shapes mapped to Hosking's: genextreme(c = k), fisk(c = −1/k, loc = ξ + α/k,
// scale = −α/k) for GLO, lognorm(s = −k, loc = ξ + α/k, scale = −α/k) for GNO,
// pearson3(skew = γ), genpareto(c = −k), weibull_min(c = δ, loc = ζ, scale = β),
// gumbel_r. The R values come from tests/reference/catalogue_reference.R (evd's fgev
// and fgumbel, fExtremes' gevFit(x, type = "pwm")).
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../src/lmoment_shapes.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/dist_ev1.h"
#include "orvalia/dist_gev.h"
#include "orvalia/dist_glo.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_gpa.h"
#include "orvalia/dist_lp3.h"
#include "orvalia/dist_pe3.h"
#include "orvalia/dist_sqrtet_max.h"
#include "orvalia/dist_sqrtet_published.h"
#include "orvalia/dist_wei.h"
#include "orvalia/lmoment_fits.h"
#include "orvalia/lmoments.h"
#include "orvalia/ml_fits.h"

namespace orvalia {
namespace {

std::vector<double> readValues(const std::string& name, std::size_t count = 0) {
    const auto bytes = readFileBytes(std::string(ORVALIA_EXAMPLES_DIR) + "/" + name);
    EXPECT_TRUE(bytes.ok());
    auto sample = readSample(bytes.value());
    EXPECT_TRUE(sample.ok());
    auto values = sample.value().values;
    if (count > 0) values.resize(count);
    return values;
}

// The two fixed data sets: the river's 52 annual maxima, and the first 30 of the stream's.
const std::vector<double>& rio() {
    static const auto v = readValues("caudales-rio.txt");
    return v;
}
const std::vector<double>& quebrada30() {
    static const auto v = readValues("caudales-quebrada.txt", 30);
    return v;
}
const std::vector<double>& dataSet(const std::string& name) {
    return name == "rio" ? rio() : quebrada30();
}

void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::fabs(expected), 1e-300)) << what;
}

TEST(SampleLMoments, MatchTheUnbiasedProbabilityWeightedMoments) {
    // catalogue_reference.py, sample_lmoments (numpy on the sorted values).
    struct Case {
        const char* data;
        LMoments expected;
    };
    const Case cases[] = {
        {"rio", {459.70961538461535, 106.44211915535453, 0.24554891253327524, 0.17987169479220486}},
        {"quebrada30",
         {14.466333333333331, 3.953000000000003, 0.15803008834926707, 0.0319424649963728}},
    };
    for (const Case& c : cases) {
        auto values = dataSet(c.data);
        std::reverse(values.begin(), values.end());  // any order
        const LMoments m = sampleLMoments(values);
        expectRelative(m.l1, c.expected.l1, 1e-14, c.data);
        expectRelative(m.l2, c.expected.l2, 1e-13, c.data);
        expectRelative(m.t3, c.expected.t3, 1e-12, c.data);
        expectRelative(m.t4, c.expected.t4, 1e-11, c.data);
    }
    const LMoments flat = sampleLMoments({3, 3, 3, 3, 3});
    EXPECT_EQ(flat.l2, 0);
    EXPECT_TRUE(std::isnan(flat.t3));
}

// Each L-moment fit of the catalogue against scipy's (catalogue_reference.py, fit_lmom).
struct LMomentCase {
    const char* data;
    const char* key;
    Parameters expected;
};

const LMomentCase kLMomentCases[] = {
    {"rio", "gev-lmom", {363.5892744796494, 136.5678780559515, -0.11434213860224597}},
    {"rio", "glo-lmom", {417.97763638246204, 96.19487709351189, -0.2455489125333464}},
    {"rio", "gno-lmom", {413.63034047090434, 169.26581811800787, -0.5098447213520267}},
    {"rio", "pe3-lmom", {459.7096153846188, 201.8518198464266, 1.478978652219244}},
    {"rio", "gpa-lmom", {224.31973393594373, 285.1596597301343, 0.21143550425856106}},
    {"rio", "wei-lmom", {205.81176210204217, 273.8252938209527, 1.2755650806200658}},
    {"rio", "ev1-lmom", {371.0703475567466, 153.56351744713996, NAN}},
    {"quebrada30", "gev-lmom", {11.223309763574969, 5.80011312556075, 0.01859569554472603}},
    {"quebrada30", "glo-lmom", {13.451344382658826, 3.7926012064513794, -0.15803008834927845}},
    {"quebrada30", "gno-lmom", {13.346424064828186, 6.704014783275342, -0.3253383153431029}},
    {"quebrada30", "pe3-lmom", {14.466333333333374, 7.210962270176367, 0.9604260488700217}},
    {"quebrada30", "gpa-lmom", {4.7651112547520365, 14.106951414450103, 0.4541416844374621}},
    {"quebrada30", "wei-lmom", {2.697565236711402, 13.18657396824849, 1.6934693565647092}},
    {"quebrada30", "ev1-lmom", {11.174487694557778, 5.702973496634057, NAN}},
};

TEST(LMomentFits, MatchScipysIndependentSolution) {
    for (const LMomentCase& c : kLMomentCases) {
        const CatalogueEntry* e = findCatalogueEntry(c.key);
        ASSERT_NE(e, nullptr) << c.key;
        const auto fit = e->fit(sampleOf(dataSet(c.data)));
        ASSERT_TRUE(fit.ok()) << c.data << " " << c.key << ": " << describe(fit.error(), ',');
        const std::string what = std::string(c.data) + " " + c.key;
        for (int i = 0; i < e->parameterCount; ++i)
            expectRelative(fit.value().parameters[i], c.expected[i], 1e-8,
                           what + " " + e->parameterNames[i]);
    }
}

TEST(LMomentFits, GevAgreesWithFExtremesProbabilityWeightedMoments) {
    // gevFit(x, type = "pwm")@fit$par.ests: xi = −k, mu, beta. fExtremes solves the
    // shape by uniroot at its default tolerance (about 1e-4), hence the looser bound.
    struct Case {
        const char* data;
        double xi, mu, beta;
    };
    const Case cases[] = {
        {"rio", 0.11434518861861602, 363.58908961702525175, 136.56740571164957032},
        {"quebrada30", -0.018580881279365701, 11.223270490329309013, 5.800036406132083933},
    };
    for (const Case& c : cases) {
        const auto d = fitGevLMoments(sampleLMoments(dataSet(c.data)));
        ASSERT_TRUE(d.ok());
        EXPECT_NEAR(d.value().shape(), -c.xi, 1e-4) << c.data;
        expectRelative(d.value().location(), c.mu, 5e-5, c.data);
        expectRelative(d.value().scale(), c.beta, 5e-5, c.data);
    }
}

// λ2, λ3, λ4 of a quantile function by quadrature, independent of the closed forms.
LMoments numericLMoments(const CatalogueEntry& e, const Parameters& p) {
    boost::math::quadrature::tanh_sinh<double> integrator;
    auto lambda = [&](auto weight) {
        return integrator.integrate(
            [&](double f) -> double { return e.quantile(p, f) * weight(f); }, 0.0, 1.0, 1e-12);
    };
    const double l1 = lambda([](double) { return 1.0; });
    const double l2 = lambda([](double f) { return 2 * f - 1; });
    const double l3 = lambda([](double f) { return (6 * f - 6) * f + 1; });
    const double l4 = lambda([](double f) { return ((20 * f - 30) * f + 12) * f - 1; });
    return {l1, l2, l3 / l2, l4 / l2};
}

TEST(LMomentFits, FittedDistributionsGiveBackTheSampleLMoments) {
    for (const LMomentCase& c : kLMomentCases) {
        const CatalogueEntry& e = *findCatalogueEntry(c.key);
        const auto& values = dataSet(c.data);
        const auto fit = e.fit(sampleOf(values));
        ASSERT_TRUE(fit.ok());
        const LMoments sample = sampleLMoments(values);
        const LMoments own = numericLMoments(e, fit.value().parameters);
        const std::string what = std::string(c.data) + " " + c.key;
        expectRelative(own.l1, sample.l1, 1e-8, what + " l1");
        expectRelative(own.l2, sample.l2, 1e-8, what + " l2");
        if (e.parameterCount == 3) {
            EXPECT_NEAR(own.t3, sample.t3, 1e-8) << what;
        }
    }
}

// The shape of a replicate's refit (from the table of the inverse function, or solved
// for from a nearby one) ends at the root the search over the whole range finds, whether
// the start lies at it, near it, far from it, beyond the range, on the other side of 0
// or is not a number, and whether t3 lies within the tables or beyond them; where the
// L-skewness lies beyond what the family reaches, both fail alike. The shapes agree to what τ3's
// own rounding leaves of the root (Pearson III's τ3 = 6·I − 3 near 0 holds some 1e-15 of it).
TEST(LMomentFits, ShapesFromANearbyStartAreTheSameRoot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double offset;  // the start's distance from the root
        double start;   // or the start itself, where not a number is no offset
    } starts[] = {
        {"at the root", 0, nan},
        {"near", 0.03, nan},
        {"near, below", -0.05, nan},
        {"far", 2.5, nan},
        {"beyond the range", 1e6, nan},
        {"not a number", nan, nan},
        {"zero", nan, 0},
        {"other sign", nan, -0.7},
    };
    for (double t3 : {-0.6, -0.2, -1e-3, 0.0, 0.05, 0.18, 0.45, 0.9, 1.2}) {
        const LMoments m{100, 30, t3, 0.15};
        const auto gev = fitGevLMoments(m);
        const auto gno = fitGnoLMoments(m);
        const auto pe3 = fitPe3LMoments(m);
        for (const auto& s : starts) {
            const std::string what = "t3 " + std::to_string(t3) + ", start " + s.name;
            auto startFrom = [&](double root) {
                return std::isnan(s.offset) ? s.start : root + s.offset;
            };
            auto expectSame = [&](const auto& near, const auto& full, const char* family) {
                ASSERT_EQ(near.ok(), full.ok()) << what << " " << family;
                if (!full) {
                    EXPECT_EQ(near.error().reason, full.error().reason) << what << " " << family;
                    return;
                }
                const auto& a = near.value();
                const auto& b = full.value();
                EXPECT_NEAR(a.shape(), b.shape(), 1e-13 * (1 + std::fabs(b.shape())))
                    << what << " " << family;
                expectRelative(a.scale(), b.scale(), 1e-13, what + " " + family + " scale");
                expectRelative(a.location(), b.location(), 1e-13,
                               what + " " + family + " location");
            };
            expectSame(fitGevLMomentsNear(m, startFrom(gev ? gev.value().shape() : 0)), gev, "GEV");
            expectSame(fitGnoLMomentsNear(m, startFrom(gno ? gno.value().shape() : 0)), gno, "GNO");
            expectSame(fitPe3LMomentsNear(m, startFrom(pe3 ? pe3.value().shape() : 0)), pe3, "PE3");
        }
    }
}

// The tables of the shapes by L-skewness that the replicates' refits read: over a grid
// twenty times finer than the tables' steps (and off their nodes), the interpolated shape
// lies within 2e-10 of the exact root, and the root after its Newton step is found and
// agrees with the exact one to what τ3's rounding leaves of it (where τ3 has a root to
// that resolution); beyond the tables' ranges
// there is no value. The slopes the tables are built from are τ3's own: a central
// difference of the exact τ3 agrees with them.
TEST(LMomentFits, InverseTablesGiveTheExactRoots) {
    using detail::ShapeByLSkewness;
    const struct {
        const char* name;
        const ShapeByLSkewness& table;
        double (*tau3)(double);
        double (*slope)(double);
        double (*exact)(double t3);
    } tables[] = {
        {"GEV", detail::gevShapeTable(), [](double k) { return gevLMomentRatios(k).tau3; },
         detail::gevLSkewnessSlope,
         [](double t3) {
             return fitGevLMoments({0, 1, t3, 0}).value().shape();
         }},
        {"GNO", detail::gnoShapeTable(), gnoLSkewness, detail::gnoLSkewnessSlope,
         [](double t3) {
             return fitGnoLMoments({0, 1, t3, 0}).value().shape();
         }},
        {"PE3", detail::pe3SkewTable(), pe3LSkewness, detail::pe3LSkewnessSlope,
         [](double t3) {
             return fitPe3LMoments({0, 1, t3, 0}).value().shape();
         }},
    };
    for (const auto& c : tables) {
        const double lowest = c.table.lowest();
        const double highest = c.table.highest();
        const int points = 160 * 20;
        for (int i = 0; i <= points; ++i) {
            const double t3 =
                i == points ? highest : lowest + (highest - lowest) * (i + 0.37) / points;
            if (t3 > highest) continue;
            const std::string what = std::string(c.name) + " t3 " + std::to_string(t3);
            const double exact = c.exact(t3);
            EXPECT_NEAR(c.table(t3), exact, 2e-10) << what;
            const auto root = c.table.root(t3);
            if (!root) {
                // Declined (for the exact solve) only where τ3 is not smooth to its
                // resolution: Pearson III's at skews below 0.3, where the incomplete beta
                // function of large parameters holds fewer digits and steps by some 5e-13
                // where it changes methods.
                EXPECT_TRUE(c.tau3 == pe3LSkewness && exact < 0.3) << what;
                continue;
            }
            // Both roots meet the equation to τ3's resolution, so the shapes agree to
            // that over τ3's slope, on either side.
            const double spread = 2 * c.table.resolution() / std::fabs(c.slope(exact));
            EXPECT_NEAR(*root, exact, spread + 1e-15 * std::fabs(exact)) << what;
        }
        for (double beyond : {std::nextafter(lowest, -2.0), std::nextafter(highest, 2.0),
                              std::numeric_limits<double>::quiet_NaN()}) {
            EXPECT_TRUE(std::isnan(c.table(beyond))) << c.name << " " << beyond;
            EXPECT_FALSE(c.table.root(beyond).has_value()) << c.name << " " << beyond;
        }
        for (double k : {-0.6, -0.1, 0.0, 0.05, 0.3, 0.9}) {
            const double shape = c.tau3 == pe3LSkewness ? std::fabs(k) * 4 : k;
            const double h = 1e-5;
            const double difference = (c.tau3(shape + h) - c.tau3(shape - h)) / (2 * h);
            EXPECT_NEAR(c.slope(shape), difference, 1e-7) << c.name << " slope at " << shape;
        }
    }
}

TEST(LMomentRatios, ShapeFunctionsMatchScipysIntegratedLKurtosis) {
    // τ4 of the fitted distributions as catalogue_reference.py integrated them
    // (dist_lmoments on scipy's ppf), against the ratio functions at the same shapes.
    struct Case {
        const char* what;
        LMomentRatios ratios;
        double tau3, tau4;
    };
    const Case cases[] = {
        {"gev", gevLMomentRatios(-0.11434213860224597), 0.24554891253328542, 0.18466207303817173},
        {"gev k>0", gevLMomentRatios(0.01859569554472603), 0.15803008834926746,
         0.14581536123916594},
        {"glo", gloLMomentRatios(-0.2455489125333464), 0.24554891253327554, 0.21691189037185807},
        {"gno", gnoLMomentRatios(-0.5098447213520267), 0.24554891253327357, 0.1701598681665428},
        {"pe3", pe3LMomentRatios(1.478978652219244), 0.24554891253327746, 0.14370633602484897},
        {"gpa", gpaLMomentRatios(0.21143550425856106), 0.2455489125332756, 0.10428274788509526},
        {"wei", weiLMomentRatios(1.2755650806200658), 0.24554891253327513, 0.1315842803469621},
        {"wei δ=1.69", weiLMomentRatios(1.6934693565647092), 0.158030088349267,
         0.11070533434606648},
    };
    // Both τ4 are numerical integrals (scipy's quad warned of round-off for some).
    for (const Case& c : cases) {
        EXPECT_NEAR(c.ratios.tau3, c.tau3, 1e-9) << c.what;
        EXPECT_NEAR(c.ratios.tau4, c.tau4, 5e-9) << c.what;
    }
    // The Gumbel and normal points are the curves' own limits.
    EXPECT_NEAR(gevLMomentRatios(0).tau3, kGumbelLMomentRatios.tau3, 1e-15);
    EXPECT_NEAR(gevLMomentRatios(1e-9).tau4, kGumbelLMomentRatios.tau4, 1e-9);
    EXPECT_NEAR(gnoLMomentRatios(1e-6).tau4, kNormalLMomentRatios.tau4, 1e-9);
    EXPECT_NEAR(pe3LMomentRatios(1e-6).tau4, kNormalLMomentRatios.tau4, 1e-9);
    EXPECT_NEAR(kGumbelLMomentRatios.tau4, 0.1504, 5e-5);
}

TEST(Distributions, SpotValuesMatchScipy) {
    // catalogue_reference.py, "spot" lines: scipy's cdf, pdf and ppf(0.9).
    struct Case {
        const char* what;
        double (*cdf)(double);
        double (*pdf)(double);
        double (*q)(double);
        double x, cdfx, pdfx, p, ppf;
    };
    static const auto gev1 = *GevDistribution::make(100, 40, -0.15);
    static const auto gev2 = *GevDistribution::make(100, 40, 0.2);
    static const auto glo = *GloDistribution::make(100, 40, -0.2);
    static const auto gno = *GnoDistribution::make(100, 40, -0.5);
    static const auto pe3 = *Pe3Distribution::make(100, 40, 1.2);
    static const auto gpa = *GpaDistribution::make(50, 40, 0.1);
    static const auto wei = *WeiDistribution::make(20, 80, 1.7);
    static const auto sqrtEt = *SqrtEtPublishedDistribution::make(20, 0.05);
    static const auto sqrtEtMax = *SqrtEtMaxDistribution::make(20, 0.05);
    static const auto lp3 = *LogPearson3Distribution::make(2.6, 0.2, 0.4);
#define ORVALIA_SPOT(d)                                                     \
    [](double x) { return cdf(d, x); }, [](double x) { return pdf(d, x); }, \
        [](double p) { return quantile(d, p); }
    const Case cases[] = {
        {"gev k<0", ORVALIA_SPOT(gev1), 180, 0.8403546588980875, 0.002810845142758255, 0.9,
         207.0711542869522},
        {"gev k>0", ORVALIA_SPOT(gev2), 180, 0.9251864446470165, 0.002997604080656334, 0.9,
         172.48373806092576},
        {"glo", ORVALIA_SPOT(glo), 180, 0.8432169375877985, 0.002360752388443808, 0.9,
         210.3691147830719},
        {"gno", ORVALIA_SPOT(gno), 180, 0.9171714809983016, 0.0019076728255943223, 0.9,
         171.83621658677683},
        {"pe3", ORVALIA_SPOT(pe3), 180, 0.9553324244620726, 0.0014027451420806619, 0.9,
         153.61869398221646},
        {"gpa", ORVALIA_SPOT(gpa), 120, 0.8539372458205748, 0.0044261440660431865, 0.9,
         132.2687061102874},
        {"wei", ORVALIA_SPOT(wei), 120, 0.7680713968501605, 0.005761694880822584, 0.9,
         150.6646288425451},
        // mpmath: the densities as numerical derivatives of the CDFs, the quantiles by findroot.
        {"sqrtet published", ORVALIA_SPOT(sqrtEt), 150, 0.0079484948202618293,
         0.00025697476537000972, 0.99, 1997.2626322225742},
        {"sqrtEtMax", ORVALIA_SPOT(sqrtEtMax), 150, 0.023045323011479988, 0.00053761992033424117,
         0.99, 1957.3374123717617},
        // scipy: pearson3(skew = 0.4, loc = 2.6, scale = 0.2) of log10 x, density / (x ln 10).
        {"lpiii", ORVALIA_SPOT(lp3), 700, 0.8855293855730657, 0.0005186636358030637, 0.99,
         1327.632346324526},
    };
#undef ORVALIA_SPOT
    for (const Case& c : cases) {
        expectRelative(c.cdf(c.x), c.cdfx, 1e-12, c.what);
        expectRelative(c.pdf(c.x), c.pdfx, 1e-11, c.what);
        expectRelative(c.q(c.p), c.ppf, 1e-12, c.what);
    }
}

// The ends of the range: the quantiles of 0 and 1 are the support's bounds, the CDF
// is 0 and 1 there and beyond, the density is 0 outside, and no probability outside
// [0, 1] has a quantile.
template <typename D>
void expectEnds(const D& d, const std::string& what) {
    const Support s = support(d);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(quantile(d, 0), s.lower) << what;
    EXPECT_DOUBLE_EQ(quantile(d, 1), s.upper) << what;
    EXPECT_EQ(cdf(d, -inf), 0) << what;
    EXPECT_EQ(cdf(d, inf), 1) << what;
    EXPECT_EQ(survival(d, inf), 0) << what;
    if (std::isfinite(s.lower)) {
        EXPECT_EQ(cdf(d, s.lower - 1), 0) << what;
        EXPECT_EQ(logPdf(d, s.lower - 1), -inf) << what;
    }
    if (std::isfinite(s.upper)) {
        EXPECT_EQ(cdf(d, s.upper + 1), 1) << what;
        EXPECT_EQ(logPdf(d, s.upper + 1), -inf) << what;
    }
    EXPECT_TRUE(std::isnan(quantile(d, -0.1))) << what;
    EXPECT_TRUE(std::isnan(quantile(d, 1.1))) << what;
}

TEST(Distributions, EndsOfTheRangeAreTheSupport) {
    for (double k : {-0.3, 0.0, 0.3}) {
        const std::string shape = " k=" + std::to_string(k);
        expectEnds(*GevDistribution::make(100, 40, k), "gev" + shape);
        expectEnds(*GloDistribution::make(100, 40, k), "glo" + shape);
        expectEnds(*GnoDistribution::make(100, 40, k), "gno" + shape);
        expectEnds(*GpaDistribution::make(100, 40, k), "gpa" + shape);
        expectEnds(*Pe3Distribution::make(100, 40, 4 * k), "pe3" + shape);
    }
    expectEnds(*WeiDistribution::make(20, 80, 1.7), "wei");
    expectEnds(*GumbelDistribution::make(100, 40), "ev1");
    expectEnds(*SqrtEtPublishedDistribution::make(20, 0.05), "sqrtet");
    // Parameters that make no distribution.
    EXPECT_FALSE(GevDistribution::make(100, 0, 0.1));
    EXPECT_FALSE(GevDistribution::make(100, 40, -1));
    EXPECT_FALSE(GloDistribution::make(100, 40, 1));
    EXPECT_FALSE(WeiDistribution::make(100, 40, 0));
    EXPECT_FALSE(SqrtEtPublishedDistribution::make(0, 0.05));
    EXPECT_FALSE(Pe3Distribution::make(100, 40, NAN));
}

// The closed-form L-moments of a distribution against a quadrature of its quantiles.
template <typename D>
void expectOwnLMoments(const D& d, const std::string& what) {
    boost::math::quadrature::tanh_sinh<double> integrator;
    auto lambda = [&](auto weight) {
        return integrator.integrate([&](double f) -> double { return quantile(d, f) * weight(f); },
                                    0.0, 1.0, 1e-12);
    };
    const LMoments m = lmoments(d);
    const double l2 = lambda([](double f) { return 2 * f - 1; });
    expectRelative(m.l1, lambda([](double) { return 1.0; }), 1e-9, what + " l1");
    expectRelative(m.l2, l2, 1e-9, what + " l2");
    EXPECT_NEAR(m.t3, lambda([](double f) { return (6 * f - 6) * f + 1; }) / l2, 1e-9) << what;
    EXPECT_NEAR(m.t4, lambda([](double f) { return ((20 * f - 30) * f + 12) * f - 1; }) / l2, 1e-9)
        << what;
}

TEST(Distributions, ClosedFormLMomentsHoldNearAndAwayFromTheLimits) {
    for (double k : {-0.3, -1e-3, 1e-6, 0.0, 0.2}) {
        const std::string shape = " k=" + std::to_string(k);
        expectOwnLMoments(*GevDistribution::make(100, 40, k), "gev" + shape);
        expectOwnLMoments(*GloDistribution::make(100, 40, k), "glo" + shape);
        expectOwnLMoments(*GnoDistribution::make(100, 40, k), "gno" + shape);
        expectOwnLMoments(*GpaDistribution::make(100, 40, k), "gpa" + shape);
        expectOwnLMoments(*Pe3Distribution::make(100, 40, 5 * k), "pe3" + shape);
    }
    expectOwnLMoments(*WeiDistribution::make(20, 80, 1.7), "wei");
    expectOwnLMoments(*GumbelDistribution::make(100, 40), "ev1");
}

TEST(Distributions, GevReachesTheGumbelLimitSmoothly) {
    const auto gumbel = *GumbelDistribution::make(100, 40);
    for (double k : {0.0, 1e-12, -1e-12, 1e-8}) {
        const auto gev = *GevDistribution::make(100, 40, k);
        // The GEV differs from its limit by terms of order k·y².
        const double tolerance = 1e-13 + 50 * std::fabs(k);
        for (double x : {20.0, 100.0, 250.0}) {
            EXPECT_NEAR(cdf(gev, x), cdf(gumbel, x), tolerance) << k;
            EXPECT_NEAR(logPdf(gev, x), logPdf(gumbel, x), tolerance) << k;
        }
        EXPECT_NEAR(quantile(gev, 0.99), quantile(gumbel, 0.99), 1e-10 + 1e3 * std::fabs(k)) << k;
        expectRelative(lmoments(gev).l1, lmoments(gumbel).l1, 1e-8, "l1");
        expectRelative(lmoments(gev).l2, lmoments(gumbel).l2, 1e-8, "l2");
    }
}

TEST(Catalogue, EveryEntryRoundTripsItsQuantiles) {
    for (const CatalogueEntry& e : catalogue()) {
        for (const char* data : {"rio", "quebrada30"}) {
            const auto fit = e.fit(sampleOf(dataSet(data)));
            ASSERT_TRUE(fit.ok()) << e.key << " " << data << ": " << describe(fit.error(), ',');
            const Parameters& p = fit.value().parameters;
            for (double f : {0.05, 0.5, 0.9, 0.99, 0.998}) {
                const double x = e.quantile(p, f);
                EXPECT_NEAR(e.cdf(p, x), f, 1e-9) << e.key << " " << data << " " << f;
                EXPECT_NEAR(e.survival(p, x), 1 - f, 1e-9) << e.key << " " << data << " " << f;
                expectRelative(e.quantile(p, e.cdf(p, x)), x, 1e-7, e.key);
            }
        }
    }
}

TEST(Catalogue, EveryEntryFitsBootstrapReplicates) {
    // Resamples of the stream's 34 values, drawn with a fixed generator, as the bootstrap
    // refits them: each fit gives finite parameters whose quantiles invert the CDF.
    const auto bytes = readFileBytes(std::string(ORVALIA_EXAMPLES_DIR) + "/caudales-quebrada.txt");
    const auto values = readSample(bytes.value()).value().values;
    std::mt19937_64 generator(20261222);
    for (int b = 0; b < 60; ++b) {
        std::vector<double> replicate;
        for (std::size_t i = 0; i < values.size(); ++i)
            replicate.push_back(values[generator() % values.size()]);
        const Sample s = sampleOf(replicate);
        for (const CatalogueEntry& e : catalogue()) {
            const auto fit = e.fit(s);
            ASSERT_TRUE(fit.ok()) << e.key << " " << b << ": " << describe(fit.error(), ',');
            const Parameters& p = fit.value().parameters;
            for (int i = 0; i < e.parameterCount; ++i)
                ASSERT_TRUE(std::isfinite(p[i])) << e.key << " " << b;
            for (double f : {0.5, 0.99}) EXPECT_NEAR(e.cdf(p, e.quantile(p, f)), f, 1e-9) << e.key;
        }
    }
}

TEST(Catalogue, TableListsTheMainMethodsFirstAndEveryKeyOnce) {
    const std::vector<std::string> keys = {
        "gumbel",   "lpiii",    "sqrtEtMax", "gev-lmom", "gev-ml",   "ev1-lmom",  "ev1-ml",
        "glo-lmom", "gno-lmom", "pe3-lmom",  "gpa-lmom", "wei-lmom", "sqrtet-cv", "sqrtet-ml"};
    ASSERT_EQ(catalogue().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CatalogueEntry& e = catalogue()[i];
        EXPECT_EQ(e.key, keys[i]);
        EXPECT_EQ(findCatalogueEntry(keys[i]), &e);
        for (int j = 0; j < kMaxParameters; ++j)
            EXPECT_EQ(e.parameterNames[j] != nullptr, j < e.parameterCount) << e.key;
    }
    EXPECT_EQ(findCatalogueEntry("gev"), nullptr);
}

TEST(Catalogue, MainMethodsAreFittedAsTheAnalysisFitsThem) {
    const auto bytes = readFileBytes(std::string(ORVALIA_EXAMPLES_DIR) + "/caudales-rio.txt");
    const auto analysis = analyzeData(bytes.value());
    ASSERT_TRUE(analysis.ok());
    const AnalysisResult& r = analysis.value();
    const auto fit = [&](const char* key) {
        const auto f = findCatalogueEntry(key)->fit(r.sample);
        EXPECT_TRUE(f.ok()) << key;
        return f.value().parameters;
    };
    // Gumbel: the analysis' quantiles, to rounding.
    const Parameters gumbel = fit("gumbel");
    for (int j = 0; j < kPeriodCount; ++j)
        expectRelative(findCatalogueEntry("gumbel")->quantile(gumbel, 1 - 1 / ReturnPeriods[j]),
                       r.results.quantile[kGumbel][j], 1e-13, "gumbel");
    // Log-Pearson III and SQRT-ET max: the analysis' own parameters, bit for bit.
    const Parameters lp3 = fit("lpiii");
    EXPECT_EQ(lp3[0], r.stats.logMean);
    EXPECT_EQ(lp3[1], r.stats.logStdDev);
    EXPECT_EQ(lp3[2], r.stats.logSkew);
    const Parameters sqrtEt = fit("sqrtEtMax");
    EXPECT_EQ(sqrtEt[0], r.sqrtEt.kappa);
    EXPECT_EQ(sqrtEt[1], r.sqrtEt.alpha);
    // Its quantiles are the exact ones; the analysis bisects to |F − p| < 1e-7.
    for (int j = 0; j < kPeriodCount; ++j) {
        const double p = 1 - 1 / ReturnPeriods[j];
        const double x = r.results.quantile[kSqrtEtMax][j];
        EXPECT_NEAR(findCatalogueEntry("sqrtEtMax")->cdf(sqrtEt, x), p, 1e-7);
    }
}

TEST(MaximumLikelihood, MatchesEvdAndScipy) {
    // GEV: evd's fgev(x, method = "BFGS", control = list(reltol = 1e-15)), shape = −k;
    // its Nelder–Mead polish from there moved the estimates by under 2e-6.
    // EV1: fgumbel(x, method = "BFGS", control = list(reltol = 1e-15)).
    // SQRT-ET (published form): scipy's Nelder–Mead on the negative log-likelihood
    // (catalogue_reference.py, fit_sqrtet_ml).
    struct Case {
        const char* data;
        const char* key;
        Parameters expected;
        double logLikelihood;
    };
    const Case cases[] = {
        {"rio",
         "gev-ml",
         {360.85747631564652238, 127.92653161940616258, -0.17640731438322285},
         -339.58471316253997},
        {"quebrada30",
         "gev-ml",
         {11.121891004370754175, 5.230575288890827679, -0.056415917698015669},
         -98.173731257614136},
        {"rio", "ev1-ml", {373.86122780163697, 139.34714959366497, NAN}, -340.7582860067879},
        {"quebrada30",
         "ev1-ml",
         {11.2818445090124424, 5.3656165830021703, NAN},
         -98.205313095366748},
        {"rio", "sqrtet-ml", {82.1499565354178, 0.1132831946930211, NAN}, -339.4923120931313},
        {"quebrada30",
         "sqrtet-ml",
         {26.46165019206951, 2.396680070255995, NAN},
         -98.07594705681805},
    };
    for (const Case& c : cases) {
        const CatalogueEntry& e = *findCatalogueEntry(c.key);
        const auto& values = dataSet(c.data);
        const auto fit = e.fit(sampleOf(values));
        const std::string what = std::string(c.data) + " " + c.key;
        ASSERT_TRUE(fit.ok()) << what << ": " << describe(fit.error(), ',');
        EXPECT_TRUE(fit.value().warnings.empty()) << what;
        for (int i = 0; i < e.parameterCount; ++i)
            EXPECT_NEAR(fit.value().parameters[i], c.expected[i],
                        2e-5 * std::max(1.0, std::fabs(c.expected[i])))
                << what << " " << e.parameterNames[i];
        const auto l = e.logLikelihood(fit.value().parameters, values);
        ASSERT_TRUE(l.ok());
        // The optimum is no worse than the reference's, and within rounding of it.
        EXPECT_GE(l.value(), c.logLikelihood - 1e-9) << what;
        EXPECT_NEAR(l.value(), c.logLikelihood, 1e-7) << what;
    }
}

TEST(MaximumLikelihood, GevLogLikelihoodIsEvdsDeviance) {
    // fgev's deviance 679.16942632521068 at its estimate for the river: ln L = −deviance/2.
    const auto d =
        *GevDistribution::make(360.85747631564652238, 127.92653161940616258, -0.17640731438322285);
    const auto l = logLikelihood(d, rio());
    ASSERT_TRUE(l.ok());
    EXPECT_NEAR(l.value(), -679.16942632521068 / 2, 1e-9);
}

TEST(MaximumLikelihood, WarnsOfABoundOptimumAndALargeShapeOnAShortRecord) {
    // 30 values at the plotting positions (i + 0.5)/30 of a GEV(100, 20, k): at k = 0.9
    // the likelihood climbs to the shape's bound, at k = −0.7 it peaks near −0.72.
    struct Case {
        double k;
        bool atBound;
    };
    for (const Case c : {Case{0.9, true}, Case{-0.7, false}}) {
        const auto d = *GevDistribution::make(100, 20, c.k);
        std::vector<double> values;
        for (int i = 0; i < 30; ++i) values.push_back(quantile(d, (i + 0.5) / 30));
        const auto fit = findCatalogueEntry("gev-ml")->fit(sampleOf(values));
        ASSERT_TRUE(fit.ok()) << describe(fit.error(), ',');
        const auto& w = fit.value().warnings;
        auto has = [&](FitWarning::Kind kind) {
            return std::any_of(w.begin(), w.end(),
                               [&](const FitWarning& x) { return x.kind == kind; });
        };
        EXPECT_EQ(has(FitWarning::Kind::AtParameterBound), c.atBound) << c.k;
        EXPECT_TRUE(has(FitWarning::Kind::LargeShape)) << c.k;
        for (const FitWarning& x : w)
            EXPECT_NE(describe(x, ',').find("máxima verosimilitud"), std::string::npos);
    }
}

TEST(MaximumLikelihood, SaysSoWhenTheSearchFindsNoMaximum) {
    // A start so far from the river's optimum (α near 0.11 for SQRT-ET) that the searched
    // range does not hold it: no estimate, and the reason.
    const auto sqrtEt = fitSqrtEtPublishedMl(rio(), *SqrtEtPublishedDistribution::make(1, 1e-12));
    ASSERT_FALSE(sqrtEt.ok());
    EXPECT_EQ(sqrtEt.error().reason, FitUnavailable::Reason::NoConvergence);
    EXPECT_NE(describe(sqrtEt.error(), ',').find("no convergió"), std::string::npos);
    // EV1 brackets its scale by the values' span, not by the start: a start far off (the
    // optimum's α is near 139) gives the same estimate.
    const auto far = fitEv1Ml(rio(), *GumbelDistribution::make(400, 1e7));
    const auto near = fitEv1Ml(rio(), *GumbelDistribution::make(400, 139));
    ASSERT_TRUE(far.ok() && near.ok());
    EXPECT_EQ(far.value().distribution.scale(), near.value().distribution.scale());
    // Values the distribution cannot take.
    const auto negative =
        fitSqrtEtPublishedMl({3, -1, 4}, *SqrtEtPublishedDistribution::make(1, 1));
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.error().reason, FitUnavailable::Reason::NonPositiveValue);
    EXPECT_EQ(negative.error().value, -1);
}

TEST(MaximumLikelihood, ScanPassesOverTheProfilesUnderflow) {
    // Values of little spread put SQRT-ET's α high; from a start above it the scan's far
    // end reaches α·x where Σ(1 + t)e^(−t) underflows to 0 and the profile to −∞. That
    // end is no maximum: the search must still find the one it passed.
    std::vector<double> values;
    for (int i = 0; i < 40; ++i) values.push_back(98 + (i * 7) % 5);
    const auto good = fitSqrtEtPublishedMl(values, *SqrtEtPublishedDistribution::make(1, 1));
    ASSERT_TRUE(good.ok()) << describe(good.error(), ',');
    const double alpha = good.value().distribution.alpha();
    for (double factor : {std::exp(3.0), std::exp(5.0)}) {
        const auto from =
            fitSqrtEtPublishedMl(values, *SqrtEtPublishedDistribution::make(1, alpha * factor));
        ASSERT_TRUE(from.ok()) << factor;
        EXPECT_NEAR(from.value().distribution.alpha() / alpha, 1, 1e-6) << factor;
        EXPECT_NEAR(from.value().logLikelihood, good.value().logLikelihood, 1e-9) << factor;
    }
}

TEST(InformationCriteria, AicAndBicOrEmptyWithTheReason) {
    const CatalogueEntry& gev = *findCatalogueEntry("gev-ml");
    const auto fit = gev.fit(sampleOf(rio()));
    ASSERT_TRUE(fit.ok());
    const auto ic = informationCriteria(gev, fit.value().parameters, rio());
    ASSERT_TRUE(ic.ok());
    // From evd's ln L = −339.58471316253997 with p = 3, n = 52.
    EXPECT_NEAR(ic.value().aic, 6 + 2 * 339.58471316253997, 1e-6);
    EXPECT_NEAR(ic.value().bic, 3 * std::log(52.0) + 2 * 339.58471316253997, 1e-6);

    // GPA and Weibull by L-moments put their lower bounds (224.32 and 205.81) above some
    // of the river's values (scipy's logpdf sum is −inf for both); the reason names the
    // first such value in the file.
    struct Case {
        const char* key;
        double first;
        const char* text;
    };
    for (const Case& c : {Case{"gpa-lmom", 222.5, "222,5"}, Case{"wei-lmom", 198.7, "198,7"}}) {
        const char* key = c.key;
        const CatalogueEntry& e = *findCatalogueEntry(key);
        const auto f = e.fit(sampleOf(rio()));
        ASSERT_TRUE(f.ok());
        const auto none = informationCriteria(e, f.value().parameters, rio());
        ASSERT_FALSE(none.ok()) << key;
        EXPECT_EQ(none.error().reason, FitUnavailable::Reason::OutsideSupport);
        EXPECT_EQ(none.error().value, c.first);
        EXPECT_NE(describe(none.error(), ',').find(c.text), std::string::npos);
    }
}

TEST(Fits, UnavailableWithTheReason) {
    // The river reflected (2000 − x): t3 = −0.2455, beyond what the lower-bounded
    // Weibull reaches.
    std::vector<double> reflected;
    for (double x : rio()) reflected.push_back(2000 - x);
    std::vector<double> lowCv;
    for (int i = 0; i < 20; ++i) lowCv.push_back(100 + i);
    struct Case {
        const char* key;
        const std::vector<double>* values;
        FitUnavailable::Reason reason;
        const char* text;
    };
    const Case cases[] = {
        {"wei-lmom", &reflected, FitUnavailable::Reason::WeibullLSkewness, "-0,1699"},
        {"sqrtet-cv", &lowCv, FitUnavailable::Reason::CoefVariationTooLow, "0,19"},
        {"sqrtEtMax", &lowCv, FitUnavailable::Reason::MainMethod, "SQRT-ET"},
    };
    for (const Case& c : cases) {
        const auto fit = findCatalogueEntry(c.key)->fit(sampleOf(*c.values));
        ASSERT_FALSE(fit.ok()) << c.key;
        EXPECT_EQ(fit.error().reason, c.reason) << c.key;
        EXPECT_NE(describe(fit.error(), ',').find(c.text), std::string::npos)
            << describe(fit.error(), ',');
    }
    // The estimators on L-moments no distribution can take.
    EXPECT_EQ(fitGevLMoments({10, 0, 0.1, 0.1}).error().reason,
              FitUnavailable::Reason::NoVariation);
    EXPECT_EQ(fitGloLMoments({10, 2, 1.2, 0.1}).error().reason,
              FitUnavailable::Reason::LSkewnessOutOfRange);
    // The other fits still work on the reflected river (it is still a sample).
    EXPECT_TRUE(findCatalogueEntry("gev-lmom")->fit(sampleOf(reflected)).ok());
}

TEST(SqrtEtCv, PolynomialsGiveBackTheSampleCoefficientOfVariation) {
    // The published form is the one its polynomials were made for: its mean and Cv,
    // integrated from its quantile function, come out near the sample's.
    boost::math::quadrature::tanh_sinh<double> integrator;
    for (const char* data : {"rio", "quebrada30"}) {
        const Sample s = sampleOf(dataSet(data));
        const auto fit = findCatalogueEntry("sqrtet-cv")->fit(s);
        ASSERT_TRUE(fit.ok());
        const auto d = *SqrtEtPublishedDistribution::make(fit.value().parameters[0],
                                                          fit.value().parameters[1]);
        const double mean = integrator.integrate([&](double f) -> double { return quantile(d, f); },
                                                 0.0, 1.0, 1e-10);
        const double square = integrator.integrate(
            [&](double f) -> double { return std::pow(quantile(d, f), 2); }, 0.0, 1.0, 1e-10);
        const double cv = std::sqrt(square - mean * mean) / mean;
        const SampleStats stats = computeSampleStats(s);
        EXPECT_NEAR(mean / stats.mean, 1, 0.03) << data;
        EXPECT_NEAR(cv / stats.coefVariation, 1, 0.03) << data;
    }
}

}  // namespace
}  // namespace orvalia
