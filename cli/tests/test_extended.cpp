// orvalia-cli --extended: its options and their errors, and the extended analysis
// in the three formats, the core's doubles exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>

#include "cli.h"
#include "helpers.h"
#include "json_reader.h"
#include "orvalia/checks.h"
#include "orvalia/extended.h"
#include "orvalia/numfmt.h"
#include "orvalia/study_tables.h"

namespace {

using clitest::analysed;
using clitest::cellUnder;
using clitest::csvFields;
using clitest::exactNumber;
using clitest::fixture;
using clitest::Outcome;
using clitest::run;
using clitest::splitLines;
using clitest::TableCell;
using clitest::tableCells;
using Type = jsontest::Value::Type;
using namespace orvalia;

ExtendedResult extendedOf(const AnalysisResult& a, const ExtendedOptions& o = {}) {
    auto e = analyzeExtended(a, o);
    if (!e) throw std::runtime_error(e.error().message);
    return std::move(e).value();
}

// The rows of the text table under a section's title, its head first: from the line
// after the title's last line (the one that ends in a colon) to the next empty line.
std::vector<std::vector<TableCell>> textTable(const std::string& out, const std::string& title) {
    const std::vector<std::string> lines = splitLines(out);
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind(title, 0) != 0) ++i;
    while (i < lines.size() && (lines[i].empty() || lines[i].back() != ':')) ++i;
    std::vector<std::vector<TableCell>> rows;
    for (++i; i < lines.size() && !lines[i].empty(); ++i) rows.push_back(tableCells(lines[i]));
    if (rows.empty()) ADD_FAILURE() << "no table under «" << title << "»";
    return rows;
}

std::vector<std::string> texts(const std::vector<TableCell>& cells) {
    std::vector<std::string> out;
    for (const TableCell& c : cells) out.push_back(c.text);
    return out;
}

// A value's return period in the json: the core's double, "Infinity" for +infinity,
// null for a missing method.
void expectJsonPeriod(const jsontest::Value& v, double years) {
    if (std::isnan(years)) {
        EXPECT_EQ(v.type, Type::Null);
    } else if (std::isinf(years)) {
        EXPECT_EQ(v.type, Type::String);
        EXPECT_EQ(v.string, "Infinity");
    } else {
        EXPECT_EQ(v.type, Type::Number);
        EXPECT_EQ(v.number, years);
    }
}

TEST(CliExtended, BadOptionValuesAreUsageErrors) {
    const std::string f = fixture("good.txt");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--extended", "--plotting-position", "median", f}, "posición de trazado desconocida"},
        {{"--extended", "--plotting-position=Weibull", f}, "posición de trazado desconocida"},
        {{"--extended", "--confidence", "1", f}, "mayor que 0 y menor que 1"},
        {{"--extended", "--confidence", "0", f}, "mayor que 0 y menor que 1"},
        {{"--extended", "--confidence", "0,9", f}, "con punto decimal"},
        {{"--extended", "--confidence", "nan", f}, "mayor que 0 y menor que 1"},
        {{"--extended", "--replicates", "99", f}, "entre 100 y 100000"},
        {{"--extended", "--replicates", "100001", f}, "entre 100 y 100000"},
        {{"--extended", "--replicates", "1e3", f}, "entre 100 y 100000"},
        {{"--extended", "--seed", "-1", f}, "la semilla"},
        {{"--extended", "--seed", "18446744073709551616", f}, "la semilla"},
        {{"--extended", "--value", "1,5", f}, "--value debe ser un número"},
        {{"--extended", "--value", "inf", f}, "--value debe ser un número"},
        {{"--extended", "--limits", "exact", f}, "método de límites desconocido"},
        {{"--limits", "formula", f}, "--limits solo se usa con --extended"},
        {{"--extended", "--seed", "1", "--seed", "2", f}, "--seed se indicó más de una vez"},
        {{"--extended", f, "--replicates"}, "falta el argumento de --replicates"},
        {{"--confidence", "0.95", f}, "--confidence solo se usa con --extended"},
        {{"--value", "10", "--value", "20", f}, "--value solo se usa con --extended"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += " [" + a + "]";
        SCOPED_TRACE(joined);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, cli::kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Uso: orvalia-cli"), std::string::npos) << r.err;
    }
    // The edges that are allowed.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--extended", "--replicates=100", "--seed", "18446744073709551615", f},
             {"--extended", "--confidence", "+0.5", "--value", "-3", "--value", "1e300", f}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, cli::kExitOk) << r.err;
    }
}

