// The whole analysis of a file's bytes: texts, order of the checks, the limits
// where the fits break down, and the partial results beyond them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "helpers.h"
#include "orvalia/analysis.h"
#include "orvalia/numfmt.h"

namespace orvalia {
namespace {

using test::lines;
using test::series;

TEST(Analysis, OneToTenTexts) {
    const auto r = analyzeData(lines(series(10), "\r\n"));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const DisplayTexts t = displayTexts(r.value(), '.');
    EXPECT_EQ(t.count, "10");
    EXPECT_EQ(t.mean, "5.500");
    EXPECT_EQ(t.stdDev, "3.028");
    EXPECT_EQ(t.logSkew, "-1.041");
    EXPECT_EQ(t.coefVariation, "0.522");
    const std::array<const char*, 9> gumbel = {"5.09",  "8.70",  "11.10", "14.12", "16.36",
                                               "18.59", "20.81", "23.73", "25.94"};
    for (int j = 0; j < kPeriodCount; ++j) {
        EXPECT_EQ(t.grid.tr[j], ReturnPeriodTexts[j]);
        EXPECT_EQ(t.grid.gumbel[j], gumbel[j]);
    }
    // The solver returns the midpoint that met the tolerance: 15.46, the root.
    EXPECT_EQ(t.grid.sqrt[5], "15.46");
}

TEST(Analysis, QuantilesAveragesAndTheirTexts) {
    // The series 12.5, 19.75, ... (40 values), computed apart with mpmath at 40 digits,
    // the SQRT-ET max quantiles as exact roots; in analysis/tests/data:
    //   python3 -c "import report_check as r, mpmath as mp;
    //     c = r.analyse(['%f' % (12.5 + 7.25 * i) for i in range(40)]);
    //     [print(', '.join(mp.nstr(v, 15) for v in col)) for col in c]"
    const double gumbel[] = {140.724073038196, 224.89518598893,  280.623786732516,
                             351.037021505693, 403.273581469535, 455.12443487422,
                             506.786093224589, 574.94384165593,  626.45585297613};
    const double lpiii[] = {142.28518312253,  238.255558804999, 289.675328976214,
                            340.225407116668, 369.109817622377, 391.864390789355,
                            410.191716075443, 429.006309068469, 470.221231944798};
    const double root[] = {125.592531785582, 194.601034705027, 247.022805503677,
                           320.789689999761, 380.883725749563, 445.015150398372,
                           513.321793876108, 610.128963415427, 688.314526214115};
    const double average[] = {136.200595982103, 219.250593166319, 272.440640404135,
                              337.350706207374, 384.422374947158, 430.667992020649,
                              476.766534392046, 538.026371379942, 594.997203711681};
    // The solver stops at |F(x) - p| < 1e-7: x lies within 1e-7 / f(x) of the root.
    const double slack[] = {1.60e-5, 3.72e-5, 7.74e-5, 2.10e-4, 4.48e-4,
                            9.56e-4, 2.04e-3, 5.49e-3, 1.16e-2};
    const char* gumbelTexts[] = {"140,72", "224,90", "280,62", "351,04", "403,27",
                                 "455,12", "506,79", "574,94", "626,46"};
    const char* lpiiiTexts[] = {"142,29", "238,26", "289,68", "340,23", "369,11",
                                "391,86", "410,19", "429,01", "470,22"};

    const auto r = analyzeData(lines(series(40, 12.5, 7.25)));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const AnalysisResult& a = r.value();
    const DisplayTexts texts = displayTexts(a, ',');
    const auto& q = a.results.quantile;
    for (int j = 0; j < kPeriodCount; ++j) {
        SCOPED_TRACE(ReturnPeriodTexts[j]);
        EXPECT_NEAR(q[kGumbel][j] / gumbel[j], 1, 1e-13);
        EXPECT_NEAR(q[kLogPearson3][j] / lpiii[j], 1, 1e-13);
        EXPECT_NEAR(q[kSqrtEtMax][j], root[j], slack[j]);
        EXPECT_NEAR(a.averages[j], average[j], slack[j] / 3 + 1e-12);
        EXPECT_EQ(texts.grid.gumbel[j], gumbelTexts[j]);
        EXPECT_EQ(texts.grid.lpiii[j], lpiiiTexts[j]);
        // Two decimals of values that may sit a solver's slack from the exact ones.
        EXPECT_NEAR(parseNumber(texts.grid.sqrt[j], ',').value(), root[j], 0.005 + slack[j]);
        EXPECT_NEAR(parseNumber(texts.grid.media[j], ',').value(), average[j],
                    0.005 + slack[j] / 3);
    }
    EXPECT_EQ(texts.mean, "153,875");
}

TEST(Analysis, AverageBelowOneShowsNoLeadingZero) {
    // Values around 0.5: every column below 1 in the first rows.
    std::vector<std::string> values;
    for (int i = 0; i < 20; ++i) values.push_back(std::to_string(0.2 + 0.04 * i));
    const auto r = analyzeData(lines(values));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(displayTexts(r.value(), '.').grid.media[0].front(), '.');
    EXPECT_EQ(displayTexts(r.value(), '.').grid.gumbel[0].substr(0, 2), "0.");
}

TEST(Analysis, LargeValuesScaleEveryQuantile) {
    // Values in the tens of thousands put the SQRT-ET max root more than 5000 units
    // from its Gumbel seed; the quantiles must still scale with the data.
    const auto small = analyzeData(lines(series(10)));
    const auto large = analyzeData(lines(series(10, 10000, 10000)));
    ASSERT_TRUE(small.ok() && large.ok());
    for (int m = 0; m < kMethodCount; ++m)
        for (int j = 0; j < kPeriodCount; ++j)
            EXPECT_NEAR(large.value().results.quantile[m][j] / small.value().results.quantile[m][j],
                        10000, 1.0)
                << m << " " << j;
}

TEST(Analysis, NegativeGumbelSeedStillSolves) {
    // 99 ones and one large value: the 2-year Gumbel quantile falls below zero.
    std::vector<std::string> values(99, "1");
    values.push_back("1000");
    const auto r = analyzeData(lines(values));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const auto& q = r.value().results.quantile;
    EXPECT_LT(q[kGumbel][0], 0);
    for (int j = 0; j < kPeriodCount; ++j) EXPECT_GT(q[kSqrtEtMax][j], 0);
    EXPECT_EQ(displayTexts(r.value(), '.').grid.gumbel[0].front(), '-');
}

TEST(Analysis, LowCoefficientOfVariationLeavesOutSqrtEtMaxOnly) {
    const auto r = analyzeData(lines(series(20, 100, 1)));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const AnalysisResult& a = r.value();
    EXPECT_TRUE(a.available(kGumbel));
    EXPECT_TRUE(a.available(kLogPearson3));
    ASSERT_FALSE(a.available(kSqrtEtMax));
    EXPECT_EQ(describe(kSqrtEtMax, *a.unavailable[kSqrtEtMax], ','),
              "El coeficiente de variación (0,053) no es mayor que 0,19: con tan poca variación "
              "la distribución SQRT-ET max no puede ajustarse.");
    const DisplayTexts t = displayTexts(a, ',');
    for (int j = 0; j < kPeriodCount; ++j) {
        EXPECT_TRUE(std::isnan(a.results.quantile[kSqrtEtMax][j]));
        EXPECT_TRUE(std::isnan(a.averages[j]));
        EXPECT_TRUE(std::isfinite(a.results.quantile[kGumbel][j]));
        EXPECT_EQ(t.grid.sqrt[j], "");
        EXPECT_EQ(t.grid.media[j], "");
        EXPECT_NE(t.grid.gumbel[j], "");
        EXPECT_NE(t.grid.lpiii[j], "");
    }
    // The report writes the blank cells as they stand.
    const std::string report = buildReport(t.grid, ',');
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 11);
    EXPECT_NE(resultNotice(a, ',').find("No se pudo ajustar SQRT-ET max: El coeficiente"),
              std::string::npos);
}

TEST(Analysis, SkewBelowTheTableLeavesOutLogPearsonOnly) {
    // 99 values of 1000 and one of 0.001: the logarithms are skewed far below -3.
    std::vector<std::string> values(99, "1000");
    values.push_back("0.001");
    const auto r = analyzeData(lines(values));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const AnalysisResult& a = r.value();
    ASSERT_FALSE(a.available(kLogPearson3));
    EXPECT_TRUE(a.available(kGumbel));
    EXPECT_LT(a.stats.logSkew, -3);
    const std::string why = describe(kLogPearson3, *a.unavailable[kLogPearson3], ',');
    EXPECT_NE(why.find("es menor que -3,0"), std::string::npos) << why;
    const DisplayTexts t = displayTexts(a, '.');
    EXPECT_EQ(t.grid.lpiii[4], "");
    EXPECT_EQ(t.grid.media[4], "");
    // Logarithms 3 (99 times) and -3: mean 2.94, s = 0.6, sum of cubes -209.5632,
    // G = 100 (-209.5632) / (99 * 98) / 0.216 = -10 exactly.
    EXPECT_EQ(t.logSkew, "-10.000");
}

TEST(Analysis, CoefficientJustAboveTheLimitRuns) {
    // Two values alternating around 100 give Cv = d / 100 exactly in the population form.
    std::vector<std::string> values;
    for (int i = 0; i < 20; ++i) values.push_back(i % 2 ? "80.5" : "119.5");
    const auto r = analyzeData(lines(values));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(displayTexts(r.value(), '.').coefVariation, "0.195");
    for (double q : r.value().results.quantile[kSqrtEtMax]) EXPECT_TRUE(std::isfinite(q) && q > 0);
}

TEST(Analysis, QuantileBeyondTheDoubleRangeLeavesOutItsMethod) {
    // Nine values at the smallest admitted and one at the largest: the logarithms
    // spread over 200 decades and 10^(mean + K·s) of Log-Pearson III overflows from
    // the 500-year period on; Gumbel and SQRT-ET max stay finite.
    std::vector<std::string> values(9, "1e-100");
    values.push_back("1e100");
    const auto r = analyzeData(lines(values));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const AnalysisResult& a = r.value();
    ASSERT_FALSE(a.available(kLogPearson3));
    EXPECT_EQ(a.unavailable[kLogPearson3]->reason, MethodUnavailable::Reason::QuantileNotFinite);
    EXPECT_EQ(describe(kLogPearson3, *a.unavailable[kLogPearson3], ','),
              "El cuantil Log-Pearson III para el periodo de retorno de 500 años no es un número "
              "finito; los valores son demasiado grandes o demasiado pequeños para este método.");
    EXPECT_TRUE(a.available(kGumbel));
    EXPECT_TRUE(a.available(kSqrtEtMax));
    for (int j = 0; j < kPeriodCount; ++j) {
        EXPECT_TRUE(std::isfinite(a.results.quantile[kGumbel][j]));
        EXPECT_TRUE(std::isfinite(a.results.quantile[kSqrtEtMax][j]));
    }
    // Cv in the population form: sqrt(1e199 - 1e198) / 1e99 = 3.
    EXPECT_EQ(displayTexts(a, '.').coefVariation, "3.000");
}

TEST(Analysis, ReadingErrorsComeFirstWithTheirLine) {
    auto values = series(20, 100, 1);  // Cv too low as well
    values[13] = "12 mm";
    values[14] = "abc";
    const auto r = analyzeData(lines(values));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(describe(r.error()), "Línea 15: «abc» no es un valor numérico.");
}

TEST(Analysis, AnalyzeFileReportsAMissingFile) {
    const auto r = analyzeFile("/nonexistent/orvalia/datos.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(describe(r.error()), "No se puede abrir el archivo.");
}

}  // namespace
}  // namespace orvalia
