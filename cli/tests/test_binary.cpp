// The real orvalia-cli binary: exit statuses, streams, and the decimal separator
// taken from LC_ALL, LC_NUMERIC and LANG.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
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
