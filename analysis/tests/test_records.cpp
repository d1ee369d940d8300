// Kinds of data file: year/value files, decimal commas, files that are not text, and
// daily series reduced to annual maxima by hydrological year.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "helpers.h"
#include "orvalia/analysis.h"
#include "orvalia/numfmt.h"
#include "orvalia/records.h"

namespace orvalia {
namespace {

using test::lines;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Twelve values, one per year from 1960, as lines "year<sep>value".
std::vector<std::string> yearLines(const std::string& sep, const std::string& point = ".",
                                   int step = 1) {
    std::vector<std::string> out;
    for (int i = 0; i < 12; ++i)
        out.push_back(std::to_string(1960 + step * i) + sep + std::to_string(1200 + 37 * i) +
                      point + std::to_string(i % 10));
    return out;
}

std::vector<double> yearValues() {
    std::vector<double> out;
    for (int i = 0; i < 12; ++i) out.push_back(1200 + 37 * i + (i % 10) / 10.0);
    return out;
}

struct YearCase {
    const char* name;
    std::string text;
    int firstYear;
    int step;
    bool decimalCommas;
};

std::ostream& operator<<(std::ostream& os, const YearCase& c) { return os << c.name; }

class YearValueTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearValueTest, ReadsYearsAndValues) {
    const YearCase& c = GetParam();
    const auto r = readRecord(c.text);
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const Record& record = r.value();
    EXPECT_EQ(record.info.kind, RecordKind::YearValues);
    EXPECT_EQ(record.sample.values, yearValues());
    ASSERT_EQ(record.info.years.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(record.info.years[i], c.firstYear + c.step * i);
    EXPECT_EQ(record.info.decimalCommas, c.decimalCommas);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, YearValueTest,
    ::testing::Values(
        // "1960 1281.0" was read as 19601281 when blanks inside a line were skipped.
        YearCase{"Blank", lines(yearLines(" ")), 1960, 1, false},
        YearCase{"Blanks", lines(yearLines("   ")), 1960, 1, false},
        YearCase{"Tab", lines(yearLines("\t")), 1960, 1, false},
        YearCase{"Semicolon", lines(yearLines(";")), 1960, 1, false},
        YearCase{"Comma", lines(yearLines(",")), 1960, 1, false},
        YearCase{"SemicolonDecimalComma", lines(yearLines(";", ",")), 1960, 1, true},
        YearCase{"TabDecimalComma", lines(yearLines("\t", ",")), 1960, 1, true},
        YearCase{"Header", "Año;Caudal (m3/s)\r\n" + lines(yearLines(";"), "\r\n"), 1960, 1, false},
        YearCase{"HeaderLatin1", "A\xD1O\tQ\n" + lines(yearLines("\t")), 1960, 1, false},
        YearCase{"Gaps", lines(yearLines(",", ".", 3)), 1960, 3, false},
        YearCase{"CommentsAndBlankLines",
                 "# estacion: Aswan\n\nyear,flow\n" + lines(yearLines(",")) + "\n\n", 1960, 1,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(YearValue, HeaderGivesUnitsAndCommentsTheStation) {
    const auto r = readRecord("# estacion: Asuán\nyear;caudal (m3/s)\n" + lines(yearLines(";")));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(r.value().info.station, "Asuán");
    EXPECT_EQ(r.value().info.units, "m3/s");
}

struct ErrorCase {
    const char* name;
    std::string text;
    int line;
    const char* messagePiece;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

std::vector<ErrorCase> errorCases() {
    auto with = [](int index, const std::string& line) {
        auto v = yearLines(";");
        v[static_cast<std::size_t>(index)] = line;
        return lines(v);
    };
    auto oneValue = [](int index, const std::string& line) {
        auto v = test::series(12, 10, 1.5);
        for (auto& x : v) x = x.substr(0, x.find('.'));  // integers: no decimal mark
        v[static_cast<std::size_t>(index)] = line;
        return lines(v);
    };
    return {
        {"RepeatedYear", with(4, "1963;1500"), 5, "el año 1963 se repite"},
        {"DecreasingYear", with(6, "1950;1500"), 7, "es anterior"},
        {"BadValue", with(2, "1962;n/d"), 3, "«n/d» del año 1962 no es un valor numérico"},
        {"MissingValue", with(2, "1962;"), 3, "falta el valor del año 1962."},
        {"BlankValue", with(2, "1962;  "), 3, "falta el valor del año 1962."},
        {"ValueWithoutYear", with(8, "1500.5"), 9, "no tiene año"},
        {"ZeroValue", with(3, "1963;0"), 4, "no es mayor que 0"},
        {"ThreeColumns", with(5, "1965;1500;7"), 6, "más de dos columnas"},
        {"UnitsAfterTheValues", lines({"1960 1281.0 m3/s", "1961 1302.5 m3/s"}), 1,
         "más de dos columnas"},
        {"TooFewYears", lines({"1960;10", "1961;12", "1962;13"}), 0, "se necesitan al menos 10"},
        // A one-value file: decimal commas and decimal points mixed.
        {"MixedMarks", oneValue(7, "12.5") + "33,8\n", 13, "mezcla comas decimales"},
        {"MixedMarksCommaFirst", "33,8\n" + oneValue(2, "12.5"), 1, "línea 4"},
        {"NotText",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0",
                     11) +
             "\n1\n",
         0, "no es un archivo de texto"},
        {"ControlBytes", oneValue(3, "12\x01"), 0, "bytes nulos o de control"},
    };
}

class RecordErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RecordErrorTest, NamesTheLine) {
    const ErrorCase& c = GetParam();
    const auto r = readRecord(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().line, c.line) << r.error().message;
    EXPECT_NE(r.error().message.find(c.messagePiece), std::string::npos) << r.error().message;
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordErrorTest, ::testing::ValuesIn(errorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OneValue, DecimalCommasAreReadAsSuchAndSaidOnce) {
    std::vector<std::string> text = {"33,8", "3 3 , 8", "12", "40,25", "1,5E2", "7,"};
    for (int i = 0; i < 6; ++i) text.push_back(std::to_string(20 + i) + ",5");
    const auto r = readRecord(lines(text));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(r.value().info.kind, RecordKind::Values);
    EXPECT_TRUE(r.value().info.decimalCommas);
    const std::vector<double> expected = {33.8, 33.8, 12,   40.25, 150,  7,
                                          20.5, 21.5, 22.5, 23.5,  24.5, 25.5};
    EXPECT_EQ(r.value().sample.values, expected);
    const auto a = analyzeData(lines(text));
    ASSERT_TRUE(a.ok());
    const std::string notice = resultNotice(a.value(), ',');
    const std::string sentence = "las comas se leyeron como separador decimal";
    ASSERT_NE(notice.find(sentence), std::string::npos) << notice;
    EXPECT_EQ(notice.find(sentence, notice.find(sentence) + 1), std::string::npos) << notice;
}

// The notice quotes the first number read with a comma, in each kind of file.
TEST(Records, DecimalCommaNoticeQuotesTheFirstOne) {
    std::vector<std::string> values = {"12", "15", "12,5", "17", "18",
                                       "19", "20", "21",   "22", "23"};
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < values.size(); ++i)
        pairs.push_back(std::to_string(1960 + i) + ";" + values[i]);
    pairs.insert(pairs.begin(), "# estacion: prueba");
    const auto daily =
        readSeries(fileBytes(std::string(ORVALIA_ANALYSIS_TEST_DATA) + "/diario-tres-anios.csv"));
    const auto oneValue = readRecord(lines(values));
    const auto yearValue = readRecord(lines(pairs));
    ASSERT_TRUE(daily.ok() && oneValue.ok() && yearValue.ok());
    for (const auto& [info, example] : std::vector<std::pair<RecordInfo, std::string>>{
             {oneValue.value().info, "«12,5» en la línea 3 se leyó como 12.5."},
             {yearValue.value().info, "«12,5» en la línea 4 se leyó como 12.5."},
             {daily.value(), "«13,70» en la línea 4 se leyó como 13.7."}}) {
        const std::string notice = recordNotice(info, ',');
        EXPECT_EQ(notice.rfind("En este archivo las comas se leyeron como separador decimal: por "
                               "ejemplo, " +
                                   example,
                               0),
                  0u)
            << notice;
    }
}

// "1500,3" lines are values with a decimal comma unless their first numbers go up
// as a record's years do: always, and mostly without gaps.
TEST(OneValue, CommaPairsAreYearsOnlyWhenTheyRunAsYears) {
    const std::vector<std::string> unordered = {"1500,3", "1200,7", "2100,4", "1750,0", "1320,5",
                                                "2210,1", "1180,9", "1999,2", "1640,6", "1405,8"};
    const std::vector<std::string> sorted = {"1180,9", "1200,7", "1320,5", "1405,8", "1500,3",
                                             "1640,6", "1750,0", "1999,2", "2100,4", "2210,1"};
    for (const auto& text : {unordered, sorted}) {
        const auto r = readRecord(lines(text));
        ASSERT_TRUE(r.ok()) << describe(r.error());
        EXPECT_EQ(r.value().info.kind, RecordKind::Values);
        std::string first = text.front();
        first[4] = '.';
        EXPECT_EQ(r.value().sample.values.front(), std::stod(first));
        EXPECT_TRUE(r.value().info.years.empty());
    }
    const auto years =
        readRecord(lines({"1960,1281", "1961,1302", "1962,990", "1964,1500", "1965,870",
                          "1966,1101", "1967,1420", "1968,1333", "1969,1250", "1970,1050"}));
    ASSERT_TRUE(years.ok()) << describe(years.error());
    EXPECT_EQ(years.value().info.kind, RecordKind::YearValues);
    EXPECT_EQ(years.value().info.years[3], 1964);
}

// Files that the one-value rules read keep exactly what those rules give, bit for bit.
TEST(OneValue, FilesWithoutCommasReadAsBefore) {
    std::vector<std::string> texts;
    for (const char* name : {"caudales-rio.txt", "lluvia-24h.txt", "caudales-quebrada.txt"})
        texts.push_back(fileBytes(std::string(ORVALIA_EXAMPLES_DIR) + "/" + name));
    texts.push_back(
        lines({"12 345", "3 3 . 8", "1 2 3", "12 m3/s", "&H1F", "1.5D2", "7", "8", "9", "10"}));
    for (const std::string& text : texts) {
        const auto before = readSample(text);
        const auto now = readRecord(text);
        ASSERT_TRUE(before.ok() && now.ok());
        EXPECT_EQ(now.value().info.kind, RecordKind::Values);
        EXPECT_FALSE(now.value().info.decimalCommas);
        EXPECT_EQ(now.value().sample.values, before.value().values);
        EXPECT_EQ(now.value().sample.sum, before.value().sum);
        EXPECT_EQ(now.value().sample.sumOfLogs, before.value().sumOfLogs);
        EXPECT_TRUE(resultNotice(analyzeData(text).value(), '.').find("comas") ==
                    std::string::npos);
    }
    EXPECT_EQ(readRecord(texts.back()).value().sample.values[0], 12345);
    EXPECT_EQ(readRecord(texts.back()).value().sample.values[1], 33.8);
}

// ---------------------------------------------------------------- daily series

TEST(CivilDates, DayNumbersRoundTrip) {
    EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
    EXPECT_EQ(dayNumber({2000, 3, 1}) - dayNumber({2000, 2, 28}), 2);  // 29 February
    EXPECT_EQ(dayNumber({1900, 3, 1}) - dayNumber({1900, 2, 28}), 1);  // no 29 February
    for (int n = -800000; n < 800000; n += 997) EXPECT_EQ(dayNumber(civilDate(n)), n);
    EXPECT_EQ(isoDate(dayNumber({1999, 10, 1})), "1999-10-01");
    EXPECT_EQ(hydrologicalYear(dayNumber({2000, 9, 30}), 10), 1999);
    EXPECT_EQ(hydrologicalYear(dayNumber({2000, 10, 1}), 10), 2000);
    EXPECT_EQ(hydrologicalYearLabel(1999, 10), "1999-00");
    EXPECT_EQ(hydrologicalYearLabel(2009, 10), "2009-10");
    EXPECT_EQ(hydrologicalYearLabel(1999, 1), "1999");
}

// Three hydrological years: 1999-00 (leap, its maximum on 29 February, 20 values NA),
// 2000-01 (40 dates absent: left out), 2001-02 (15 dates absent and 15 values empty:
// used; its maximum twice).
TEST(DailySeries, FixtureIsReducedByHydrologicalYear) {
    const std::string bytes =
        fileBytes(std::string(ORVALIA_ANALYSIS_TEST_DATA) + "/diario-tres-anios.csv");
    const auto r = readSeries(bytes);
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const RecordInfo& info = r.value();
    EXPECT_EQ(info.kind, RecordKind::Daily);
    EXPECT_EQ(info.station, "Río de prueba en Villaseca");
    EXPECT_EQ(info.units, "m3/s");
    EXPECT_TRUE(info.decimalCommas);
    ASSERT_EQ(info.annualMaxima.size(), 3u);
    const auto& y = info.annualMaxima;
    EXPECT_EQ(y[0].label, "1999-00");
    EXPECT_EQ(y[0].days, 366);
    EXPECT_EQ(y[0].missingDays, 20);
    EXPECT_EQ(y[0].value, 250.5);
    EXPECT_EQ(isoDate(y[0].date), "2000-02-29");
    EXPECT_EQ(y[0].status, AnnualMaximum::Status::Used);
    EXPECT_EQ(y[1].days, 365);
    EXPECT_EQ(y[1].missingDays, 40);
    EXPECT_EQ(y[1].status, AnnualMaximum::Status::TooManyMissing);
    EXPECT_EQ(describeStatus(y[1], info.reduction, ','),
              "dejado fuera: faltan 40 de 365 días (11,0 %), más del 10 %");
    EXPECT_EQ(y[2].missingDays, 30);
    EXPECT_EQ(y[2].status, AnnualMaximum::Status::Used);
    EXPECT_EQ(y[2].value, 99.5);
    EXPECT_EQ(isoDate(y[2].date), "2002-03-10");  // the first of the two days

    ReadOptions keep;
    keep.reduction.keepYears = {2000};
    keep.reduction.maxMissing = 0.05;  // 1999-00 (5,5 %) and 2001-02 (8,2 %) now left out
    const auto kept = readSeries(bytes, keep);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().annualMaxima[0].status, AnnualMaximum::Status::TooManyMissing);
    EXPECT_EQ(kept.value().annualMaxima[1].status, AnnualMaximum::Status::KeptByHand);
    EXPECT_EQ(kept.value().annualMaxima[1].value, 180.25);
    EXPECT_EQ(kept.value().annualMaxima[2].status, AnnualMaximum::Status::TooManyMissing);
}

TEST(DailySeries, CalendarYearsAndSubDailyValues) {
    // Two values a day, in ISO dates with a time; the second of 1 March is larger.
    std::string text = "date,time,value\n";
    for (int n = dayNumber({2003, 1, 1}); n < dayNumber({2005, 1, 1}); ++n) {
        const std::string d = isoDate(n);
        const bool peak = d == "2004-03-01";
        text += d + ",00:00," + (peak ? "50" : "5") + "\n";
        text += d + ",12:00," + (peak ? "60.5" : "NA") + "\n";
    }
    ReadOptions calendar;
    calendar.reduction.waterYearStart = 1;
    const auto r = readSeries(text, calendar);
    ASSERT_TRUE(r.ok()) << describe(r.error());
    const auto& y = r.value().annualMaxima;
    ASSERT_EQ(y.size(), 2u);
    EXPECT_EQ(y[0].label, "2003");
    EXPECT_EQ(y[0].missingDays, 0);
    EXPECT_EQ(y[1].days, 366);
    EXPECT_EQ(y[1].value, 60.5);
    EXPECT_EQ(isoDate(y[1].date), "2004-03-01");
    EXPECT_EQ(r.value().dataLines, 4 * 365 + 2);
}

TEST(DailySeries, ReductionOfDaysIsPure) {
    // A year of which only some days are given; a day given twice counts once with
    // its larger value; a year without values cannot be kept.
    const int start = dayNumber({2010, 10, 1});
    std::vector<DayValue> days;
    for (int i = 0; i < 365; ++i) days.push_back({start + i, 1.0 + i % 3});
    days.push_back({start + 10, 9.0});
    days.push_back({start + 365 + 400, std::nan("")});  // 2012-13: a missing value only
    ReductionOptions options;
    options.keepYears = {2012};
    const auto years = reduceToAnnualMaxima(days, options);
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].missingDays, 0);
    EXPECT_EQ(years[0].value, 9.0);
    EXPECT_EQ(years[1].status, AnnualMaximum::Status::NoData);
    EXPECT_EQ(years[2].status, AnnualMaximum::Status::NoData);
    EXPECT_EQ(reduceToAnnualMaxima(days, options).size(), years.size());
}

// Twelve hydrological years 1990-91 to 2001-02 in ISO dates, one value a day; 1995-96
// loses 45 days (left out), and the peak of each year is on 15 February.
std::string twelveYears(const std::string& sep = ";") {
    std::string text = "# estacion: Río Ejemplo\nFecha" + sep + "Caudal (m3/s)\n";
    for (int n = dayNumber({1990, 10, 1}); n < dayNumber({2002, 10, 1}); ++n) {
        const CivilDate d = civilDate(n);
        if (d.year == 1996 && d.month == 3 && d.day <= 31) continue;
        if (d.year == 1996 && d.month == 4 && d.day <= 14) continue;
        const double peak = 100 + 13.0 * ((d.year * 7) % 11);
        const double v = d.month == 2 && d.day == 15 ? peak : 5 + (n % 17) * 0.5;
        text += isoDate(n) + sep + shortestNumber(v) + "\n";
    }
    return text;
}

TEST(DailySeries, AnalysedAsAOneValueFileOfItsMaximaUsed) {
    const auto daily = analyzeData(twelveYears());
    ASSERT_TRUE(daily.ok()) << describe(daily.error());
    const RecordInfo& info = daily.value().record;
    std::vector<std::string> maxima;
    std::vector<int> years;
    for (const AnnualMaximum& y : info.annualMaxima) {
        if (!y.used()) continue;
        maxima.push_back(shortestNumber(y.value));
        years.push_back(y.year);
    }
    EXPECT_EQ(maxima.size(), 11u);
    EXPECT_EQ(info.years, years);
    EXPECT_EQ(info.annualMaxima[5].label, "1995-96");
    EXPECT_FALSE(info.annualMaxima[5].used());
    const auto plain = analyzeData(lines(maxima));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(displayTexts(daily.value(), ',').grid.media,
              displayTexts(plain.value(), ',').grid.media);
    EXPECT_EQ(daily.value().results.quantile, plain.value().results.quantile);
    const std::string notice = resultNotice(daily.value(), ',');
    EXPECT_NE(notice.find("Serie diaria reducida a 11 máximos anuales por año hidrológico (de "
                          "1990-91 a 2001-02); se dejó fuera 1 año con más del 10 % de días "
                          "sin dato: 1995-96."),
              std::string::npos)
        << notice;
}

TEST(DailySeries, ColumnsByNameOrNumberAndMissingCodes) {
    std::string text = "estacion\tfecha\tcalidad\tq\n";
    for (int n = dayNumber({2000, 10, 1}); n < dayNumber({2001, 10, 1}); ++n) {
        const CivilDate d = civilDate(n);
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.day, d.month, d.year);
        text += std::string("E01\t") + date + "\tB\t" + (d.day == 7 ? "-9999" : "3,5") + "\n";
    }
    ReadOptions options;
    options.missingCodes = {"-9999"};
    const auto r = readSeries(text, options);
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(r.value().annualMaxima[0].missingDays, 12);
    EXPECT_EQ(r.value().annualMaxima[0].value, 3.5);

