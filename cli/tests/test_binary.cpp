// The real orvalia-cli binary: exit statuses, streams, and the decimal separator
// taken from LC_ALL, LC_NUMERIC and LANG.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "orvalia/analysis.h"

namespace {

using clitest::fixture;

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string out;  // standard output, or standard error with stderrOnly
};

// Runs the binary in an environment holding only `environment` (NAME=value each).
Outcome runBinary(const std::vector<std::string>& environment, const std::vector<std::string>& args,
                  bool stderrOnly = false) {
    std::string command = "env -i";
    for (const auto& e : environment) command += " " + shellQuoted(e);
    command += " " + shellQuoted(ORVALIA_CLI_PATH);
    for (const auto& a : args) command += " " + shellQuoted(a);
    command += stderrOnly ? " 2>&1 >/dev/null" : " 2>/dev/null";

    Outcome r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CliBinary, ExitStatusesAndStreams) {
    const Outcome ok = runBinary({}, {fixture("good.txt")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out.rfind(fixture("good.txt") + "\n", 0), 0u);

    const Outcome failed = runBinary({}, {fixture("good.txt"), fixture("short.txt")}, true);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out.rfind(fixture("short.txt") + ": ", 0), 0u) << failed.out;

    const Outcome usage = runBinary({}, {"--format", "yaml", fixture("good.txt")}, true);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out.rfind("orvalia-cli: ", 0), 0u) << usage.out;

    const Outcome version = runBinary({}, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "orvalia-cli 2.0.0\n");
}

TEST(CliBinary, DecimalSeparatorFollowsTheFirstNonEmptyLocaleVariable) {
    struct Case {
        std::vector<std::string> environment;
        char separator;
    };
    const Case cases[] = {
        {{}, '.'},
        {{"LANG=es_ES.UTF-8"}, ','},
        {{"LANG=es_ES.UTF-8", "LC_NUMERIC=en_US.UTF-8"}, '.'},
        {{"LC_ALL=", "LC_NUMERIC=de_DE.UTF-8", "LANG=en_US.UTF-8"}, ','},
        {{"LC_ALL=C", "LC_NUMERIC=es_ES.UTF-8", "LANG=es_ES.UTF-8"}, '.'},
        {{"LC_ALL=fr_FR.UTF-8", "LANG=en_GB.UTF-8"}, ','},
        // Territories that write otherwise than their language (CLDR, as the window).
        {{"LANG=es_419.UTF-8"}, '.'},
        {{"LANG=es_CU.UTF-8"}, '.'},
        {{"LC_NUMERIC=en_DK.UTF-8", "LANG=en_US.UTF-8"}, ','},
    };
    const std::string data = fixture("good.txt");
    for (const auto& c : cases) {
        std::string env;
        for (const auto& e : c.environment) env += e + " ";
        SCOPED_TRACE(env);
        const Outcome r = runBinary(c.environment, {data});
        ASSERT_EQ(r.status, 0);
        const auto expected = orvalia::analyzeFile(data);
        ASSERT_TRUE(expected.ok());
        const auto t = orvalia::displayTexts(expected.value(), c.separator);
        EXPECT_NE(r.out.find(" " + t.mean + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" " + t.grid.gumbel[8] + " "), std::string::npos) << r.out;
    }
}

TEST(CliBinary, ReportUsesTheLocaleSeparator) {
    clitest::ScratchFolder folder;
    const std::string target = (folder / "informe.txt").string();
    const std::string data = fixture("good.txt");
    const Outcome r =
        runBinary({"LANG=es_ES.UTF-8"}, {"--format", "csv", "--report", target, data});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("172,4"), std::string::npos);  // csv keeps the point
    EXPECT_NE(r.out.find(",172.4,"), std::string::npos) << r.out;

    const auto expected = orvalia::analyzeFile(data);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(clitest::readBytes(target),
              orvalia::buildReport(orvalia::displayTexts(expected.value(), ',').grid, ','));
}

// The shipped example gives the checked-in report bytes (see analysis/tests/test_golden.cpp).
TEST(CliBinary, RiverExampleReportIsTheGoldenFile) {
    for (const auto& [environment, golden] :
         {std::pair{"LANG=C.UTF-8", "caudales-rio.report.txt"},
          std::pair{"LANG=es_ES.UTF-8", "caudales-rio.report-comma.txt"}}) {
        SCOPED_TRACE(environment);
        clitest::ScratchFolder folder;
        const std::string target = (folder / "informe.txt").string();
        const Outcome r = runBinary({environment},
                                    {"--report", target, ORVALIA_EXAMPLES_DIR "/caudales-rio.txt"});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(clitest::readBytes(target),
                  clitest::readBytes(std::string(ORVALIA_GOLDEN_DIR "/") + golden));
    }
}

// A device that never ends is refused from its first bytes (NUL bytes are no text),
// not read until memory runs out.
TEST(CliBinary, EndlessDeviceIsRefusedAsNoText) {
    const Outcome r = runBinary({}, {"/dev/zero"}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("/dev/zero: ") + orvalia::kNotTextMessage + "\n");
}

