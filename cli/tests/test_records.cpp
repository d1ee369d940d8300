// orvalia-cli on records with years and on daily series: the reading options, the
// years and annual maxima of --extended, and the notices beside the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "helpers.h"
#include "json_reader.h"
#include "orvalia/numfmt.h"
#include "orvalia/records.h"

namespace {

using clitest::Outcome;
using clitest::run;
using orvalia::CivilDate;
using orvalia::dayNumber;

// Twelve hydrological years 1990-91 to 2001-02, one value a day, in DD/MM/YYYY with a
// decimal comma; 1995-96 lacks 45 days (March and half of April 1996), 1993-94 has
// its 20 December values marked -9999. The yearly peak is on 15 February.
std::string dailySeries() {
    std::string text = "# estacion: Río Ejemplo en La Presa\nestacion;fecha;caudal (m3/s)\n";
    for (int n = dayNumber({1990, 10, 1}); n < dayNumber({2002, 10, 1}); ++n) {
        const CivilDate d = orvalia::civilDate(n);
        if (d.year == 1996 && (d.month == 3 || (d.month == 4 && d.day <= 14))) continue;
        const double peak = 100 + 13.0 * ((d.year * 7) % 11);
        const double v = d.month == 2 && d.day == 15 ? peak : 5 + (n % 17) * 0.5;
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.day, d.month, d.year);
        std::string value = orvalia::shortestNumber(v, ',');
        if (d.year == 1993 && d.month == 12 && d.day <= 20) value = "-9999";
        text += std::string("E085;") + date + ";" + value + "\n";
    }
    return text;
}

// The output with every mention of `path` taken out.
std::string withoutPath(std::string out, const std::string& path) {
    for (std::size_t at; (at = out.find(path)) != std::string::npos;) out.erase(at, path.size());
    return out;
}

jsontest::Value onlyFile(const Outcome& r) {
    const jsontest::Value doc = jsontest::parse(r.out);
    EXPECT_EQ(doc.items.size(), 1u);
    return doc.items.at(0);
}

// "1960 1281.0" lines were read as 19601281: now a year and a value.
TEST(CliRecords, YearValueFileGivesItsYears) {
    clitest::ScratchFolder folder;
    std::string text;
    std::string values;
    for (int i = 0; i < 12; ++i) {
        const std::string v = std::to_string(100 + 61 * i) + ".5";
        text += std::to_string(1960 + i + (i > 5 ? 2 : 0)) + " " + v + "\n";  // 1966, 1967 missing
        values += v + "\n";
    }
    clitest::writeBytes(folder / "anual.txt", text);
    clitest::writeBytes(folder / "valores.txt", values);
    const Outcome years = run(
        {"--format", "json", "--extended", "--replicates", "100", (folder / "anual.txt").string()});
    ASSERT_EQ(years.status, 0) << years.err;
    EXPECT_EQ(years.err, "");
    const auto file = onlyFile(years);
    ASSERT_EQ(file["years"].items.size(), 12u);
    EXPECT_EQ(file["years"].items[6].number, 1968);
    EXPECT_EQ(file["mean"].number, onlyFile(run({"--format", "json", "--extended", "--replicates",
                                                 "100", (folder / "valores.txt").string()}))["mean"]
                                       .number);

    const Outcome textOut =
        run({"--extended", "--replicates", "100", (folder / "anual.txt").string()});
    EXPECT_NE(
        textOut.out.find("Años del registro: de 1960 a 1973, 12 con dato; faltan 1966, 1967."),
        std::string::npos)
        << textOut.out;
    // Without --extended the output is that of the values alone, bar the path.
    const Outcome plain = run({(folder / "anual.txt").string()});
    const Outcome alone = run({(folder / "valores.txt").string()});
    EXPECT_EQ(withoutPath(plain.out, (folder / "anual.txt").string()),
              withoutPath(alone.out, (folder / "valores.txt").string()));
}