    options.dateColumn = "2";
    options.valueColumn = "Q";
    EXPECT_TRUE(readSeries(text, options).ok());
    options.valueColumn = "caudal";
    const auto missingColumn = readSeries(text, options);
    ASSERT_FALSE(missingColumn.ok());
    EXPECT_EQ(missingColumn.error().line, 1);
    EXPECT_NE(missingColumn.error().message.find("«caudal» que se indicó para el valor"),
              std::string::npos)
        << missingColumn.error().message;
    // A header of other names over dated lines is a series whose columns must be named.
    const auto otherNames = readRecord("x;y\n2001-01-01;4\n");
    ASSERT_FALSE(otherNames.ok());
    EXPECT_NE(otherNames.error().message.find("no tiene la columna de la fecha"), std::string::npos)
        << otherNames.error().message;

    const auto negative = readSeries(text);  // -9999 not declared missing
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.error().line, 8);
    EXPECT_NE(negative.error().message.find("negativo"), std::string::npos);
}

TEST(DailySeries, BadDatesAndValuesNameTheirLine) {
    const std::string head = "fecha,valor\n2001-01-01,4\n";
    const struct {
        std::string line;
        const char* piece;
    } cases[] = {{"2001-02-30,4", "no es una fecha válida"},
                 {"2001-13-01,4", "no es una fecha válida"},
                 {"2001-01-02,abc", "no es un número ni un dato faltante"},
                 {"2001-01-02", "se esperaban al menos 2"}};
    for (const auto& c : cases) {
        const auto r = readSeries(head + c.line + "\n");
        ASSERT_FALSE(r.ok()) << c.line;
        EXPECT_EQ(r.error().line, 3) << c.line;
        EXPECT_NE(r.error().message.find(c.piece), std::string::npos) << r.error().message;
    }
}