TEST(CliExtended, HelpNamesTheNewOptions) {
    const Outcome help = run({"--help"});
    for (const char* option : {"--extended", "--plotting-position", "--confidence", "--replicates",
                               "--seed", "--value", "gringorten", "--limits", "formula", "AIC"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// Every field of the json, for a full result and a partial one, against the core.
TEST(CliExtended, JsonHasEveryFieldWithTheCoresDoubles) {
    const std::string good = fixture("good.txt");
    const std::string flat = fixture("low-cv.txt");
    const Outcome r = run({"--format", "json", "--extended", "--plotting-position", "gringorten",
                           "--confidence", "0.95", "--replicates", "200", "--seed", "42", "--value",
                           "1000", "--value", "1e300", good, flat});
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    const jsontest::Value doc = jsontest::Reader(r.out).document();
    ASSERT_EQ(doc.items.size(), 2u);

    ExtendedOptions o;
    o.plottingPosition = PlottingPosition::Gringorten;
    o.confidenceLevel = 0.95;
    o.replicates = 200;
    o.seed = 42;
    o.values = {1000, 1e300};
    for (std::size_t f = 0; f < 2; ++f) {
        const jsontest::Value& v = doc.items[f];
        const AnalysisResult a = analysed(f == 0 ? good : flat);
        const ExtendedResult e = extendedOf(a, o);
        SCOPED_TRACE(f);
        EXPECT_EQ(v.keys, (std::vector<std::string>{"path",
                                                    "count",
                                                    "mean",
                                                    "stdDev",
                                                    "logSkew",
                                                    "coefVariation",
                                                    "kappa",
                                                    "alpha",
                                                    "unavailable",
                                                    "warnings",
                                                    "plottingPosition",
                                                    "confidenceLevel",
                                                    "replicates",
                                                    "seed",
                                                    "limitsMethod",
                                                    "rankCriterion",
                                                    "parameters",
                                                    "observed",
                                                    "fit",
                                                    "rejectedReplicates",
                                                    "values",
                                                    "outlierThresholds",
                                                    "checks",
                                                    "lmoments",
                                                    "distributions",
                                                    "periods"}));
        EXPECT_EQ(v["plottingPosition"].string, "gringorten");
        EXPECT_EQ(v["confidenceLevel"].number, 0.95);
        EXPECT_EQ(v["replicates"].number, 200);
        EXPECT_EQ(v["seed"].number, 42);
        EXPECT_EQ(v["limitsMethod"].string, "bootstrap");
        EXPECT_EQ(v["rankCriterion"].string, "aic");
        EXPECT_EQ(v["outlierThresholds"]["test"].string, "grubbs-beck-one-sided");
        EXPECT_EQ(v["outlierThresholds"]["level"].number, 0.1);
        EXPECT_EQ(v["outlierThresholds"]["low"].number, a.outliers.low);
        EXPECT_EQ(v["outlierThresholds"]["high"].number, a.outliers.high);
        // The checks of the values in file order, Sen's interval at --confidence.
        const HypothesisChecks checks = checkHypotheses(a.sample.values, a.record.years, 0.95);
        ASSERT_TRUE(checks.senSlope.ok());
        EXPECT_EQ(v["checks"]["senSlope"]["lower"].number, checks.senSlope.value().lower);
        EXPECT_EQ(v["checks"]["senSlope"]["upper"].number, checks.senSlope.value().upper);

        const jsontest::Value& par = v["parameters"];
        EXPECT_EQ(par["gumbel"]["location"].number, e.gumbel->location());
        EXPECT_EQ(par["gumbel"]["scale"].number, e.gumbel->scale());
        EXPECT_EQ(par["lpiii"]["logMean"].number, e.lpiii->logMean());
        EXPECT_EQ(par["lpiii"]["logStdDev"].number, e.lpiii->logStdDev());
        EXPECT_EQ(par["lpiii"]["logSkew"].number, e.lpiii->logSkew());
        if (e.sqrtEtMax) {
            EXPECT_EQ(par["sqrtEtMax"]["kappa"].number, e.sqrtEtMax->kappa());
            EXPECT_EQ(par["sqrtEtMax"]["alpha"].number, e.sqrtEtMax->alpha());
        } else {
            EXPECT_EQ(par["sqrtEtMax"].type, Type::Null);
        }

        const auto& observed = v["observed"].items;
        ASSERT_EQ(observed.size(), e.observed.size());
        for (std::size_t i = 0; i < observed.size(); ++i) {
            EXPECT_EQ(observed[i].keys,
                      (std::vector<std::string>{"value", "rank", "exceedance", "returnPeriod"}));
            EXPECT_EQ(observed[i]["value"].number, e.observed[i].value);
            EXPECT_EQ(observed[i]["rank"].number, static_cast<double>(i + 1));
            EXPECT_EQ(observed[i]["exceedance"].number, e.observed[i].exceedance);
            EXPECT_EQ(observed[i]["returnPeriod"].number, e.observed[i].returnPeriod);
        }

        for (int m = 0; m < kMethodCount; ++m) {
            const jsontest::Value& fit = v["fit"][MethodKeys[m]];
            const jsontest::Value& rejected = v["rejectedReplicates"][MethodKeys[m]];
            if (!e.methods[m]) {
                EXPECT_EQ(fit.type, Type::Null);
                EXPECT_EQ(rejected.type, Type::Null);
                continue;
            }
            const FitStatistics& s = e.methods[m]->fit;
            EXPECT_EQ(fit.keys,
                      (std::vector<std::string>{"ks", "ksP", "ad", "adP", "ppcc", "ppccP", "chi2",
                                                "chi2Classes", "chi2DegreesOfFreedom", "chi2P",
                                                "chi2AsymptoticP", "rankValue", "rank"}));
            EXPECT_EQ(fit["ks"].number, s.ks);
            EXPECT_EQ(fit["ksP"].number, s.ksP);
            EXPECT_EQ(fit["ad"].number, s.ad);
            EXPECT_EQ(fit["adP"].number, s.adP);
            EXPECT_EQ(fit["ppcc"].number, s.ppcc);
            EXPECT_EQ(fit["ppccP"].number, s.ppccP);
            EXPECT_EQ(fit["chi2"].number, s.chi2);
            EXPECT_EQ(fit["chi2Classes"].number, s.chi2Classes);
            EXPECT_EQ(fit["chi2P"].number, s.chi2P);
            EXPECT_EQ(fit["chi2AsymptoticP"].number, s.chi2AsymptoticP);
            EXPECT_EQ(fit["rankValue"].number, s.rankValue);
            EXPECT_EQ(fit["rank"].number, s.rank);
            EXPECT_EQ(rejected.number, e.methods[m]->rejectedReplicates);
        }

        const auto& values = v["values"].items;
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0]["value"].number, 1000);
        for (int m = 0; m < kMethodCount; ++m) {
            for (std::size_t i = 0; i < 2; ++i) {
                const double t = e.values[i].returnPeriod[m];
                expectJsonPeriod(values[i][MethodKeys[m]], t);
                // 1e300 lies beyond the range of every fitted method's period.
                if (i == 1) {
                    EXPECT_EQ(std::isinf(t), e.methods[m].has_value());
                }
            }
        }

        const auto& periods = v["periods"].items;
        ASSERT_EQ(periods.size(), static_cast<std::size_t>(kPeriodCount));
        for (int j = 0; j < kPeriodCount; ++j) {
            const jsontest::Value& limits = periods[j]["limits"];
            EXPECT_EQ(limits.keys, (std::vector<std::string>{"gumbel", "lpiii", "sqrtEtMax"}));
            for (int m = 0; m < kMethodCount; ++m) {
                const jsontest::Value& pair = limits[MethodKeys[m]];
                if (!e.methods[m]) {
                    EXPECT_EQ(pair.type, Type::Null);
                    continue;
                }
                ASSERT_EQ(pair.items.size(), 2u);
                EXPECT_EQ(pair.items[0].number, e.methods[m]->limits[j].lower);
                EXPECT_EQ(pair.items[1].number, e.methods[m]->limits[j].upper);
            }
        }
    }
    EXPECT_EQ(doc.items[1]["unavailable"].keys, (std::vector<std::string>{"sqrtEtMax"}));
}

TEST(CliExtended, CsvAddsTheLimitColumnsToEveryRow) {
    const std::string good = fixture("good.txt");
    const std::string flat = fixture("low-cv.txt");
    const Outcome plain = run({"--format", "csv", good, flat});
    const Outcome r = run({"--format", "csv", "--extended", good, flat});
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    const auto plainLines = splitLines(plain.out);
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u + 2 * kPeriodCount);
    // The catalogue's columns follow (test_catalogue_output.cpp).
    EXPECT_EQ(lines[0].rfind(plainLines[0] +
                                 ",gumbelLower,gumbelUpper,lpiiiLower,lpiiiUpper,sqrtEtMaxLower,"
                                 "sqrtEtMaxUpper,rankCriterion,gumbelRankValue,lpiiiRankValue,"
                                 "sqrtEtMaxRankValue,",
                             0),
              0u);
    for (std::size_t f = 0; f < 2; ++f) {
        const ExtendedResult e = extendedOf(analysed(f == 0 ? good : flat));
        for (int j = 0; j < kPeriodCount; ++j) {
            const std::string& line = lines[1 + f * kPeriodCount + j];
            const std::string& before = plainLines[1 + f * kPeriodCount + j];
            // Today's row, then the six limits and the criterion with its three values.
            ASSERT_EQ(line.compare(0, before.size(), before), 0) << line;
            // ",lo,hi,lo,hi,lo,hi" with empty fields kept.
            const std::string rest = line.substr(before.size());
            ASSERT_FALSE(rest.empty());
            ASSERT_EQ(rest[0], ',');
            const std::vector<std::string> limits = csvFields(rest.substr(1));
            ASSERT_GT(limits.size(), 10u) << line;
            EXPECT_EQ(limits[6], "aic");
            for (int m = 0; m < kMethodCount; ++m) {
                if (e.methods[m])
                    EXPECT_EQ(exactNumber(limits[7 + m]), e.methods[m]->fit.rankValue);
                else
                    EXPECT_EQ(limits[7 + m], "");
            }
            for (int m = 0; m < kMethodCount; ++m) {
                for (int side = 0; side < 2; ++side) {
                    const std::string& field = limits[2 * m + side];
                    if (!e.methods[m]) {
                        EXPECT_EQ(field, "");
                        continue;
                    }
                    const ConfidenceLimits& l = e.methods[m]->limits[j];
                    EXPECT_EQ(exactNumber(field), side == 0 ? l.lower : l.upper) << field;
                }
            }
        }
    }
}

