// orvalia-cli --extended: its options and their errors, and the extended analysis
// in the three formats, the core's doubles exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "cli.h"
#include "helpers.h"
#include "json_reader.h"
#include "orvalia/extended.h"
#include "orvalia/numfmt.h"

namespace {

using clitest::analysed;
using clitest::csvFields;
using clitest::exactNumber;
using clitest::fixture;
using clitest::Outcome;
using clitest::run;
using clitest::splitLines;
using Type = jsontest::Value::Type;
using namespace orvalia;

ExtendedResult extendedOf(const AnalysisResult& a, const ExtendedOptions& o = {}) {
    auto e = analyzeExtended(a, o);
    if (!e) throw std::runtime_error(e.error().message);
    return std::move(e).value();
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
                               "--seed", "--value", "gringorten"})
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
                                                    "parameters",
                                                    "observed",
                                                    "fit",
                                                    "rejectedReplicates",
                                                    "values",
                                                    "outlierThresholds",
                                                    "periods"}));
        EXPECT_EQ(v["plottingPosition"].string, "gringorten");
        EXPECT_EQ(v["confidenceLevel"].number, 0.95);
        EXPECT_EQ(v["replicates"].number, 200);
        EXPECT_EQ(v["seed"].number, 42);
        EXPECT_EQ(v["outlierThresholds"]["low"].number, a.outliers.low);
        EXPECT_EQ(v["outlierThresholds"]["high"].number, a.outliers.high);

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
                                                "chi2AsymptoticP", "rank"}));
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
    EXPECT_EQ(lines[0], plainLines[0] +
                            ",gumbelLower,gumbelUpper,lpiiiLower,lpiiiUpper,sqrtEtMaxLower,"
                            "sqrtEtMaxUpper");
    for (std::size_t f = 0; f < 2; ++f) {
        const ExtendedResult e = extendedOf(analysed(f == 0 ? good : flat));
        for (int j = 0; j < kPeriodCount; ++j) {
            const std::string& line = lines[1 + f * kPeriodCount + j];
            const std::string& before = plainLines[1 + f * kPeriodCount + j];
            // Today's row, then the six limits.
            ASSERT_EQ(line.compare(0, before.size(), before), 0) << line;
            // ",lo,hi,lo,hi,lo,hi" with empty fields kept.
            const std::string rest = line.substr(before.size());
            ASSERT_FALSE(rest.empty());
            ASSERT_EQ(rest[0], ',');
            const std::vector<std::string> limits = csvFields(rest.substr(1));
            ASSERT_EQ(limits.size(), 6u) << line;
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
    for (const char* title :
         {"Límites de confianza al 95 % de los cuantiles", "Bondad del ajuste",
          "Datos observados, de mayor a menor (posición de trazado de Hazen)",
          "Periodo de retorno de los valores (años)", "Umbrales de valores atípicos", "Avisos"})
        EXPECT_NE(r.out.find(title), std::string::npos) << title;
    const ExtendedResult e = [&] {
        ExtendedOptions o;
        o.confidenceLevel = 0.95;
        o.plottingPosition = PlottingPosition::Hazen;
        return extendedOf(analysed(good), o);
    }();
    EXPECT_NE(r.out.find(formatNumber(e.methods[kGumbel]->limits[8].upper, kQuantilePattern, ',')),
              std::string::npos);
    EXPECT_NE(r.out.find(formatNumber(e.methods[kLogPearson3]->fit.ad, kFitStatisticPattern, ',')),
              std::string::npos);
    EXPECT_EQ(r.out.find("0.9"), std::string::npos);  // no decimal point anywhere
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

}  // namespace