// The usual sub-daily line ("2001-01-01 00:15;4.25") is read by a quicker way than
// the others; every way of writing the same values must give the same reduction, and
// the lines it leaves to the general rules (signs, quotes, blanks, decimal commas,
// missing codes, seconds, other column orders) must be read as before.
TEST(DailySeries, EveryWayOfWritingALineGivesTheSameReduction) {
    struct Form {
        const char* name;
        const char* header;
        std::string (*line)(const std::string& date, const std::string& time,
                            const std::string& value);
    };
    const Form forms[] = {
        {"usual", "fecha;caudal",
         [](const std::string& d, const std::string& t, const std::string& v) {
             return d + " " + t + ";" + v;
         }},
        {"T and comma", "date,value",
         [](const std::string& d, const std::string& t, const std::string& v) {
             return d + "T" + t + "," + v;
         }},
        {"seconds", "fecha;caudal",
         [](const std::string& d, const std::string& t, const std::string& v) {
             return d + " " + t + ":00;" + v;
         }},
        {"quotes and blanks", "fecha;caudal",
         [](const std::string& d, const std::string& t, const std::string& v) {
             return " \"" + d + " " + t + "\" ; \"+" + v + "\" ";
         }},
        {"value first, station after", "caudal;fecha;estacion",
         [](const std::string& d, const std::string& t, const std::string& v) {
             return v + ";" + d + " " + t + ";E1";
         }},
        {"date alone", "fecha;caudal",
         [](const std::string& d, const std::string&, const std::string& v) {
             return d + ";" + v;
         }},
    };
    // 2003-10-01 to 2005-09-30 (2004 a leap year), four values a day; the largest of
    // each day is its last but on the days that end with a missing value or a gap.
    auto series = [](const Form& form) {
        std::string text = std::string(form.header) + "\n";
        for (int n = dayNumber({2003, 10, 1}); n < dayNumber({2005, 10, 1}); ++n) {
            if (n % 50 == 7) continue;  // an absent day
            for (int q = 0; q < 4; ++q) {
                const bool missing = n % 31 == 3 && q == 3;
                const double v = 1 + (n % 97) * 0.125 + q * 0.5;
                const char time[] = {'0', static_cast<char>('0' + q), ':', '1', '5', 0};
                text += form.line(isoDate(n), time, missing ? "9999" : shortestNumber(v)) + "\n";
            }
        }
        return text;
    };
    ReadOptions options;
    options.missingCodes = {"9999.0"};  // the same number as "9999"
    const auto usual = readSeries(series(forms[0]), options);
    ASSERT_TRUE(usual.ok()) << describe(usual.error());
    const auto& years = usual.value().annualMaxima;
    ASSERT_EQ(years.size(), 2u);
    // The values go up by 0.125 a day to the days n % 97 == 96, 1 + 12 + 1.5 at most.
    EXPECT_EQ(years[0].value, 14.5);
    EXPECT_EQ(years[1].days, 365);
    EXPECT_EQ(years[0].days, 366);
    EXPECT_GT(years[0].missingDays, 0);
    for (const Form& form : forms) {
        const auto r = readSeries(series(form), options);
        ASSERT_TRUE(r.ok()) << form.name << ": " << describe(r.error());
        EXPECT_EQ(r.value().dataLines, usual.value().dataLines) << form.name;
        ASSERT_EQ(r.value().annualMaxima.size(), years.size()) << form.name;
        for (std::size_t i = 0; i < years.size(); ++i) {
            const AnnualMaximum& a = r.value().annualMaxima[i];
            EXPECT_EQ(a.value, years[i].value) << form.name;
            EXPECT_EQ(a.date, years[i].date) << form.name;
            EXPECT_EQ(a.missingDays, years[i].missingDays) << form.name;
        }
        EXPECT_FALSE(r.value().decimalCommas) << form.name;
    }
    // Past many usual lines: a decimal comma is still read and told, and a negative
    // value, a bad time or a missing column still name their line.
    const std::string head = "fecha;caudal\n2001-01-01 00:00;4.5\n2001-01-01 00:15;4\n";
    const auto comma = readSeries(head + "2001-01-01 00:30;7,25\n");
    ASSERT_TRUE(comma.ok()) << describe(comma.error());
    EXPECT_TRUE(comma.value().decimalCommas);
    EXPECT_EQ(comma.value().annualMaxima[0].value, 7.25);
    for (const char* bad : {"2001-01-01 00:30;-4", "2001-01-01 0a:30;4", "2001-01-01 00:30",
                            "2001-01-01 00:30;4x", "2001-01-01 00:30;inf"}) {
        const auto r = readSeries(head + bad + "\n");
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().line, 4) << bad;
    }
}