TEST(CliExtended, TextSectionsInTheUsersDecimalSeparator) {
    const std::string good = fixture("good.txt");
    const Outcome plain = run({good}, ',');
    const Outcome r = run({"--extended", "--confidence", "0.95", "--plotting-position", "hazen",
                           "--value", "1000", good},
                          ',');
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    // Today's block first, unchanged, then the sections.
    ASSERT_EQ(r.out.compare(0, plain.out.size(), plain.out), 0);
    for (const char* title : {"Límites de confianza al 95 % de los cuantiles", "Bondad del ajuste",
                              "Datos observados, de mayor a menor (posición de trazado de Hazen)",
                              "Periodo de retorno de los valores (años)",
                              "Umbrales de valores atípicos", "Avisos", "Pruebas de hipótesis"})
        EXPECT_NE(r.out.find(title), std::string::npos) << title;
    const ExtendedResult e = [&] {
        ExtendedOptions o;
        o.confidenceLevel = 0.95;
        o.plottingPosition = PlottingPosition::Hazen;
        return extendedOf(analysed(good), o);
    }();
    EXPECT_NE(r.out.find(formatNumber(e.methods[kGumbel]->limits[8].upper, kQuantilePattern, ',')),
              std::string::npos);
    EXPECT_NE(
        r.out.find(formatNumber(e.methods[kLogPearson3]->fit.ad, kShownFitStatisticPattern, ',')),
        std::string::npos);
    // The criterion named and shown, the approximate p and the outlier test labelled.
    for (const std::string& text :
         {std::string("de mejor a peor según AIC"), std::string("p χ² asint. (aprox.)"),
          std::string("intervalo percentil corregido por sesgo (BC) para Gumbel y SQRT-ET max, "
                      "percentil-t de los logaritmos para Log-Pearson III"),
          std::string("prueba de Grubbs–Beck de una cola al 10 %"),
          formatNumber(e.methods[kGumbel]->fit.rankValue, kQuantilePattern, ',')})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    EXPECT_EQ(r.out.find("0.9"), std::string::npos);  // no decimal point anywhere

    const Outcome formula = run({"--extended", "--limits", "formula", good}, ',');
    ASSERT_EQ(formula.status, cli::kExitOk) << formula.err;
    EXPECT_NE(formula.out.find("fórmulas publicadas, que suponen conocida la asimetría"),
              std::string::npos);
}

