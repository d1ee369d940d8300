// Number texts and the report's exact bytes.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "orvalia/numfmt.h"
#include "orvalia/report.h"

namespace orvalia {
namespace {

struct FormatCase {
    double value;
    std::string_view pattern;
    char separator;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.value << " as " << c.pattern << " -> " << c.text;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, Formats) {
    const auto& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, c.pattern, c.separator), c.text) << c.value << " " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatTest,
    ::testing::Values(
        // Half away from zero on the 15-digit decimal form, as a person rounds.
        FormatCase{2.675, "#0.00", '.', "2.68"}, FormatCase{36.2775, "#0.000", '.', "36.278"},
        FormatCase{-2.675, "#0.00", '.', "-2.68"}, FormatCase{1.005, "#0.00", '.', "1.01"},
        FormatCase{0.125, "#0.00", '.', "0.13"}, FormatCase{9.995, "#0.00", '.', "10.00"},
        FormatCase{999.9996, "#0.000", '.', "1000.000"},
        // A negative value that rounds to zero has no minus sign.
        FormatCase{-0.001, "#0.00", '.', "0.00"}, FormatCase{-0.004, "##.00", '.', ".00"},
        FormatCase{-0.5, "#0.000", '.', "-0.500"},
        // "#" before the point: no leading zero below 1.
        FormatCase{0.75, "##.00", '.', ".75"}, FormatCase{0.75, "##0.00", '.', "0.75"},
        FormatCase{0, "##.00", ',', ",00"}, FormatCase{0, "#0.000", '.', "0.000"},
        FormatCase{1234.567, "#0.00", '.', "1234.57"}, FormatCase{1234.5, "##0.00", ',', "1234,50"},
        FormatCase{1234567.891, "##.00", '.', "1234567.89"},  // no grouping
        FormatCase{52.5, "#.0", '.', "52.5"}, FormatCase{0, "#.0", '.', ".0"},
        FormatCase{7.5, "#.0", ',', "7,5"}, FormatCase{1000, "##0", '.', "1000"},
        FormatCase{2.5, "##0", '.', "3"}, FormatCase{1e-9, "#0.00", '.', "0.00"},
        FormatCase{0.005, "#0.00", '.', "0.01"},
        FormatCase{3.0e15, "#0.0", '.', "3000000000000000.0"}));

// The shortest form that reads back is the text of std::to_chars, the standard
// library's own shortest writer, for every kind of double: a quick way is taken only
// where the number allows it, and to_chars elsewhere.
TEST(ShortestNumber, WritesWhatToCharsWrites) {
    std::mt19937_64 random(7);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto fromBits = [&] {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    // Each family draws one double; both signs of each are checked, and both of its
    // neighbours.
    const std::vector<std::pair<const char*, std::function<double()>>> families = {
        {"any bits", fromBits},
        {"magnitudes from 1e-8 to 1e18", [&] { return std::pow(10.0, uniform(-8, 18)); }},
        {"flows and rainfalls", [&] { return uniform(0.1, 5000); }},
        {"few decimals",
         [&] {
             return static_cast<double>(random() % 100000) /
                    std::pow(10.0, static_cast<double>(random() % 12));
         }},
        {"whole numbers", [&] { return static_cast<double>(random() >> (random() % 64)); }},
        {"powers of two", [&] { return std::ldexp(1.0, static_cast<int>(random() % 200) - 100); }},
        {"powers of ten", [&] { return std::pow(10.0, static_cast<double>(random() % 40) - 20); }},
    };
    auto reference = [](double v) {
        char buffer[64];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    };
    for (const auto& [family, draw] : families) {
        int mismatches = 0;
        for (int i = 0; i < 20000 && mismatches < 5; ++i) {
            const double x = draw();
            if (!std::isfinite(x)) continue;
            for (const double v : {x, -x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)}) {
                const std::string expected = reference(v);
                if (shortestNumber(v) == expected) continue;
                ++mismatches;
                ADD_FAILURE() << family << ": " << std::hexfloat << v << " gives "
                              << shortestNumber(v) << ", to_chars " << expected;
            }
        }
    }
}