TEST(DailySeries, FileIsStreamedWithTheSameResultAsItsBytes) {
    // Larger than one read piece, with CR LF line ends that fall across pieces.
    std::string text = twelveYears();
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string big;
    big = "fecha;hora;caudal\r\n";
    for (int n = dayNumber({1990, 10, 1}); n < dayNumber({2002, 10, 1}); ++n)
        for (int h = 0; h < 24; ++h)
            big += isoDate(n) + ";" + std::to_string(h) + ":00;" +
                   shortestNumber(5 + (n % 23) * 0.25 + h * 0.01 + (n % 365 == 40 ? 90 : 0)) +
                   "\r\n";
    ASSERT_GT(big.size(), 2u << 20);  // more than two read pieces
    const auto path = std::filesystem::temp_directory_path() /
                      ("orvalia-series-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".csv");
    for (const std::string* bytes : {&crlf, &big}) {
        std::ofstream(path, std::ios::binary) << *bytes;
        const auto fromFile = analyzeFile(path.string());
        const auto fromBytes = analyzeData(*bytes);
        ASSERT_TRUE(fromFile.ok()) << describe(fromFile.error());
        ASSERT_TRUE(fromBytes.ok());
        EXPECT_EQ(fromFile.value().sample.values, fromBytes.value().sample.values);
        EXPECT_EQ(fromFile.value().record.years, fromBytes.value().record.years);
        EXPECT_EQ(fromFile.value().record.dataLines, fromBytes.value().record.dataLines);
    }
    // A fault deep in a streamed file is reported on its line.
    big += "2002-10-01;00:00;x\r\n";
    std::ofstream(path, std::ios::binary) << big;
    const auto bad = analyzeFile(path.string());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().line, 12 * 365 * 24 + 3 * 24 + 2);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace orvalia