// The rejecting checks join the warnings: the Nile's trend, change, dependence and
// inhomogeneity, each with its code and verdict, in the text and in the json.
TEST(CliExtended, RejectingChecksAreWarnings) {
    const std::string nile = fixture("nile.txt");
    const Outcome text = run({"--extended", "--replicates", "100", nile});
    ASSERT_EQ(text.status, cli::kExitOk) << text.err;
    const std::size_t from = text.out.find("Avisos:\n");
    ASSERT_NE(from, std::string::npos) << text.out;
    const std::string warnings = text.out.substr(from, text.out.find("\n\n", from) - from);
    for (const char* line :
         {"  Mann–Kendall (tendencia): posible tendencia decreciente\n",
          "  Pettitt (cambio): posible cambio después de 1898\n",
          "  Wald–Wolfowitz (independencia): posible dependencia serial\n",
          "  Mann–Whitney (homogeneidad): posible falta de homogeneidad: difieren 1871–1898 y "
          "1899–1970"})
        EXPECT_NE(warnings.find(line), std::string::npos) << line << "\n" << warnings;

    const Outcome json = run({"--format", "json", "--extended", "--replicates", "100", nile});
    ASSERT_EQ(json.status, cli::kExitOk) << json.err;
    const jsontest::Value doc = jsontest::Reader(json.out).document();
    const jsontest::Value& v = doc.items[0];
    std::vector<std::string> codes;
    for (const jsontest::Value& w : v["warnings"].items) codes.push_back(w["code"].string);
    EXPECT_EQ(codes, (std::vector<std::string>{"low-outlier", "trend", "trend", "change-point",
                                               "dependence", "dependence", "inhomogeneity"}));
    EXPECT_EQ(v["warnings"].items[3]["message"].string,
              "Pettitt (cambio): posible cambio después de 1898");
}

