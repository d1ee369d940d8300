// The hypothesis checks in the tool's text and json: the section's layout, and every
// figure in json exactly the core's double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks_output.h"
#include "json_reader.h"

namespace {

using namespace orvalia;
using Type = jsontest::Value::Type;

// Three equal values, gaps between the years and an upward trend.
const std::vector<double> kValues = {30.5, 42.1, 35.0, 42.1, 51.3, 38.7,
                                     47.9, 42.1, 55.0, 49.6, 60.2, 53.4};
const std::vector<int> kYears = {1950, 1951, 1953, 1954, 1955, 1958,
                                 1959, 1960, 1962, 1963, 1964, 1966};

// The field as the only member of a document (the reader refuses invalid json).
jsontest::Value parsedField(const HypothesisChecks& checks) {
    std::string field = cli::checksJsonField(checks);
    EXPECT_EQ(field.substr(0, 16), "    \"checks\": {\n");
    EXPECT_EQ(field.substr(field.size() - 2), ",\n");
    field.resize(field.size() - 2);
    return jsontest::Reader("{\n" + field + "\n}").document()["checks"];
}

TEST(ChecksOutput, TextSectionInTheUsersSeparator) {
    std::string text;
    cli::appendChecksText(text, checkHypotheses(kValues, kYears, 0.9, 1955), ',');
    EXPECT_EQ(text,
              "\nPruebas de hipótesis (nivel de significación del 5 %):\n"
              "  Mann–Kendall (tendencia): posible tendencia creciente\n"
              "      S = 41; Var(S) = 209,000; Z = 2,767; p = 0,006\n"
              "  Pendiente de Sen (tendencia): el intervalo de confianza de la pendiente "
              "excluye el cero: creciente\n"
              "      pendiente = 1,423 por año; intervalo al 90 %: 0,753 a 2,150\n"
              "  Spearman (tendencia): posible tendencia creciente\n"
              "      rho = 0,796; p = 0,002\n"
              "  Pettitt (cambio): no se detecta cambio\n"
              "      K = 30; último año antes del cambio = 1960; p = 0,112\n"
              "  Wald–Wolfowitz (independencia): no se detecta dependencia serial\n"
              "      R = 103,009; Z = 0,794; p = 0,427\n"
              "  Autocorrelación de orden 1 (independencia): autocorrelación dentro de los "
              "límites de Anderson\n"
              "      r1 = 0,262; límites de Anderson al 95 %: -0,654 a 0,473\n"
              "  Mann–Whitney (homogeneidad): no se detecta diferencia entre 1950–1955 y "
              "1958–1966\n"
              "      U = 7; Z = -1,635; partes de 5 y 7 datos; p = 0,102\n");

    // Without years the heading says so; a check that cannot be made gives its reason only.
    text.clear();
    cli::appendChecksText(text, checkHypotheses({4, 1, 3}, {}, 0.9, std::nullopt), '.');
    const std::string reason =
        ": Hacen falta al menos 4 valores para las pruebas de hipótesis; hay 3.\n";
    std::string expected =
        "\nPruebas de hipótesis (nivel de significación del 5 %; sin años, en el orden del "
        "archivo):\n";
    for (const char* name : CheckNames) expected += "  " + std::string(name) + reason;
    EXPECT_EQ(text, expected);

    // A p below the last decimal is a bound, not "p = 0,000".
    HypothesisChecks tiny;
    MannKendallTest mk;
    mk.p = 2e-6;
    tiny.mannKendall = mk;
    text.clear();
    cli::appendChecksText(text, tiny, ',');
    EXPECT_NE(text.find("Z = 0,000; p < 0,001\n"), std::string::npos) << text;
}

TEST(ChecksOutput, JsonHoldsTheCoresDoubles) {
    const HypothesisChecks h = checkHypotheses(kValues, kYears, 0.9, std::nullopt);
    const jsontest::Value j = parsedField(h);
    EXPECT_EQ(j.keys, (std::vector<std::string>{"fileOrder", "mannKendall", "senSlope", "spearman",
                                                "pettitt", "waldWolfowitz", "lag1", "mannWhitney",
                                                "unavailable", "warnings"}));
    EXPECT_FALSE(j["fileOrder"].boolean);
    struct Figure {
        const char* check;
        const char* key;
        double value;
    };
    const MannKendallTest& mk = h.mannKendall.value();
    const SenSlope& sen = h.senSlope.value();
    const PettittTest& pt = h.pettitt.value();
    const WaldWolfowitzTest& ww = h.waldWolfowitz.value();
    const Lag1Autocorrelation& l1 = h.lag1.value();
    const MannWhitneyTest& mw = h.mannWhitney.value();
    for (const Figure& f : {Figure{"mannKendall", "s", mk.s},
                            {"mannKendall", "variance", mk.variance},
                            {"mannKendall", "z", mk.z},
                            {"mannKendall", "p", mk.p},
                            {"senSlope", "slope", sen.slope},
                            {"senSlope", "lower", sen.lower},
                            {"senSlope", "upper", sen.upper},
                            {"senSlope", "level", 0.9},
                            {"spearman", "rho", h.spearman.value().rho},
                            {"spearman", "p", h.spearman.value().p},
                            {"pettitt", "k", pt.k},
                            {"pettitt", "year", 1960},
                            {"pettitt", "position", 8},
                            {"pettitt", "p", pt.p},
                            {"waldWolfowitz", "r", ww.r},
                            {"waldWolfowitz", "mean", ww.mean},
                            {"waldWolfowitz", "variance", ww.variance},
                            {"waldWolfowitz", "z", ww.z},
                            {"waldWolfowitz", "p", ww.p},
                            {"lag1", "r", l1.r},
                            {"lag1", "lower", l1.lower},
                            {"lag1", "upper", l1.upper},
                            {"mannWhitney", "u", mw.u},
                            {"mannWhitney", "z", mw.z},
                            {"mannWhitney", "p", mw.p},
                            {"mannWhitney", "splitYear", 1960},
                            {"mannWhitney", "splitPosition", 8}}) {
        SCOPED_TRACE(std::string(f.check) + "." + f.key);
        ASSERT_EQ(j[f.check][f.key].type, Type::Number);
        EXPECT_EQ(j[f.check][f.key].number, f.value);  // shortest form reads back exactly
    }
    EXPECT_FALSE(j["mannWhitney"]["exact"].boolean);
    EXPECT_EQ(j["pettitt"]["verdict"].string, "no se detecta cambio");
    EXPECT_EQ(j["mannWhitney"]["verdict"].string,
              "posible falta de homogeneidad: difieren 1950–1960 y 1962–1966");
    EXPECT_TRUE(j["unavailable"].keys.empty());
    ASSERT_EQ(j["warnings"].items.size(), 2U);
    EXPECT_EQ(j["warnings"].items[0].string, "trend");
    EXPECT_EQ(j["warnings"].items[1].string, "inhomogeneity");
}

TEST(ChecksOutput, JsonWithoutYearsAndWithChecksThatCannotBeMade) {
    // File order: no years, the positions stand.
    const jsontest::Value order = parsedField(checkHypotheses(kValues, {}, 0.9, std::nullopt));
    EXPECT_TRUE(order["fileOrder"].boolean);
    EXPECT_EQ(order["pettitt"]["year"].type, Type::Null);
    EXPECT_EQ(order["pettitt"]["position"].number, 8);
    EXPECT_EQ(order["mannWhitney"]["splitYear"].type, Type::Null);

    // All values equal: only Pettitt and Sen can be made; the others are null with their reason.
    const jsontest::Value flat =
        parsedField(checkHypotheses(std::vector<double>(6, 2.5), {}, 0.9, std::nullopt));
    EXPECT_EQ(flat["mannKendall"].type, Type::Null);
    EXPECT_EQ(flat["pettitt"]["k"].number, 0);
    EXPECT_EQ(flat["unavailable"].keys,
              (std::vector<std::string>{"mannKendall", "spearman", "waldWolfowitz", "lag1",
                                        "mannWhitney"}));
    EXPECT_EQ(flat["unavailable"]["lag1"].string,
              "Todos los valores son iguales: la prueba de autocorrelación no se puede calcular.");
    EXPECT_TRUE(flat["warnings"].items.empty());
}

}  // namespace