// The Nile at Aswan, 1871-1970 (datasets::Nile): the flow falls after 1898, the
// change point every study of the series names.
TEST(CliRecords, NileChecksNameTheChangeAfter1898) {
    const Outcome r = run(
        {"--format", "json", "--extended", "--replicates", "100", clitest::fixture("nile.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto checks = onlyFile(r)["checks"];
    EXPECT_FALSE(checks["fileOrder"].boolean);
    EXPECT_EQ(checks["pettitt"]["year"].number, 1898);
    EXPECT_LT(checks["pettitt"]["p"].number, 1e-5);
    bool warned = false;
    for (const auto& code : checks["warnings"].items) warned |= code.string == "change-point";
    EXPECT_TRUE(warned);

    const Outcome text = run({"--extended", "--replicates", "100", clitest::fixture("nile.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("1898"), std::string::npos) << text.out;
}

TEST(CliRecords, DecimalCommasAreToldOnceOnTheErrorOutput) {
    clitest::ScratchFolder folder;
    std::string commas;
    std::string points;
    for (int i = 0; i < 15; ++i) {
        commas += std::to_string(30 + 7 * i) + "," + std::to_string(i % 10) + "\n";
        points += std::to_string(30 + 7 * i) + "." + std::to_string(i % 10) + "\n";
    }
    clitest::writeBytes(folder / "comas.txt", commas);
    clitest::writeBytes(folder / "puntos.txt", points);
    for (const char* format : {"text", "csv", "json"}) {
        const Outcome c = run({"--format", format, (folder / "comas.txt").string()});
        const Outcome p = run({"--format", format, (folder / "puntos.txt").string()});
        ASSERT_EQ(c.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(c.err, (folder / "comas.txt").string() + ": En este archivo las comas se " +
                             "leyeron como separador decimal: por ejemplo, «30,0» en la línea 1 " +
                             "se leyó como 30.\n");
        // The same figures as the file written with points.
        EXPECT_EQ(withoutPath(c.out, (folder / "comas.txt").string()),
                  withoutPath(p.out, (folder / "puntos.txt").string()))
            << format;
    }
    clitest::writeBytes(folder / "mezcla.txt", points + "12,5\n");
    const Outcome mixed = run({(folder / "mezcla.txt").string()});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("mezcla.txt:16: el archivo mezcla comas decimales"), std::string::npos)
        << mixed.err;
}

TEST(CliRecords, DailySeriesReducedWithTheReadingOptions) {
    clitest::ScratchFolder folder;
    const std::string path = (folder / "diario.csv").string();
    clitest::writeBytes(path, dailySeries());
    const std::vector<std::string> common = {
        "--format", "json", "--extended", "--replicates", "100", "--missing-code", "-9999"};
    auto runWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(path);
        return run(args);
    };

    const Outcome r = runWith({});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto file = onlyFile(r);
    EXPECT_EQ(file["count"].number, 11);
    EXPECT_EQ(file["station"].string, "Río Ejemplo en La Presa");
    EXPECT_EQ(file["units"].string, "m3/s");
    const auto& maxima = file["annualMaxima"].items;
    ASSERT_EQ(maxima.size(), 12u);
    const auto& left = maxima[5];
    EXPECT_EQ(left["year"].number, 1995);
    EXPECT_EQ(left["label"].string, "1995-96");
    EXPECT_EQ(left["missingDays"].number, 45);
    EXPECT_FALSE(left["used"].boolean);
    EXPECT_EQ(left["reason"].string, "dejado fuera: faltan 45 de 366 días (12.3 %), más del 10 %");
    EXPECT_EQ(maxima[3]["missingDays"].number, 20);  // the -9999 of December 1993
    EXPECT_TRUE(maxima[3]["used"].boolean);
    EXPECT_EQ(maxima[0]["date"].string, "1991-02-15");
    EXPECT_EQ(maxima[0]["value"].number, 100 + 13.0 * ((1991 * 7) % 11));
    ASSERT_EQ(file["years"].items.size(), 11u);
    EXPECT_EQ(file["years"].items[5].number, 1996);
    EXPECT_NE(r.err.find("diario.csv: Serie diaria reducida a 11 máximos anuales por año "
                         "hidrológico (de 1990-91 a 2001-02); se dejó fuera 1 año con más del "
                         "10 % de días sin dato: 1995-96."),
              std::string::npos)
        << r.err;

    const auto kept = onlyFile(runWith({"--keep-year", "1995"}));
    EXPECT_EQ(kept["count"].number, 12);
    EXPECT_TRUE(kept["annualMaxima"].items[5]["used"].boolean);
    EXPECT_EQ(kept["annualMaxima"].items[5]["reason"].string.rfind("conservado a mano", 0), 0u);
    EXPECT_EQ(onlyFile(runWith({"--max-missing", "0.2"}))["count"].number, 12);
    EXPECT_EQ(onlyFile(runWith({"--max-missing", "0.05", "--date-column", "2", "--value-column",
                                "CAUDAL"}))["count"]
                  .number,
              10);  // 1993-94 (20 of 365 days) is left out too
    const auto calendar = onlyFile(runWith({"--water-year-start", "1"}));
    EXPECT_EQ(calendar["annualMaxima"].items[0]["label"].string, "1990");

    // The text output shows the reduction as a table.
    const Outcome text =
        run({"--extended", "--replicates", "100", "--missing-code", "-9999", path});
    EXPECT_NE(text.out.find("Máximos anuales de la serie diaria por año hidrológico"),
              std::string::npos);
    EXPECT_NE(text.out.find("1995-96"), std::string::npos);
    // Without the code the first -9999 is a negative value, an error on its line.
    const Outcome noCode = run({path});
    EXPECT_EQ(noCode.status, 1);
    EXPECT_NE(
        noCode.err.find("diario.csv:" +
                        std::to_string(3 + dayNumber({1993, 12, 1}) - dayNumber({1990, 10, 1})) +
                        ": el valor «-9999» es negativo"),
        std::string::npos)
        << noCode.err;
}

// --split-year puts Mann–Whitney's split where the user says (the first part ends
// with it), checked against R:
//   x <- as.numeric(Nile); wilcox.test(x[1:50], x[51:100], exact = FALSE)
//   W = 1777, p-value = 0.0002835896
// A year that leaves a side empty, or a record without years, gives the core's
// reason in the output and on the error output; a year that is no year is a usage error.
TEST(CliRecords, SplitYearOfMannWhitney) {
    const std::string nile = clitest::fixture("nile.txt");
    const Outcome r = run(
        {"--format", "json", "--extended", "--replicates", "100", "--split-year", "1920", nile});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto w = onlyFile(r)["checks"]["mannWhitney"];
    EXPECT_EQ(w["splitYear"].number, 1920);
    EXPECT_EQ(w["splitPosition"].number, 50);
    EXPECT_EQ(w["u"].number, 1777);
    EXPECT_NEAR(w["p"].number, 0.0002835896, 1e-10);
    const Outcome text = run({"--extended", "--replicates", "100", "--split-year=1920", nile});
    EXPECT_NE(text.out.find("difieren 1871–1920 y 1921–1970"), std::string::npos) << text.out;

    clitest::ScratchFolder folder;
    clitest::writeBytes(folder / "valores.txt", "10\n14\n9\n21\n17\n12\n15\n11\n19\n13\n16\n");
    const struct {
        std::string file;
        const char* year;
        const char* reason;
    } outside[] = {{nile, "1970",
                    "El año de división (1970) debe dejar datos a ambos lados: "
                    "entre 1871 y 1969."},
                   {nile, "1850", "entre 1871 y 1969"},
                   {(folder / "valores.txt").string(), "1990", "Los datos no tienen años"}};
    for (const auto& c : outside) {
        const Outcome o = run({"--format", "json", "--extended", "--replicates", "100",
                               "--split-year", c.year, c.file});
        ASSERT_EQ(o.status, 0) << o.err;
        const auto checks = onlyFile(o)["checks"];
        EXPECT_EQ(checks["mannWhitney"].type, jsontest::Value::Type::Null) << c.year;
        EXPECT_NE(checks["unavailable"]["mannWhitney"].string.find(c.reason), std::string::npos)
            << checks["unavailable"]["mannWhitney"].string;
        EXPECT_NE(o.err.find(c.file + ": --split-year: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    }

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--extended", "--split-year", "18x", nile},
          std::vector<std::string>{"--extended", "--split-year", "0", nile},
          std::vector<std::string>{"--split-year", "1920", nile},
          std::vector<std::string>{"--extended", "--split-year", "1900", "--split-year=1920",
                                   nile}}) {
        const Outcome u = run(args);
        EXPECT_EQ(u.status, orvalia::cli::kExitUsage) << args[1] << args[2];
        EXPECT_NE(u.err.find("--split-year"), std::string::npos) << u.err;
        EXPECT_EQ(u.out, "");
    }
}

TEST(CliRecords, ReadingOptionsAreChecked) {
    const struct {
        std::vector<std::string> args;
        const char* piece;
    } cases[] = {
        {{"--water-year-start", "13", "x.txt"}, "--water-year-start"},
        {{"--water-year-start", "0", "x.txt"}, "--water-year-start"},
        {{"--max-missing", "1", "x.txt"}, "--max-missing"},
        {{"--max-missing", "0,1", "x.txt"}, "--max-missing"},
        {{"--keep-year", "1999-00", "x.txt"}, "--keep-year"},
        {{"--date-column", "", "x.txt"}, "falta el valor de --date-column"},
        {{"--value-column=a", "--value-column=b", "x.txt"}, "más de una vez"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, orvalia::cli::kExitUsage) << c.args[0];
        EXPECT_NE(r.err.find(c.piece), std::string::npos) << r.err;
    }
    EXPECT_EQ(orvalia::cli::parseArgs({"--keep-year", "1990", "--keep-year=1995", "x.txt"})
                  .options.read.reduction.keepYears,
              (std::vector<int>{1990, 1995}));
}

TEST(CliRecords, BinaryFileIsNoText) {
    clitest::ScratchFolder folder;
    clitest::writeBytes(folder / "programa", std::string("\x7F"
                                                         "ELF\x02\x01\x01\0\0\0",
                                                         10) +
                                                 std::string(200, '\0'));
    const Outcome r = run({(folder / "programa").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, (folder / "programa").string() + ": " + orvalia::kNotTextMessage + "\n");
}

// The reduction's text table: the words of "Usado" and "Motivo" start under their
// headers, as the years do under "Año"; the figures end under theirs.
TEST(CliRecords, ReductionTableAlignsWordsLeftAndFiguresRight) {
    clitest::ScratchFolder folder;
    const std::string path = (folder / "diario.csv").string();
    clitest::writeBytes(path, dailySeries());
    const Outcome r = run({"--extended", "--replicates", "100", "--missing-code", "-9999", path});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lineFrom = [&](const std::string& start) {
        const std::size_t at = r.out.find("\n" + start);
        if (at == std::string::npos) return std::string();
        return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    };
    const std::string header = lineFrom("Año ");
    const std::string row = lineFrom("1995-96 ");
    ASSERT_FALSE(header.empty() || row.empty()) << r.out;
    // The screen column of a piece: the characters before it, not their UTF-8 bytes.
    auto column = [](const std::string& line, const std::string& piece) {
        const std::size_t at = line.find(piece);
        if (at == std::string::npos) return -1;
        int characters = 0;
        for (std::size_t i = 0; i < at; ++i)
            characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        return characters;
    };
    EXPECT_EQ(column(row, "  no ") + 2, column(header, "Usado")) << header << "\n" << row;
    EXPECT_EQ(column(row, "dejado fuera: faltan 45 de 366 días"), column(header, "Motivo"))
        << header << "\n"
        << row;
    EXPECT_EQ(column(row, "1996-02-15") + 10, column(header, "Fecha") + 5) << header << "\n" << row;
}

}  // namespace