// The extended warnings join the result's own in the json's "warnings", each with its
// method and figures, and the text shows an infinite A² and AIC as "∞".
TEST(CliExtended, WarningsOfFiguresThatCannotBeTrusted) {
    const std::string f = fixture("outside-range.txt");
    const Outcome r = run({"--format", "json", "--extended", "--replicates", "200", f});
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    const jsontest::Value doc = jsontest::Reader(r.out).document();
    const jsontest::Value& v = doc.items[0];
    ExtendedOptions o;
    o.replicates = 200;
    const ExtendedResult e = extendedOf(analysed(f), o);
    std::vector<std::string> codes;
    for (const jsontest::Value& w : v["warnings"].items) codes.push_back(w["code"].string);
    EXPECT_EQ(codes,
              (std::vector<std::string>{"sqrtet-kappa-fixed", "high-outlier", "lower-limit-clipped",
                                        "value-outside-range", "limits-withheld", "trend", "trend",
                                        "inhomogeneity"}));
    const jsontest::Value& outside = v["warnings"].items[3];
    EXPECT_EQ(outside["method"].string, "lpiii");
    ASSERT_EQ(outside["values"].items.size(), 1u);
    EXPECT_EQ(outside["values"].items[0].number, 1);
    const jsontest::Value& clipped = v["warnings"].items[2];
    EXPECT_EQ(clipped["method"].string, "gumbel");
    EXPECT_EQ(clipped["returnPeriods"].items[0].number, 2);
    const jsontest::Value& withheld = v["warnings"].items[4];
    EXPECT_EQ(withheld["method"].string, "sqrtEtMax");
    EXPECT_EQ(withheld["message"].string, describe(e.warnings[2], '.'));
    for (const jsontest::Value& period : v["periods"].items) {
        EXPECT_EQ(period["limits"]["sqrtEtMax"].items[0].type, Type::Null);
        EXPECT_EQ(period["limits"]["sqrtEtMax"].items[1].type, Type::Null);
    }
    // A² outside the range: null, p 0.
    const jsontest::Value& fit = v["fit"]["lpiii"];
    EXPECT_EQ(fit["ad"].type, Type::Null);
    EXPECT_EQ(fit["adP"].number, 0);
    EXPECT_EQ(fit["rankValue"].number, e.methods[kLogPearson3]->fit.rankValue);

    const Outcome text = run({"--extended", "--replicates", "200", f});
    const std::size_t table = text.out.find("Bondad del ajuste");
    ASSERT_NE(table, std::string::npos);
    const std::size_t row = text.out.find("\nLog-Pearson III ", table);
    ASSERT_NE(row, std::string::npos) << text.out;
    const std::string line = text.out.substr(row + 1, text.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find("∞"), std::string::npos) << line;
    EXPECT_NE(text.out.find("su A² es infinito (∞) y su valor p, 0"), std::string::npos);
}

