// The command as a whole, run in-process: options, exit statuses, the text output
// and the handling of files that fail among good ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "helpers.h"
#include "orvalia/analysis.h"
#include "orvalia/version.h"

namespace {

using clitest::fixture;
using clitest::Outcome;
using clitest::run;
using clitest::screenWidth;
using clitest::splitLines;
using orvalia::cli::runCli;

orvalia::DisplayTexts analysed(const std::string& path, char sep) {
    return orvalia::displayTexts(clitest::analysed(path), sep);
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(CliUsage, BadCommandLinesExitTwoWithUsageAndNoOutput) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", fixture("good.txt")},
        {"-x", fixture("good.txt")},
        {"--format"},
        {fixture("good.txt"), "--format", "xml"},
        {"--format=", fixture("good.txt")},
        {"--format", "csv", "--format", "json", fixture("good.txt")},
        {fixture("good.txt"), "--report"},
        {"--report", "", fixture("good.txt")},
        {"--report", "r.txt"},
        {"--report", "r.txt", fixture("good.txt"), fixture("other-crlf.txt")},
        {"--report", "a.txt", "--report", "b.txt", fixture("good.txt")},
        {"--bogus", "--help"},
        {"--threads", "0", fixture("good.txt")},
        {"--threads=-1", fixture("good.txt")},
        {"--threads", "dos", fixture("good.txt")},
        {"--threads", "2.5", fixture("good.txt")},
        {"--threads", "1025", fixture("good.txt")},
        {"--threads", "2", "--threads", "3", fixture("good.txt")},
        {fixture("good.txt"), "--threads"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += " [" + a + "]";
        SCOPED_TRACE(joined);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, orvalia::cli::kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("orvalia-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Uso: orvalia-cli"), std::string::npos) << r.err;
    }
}