TEST(ShortestNumber, SpecialValuesAndTheDecimalSeparator) {
    const struct {
        double value;
        char separator;
        const char* text;
    } cases[] = {
        {0.0, '.', "0"},
        {-0.0, '.', "-0"},
        {std::numeric_limits<double>::infinity(), '.', "inf"},
        {-std::numeric_limits<double>::infinity(), '.', "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), '.', "nan"},
        {1234.5678, ',', "1234,5678"},
        {-0.015625, ',', "-0,015625"},
        {1.5e-5, ',', "1,5e-05"},
        {1e300 / 3, ',', "3,3333333333333335e+299"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestNumber(c.value, c.separator), c.text);
        std::string appended = "x";
        appendShortestNumber(appended, c.value, c.separator);
        EXPECT_EQ(appended, std::string("x") + c.text);
    }
}

// Figures in the tables and warnings: the pattern below 1e15, three significant
// digits and an exponent from there on, with the locale's separator.
TEST(FormatFigure, ExponentFormFromTheThreshold) {
    EXPECT_EQ(formatFigure(999999999999999.0, "#0.00", ','), "999999999999999,00");
    EXPECT_EQ(formatFigure(1e15, "#0.00", ','), "1,00e15");
    EXPECT_EQ(formatFigure(1.99e234, "#0.00", ','), "1,99e234");
    EXPECT_EQ(formatFigure(-3.7187809947038463e99, "#0.000", '.'), "-3.72e99");
    EXPECT_EQ(formatFigure(12.345, "#0.0", ','), "12,3");
    EXPECT_EQ(formatFigure(std::numeric_limits<double>::infinity(), "#0.0", ','), "Inf");
}

TEST(ParseNumber, ReadsDisplayTextsBack) {
    EXPECT_EQ(parseNumber("135.27", '.'), 135.27);
    EXPECT_EQ(parseNumber("135,27", ','), 135.27);
    EXPECT_EQ(parseNumber(".50", '.'), 0.5);
    EXPECT_EQ(parseNumber("-1234.50", '.'), -1234.5);
    EXPECT_EQ(parseNumber(" 60.00 ", '.'), 60.0);
    EXPECT_EQ(parseNumber("1000", ','), 1000.0);
    for (const char* bad : {"", " ", "abc", "1.5.2", "1,5", "-", ",", "12a", "1e3"})
        EXPECT_FALSE(parseNumber(bad, '.').has_value()) << bad;
    EXPECT_FALSE(parseNumber("135.27", ',').has_value());
}

// The level as the percentage people write: as few decimals as give the level back,
// not the binary noise of level × 100 (0.07 × 100 is 7.000000000000001).
TEST(LevelPercentText, FewestDecimalsThatGiveTheLevelBack) {
    for (const auto& [level, text] :
         std::vector<std::pair<double, std::string>>{{0.9, "90"},
                                                     {0.95, "95"},
                                                     {0.975, "97,5"},
                                                     {0.999, "99,9"},
                                                     {0.9999999, "99,99999"},
                                                     {0.07, "7"},
                                                     {0.123456789, "12,3456789"},
                                                     {1.0, "100"},
                                                     {0.00001, "0,001"},
                                                     {1e-300, "1e-298"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(levelPercentText(level, ','), text);
    }
    EXPECT_EQ(levelPercentText(0.975, '.'), "97.5");
}

TEST(DecimalSeparator, FromTheLocaleName) {
    for (const char* comma : {"es_ES.UTF-8", "es_AR", "de_DE@euro", "fr_CA.UTF-8", "pt_BR", "ru_RU",
                              "en_ZA.UTF-8", "es"})
        EXPECT_EQ(decimalSeparatorForLocale(comma), ',') << comma;
    for (const char* point : {"", "C", "POSIX", "C.UTF-8", "en_US.UTF-8", "en_GB", "es_MX.UTF-8",
                              "de_CH.UTF-8", "ja_JP", "zh_CN.UTF-8"})
        EXPECT_EQ(decimalSeparatorForLocale(point), '.') << point;
}

GridTexts sampleGrid() {
    GridTexts g = emptyGridTexts();
    const char* gumbel[] = {"5.09",  "8.70",  "11.10", "14.12",  "16.36",
                            "18.59", "20.81", "23.73", "1234.50"};
    const char* lpiii[] = {"5.13",  "8.44",  "10.29", "12.17", "13.29",
                           "14.21", "14.98", "15.79", "-3.20"};
    const char* sqrt[] = {".75",   "6.91",  "8.71",  "11.23", "13.28",
                          "15.46", "17.79", "21.07", "23.73"};
    const char* media[] = {"4.92",  "8.02",  "10.03", "12.51", "14.31",
                           "16.09", "17.86", "20.20", "418.01"};
    for (int r = 0; r < kPeriodCount; ++r) {
        g.gumbel[r] = gumbel[r];
        g.lpiii[r] = lpiii[r];
        g.sqrt[r] = sqrt[r];
        g.media[r] = media[r];
    }
    return g;
}

TEST(Report, ExactBytes) {
    const std::string expected =
        "             Tr            Gumbel         LPIII         SQRT         Media \r\n"
        "            ----          --------       -------       ------       ------- \r\n"
        "              2             5.09          5.13          0.75          4.92\r\n"
        "              5             8.70          8.44          6.91          8.02\r\n"
        "              10            11.10         10.29         8.71          10.03\r\n"
        "              25            14.12         12.17         11.23         12.51\r\n"
        "              50            16.36         13.29         13.28         14.31\r\n"
        "              100           18.59         14.21         15.46         16.09\r\n"
        "              200           20.81         14.98         17.79         17.86\r\n"
        "              500           23.73         15.79         21.07         20.20\r\n"
        "              1000          1234.50       -3.20         23.73         418.01\r\n";
    EXPECT_EQ(buildReport(sampleGrid(), '.'), expected);
}

TEST(Report, DecimalCommaSameColumns) {
    GridTexts g = sampleGrid();
    for (auto* column : {&g.gumbel, &g.lpiii, &g.sqrt, &g.media})
        for (auto& cell : *column)
            for (auto& ch : cell)
                if (ch == '.') ch = ',';
    std::string expected = buildReport(sampleGrid(), '.');
    for (std::size_t i = expected.find("\r\n", 77) + 2; i < expected.size();
         ++i)  // past the headers
        if (expected[i] == '.') expected[i] = ',';
    EXPECT_EQ(buildReport(g, ','), expected);
}

TEST(Report, HeaderLengthsAndTheHundredYearRow) {
    const std::string report = buildReport(sampleGrid(), '.');
    EXPECT_EQ(report.find("\r\n"), 75u);
    EXPECT_EQ(report.find("\r\n", 77), 77u + 76u);
    GridTexts g = emptyGridTexts();
    g.gumbel[5] = "135.27";
    g.lpiii[5] = "141.02";
    g.sqrt[5] = "150.90";
    g.media[5] = "142.40";
    const std::string row = std::string(14, ' ') + "100" + std::string(11, ' ') + "135.27" +
                            std::string(8, ' ') + "141.02" + std::string(8, ' ') + "150.90" +
                            std::string(8, ' ') + "142.40\r\n";
    EXPECT_NE(buildReport(g, '.').find(row), std::string::npos);
    EXPECT_EQ(row.size(), 76u + 2u);
}

TEST(Report, BeforeAnyAnalysisAndLongItems) {
    // Empty cells are written as they stand; the print zones still advance past them.
    const std::string empty = buildReport(emptyGridTexts(), '.');
    for (const char* period : {"2", "1000"}) {
        std::string row = std::string(14, ' ') + period;
        row.resize(70, ' ');
        EXPECT_NE(empty.find("\r\n" + row + "\r\n"), std::string::npos) << period;
    }

    // An item of 14 characters pushes the next one to the following zone start.
    GridTexts g = sampleGrid();
    g.gumbel[0] = "12345678901.25";
    const std::string row = std::string(14, ' ') + "2" + std::string(13, ' ') + "12345678901.25" +
                            std::string(14, ' ') + "5.13" + std::string(10, ' ') + "0.75" +
                            std::string(10, ' ') + "4.92\r\n";
    EXPECT_NE(buildReport(g, '.').find(row), std::string::npos);
}

}  // namespace
}  // namespace orvalia