TEST(CliExtended, SeedAndReplicatesTakeEffect) {
    const std::string good = fixture("good.txt");
    auto upper = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--format", "json", "--extended"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(good);
        const Outcome r = run(args);
        const jsontest::Value doc = jsontest::Reader(r.out).document();
        return doc.items[0]["periods"].items[8]["limits"]["sqrtEtMax"].items[1].number;
    };
    const double byDefault = upper({});
    EXPECT_EQ(upper({"--seed", std::to_string(kDefaultSeed)}), byDefault);
    EXPECT_NE(upper({"--seed", "7"}), byDefault);
    EXPECT_NE(upper({"--replicates", "300"}), byDefault);
}

// Each head of the fit table stands over its own figure: the cell that ends where
// the head ends (the figures are right-aligned) is the core's figure of that name.
// The table is the detailed window's: A² first, χ² with its degrees of freedom.
TEST(CliExtended, FitTableHeadsStandOverTheirFigures) {
    const std::string good = fixture("good.txt");
    const Outcome r = run({"--extended", "--replicates", "200", "--seed", "11", good}, ',');
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    ExtendedOptions o;
    o.replicates = 200;
    o.seed = 11;
    const ExtendedResult e = extendedOf(analysed(good), o);

    using Figure = std::function<std::string(const MethodExtended&)>;
    const auto stat = [](double FitStatistics::*field) -> Figure {
        return [field](const MethodExtended& me) {
            return formatNumber(me.fit.*field, kShownFitStatisticPattern, ',');
        };
    };
    const auto whole = [](int FitStatistics::*field) -> Figure {
        return [field](const MethodExtended& me) { return std::to_string(me.fit.*field); };
    };
    const auto p = [](double FitStatistics::*field) -> Figure {
        return [field](const MethodExtended& me) {
            return formatNumber(me.fit.*field, kPValuePattern, ',');
        };
    };
    const std::vector<std::pair<std::string, Figure>> columns = {
        {"Puesto", [](const MethodExtended& me) { return std::to_string(me.fit.rank); }},
        {"AIC",
         [](const MethodExtended& me) {
             return formatNumber(me.fit.rankValue, kQuantilePattern, ',');
         }},
        {"A²", stat(&FitStatistics::ad)},
        {"p A²", p(&FitStatistics::adP)},
        {"D", stat(&FitStatistics::ks)},
        {"p D", p(&FitStatistics::ksP)},
        {"PPCC",
         [](const MethodExtended& me) {
             return formatNumber(me.fit.ppcc, kFitStatisticPattern, ',');
         }},
        {"p PPCC", p(&FitStatistics::ppccP)},
        {"χ²", stat(&FitStatistics::chi2)},
        {"p χ²", p(&FitStatistics::chi2P)},
        {"p χ² asint. (aprox.)", p(&FitStatistics::chi2AsymptoticP)},
        {"Clases", whole(&FitStatistics::chi2Classes)},
        {"G. l.", whole(&FitStatistics::chi2DegreesOfFreedom)},
        {"Réplicas", [](const MethodExtended& me) { return std::to_string(me.usedReplicates); }},
    };
    // Figures that an exchange of two columns would show: this series tells them apart.
    EXPECT_NE(p(&FitStatistics::ksP)(*e.methods[kGumbel]),
              p(&FitStatistics::adP)(*e.methods[kGumbel]));

    const auto rows = textTable(r.out, "Bondad del ajuste");
    ASSERT_EQ(rows.size(), 1u + kMethodCount);
    const std::vector<TableCell>& head = rows[0];
    ASSERT_EQ(head.size(), 1 + columns.size()) << testing::PrintToString(texts(head));
    EXPECT_EQ(head[0].text, "Método");
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const int m = static_cast<int>(
            std::find(std::begin(MethodNames), std::end(MethodNames), rows[row][0].text) -
            std::begin(MethodNames));
        ASSERT_LT(m, kMethodCount) << rows[row][0].text;
        SCOPED_TRACE(MethodNames[m]);
        EXPECT_EQ(e.methods[m]->fit.rank, static_cast<int>(row));  // best first
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(head[c + 1].text, columns[c].first);
            EXPECT_EQ(cellUnder(rows[row], head[c + 1]), columns[c].second(*e.methods[m]))
                << "under " << columns[c].first << " (column " << c + 1 << ")";
        }
    }
}