TEST(CliUsage, HelpAndVersionExitZeroBeforeAnyFileIsRead) {
    const Outcome help = run({"--help", "no-such-file.txt"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Uso: orvalia-cli", 0), 0u);
    for (const char* option : {"--format", "--report", "--threads", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const Outcome version = run({"no-such-file.txt", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("orvalia-cli ") + orvalia::kVersion + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CliUsage, OptionValuesAfterEqualsAndDoubleDashEndsOptions) {
    const Outcome csv = run({"--format=csv", fixture("good.txt")});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("path,", 0), 0u);

    const Outcome threads = run({"--threads=3", fixture("good.txt")});
    EXPECT_EQ(threads.status, 0) << threads.err;
    EXPECT_EQ(threads.out, run({fixture("good.txt")}).out);
    const Outcome zero = run({"--threads", "0", fixture("good.txt")});
    EXPECT_EQ(zero.err.rfind("orvalia-cli: el número de hilos de --threads debe ser un entero "
                             "entre 1 y 1024, y se indicó «0».\n",
                             0),
              0u)
        << zero.err;

    // After "--" an argument that looks like an option is a data file.
    const Outcome r = run({"--", "--format"});
    EXPECT_EQ(r.status, orvalia::cli::kExitFailure);
    EXPECT_EQ(r.err.rfind("--format: ", 0), 0u) << r.err;
}

// Splits the text block of one file into its parts and checks them against the
// core's display texts.
void expectTextBlock(const std::vector<std::string>& lines, std::size_t first,
                     const std::string& path, const orvalia::DisplayTexts& t) {
    ASSERT_GE(lines.size(), first + 16);
    EXPECT_EQ(lines[first], path);

    const std::pair<std::string, std::string> stats[] = {
        {"Número de Datos =", t.count},
        {"Media =", t.mean},
        {"Desviación Estándar =", t.stdDev},
        {"Coef.Skew LPIII =", t.logSkew},
        {"Coef. de Variación =", t.coefVariation},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string& line = lines[first + 1 + i];
        EXPECT_EQ(line.rfind(stats[i].first + " ", 0), 0u) << line;
        EXPECT_EQ(words(line.substr(stats[i].first.size())),
                  std::vector<std::string>{stats[i].second})
            << line;
        // The values are right-aligned: every line is as wide on screen as the first.
        EXPECT_EQ(screenWidth(line), screenWidth(lines[first + 1])) << line;
    }

    const std::string& head = lines[first + 6];
    EXPECT_EQ(words(head), (std::vector<std::string>{"TR", "GUMBEL", "LPIII", "SQRT", "MEDIA"}));
    const orvalia::GridTexts& g = t.grid;
    for (int r = 0; r < orvalia::kPeriodCount; ++r) {
        const std::string& row = lines[first + 7 + r];
        EXPECT_EQ(words(row), (std::vector<std::string>{g.tr[r], g.gumbel[r], g.lpiii[r], g.sqrt[r],
                                                        g.media[r]}))
            << row;
        // Right-aligned columns: each cell ends where its head ends.
        ASSERT_EQ(row.size(), head.size()) << row;
        for (std::size_t c = 0; c < head.size(); ++c) {
            const bool headEnds = head[c] != ' ' && (c + 1 == head.size() || head[c + 1] == ' ');
            const bool cellEnds = row[c] != ' ' && (c + 1 == row.size() || row[c + 1] == ' ');
            EXPECT_EQ(headEnds, cellEnds) << "column " << c << " of\n" << head << "\n" << row;
        }
    }
}

TEST(CliText, ShowsCaptionsStatisticsAndGridOfTheCore) {
    for (const char sep : {'.', ','}) {
        SCOPED_TRACE(std::string("separator ") + sep);
        const std::string path = fixture("good.txt");
        const Outcome r = run({path}, sep);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const auto lines = splitLines(r.out);
        EXPECT_EQ(lines.size(), 16u);
        expectTextBlock(lines, 0, path, analysed(path, sep));
        // The other separator appears in no number (the captions have points of their own).
        const char other = sep == '.' ? ',' : '.';
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string numbers = i <= 5 ? words(lines[i]).back() : lines[i];
            EXPECT_EQ(numbers.find(other), std::string::npos) << lines[i];
        }
    }
}

TEST(CliText, BadFilesAreReportedAndTheOthersStillRun) {
    const std::string good = fixture("good.txt");
    const std::string badLine = fixture("bad-line.txt");
    const std::string tooShort = fixture("short.txt");
    const std::string missing = fixture("no-such-file.txt");
    const std::string crlf = fixture("other-crlf.txt");

    const Outcome r = run({good, badLine, tooShort, missing, crlf});
    EXPECT_EQ(r.status, orvalia::cli::kExitFailure);

    // FILE:LINE: message when a line is to blame, FILE: message otherwise.
    const auto lineError = orvalia::analyzeFile(badLine);
    const auto countError = orvalia::analyzeFile(tooShort);
    const auto openError = orvalia::analyzeFile(missing);
    ASSERT_FALSE(lineError.ok());
    ASSERT_FALSE(countError.ok());
    ASSERT_FALSE(openError.ok());
    ASSERT_GT(lineError.error().line, 0);
    ASSERT_EQ(countError.error().line, 0);
    EXPECT_EQ(r.err, badLine + ":" + std::to_string(lineError.error().line) + ": " +
                         lineError.error().message + "\n" + tooShort + ": " +
                         countError.error().message + "\n" + missing + ": " +
                         openError.error().message + "\n");

    // The two good files, in order, with one blank line between them.
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 33u);
    expectTextBlock(lines, 0, good, analysed(good, '.'));
    EXPECT_EQ(lines[16], "");
    expectTextBlock(lines, 17, crlf, analysed(crlf, '.'));
}

TEST(CliText, OnlyFailingFilesGiveNoOutputAndStatusOne) {
    const Outcome r = run({fixture("short.txt"), fixture("bad-line.txt")});
    EXPECT_EQ(r.status, orvalia::cli::kExitFailure);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(splitLines(r.err).size(), 2u);
}

TEST(CliText, AFailingOutputStreamGivesStatusOne) {
    std::ostringstream out;
    std::ostringstream err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(runCli({fixture("good.txt")}, out, err, '.'), orvalia::cli::kExitFailure);
    EXPECT_EQ(err.str(), "orvalia-cli: no se pudo escribir la salida.\n");
}

}  // namespace
