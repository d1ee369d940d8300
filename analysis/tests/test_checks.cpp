// The hypothesis checks against R and scipy, their verdicts, warnings and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvalia/checks.h"

namespace {

using namespace orvalia;

// datasets::Nile, annual flow of the Nile at Aswan, 1871–1970, printed by
//   Rscript -e 'cat(as.numeric(datasets::Nile), sep=", ")'
const std::vector<double> kNile = {
    1120, 1160, 963, 1210, 1160, 1160, 813,  1230, 1370, 1140, 995,  935,  1110, 994,  1020,
    960,  1180, 799, 958,  1140, 1100, 1210, 1150, 1250, 1260, 1220, 1030, 1100, 774,  840,
    874,  694,  940, 833,  701,  916,  692,  1020, 1050, 969,  831,  726,  456,  824,  702,
    1120, 1100, 832, 764,  821,  768,  845,  864,  862,  698,  845,  744,  796,  1040, 759,
    781,  865,  845, 944,  984,  897,  822,  1010, 771,  676,  649,  846,  812,  742,  801,
    1040, 860,  874, 848,  890,  744,  749,  838,  1050, 918,  986,  797,  923,  975,  815,
    1020, 906,  901, 1170, 912,  746,  919,  718,  714,  740};

std::vector<int> yearsFrom(int first, int count) {
    std::vector<int> y;
    for (int i = 0; i < count; ++i) y.push_back(first + i);
    return y;
}

// Every figure below was computed once, per case, by
//   R (4.x, base only), with x the values, t the years (1:n for file order), n = length(x):
//     S:        sum(sapply(1:(n-1), function(i) sum(sign(x[(i+1):n] - x[i]))))
//     Z, p:     cor.test(x, t, method="kendall", exact=FALSE, continuity=TRUE)
//               ($statistic, $p.value); variance = ((abs(S) - 1)/Z)^2
//     rho, p:   cor.test(x, t, method="spearman", exact=FALSE)
//     Pettitt:  U <- sapply(1:(n-1), function(i) 2*wilcox.test(x[1:i], x[(i+1):n],
//                 exact=FALSE)$statistic - i*(n-i)); K <- max(abs(U)); which.max(abs(U));
//               p = min(1, 2*exp(-6*K^2/(n^3+n^2)))
//     WW:       d <- x - mean(x); R <- sum(d[-n]*d[-1]) + d[1]*d[n]; z and p from the moments
//               (their formula is checked against an enumeration in WaldWolfowitzMoments)
//     lag 1:    acf(x, lag.max=1, plot=FALSE)$acf[2]; (-1 ± 1.96*sqrt(n-2))/(n-1)
//     MW:       wilcox.test(x[t <= split], x[t > split], exact=<no ties and both < 50>,
//               correct=TRUE) ($statistic, $p.value); z = sign(W - m*n/2) *
//               qnorm(wilcox.test(..., exact=FALSE, correct=TRUE)$p.value/2, lower.tail=FALSE)
//   scipy 1.10 (/usr/bin/python3):
//     Sen:      scipy.stats.theilslopes(x, t, level) (slope, low_slope, high_slope)
//     also agreeing: spearmanr(x, t) and mannwhitneyu(first, second, method="exact" or
//     "asymptotic", use_continuity=True)
struct Expected {
    double s, variance, mkZ, mkP;
    double level, senSlope, senLower, senUpper;
    double rho, spearmanP;
    double k;
    int pettittPosition;
    double pettittP;
    double wwR, wwZ, wwP;
    double lag1, lag1Lower, lag1Upper;
    std::optional<int> split;  // given to the Mann–Whitney test; empty: Pettitt's
    int splitPosition;
    bool exact;
    double u, mwZ, mwP;
};

struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<int> years;  // empty: file order
    Expected e;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // Many ties, a change after 1898, Mann–Whitney by the normal law with ties.
        {"Nile",
         kNile,
         yearsFrom(1871, 100),
         {-1387,
          112728.33333333336,
          -4.1280665228441,
          3.6582629216643412e-05,
          0.95,
          -2.6,
          -3.627906976744186,
          -1.4285714285714286,
          -0.43744993007970906,
          5.3391930533299868e-06,
          1617,
          28,
          3.5910221769362927e-07,
          1377078.7500000002,
          5.0023113513410813,
          5.6647004783664142e-07,
          0.49840818413302945,
          -0.20609101086625115,
          0.18588899066423095,
          std::nullopt,
          28,
          false,
          1816.5,
          6.203345988616868,
          5.5275132369241345e-10}},
        // Three equal values and missing years (the slopes are per year across the gaps).
        {"ties and gaps",
         {30.5, 42.1, 35.0, 42.1, 51.3, 38.7, 47.9, 42.1, 55.0, 49.6, 60.2, 53.4},
         {1950, 1951, 1953, 1954, 1955, 1958, 1959, 1960, 1962, 1963, 1964, 1966},
         {41,
          209.00000000000003,
          2.7668578554642984,
          0.0056599427671060595,
          0.90,
          1.4233173076923076,
          0.7533333333333332,
          2.15,
          0.7957943811805186,
          0.0019622856162422606,
          30,
          8,
          0.11175255255929188,
          103.00916666666677,
          0.79351754222264126,
          0.4274763529297837,
          0.26207455603513075,
          -0.65436947399363854,
          0.47255129217545666,
          std::nullopt,
          8,
          false,
          1,
          -2.4801070241148522,
          0.013134295317363934}},
        // No ties, small parts: the exact distribution of U, at a year given.
        {"exact, split given",
         {12.3, 15.1, 9.8, 14.2, 11.7, 18.4, 20.9, 16.5, 22.3, 19.0},
         yearsFrom(2001, 10),
         {25,
          125.00000000000006,
          2.1466252583997978,
          0.031823127386490194,
          0.95,
          1.1599999999999997,
          0.2333333333333334,
          2.0833333333333335,
          0.75757575757575746,
          0.011143446799694208,
          25,
          5,
          0.066142502976602041,
          42.646000000000008,
          1.3165461720894387,
          0.18799079193521387,
          0.35032599624452326,
          -0.72707968494472586,
          0.50485746272250365,
          2004,
          4,
          true,
          3,
          -1.8122060890226885,
          0.066666666666666666}},
        // The same at Pettitt's split: U = 0, the most extreme of the 252 orderings.
        {"exact, Pettitt split",
         {12.3, 15.1, 9.8, 14.2, 11.7, 18.4, 20.9, 16.5, 22.3, 19.0},
         yearsFrom(2001, 10),
         {25,
          125.00000000000006,
          2.1466252583997978,
          0.031823127386490194,
          0.90,
          1.1599999999999997,
          0.48750000000000004,
          1.6200000000000003,
          0.75757575757575746,
          0.011143446799694208,
          25,
          5,
          0.066142502976602041,
          42.646000000000008,
          1.3165461720894387,
          0.18799079193521387,
          0.35032599624452326,
          -0.72707968494472586,
          0.50485746272250365,
          std::nullopt,
          5,
          true,
          0,
          -2.5067182457620487,
          0.0079365079365079361}},
        // Alternating values in file order: strong negative serial correlation, no trend.
        {"zigzag, file order",
         {10, 30, 12, 28, 11, 31, 9, 29, 13, 27, 10, 32, 12, 30, 11},
         {},
         {5,
          404.33333333333303,
          0.19892539003272122,
          0.84232110803381055,
          0.90,
          0.07142857142857142,
          -0.75,
          0.5,
          0.089606310341581757,
          0.75080687392654777,
          13,
          11,
          1,
          -1114.6666666666667,
          -3.0218750785760178,
          0.0025121419724024228,
          -0.90975033738191635,
          -0.57620574999352991,
          0.43334860713638701,
          std::nullopt,
          11,
          false,
          15.5,
          -0.78616220574030837,
          0.43177246475934156}},
    };
    return all;
}