// More stations than a command line holds, named on standard input.
TEST(CliBinary, FilesFromStandardInput) {
    clitest::ScratchFolder folder;
    constexpr int kFiles = 3000;
    std::string list;
    for (int i = 0; i < kFiles; ++i) list += fixture(i % 2 ? "good.txt" : "other-crlf.txt") + "\n";
    clitest::writeBytes(folder / "lista.txt", list);
    const std::string command = "env -i " + shellQuoted(ORVALIA_CLI_PATH) +
                                " --format csv --files-from - < " +
                                shellQuoted((folder / "lista.txt").string());
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 9 * kFiles);
}

}  // namespace

// A batch of generated station files, a few of them with a method that cannot be
// fitted and one that cannot be read, written by 1 and by 4 threads: the same bytes on
// each stream, the same interleaving of the two, the same exit status.
TEST(CliBinary, ABatchGivesTheSameBytesWithAnyNumberOfThreads) {
    clitest::ScratchFolder folder;
    std::mt19937_64 rng(7);
    std::vector<std::string> files;
    for (int f = 0; f < 50; ++f) {
        const std::string name = (folder / ("estacion-" + std::to_string(f) + ".txt")).string();
        std::uniform_real_distribution<double> uniform(0.001, 0.999);
        const int years = 10 + static_cast<int>(rng() % 60);
        // Every seventh station varies too little for SQRT-ET max (a message on stderr).
        const double scale = f % 7 == 3 ? 4.0 : 60.0 + static_cast<double>(f);
        std::string text;
        for (int y = 0; y < years; ++y) {
            char line[32];
            std::snprintf(line, sizeof line, "%.2f\n",
                          300.0 - scale * std::log(-std::log(uniform(rng))));
            text += line;
        }
        if (f == 23) text += "12,5x\n";  // unreadable: the file fails, the batch goes on
        clitest::writeBytes(name, text);
        files.push_back(name);
    }
    files.insert(files.begin() + 40, (folder / "no-existe.txt").string());

    struct Run {
        int status = -1;
        std::string out, err, both;
    };
    auto runWith = [&](const std::vector<std::string>& options) {
        std::string command = shellQuoted(ORVALIA_CLI_PATH);
        for (const auto& a : options) command += " " + shellQuoted(a);
        for (const auto& f : files) command += " " + shellQuoted(f);
        const std::string out = (folder / "out").string();
        const std::string err = (folder / "err").string();
        const std::string both = (folder / "both").string();
        Run r;
        const int status = std::system(("env -i " + command + " >" + out + " 2>" + err +
                                        "; env -i " + command + " >" + both + " 2>&1")
                                           .c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = clitest::readBytes(out);
        r.err = clitest::readBytes(err);
        r.both = clitest::readBytes(both);
        return r;
    };
    const std::vector<std::vector<std::string>> formats = {
        {},
        {"--format", "csv"},
        {"--format", "json"},
        // Of the catalogue one fit besides the main methods: the batch's order is what
        // is checked here, and the whole catalogue on 50 files would take most of a minute.
        {"--format", "csv", "--extended", "--replicates", "100", "--distributions",
         "gumbel,lpiii,sqrtEtMax,gev-lmom"}};
    for (const auto& format : formats) {
        std::string joined;
        for (const auto& a : format) joined += " " + a;
        SCOPED_TRACE(joined);
        auto one = format;
        one.insert(one.end(), {"--threads", "1"});
        auto four = format;
        four.insert(four.end(), {"--threads", "4"});
        const Run a = runWith(one);
        const Run b = runWith(four);
        EXPECT_EQ(a.status, 1);  // the two files that failed
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
        EXPECT_EQ(b.both, a.both);
        EXPECT_NE(a.err.find("estacion-23.txt:"), std::string::npos) << a.err;
        EXPECT_NE(a.err.find("no-existe.txt: "), std::string::npos) << a.err;
        EXPECT_NE(a.err.find("estacion-3.txt: "), std::string::npos) << a.err;
        EXPECT_NE(a.out.find("estacion-49.txt"), std::string::npos);
    }
}

// One file: --threads goes to its bootstrap, whose figures are the same bytes on 1, 3
// and 4 threads, in every format.
TEST(CliBinary, OneFilesBootstrapGivesTheSameBytesOnAnyNumberOfThreads) {
    const std::string data = ORVALIA_EXAMPLES_DIR "/caudales-rio.txt";
    for (const char* format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        auto run = [&](const char* threads) {
            return runBinary({}, {"--format", format, "--extended", "--replicates", "1003",
                                  "--value", "500", "--threads", threads, data});
        };
        const Outcome one = run("1");
        ASSERT_EQ(one.status, 0);
        ASSERT_FALSE(one.out.empty());
        for (const char* threads : {"3", "4"}) {
            const Outcome many = run(threads);
            EXPECT_EQ(many.status, 0);
            EXPECT_EQ(many.out, one.out) << threads << " threads";
        }
    }
}