// A method that could not be fitted stands last in the fit table, as in the
// detailed window, its row saying so and holding no figure.
TEST(CliExtended, FitTableListsAMissingMethodLast) {
    const Outcome r = run({"--extended", "--replicates", "100", fixture("low-cv.txt")});
    ASSERT_EQ(r.status, cli::kExitOk) << r.err;
    const auto rows = textTable(r.out, "Bondad del ajuste");
    ASSERT_EQ(rows.size(), 1u + kMethodCount);
    const std::vector<TableCell>& last = rows.back();
    EXPECT_EQ(texts(last), (std::vector<std::string>{"SQRT-ET max", "no disponible"}));
    for (std::size_t row = 1; row + 1 < rows.size(); ++row)
        EXPECT_EQ(cellUnder(rows[row], rows[0][1]), std::to_string(row));  // "Puesto"
}

// The return period of a typed value by each method against an evaluation of the
// method's own distribution at the tool's own printed parameters (good.txt, json):
//   Gumbel: location 132.87889156466107, scale 75.47958066336695;
//   Log-Pearson III: logMean 2.198451286468745, logStdDev 0.1812518244700959,
//     logSkew 0.5456851768981997;
//   SQRT-ET max: kappa 72.79259836657788, alpha 0.29079558607190054.
// Computed once with mpmath 1.2.1 (mp.dps = 50) and scipy 1.10.1:
//   SQRT-ET max  T = 1/(-mp.expm1(-k*mp.sqrt(1 + a*x)*mp.exp(-mp.sqrt(a*x))))
//   Gumbel       T = 1/(-mp.expm1(-mp.exp(-(x - u)/s)))
// Log-Pearson III follows the curve of its table factors, which has no outside
// reference: its period is the one whose quantile on that curve is the value.
TEST(CliExtended, ValueReturnPeriodsAgreeWithTheMethodsDistributions) {
    struct Reference {
        double value;
        std::array<double, kMethodCount> years;  // Gumbel, SQRT-ET max; Log-Pearson III below
    };
    const double lpiii = std::nan("");
    const Reference references[] = {
        {450, {67.28206528139058, lpiii, 111.64641466838635}},
        {700, {1833.2447139088896, lpiii, 1509.6469336793603}},
    };
    const AnalysisResult analysis = analysed(fixture("good.txt"));
    ExtendedOptions options;
    options.replicates = 100;
    const ExtendedResult extended = extendedOf(analysis, options);
    const std::string good = fixture("good.txt");
    const std::vector<std::string> values = {"--value", "450", "--value", "700", good};
    auto args = [&](std::vector<std::string> head) {
        head.insert(head.end(), values.begin(), values.end());
        return head;
    };
    const Outcome json = run(args({"--format", "json", "--extended", "--replicates", "100"}));
    const Outcome text = run(args({"--extended", "--replicates", "100"}));
    ASSERT_EQ(json.status, cli::kExitOk) << json.err;
    ASSERT_EQ(text.status, cli::kExitOk) << text.err;

    const jsontest::Value doc = jsontest::Reader(json.out).document();
    const jsontest::Value& par = doc.items[0]["parameters"];
    // The parameters the references were computed at.
    EXPECT_NEAR(par["gumbel"]["location"].number, 132.87889156466107, 1e-9);
    EXPECT_NEAR(par["gumbel"]["scale"].number, 75.47958066336695, 1e-9);
    EXPECT_NEAR(par["lpiii"]["logSkew"].number, 0.5456851768981997, 1e-12);
    EXPECT_NEAR(par["sqrtEtMax"]["kappa"].number, 72.79259836657788, 1e-9);
    EXPECT_NEAR(par["sqrtEtMax"]["alpha"].number, 0.29079558607190054, 1e-12);

    const auto& periods = doc.items[0]["values"].items;
    ASSERT_EQ(periods.size(), std::size(references));
    const auto rows = textTable(text.out, "Periodo de retorno de los valores");
    ASSERT_EQ(rows.size(), 1 + std::size(references));
    const std::vector<TableCell>& head = rows[0];
    EXPECT_EQ(texts(head), (std::vector<std::string>{"Valor", "GUMBEL", "LPIII", "SQRT"}));
    const char* heads[kMethodCount] = {"GUMBEL", "LPIII", "SQRT"};
    for (std::size_t i = 0; i < std::size(references); ++i) {
        const Reference& ref = references[i];
        SCOPED_TRACE(ref.value);
        EXPECT_EQ(periods[i]["value"].number, ref.value);
        EXPECT_EQ(cellUnder(rows[1 + i], head[0]), shortestNumber(ref.value, '.'));
        for (int m = 0; m < kMethodCount; ++m) {
            SCOPED_TRACE(MethodNames[m]);
            double years = ref.years[m];
            if (m == kLogPearson3) {
                years = periods[i][MethodKeys[m]].number;
                EXPECT_NEAR(quantilesAt(extended, years)[m].quantile, ref.value, 1e-9 * ref.value);
            }
            EXPECT_NEAR(periods[i][MethodKeys[m]].number, years, 1e-9 * years);
            const auto column = std::find_if(
                head.begin(), head.end(), [&](const TableCell& c) { return c.text == heads[m]; });
            ASSERT_NE(column, head.end());
            EXPECT_EQ(cellUnder(rows[1 + i], *column), formatNumber(years, kQuantilePattern, '.'));
        }
    }
}