// Relative agreement (p-values down to 1e-10 included); zero is met absolutely.
void expectClose(double actual, double expected, const char* what, double tolerance = 1e-9) {
    EXPECT_NEAR(actual, expected, tolerance * (expected == 0 ? 1 : std::fabs(expected))) << what;
}

TEST(Checks, AgreeWithRAndScipy) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Expected& e = c.e;
        const HypothesisChecks h = checkHypotheses(c.values, c.years, e.level, e.split);
        ASSERT_TRUE(h.mannKendall && h.senSlope && h.spearman && h.pettitt && h.waldWolfowitz &&
                    h.lag1 && h.mannWhitney);
        EXPECT_EQ(h.fileOrder, c.years.empty());

        const MannKendallTest& mk = h.mannKendall.value();
        EXPECT_EQ(mk.s, e.s);
        expectClose(mk.variance, e.variance, "MK variance");
        expectClose(mk.z, e.mkZ, "MK Z");
        expectClose(mk.p, e.mkP, "MK p");

        const SenSlope& sen = h.senSlope.value();
        expectClose(sen.slope, e.senSlope, "Sen slope", 1e-12);
        expectClose(sen.lower, e.senLower, "Sen lower", 1e-12);
        expectClose(sen.upper, e.senUpper, "Sen upper", 1e-12);

        expectClose(h.spearman.value().rho, e.rho, "rho");
        expectClose(h.spearman.value().p, e.spearmanP, "Spearman p");

        const PettittTest& pt = h.pettitt.value();
        EXPECT_EQ(pt.k, e.k);
        EXPECT_EQ(pt.position, e.pettittPosition);
        EXPECT_EQ(pt.year.has_value(), !c.years.empty());
        if (pt.year) {
            EXPECT_EQ(*pt.year, c.years[static_cast<std::size_t>(e.pettittPosition) - 1]);
        }
        expectClose(pt.p, e.pettittP, "Pettitt p");

        const WaldWolfowitzTest& ww = h.waldWolfowitz.value();
        expectClose(ww.r, e.wwR, "WW R");
        expectClose(ww.z, e.wwZ, "WW z");
        expectClose(ww.p, e.wwP, "WW p");

        expectClose(h.lag1.value().r, e.lag1, "lag-1 r");
        expectClose(h.lag1.value().lower, e.lag1Lower, "Anderson lower");
        expectClose(h.lag1.value().upper, e.lag1Upper, "Anderson upper");

        const MannWhitneyTest& mw = h.mannWhitney.value();
        EXPECT_EQ(mw.splitPosition, e.splitPosition);
        EXPECT_EQ(mw.splitFromPettitt, !e.split.has_value());
        EXPECT_EQ(mw.exact, e.exact);
        EXPECT_EQ(mw.u, e.u);
        expectClose(mw.z, e.mwZ, "MW z");
        expectClose(mw.p, e.mwP, "MW p");
    }
}

