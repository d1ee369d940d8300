// orvalia-cli --extended --distributions: the catalogue in json field by field with
// the core's doubles exactly, its csv columns and its usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "helpers.h"
#include "orvalia/catalogue_analysis.h"

namespace {

using clitest::run;
using namespace orvalia;

const std::string kFile = std::string(ORVALIA_EXAMPLES_DIR) + "/caudales-quebrada.txt";

// A json number read back is the core's double to the last bit; null stands for a
// number that is not finite.
void expectNumber(const nlohmann::json& v, double expected, const std::string& where) {
    if (!std::isfinite(expected)) {
        EXPECT_TRUE(v.is_null()) << where;
        return;
    }
    ASSERT_TRUE(v.is_number()) << where;
    const double read = v.get<double>();
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << where << ": " << read;
}

TEST(CliCatalogue, JsonEntriesAreTheCoresFigures) {
    const std::vector<std::string> keys = {"gumbel", "gev-ml", "gpa-lmom", "sqrtet-ml"};
    const auto out = run({"--format", "json", "--extended", "--replicates", "200",
                          "--distributions", "sqrtet-ml,gpa-lmom,gev-ml,gumbel", kFile});
    ASSERT_EQ(out.status, 0) << out.err;
    const auto doc = nlohmann::json::parse(out.out);

    const AnalysisResult r = clitest::analysed(kFile);
    ExtendedOptions o;
    o.replicates = 200;
    const ExtendedResult e = analyzeExtended(r, o).value();
    CatalogueOptions co = catalogueOptions(o, 1);
    co.keys = keys;
    const CatalogueResult c = analyzeCatalogue(e, co).value();

    const auto& file = doc.at(0);
    expectNumber(file.at("lmoments").at("l1"), c.lmoments.l1, "l1");
    expectNumber(file.at("lmoments").at("l2"), c.lmoments.l2, "l2");
    expectNumber(file.at("lmoments").at("t3"), c.lmoments.t3, "t3");
    expectNumber(file.at("lmoments").at("t4"), c.lmoments.t4, "t4");
    const auto& list = file.at("distributions");
    ASSERT_EQ(list.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& d = list.at(i);
        const CatalogueFitResult& fit = c.fits[i];
        const CatalogueEntry& entry = *fit.entry;
        EXPECT_EQ(d.at("key"), keys[i]);  // the catalogue's order, not the list's
        EXPECT_EQ(d.at("distribution"), entry.distribution);
        EXPECT_EQ(d.at("estimator"), entry.estimator);
        EXPECT_EQ(d.at("name"), entry.name);
        ASSERT_TRUE(fit.figures);
        const CatalogueFigures& f = *fit.figures;
        ASSERT_EQ(d.at("parameters").size(), static_cast<std::size_t>(entry.parameterCount));
        for (int p = 0; p < entry.parameterCount; ++p)
            expectNumber(d.at("parameters").at(entry.parameterNames[p]), f.parameters[p],
                         keys[i] + " parameter");
        for (int j = 0; j < kPeriodCount; ++j) {
            expectNumber(d.at("quantiles").at(j), f.quantiles[j], keys[i] + " quantile");
            expectNumber(d.at("limits").at(j).at(0), f.limits[j].lower, keys[i] + " lower");
            expectNumber(d.at("limits").at(j).at(1), f.limits[j].upper, keys[i] + " upper");
        }
        const double nan = std::nan("");
        expectNumber(d.at("logLikelihood"), f.criteria ? f.criteria->logLikelihood : nan, "lnL");
        expectNumber(d.at("aic"), f.criteria ? f.criteria->aic : nan, keys[i] + " aic");
        expectNumber(d.at("bic"), f.criteria ? f.criteria->bic : nan, keys[i] + " bic");
        const auto& fitJson = d.at("fit");
        expectNumber(fitJson.at("ks"), f.fit.ks, "ks");
        expectNumber(fitJson.at("ksP"), f.fit.ksP, "ksP");
        expectNumber(fitJson.at("ad"), f.fit.ad, "ad");
        expectNumber(fitJson.at("adP"), f.fit.adP, "adP");
        expectNumber(fitJson.at("ppcc"), f.fit.ppcc, "ppcc");
        expectNumber(fitJson.at("ppccP"), f.fit.ppccP, "ppccP");
        EXPECT_EQ(fitJson.at("rank"), f.rank);
    }
    // GPA by L-moments leaves two observations below its lower bound: no AIC, the
    // reason beside it and the warning.
    const auto& gpa = list.at(2);
    EXPECT_TRUE(gpa.at("aic").is_null());
    EXPECT_NE(gpa.at("criteriaUnavailable").get<std::string>().find("fuera del rango"),
              std::string::npos);
    EXPECT_EQ(gpa.at("warnings").at(0).at("code"), "value-outside-range");
    // The main window's fields stay as they were.
    EXPECT_TRUE(file.contains("periods") && file.contains("fit") && file.contains("observed"));
}

TEST(CliCatalogue, CsvColumnsPerEntryAfterTheExistingOnes) {
    const auto plain = run({"--format", "csv", "--extended", "--replicates", "200",
                            "--distributions", "gumbel", kFile});
    const auto more = run({"--format", "csv", "--extended", "--replicates", "200",
                           "--distributions", "gumbel,ev1-ml", kFile});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(more.status, 0);
    const auto plainLines = clitest::splitLines(plain.out);
    const auto moreLines = clitest::splitLines(more.out);
    ASSERT_EQ(plainLines.size(), moreLines.size());
    EXPECT_NE(moreLines[0].find(",gumbelAic,gumbelBic,gumbelRank,ev1-ml,ev1-mlLower,ev1-mlUpper,"
                                "ev1-mlAic,ev1-mlBic,ev1-mlRank"),
              std::string::npos);
    // Every row starts with the same bytes as with fewer entries.
    for (std::size_t i = 0; i < plainLines.size(); ++i)
        EXPECT_EQ(moreLines[i].rfind(plainLines[i], 0), 0u) << i;
}

TEST(CliCatalogue, UnknownKeysAndTheOptionWithoutExtendedAreUsageErrors) {
    const auto unknown = run({"--extended", "--distributions", "gev-ml,gev", kFile});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("distribución desconocida: «gev»"), std::string::npos);
    const auto alone = run({"--distributions", "all", kFile});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--distributions solo se usa con --extended"), std::string::npos);
}

}  // namespace