// A larger flood never gets less of an answer than a smaller one: over a million
// years, +infinity included, the text says "> 1000000" and the json gives a number or
// "Infinity". negative-skew.txt has a Log-Pearson III bounded above near 426.
TEST(CliExtended, LargeValuesAlwaysGetAReturnPeriod) {
    struct Case {
        std::string file;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"good.txt", {"1e4", "1e6", "1e10", "1e300"}},
        {"negative-skew.txt", {"426.5", "500", "1e5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = {"--extended", "--replicates", "100"};
        for (const std::string& v : c.values) args.insert(args.end(), {"--value", v});
        args.push_back(fixture(c.file));
        const Outcome text = run(args);
        args.insert(args.begin(), {"--format", "json"});
        const Outcome json = run(args);
        ASSERT_EQ(text.status, cli::kExitOk) << text.err;
        ASSERT_EQ(json.status, cli::kExitOk) << json.err;

        ExtendedOptions o;
        o.replicates = 100;
        for (const std::string& v : c.values) o.values.push_back(std::stod(v));
        const ExtendedResult e = extendedOf(analysed(fixture(c.file)), o);
        const jsontest::Value doc = jsontest::Reader(json.out).document();
        const auto& periods = doc.items[0]["values"].items;
        const auto rows = textTable(text.out, "Periodo de retorno de los valores");
        ASSERT_EQ(periods.size(), c.values.size());
        ASSERT_EQ(rows.size(), 1 + c.values.size());
        for (int m = 0; m < kMethodCount; ++m) {
            SCOPED_TRACE(MethodNames[m]);
            double before = 0;
            for (std::size_t i = 0; i < c.values.size(); ++i) {
                SCOPED_TRACE(c.values[i]);
                const double years = e.values[i].returnPeriod[m];
                ASSERT_FALSE(std::isnan(years));
                EXPECT_GE(years, before);  // a larger value, a longer period
                before = years;
                expectJsonPeriod(periods[i][MethodKeys[m]], years);
                const std::string cell = cellUnder(rows[1 + i], rows[0][1 + m]);
                if (years > 1e6)
                    EXPECT_EQ(cell, "> 1000000");
                else
                    EXPECT_EQ(cell, formatNumber(years, kQuantilePattern, '.'));
            }
        }
        if (c.file == "good.txt") {
            for (int m = 0; m < kMethodCount; ++m) EXPECT_GT(e.values[0].returnPeriod[m], 1e6);
        } else {
            // Beyond the bounded distribution's upper end; finite for the others.
            EXPECT_EQ(periods[1]["lpiii"].string, "Infinity");
            EXPECT_LT(e.values[1].returnPeriod[kGumbel], 1e6);
        }
    }
}

}  // namespace