// The mean and variance of R over all 8! orderings of eight values (two of them equal),
//   x = [3.1, 7.4, 2.2, 9.8, 7.4, 5.0, 1.3, 6.6]; d = x - x.mean()
//   perms = np.array(list(itertools.permutations(range(8)))); D = d[perms]
//   R = (D[:, :-1]*D[:, 1:]).sum(axis=1) + D[:, 0]*D[:, -1]; R.mean(), R.var()
// (numpy, /usr/bin/python3); the observed R of x in that order is -23.14.
TEST(Checks, WaldWolfowitzMomentsAreThoseOfAllOrderings) {
    const auto w = waldWolfowitzTest({3.1, 7.4, 2.2, 9.8, 7.4, 5.0, 1.3, 6.6}, {});
    ASSERT_TRUE(w);
    expectClose(w.value().mean, -8.754285714285716, "mean", 1e-12);
    expectClose(w.value().variance, 392.46519591836756, "variance", 1e-12);
    expectClose(w.value().r, -23.14, "R", 1e-12);
}

// Huge and tiny values within the reader's range: the statistics that square the
// deviations twice are formed on scaled ones, so z, p and r do not overflow or vanish.
TEST(Checks, ScaleDoesNotChangeTheTests) {
    const Case& nile = cases()[0];
    const HypothesisChecks base = checkHypotheses(nile.values, nile.years, 0.95, std::nullopt);
    for (double factor : {1e96, 1e-96}) {
        SCOPED_TRACE(factor);
        std::vector<double> scaled;
        for (double v : nile.values) scaled.push_back(v * factor);
        const HypothesisChecks h = checkHypotheses(scaled, nile.years, 0.95, std::nullopt);
        ASSERT_TRUE(h.waldWolfowitz && h.lag1);
        expectClose(h.waldWolfowitz.value().z, base.waldWolfowitz.value().z, "WW z", 1e-12);
        expectClose(h.waldWolfowitz.value().p, base.waldWolfowitz.value().p, "WW p", 1e-10);
        expectClose(h.lag1.value().r, base.lag1.value().r, "lag-1 r", 1e-12);
        EXPECT_EQ(h.mannKendall.value().s, base.mannKendall.value().s);
        expectClose(h.senSlope.value().slope, base.senSlope.value().slope * factor, "Sen", 1e-12);
    }
}

