// The study tables as data: the text of a cell, the fit table's columns over their
// own figures, best first, and the quantile table holding the results table's
// quantiles with the extended limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/extended.h"
#include "orvalia/study_tables.h"

namespace {

using namespace orvalia;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The same double, not-a-number included.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(StudyTables, CellTexts) {
    struct Case {
        TableCell cell;
        char separator;
        std::string shown;
    };
    const Case cases[] = {
        {TableCell::of(1234.567, kQuantilePattern), ',', "1234,57"},
        {TableCell::of(0.1, {}), '.', "0.1"},  // no pattern: the shortest text
        {TableCell::of(kNaN, kQuantilePattern), '.', "(falta)"},
        {TableCell::of(kInf, kQuantilePattern), '.', "∞"},
        {TableCell::of(-kInf, kQuantilePattern), '.', "−∞"},
        {TableCell::ofPeriod(2e6), ',', returnPeriodText(2e6, ',')},
        {TableCell::ofPeriod(kInf), '.', returnPeriodText(kInf, '.')},
        {TableCell::ofPeriod(12.5), ',', "12,50"},
        {TableCell::of("no disponible"), ',', "no disponible"},
    };
    for (const Case& c : cases) EXPECT_EQ(cellText(c.cell, c.separator, "(falta)"), c.shown);
    EXPECT_TRUE(TableCell::of(1, kWholePattern).alignedRight());
    EXPECT_TRUE(TableCell::ofFigure("12,5").alignedRight());
    EXPECT_FALSE(TableCell::of("Gumbel").alignedRight());
}

// Every statistic under its own head (figures that differ, so that two exchanged
// columns show), A² first; the fitted methods best first, the missing one last.
TEST(StudyTables, FitTableIsBestFirstWithEachFigureUnderItsHead) {
    ExtendedResult e;
    auto method = [](double base, int rank, int used) {
        MethodExtended m;
        FitStatistics& f = m.fit;
        f.ad = base + 0.1;
        f.adP = 0.11;
        f.ks = base + 0.2;
        f.ksP = 0.22;
        f.ppcc = 0.9 + base / 10;
        f.ppccP = 0.33;
        f.chi2 = base + 3;
        f.chi2P = 0.44;
        f.chi2AsymptoticP = 0.55;
        f.chi2Classes = 7;
        f.chi2DegreesOfFreedom = 4;
        f.rankValue = 100 + base;
        f.rank = rank;
        m.usedReplicates = used;
        return m;
    };
    e.methods[kGumbel] = method(1, 2, 990);
    e.methods[kSqrtEtMax] = method(2, 1, 985);
    const StudyTable t = fitTable(e);
    ASSERT_EQ(t.headers.size(), 15u);
    EXPECT_EQ(t.headers[3], "A²");
    EXPECT_EQ(t.headers.size(), t.descriptions.size());

    using Field = double (*)(const MethodExtended&);
    const std::pair<const char*, Field> columns[] = {
        {"Puesto", [](const MethodExtended& m) { return double(m.fit.rank); }},
        {kRankCriterionName, [](const MethodExtended& m) { return m.fit.rankValue; }},
        {"A²", [](const MethodExtended& m) { return m.fit.ad; }},
        {"p A²", [](const MethodExtended& m) { return m.fit.adP; }},
        {"D", [](const MethodExtended& m) { return m.fit.ks; }},
        {"p D", [](const MethodExtended& m) { return m.fit.ksP; }},
        {"PPCC", [](const MethodExtended& m) { return m.fit.ppcc; }},
        {"p PPCC", [](const MethodExtended& m) { return m.fit.ppccP; }},
        {"χ²", [](const MethodExtended& m) { return m.fit.chi2; }},
        {"p χ²", [](const MethodExtended& m) { return m.fit.chi2P; }},
        {"p χ² asint. (aprox.)", [](const MethodExtended& m) { return m.fit.chi2AsymptoticP; }},
        {"Clases", [](const MethodExtended& m) { return double(m.fit.chi2Classes); }},
        {"G. l.", [](const MethodExtended& m) { return double(m.fit.chi2DegreesOfFreedom); }},
        {"Réplicas", [](const MethodExtended& m) { return double(m.usedReplicates); }},
    };
    ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kMethodCount));
    const int order[] = {kSqrtEtMax, kGumbel};
    for (std::size_t r = 0; r < 2; ++r) {
        const int m = order[r];
        SCOPED_TRACE(MethodNames[m]);
        EXPECT_EQ(t.rows[r][0].text, MethodNames[m]);
        for (const auto& [header, field] : columns) {
            const auto c = t.column(header);
            ASSERT_TRUE(c) << header;
            ASSERT_TRUE(t.rows[r][*c].number) << header;
            EXPECT_EQ(*t.rows[r][*c].number, field(*e.methods[m])) << header;
        }
    }
    const auto& missing = t.rows[2];
    EXPECT_EQ(missing[0].text, MethodNames[kLogPearson3]);
    EXPECT_EQ(missing[1].text, "no disponible");
    ASSERT_EQ(missing.size(), t.headers.size());
    for (std::size_t c = 2; c < missing.size(); ++c) EXPECT_TRUE(std::isnan(*missing[c].number));
}