// The exact law of U deep in its tail and at the largest parts that use it; from 50
// values on one side the normal law takes over (R's default does the same). Values
// x_i = (37·i mod 101) + 0.75·i, all distinct, split after the m-th:
//   x <- (1:n*37) %% 101 + 1:n * 0.75; wilcox.test(x[1:m], x[(m+1):n])
// (R; scipy's mannwhitneyu(x[:m], x[m:], method="exact") agrees for the first two).
TEST(Checks, MannWhitneyExactUpToFortyNinePerPart) {
    struct Row {
        int n, m;
        bool exact;
        double u, p;
    };
    for (const Row& row : {Row{75, 30, true, 408, 0.0035347641644048098},
                           Row{98, 49, true, 546, 1.5913284685500844e-06},
                           Row{99, 49, false, 554, 2.6985685416064214e-06}}) {
        SCOPED_TRACE(row.n);
        std::vector<double> x;
        for (int i = 1; i <= row.n; ++i) x.push_back((i * 37) % 101 + 0.75 * i);
        const auto w = mannWhitneyTest(x, yearsFrom(1901, row.n), 1900 + row.m);
        ASSERT_TRUE(w);
        EXPECT_EQ(w.value().exact, row.exact);
        EXPECT_EQ(w.value().u, row.u);
        expectClose(w.value().p, row.p, "p");
    }
}

TEST(Checks, VerdictsAndWarnings) {
    const Case& nile = cases()[0];
    const HypothesisChecks h = checkHypotheses(nile.values, nile.years, 0.95, std::nullopt);
    EXPECT_EQ(h.mannKendall.value().verdict.text, "posible tendencia decreciente");
    EXPECT_EQ(h.spearman.value().verdict.text, "posible tendencia decreciente");
    EXPECT_EQ(h.pettitt.value().verdict.text, "posible cambio después de 1898");
    EXPECT_TRUE(h.pettitt.value().decrease);
    EXPECT_EQ(h.waldWolfowitz.value().verdict.text, "posible dependencia serial");
    EXPECT_EQ(h.lag1.value().verdict.text,
              "autocorrelación fuera de los límites de Anderson: posible dependencia");
    EXPECT_EQ(h.mannWhitney.value().verdict.text,
              "posible falta de homogeneidad: difieren 1871–1898 y 1899–1970");
    EXPECT_EQ(h.senSlope.value().verdict.text,
              "el intervalo de confianza de la pendiente excluye el cero: decreciente");
    EXPECT_FALSE(h.senSlope.value().verdict.warning);
    EXPECT_EQ(h.warnings(),
              (std::vector<CheckWarning>{CheckWarning::Trend, CheckWarning::ChangePoint,
                                         CheckWarning::Dependence, CheckWarning::Inhomogeneity}));
    EXPECT_STREQ(checkWarningCode(CheckWarning::ChangePoint), "change-point");

    // The exact case at 2004: p = 0.0667 accepts, and the parts are named by their years.
    const Case& small = cases()[2];
    const HypothesisChecks s = checkHypotheses(small.values, small.years, 0.95, 2004);
    EXPECT_EQ(s.mannWhitney.value().verdict.text,
              "no se detecta diferencia entre 2001–2004 y 2005–2010");
    EXPECT_FALSE(s.mannWhitney.value().verdict.warning);
    EXPECT_EQ(s.pettitt.value().verdict.text, "no se detecta cambio");
    EXPECT_EQ(s.warnings(), std::vector<CheckWarning>{CheckWarning::Trend});

    // File order: the verdicts say so, and positions stand for years.
    const Case& zigzag = cases()[4];
    const HypothesisChecks z = checkHypotheses(zigzag.values, {}, 0.90, std::nullopt);
    EXPECT_EQ(z.mannKendall.value().verdict.text,
              "no se detecta tendencia (según el orden del archivo)");
    EXPECT_EQ(z.waldWolfowitz.value().verdict.text,
              "posible dependencia serial (según el orden del archivo)");
    EXPECT_EQ(
        z.mannWhitney.value().verdict.text,
        "no se detecta diferencia entre datos 1–11 y datos 12–15 (según el orden del archivo)");
    EXPECT_FALSE(z.mannWhitney.value().splitYear);
    EXPECT_EQ(z.warnings(), std::vector<CheckWarning>{CheckWarning::Dependence});

    std::vector<double> decline = kNile;  // Pettitt's change without years: by position
    const auto p = pettittTest(decline, {});
    EXPECT_EQ(p.value().verdict.text,
              "posible cambio después del dato 28 (según el orden del archivo)");
}

// A p that the three decimals would round to zero is shown as a bound; the figure
// itself stays in the test's result.
TEST(Checks, RowsShowATinyPAsABound) {
    for (const auto& [p, shown] : std::vector<std::pair<double, std::string>>{
             {1.2e-7, "< 0,001"}, {0.000499, "< 0,001"}, {0.0005, "0,001"}, {0.0123, "0,012"}}) {
        SCOPED_TRACE(p);
        HypothesisChecks h;
        MannKendallTest t;
        t.p = p;
        h.mannKendall = t;
        EXPECT_EQ(checkRows(h, ',')[0].p, shown);
    }
}

TEST(Checks, ErrorsAreSpanishMessages) {
    const std::vector<double> ten = {12.3, 15.1, 9.8, 14.2, 11.7, 18.4, 20.9, 16.5, 22.3, 19.0};
    const std::vector<int> years = yearsFrom(2001, 10);
    const HypothesisChecks tooFew = checkHypotheses({1, 2, 3}, {}, 0.9, std::nullopt);
    EXPECT_EQ(tooFew.mannKendall.error().message,
              "Hacen falta al menos 4 valores para las pruebas de hipótesis; hay 3.");
    EXPECT_FALSE(tooFew.mannWhitney);

    EXPECT_EQ(pettittTest(ten, yearsFrom(2001, 9)).error().message, "Hay 9 años para 10 valores.");
    std::vector<int> repeated = years;
    repeated[4] = 2004;
    EXPECT_EQ(mannKendallTest(ten, repeated).error().message,
              "Los años deben ser estrictamente crecientes: 2004 sigue a 2004.");

    EXPECT_EQ(mannWhitneyTest(ten, {}, 2004).error().message,
              "Los datos no tienen años: la serie no se puede dividir en el año 2004.");
    for (int bad : {2000, 2010}) {
        EXPECT_EQ(mannWhitneyTest(ten, years, bad).error().message,
                  "El año de división (" + std::to_string(bad) +
                      ") debe dejar datos a ambos lados: entre 2001 y 2009.");
    }
    EXPECT_TRUE(mannWhitneyTest(ten, years, 2009));  // one value after it is enough
    // A year missing from the record splits after the last year before it.
    EXPECT_EQ(mannWhitneyTest({5, 1, 4, 2, 8, 7}, {1990, 1991, 1995, 1996, 1997, 1998}, 1993)
                  .value()
                  .splitPosition,
              2);

    for (double level : {0.0, 1.0, std::nan("")})
        EXPECT_FALSE(senSlope(ten, years, level)) << level;

    const HypothesisChecks flat = checkHypotheses(std::vector<double>(12, 7.5), {}, 0.9, {});
    EXPECT_EQ(flat.mannKendall.error().message,
              "Todos los valores son iguales: la prueba de Mann–Kendall no se puede calcular.");
    EXPECT_FALSE(flat.spearman);
    EXPECT_FALSE(flat.waldWolfowitz);
    EXPECT_FALSE(flat.lag1);
    EXPECT_FALSE(flat.mannWhitney);
    EXPECT_EQ(flat.pettitt.value().k, 0);  // no change in a flat record: p = 1
    EXPECT_EQ(flat.pettitt.value().p, 1);
    EXPECT_TRUE(flat.warnings().empty());
}

}  // namespace