TEST(StudyTables, QuantileTableHoldsTheResultsAndTheirLimits) {
    const auto analysed = analyzeData("310\n250\n180\n420\n205\n260\n330\n290\n150\n375\n");
    ASSERT_TRUE(analysed.ok());
    ExtendedOptions o;
    o.replicates = kMinReplicates;
    const auto extended = analyzeExtended(analysed.value(), o);
    ASSERT_TRUE(extended.ok());
    const ExtendedResult& e = extended.value();
    const StudyTable t = quantileTable(e, ',');
    EXPECT_EQ(t.title, "Cuantiles y límites de confianza al 90 %");
    ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kPeriodCount));
    for (int r = 0; r < kPeriodCount; ++r) {
        const auto& row = t.rows[static_cast<std::size_t>(r)];
        EXPECT_EQ(*row[0].number, ReturnPeriods[r]);
        for (int m = 0; m < kMethodCount; ++m) {
            const std::string name = MethodNames[m];
            auto at = [&](const std::string& header) { return *row[*t.column(header)].number; };
            EXPECT_EQ(at(name), e.analysis.results.quantile[m][r]) << name << " row " << r;
            EXPECT_TRUE(same(at(name + " inf."), e.methods[m]->limits[r].lower)) << name;
            EXPECT_TRUE(same(at(name + " sup."), e.methods[m]->limits[r].upper)) << name;
        }
    }
}

// The parameters in five significant digits with the table's separator, a zero
// without its sign; a failed fit says why and leaves every figure empty.
TEST(StudyTables, DistributionsTableParametersAndFailedFits) {
    CatalogueResult c;
    CatalogueFitResult gev;
    gev.entry = findCatalogueEntry("gev-lmom");
    gev.figures.emplace().parameters = {1234.5678, 1.5e-7, -0.0};
    CatalogueFitResult wei;
    wei.entry = findCatalogueEntry("wei-lmom");
    FitUnavailable why;
    why.reason = FitUnavailable::Reason::WeibullLSkewness;
    why.value = -0.25;
    wei.unavailable = why;
    c.fits = {gev, wei};
    const StudyTable t = distributionsTable(c, 0.95, ',');
    EXPECT_EQ(t.title, "Distribuciones ajustadas, cuantiles y límites al 95 %");
    ASSERT_EQ(t.rows.size(), 2u);
    ASSERT_EQ(t.headers.size(), t.descriptions.size());
    const std::size_t parameters = *t.column("Parámetros");
    EXPECT_EQ(t.rows[0][parameters].text, "ξ = 1234,6; α = 1,5e-07; k = 0");
    EXPECT_EQ(t.rows[1][parameters].text, "no disponible: " + describe(why, ','));
    ASSERT_EQ(t.rows[1].size(), t.headers.size());
    for (std::size_t col = parameters + 1; col < t.headers.size(); ++col) {
        EXPECT_FALSE(t.rows[1][col].number) << t.headers[col];
        EXPECT_EQ(t.rows[1][col].text, "") << t.headers[col];
    }
}

}  // namespace
