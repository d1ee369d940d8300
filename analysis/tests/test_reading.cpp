// Reading data files: line ends, the numeric prefix of a line, and the input limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "helpers.h"
#include "orvalia/sample.h"

namespace orvalia {
namespace {

using test::lines;
using test::series;

struct PrefixCase {
    const char* line;
    bool hasNumber;
    double value;
};

std::ostream& operator<<(std::ostream& os, const PrefixCase& c) {
    return os << '"' << c.line << '"';
}

class LineValueTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LineValueTest, ReadsTheNumericPrefix) {
    const PrefixCase& c = GetParam();
    const LineValue v = parseLineValue(c.line);
    EXPECT_EQ(v.hasNumber, c.hasNumber) << c.line;
    EXPECT_FALSE(v.outOfRange) << c.line;
    EXPECT_DOUBLE_EQ(v.value, c.value) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, LineValueTest,
    ::testing::Values(
        PrefixCase{"123.45", true, 123.45}, PrefixCase{"  \t42\t", true, 42},
        PrefixCase{"12 m3/s", true, 12},  // a unit after the value
        PrefixCase{"1 2 3", true, 123},   // blanks between digits
        PrefixCase{"1 . 5", true, 1.5},   //
        PrefixCase{"3,75", true, 3},      // a decimal comma ends the number
        PrefixCase{"1.5D2", true, 150},   // D exponent
        PrefixCase{"1.5d+2", true, 150},  //
        PrefixCase{"2E-3", true, 0.002},  //
        PrefixCase{"1.5E", true, 1.5},    // an exponent without digits
        PrefixCase{"1.2.3", true, 1.2},   // a second point ends it
        PrefixCase{"+5", true, 5}, PrefixCase{"-5", true, -5}, PrefixCase{".5", true, 0.5},
        PrefixCase{"5.", true, 5}, PrefixCase{"&H1F", true, 31}, PrefixCase{"&hff", true, 255},
        PrefixCase{"&O17", true, 15}, PrefixCase{"&o 1 7", true, 15}, PrefixCase{"&H", false, 0},
        PrefixCase{"&X12", false, 0}, PrefixCase{"abc", false, 0}, PrefixCase{"E5", false, 0},
        PrefixCase{".", false, 0}, PrefixCase{"-", false, 0}, PrefixCase{"", false, 0}));

TEST(LineValue, HexadecimalAndOctalPastTwoToThe53AreRoundedOnce) {
    // Expected values: Python, float(int(digits, base)), which rounds the exact
    // integer once to the nearest double (ties to even).
    struct Case {
        const char* line;
        double value;
    };
    const Case cases[] = {
        {"&H200000000000018", 144115188075855904.0},           // 2^57 + 24 -> 2^57 + 32
        {"&H200000000000011", 144115188075855904.0},           // 2^57 + 17 -> 2^57 + 32
        {"&H200000000000010", 144115188075855872.0},           // 2^57 + 16, a tie -> 2^57
        {"&H200000000000030", 144115188075855936.0},           // 2^57 + 48, a tie -> 2^57 + 64
        {"&H1FFFFFFFFFFFFFFF", 2305843009213693952.0},         // 2^61 - 1 -> 2^61
        {"&O10000000000000000030", 144115188075855904.0},      // 2^57 + 24 in octal
        {"&O10000000000000000021", 144115188075855904.0},      // 2^57 + 17
        {"&O7777777777777777777777", 73786976294838206464.0},  // 2^66 - 1 -> 2^66
        {"&H0000000000000000001F", 31},
        {"&O0000000000000000000017", 15},
    };
    for (const Case& c : cases) {
        const LineValue v = parseLineValue(c.line);
        EXPECT_TRUE(v.hasNumber) << c.line;
        EXPECT_EQ(v.value, c.value) << c.line;
    }
}

TEST(LineValue, OverflowingExponentIsOutOfRange) {
    EXPECT_TRUE(parseLineValue("1e999").outOfRange);
    EXPECT_TRUE(parseLineValue("1D400").outOfRange);
    EXPECT_TRUE(parseLineValue("&H" + std::string(300, 'F')).outOfRange);
    EXPECT_FALSE(parseLineValue("1e308").outOfRange);
}

TEST(SplitLines, EveryLineEndAndABom) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(splitLines("1\r\n2\r\n3"), (V{"1", "2", "3"}));
    EXPECT_EQ(splitLines("1\r\n2\r\n3\r\n"), (V{"1", "2", "3"}));  // no extra line at the end
    EXPECT_EQ(splitLines("1\r2\r3\r"), (V{"1", "2", "3"}));        // lone CR
    EXPECT_EQ(splitLines("1\n2\n3\n"), (V{"1", "2", "3"}));        // lone LF
    EXPECT_EQ(splitLines("1\r\n\r\n2"), (V{"1", "", "2"}));        // a blank line counts
    EXPECT_EQ(splitLines("1\n\r2"), (V{"1", "", "2"}));            // LF then CR: two ends
    EXPECT_EQ(splitLines("\xEF\xBB\xBF"
                         "7\n8"),
              (V{"7", "8"}));  // byte-order mark skipped
    EXPECT_EQ(splitLines(""), V{});
}

TEST(ReadSample, SameValuesWhateverTheLineEnds) {
    const auto values = series(12, 3.5, 2.25);
    const auto lf = readSample(lines(values, "\n"));
    ASSERT_TRUE(lf.ok());
    for (const auto& text : {lines(values, "\r\n"), lines(values, "\r\n", false),
                             lines(values, "\r"), "\xEF\xBB\xBF" + lines(values, "\r\n"),
                             lines(values, "\n") + "  \n\t\n\n"}) {  // trailing blank lines
        const auto r = readSample(text);
        ASSERT_TRUE(r.ok()) << describe(r.error());
        EXPECT_EQ(r.value().values, lf.value().values);
        EXPECT_EQ(r.value().sum, lf.value().sum);
    }
}

// The usual line, digits with a point among them, is read by a quick way of its
// own; each value must be the one from_chars reads from the same text: many digits
// or few, leading zeros, the point first, last or missing, around 2^53 and around
// 22 decimals, where exact integer arithmetic stops.
TEST(ReadSample, PlainDecimalsReadAsFromCharsReadsThem) {
    std::mt19937_64 random(11);
    std::vector<std::string> texts = {"9007199254740992",
                                      "9007199254740993",
                                      "9007199254740991.5",
                                      "0.1",
                                      "5.",
                                      ".5",
                                      "0.0000000000000000000001",   // 22 decimals
                                      "0.00000000000000000000001",  // 23
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "00000000000000000000000000000000000017.25"};
    for (int i = 0; i < 8000; ++i) {
        std::string text;
        const auto digits = 1 + random() % 25;
        for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0) text.insert(random() % (text.size() + 1), 1, '.');
        texts.push_back(text);
    }
    for (std::size_t start = 0; start < texts.size(); start += 400) {
        std::vector<std::string> batch;
        std::vector<double> expected;
        for (std::size_t i = start; i < std::min(texts.size(), start + 400); ++i) {
            double v = 0;
            const std::string& t = texts[i];
            std::from_chars(t.data(), t.data() + t.size(), v);
            if (!(v >= kSmallestValue && v <= kLargestValue)) continue;  // 0: not a value
            batch.push_back(t);
            expected.push_back(v);
        }
        std::string file;
        for (const auto& t : batch) file += t + "\n";
        const auto r = readSample(file);
        ASSERT_TRUE(r.ok()) << describe(r.error());
        ASSERT_EQ(r.value().values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.value().values[i], expected[i]) << batch[i];
    }
}

// Every byte value at every place of a piece of text, sixteen bytes at a time or
// alone: a control byte is told wherever it stands, the allowed ones never.
TEST(HoldsControlBytes, EveryByteAtEveryPlace) {
    const std::string text =
        "123.4\n56,7\t8\r\n9 10\v11\f12\x1A"
        "13 14 15 16 17 18 19 20\n";
    for (int c = 0; c < 256; ++c) {
        const bool control = c < 0x20 && !(c >= 0x09 && c <= 0x0D) && c != 0x1A;
        for (std::size_t at = 0; at < text.size(); ++at) {
            std::string bytes = text;
            bytes[at] = static_cast<char>(c);
            EXPECT_EQ(holdsControlBytes(bytes), control) << "byte " << c << " at " << at;
            EXPECT_EQ(holdsControlBytes(std::string_view(bytes).substr(at)), control)
                << "byte " << c << " first of " << bytes.size() - at;
        }
    }
    EXPECT_FALSE(holdsControlBytes(text));
    EXPECT_FALSE(holdsControlBytes(""));
}

TEST(ReadSample, RunningSumsInFileOrder) {
    const auto r = readSample(lines(series(10)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().count(), 10);
    EXPECT_DOUBLE_EQ(r.value().sum, 55);
    EXPECT_DOUBLE_EQ(r.value().sumOfSquares, 385);
    EXPECT_NEAR(r.value().sumOfLogs, 6.559763032876794, 1e-14);  // log10(10!) = log10(3628800)
}

struct LimitCase {
    const char* name;
    std::string text;
    int line;                  // expected line of the error, 0 for none
    const char* messagePiece;  // a piece of the Spanish message
};

std::vector<LimitCase> limitCases() {
    auto ten = series(10);
    auto with = [&](int index, const std::string& value) {
        auto v = ten;
        v[static_cast<std::size_t>(index)] = value;
        return lines(v);
    };
    std::vector<std::string> equal(12, "7.5");
    std::vector<std::string> many(1001, "1");
    for (int i = 0; i < 1001; ++i) many[static_cast<std::size_t>(i)] = std::to_string(i % 7 + 1);
    return {
        {"Empty", "", 0, "no contiene datos"},
        {"OnlyBlanks", "  \n\t\n", 0, "no contiene datos"},
        {"Zero", with(3, "0"), 4, "no es mayor que 0"},
        {"Negative", with(0, "-2.5"), 1, "no es mayor que 0"},
        {"NoNumber", with(5, "n/d"), 6, "«n/d» no es un valor numérico"},
        {"BlankInside", with(2, "   "), 3, "en blanco"},
        {"Overflow", with(9, "1e999"), 10, "fuera del rango"},
        // Squares and powers of these leave the range of a double.
        {"TooSmall", with(4, "1e-200"), 5, "«1e-200» está fuera del rango admitido"},
        {"TooLarge", with(6, "1e160"), 7, "«1e160» está fuera del rango admitido"},
        {"JustBelowTheRange", with(1, "9.99e-101"), 2, "entre 1e-100 y 1e100"},
        {"JustAboveTheRange", with(8, "1.0001e100"), 9, "entre 1e-100 y 1e100"},
        {"TinyBesideHuge", with(2, "1e-300") + "1e150\n", 3, "fuera del rango admitido"},
        {"HexadecimalTooLarge", with(3, "&H" + std::string(90, 'F')), 4, "fuera del rango"},
        {"TooFew", lines(series(9)), 0, "9 valores; se necesitan al menos 10"},
        {"TooMany", lines(series(501)), 0, "501 valores; el máximo es 500"},
        {"TooManyLines", lines(many), 0, "más de 1000 líneas"},
        {"AllEqual", lines(equal), 0, "iguales"},
    };
}

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

class ReadLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ReadLimitsTest, IsAnErrorWithLineAndMessage) {
    const auto& c = GetParam();
    const auto r = readSample(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().line, c.line);
    EXPECT_NE(r.error().message.find(c.messagePiece), std::string::npos) << r.error().message;
}

INSTANTIATE_TEST_SUITE_P(Limits, ReadLimitsTest, ::testing::ValuesIn(limitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The order in which a file's faults are found, as the help page's section on
// messages gives it: the first faulty line in file order, line 1001 with a value
// as "more than 1000 lines", and the count of values only once every line is good.
TEST(ReadSample, TheFirstFaultInFileOrderIsTheOneReported) {
    auto numbered = [](int count) {
        auto v = series(count);
        for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = std::to_string(i % 9 + 1);
        return v;
    };
    auto badAt999 = numbered(1001);
    badAt999[998] = "n/d";
    auto badAt1002 = numbered(1002);
    badAt1002[1001] = "n/d";
    auto blankAt1001 = numbered(1002);
    blankAt1001[1000] = "";
    auto badAmongFew = numbered(5);
    badAmongFew[3] = "-1e-200";  // not positive, and outside the range: the sign comes first
    const struct {
        std::vector<std::string> values;
        int line;
        const char* messagePiece;
    } cases[] = {
        {badAt999, 999, "«n/d» no es un valor numérico"},
        {badAt1002, 0, "más de 1000 líneas"},
        {blankAt1001, 1001, "en blanco"},
        {badAmongFew, 4, "no es mayor que 0"},
        {numbered(1001), 0, "más de 1000 líneas"},  // before "1001 valores; el máximo es 500"
    };
    for (const auto& c : cases) {
        const auto r = readSample(lines(c.values));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().line, c.line) << r.error().message;
        EXPECT_NE(r.error().message.find(c.messagePiece), std::string::npos) << r.error().message;
    }
}

TEST(ReadSample, LimitsThemselvesAreAccepted) {
    EXPECT_TRUE(readSample(lines(series(10))).ok());
    EXPECT_TRUE(readSample(lines(series(500))).ok());
    auto extremes = series(10);
    extremes[0] = "1e-100";
    extremes[9] = "1E100";
    const auto r = readSample(lines(extremes));
    ASSERT_TRUE(r.ok()) << describe(r.error());
    EXPECT_EQ(r.value().values.front(), kSmallestValue);
    EXPECT_EQ(r.value().values.back(), kLargestValue);
}

TEST(ReadSample, ErrorQuotesTheLineReadably) {
    // A Latin-1 byte (from a Windows editor) is shown as its character, long lines cut.
    const auto r = readSample(lines({"1", "2", "caudal m\xE1ximo"}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(describe(r.error()), "Línea 3: «caudal máximo» no es un valor numérico.");
    const auto longLine = readSample(lines({std::string(80, 'x')}));
    EXPECT_NE(longLine.error().message.find("x…»"), std::string::npos);
}

TEST(ReadFileBytes, MissingFileAndFolderAreErrors) {
    const auto dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(readFileBytes((dir / "no-existe-orvalia.txt").string()).error().message,
              "No se puede abrir el archivo.");
    EXPECT_NE(readFileBytes(dir.string()).error().message.find("carpeta"), std::string::npos);

    const auto path = dir / "orvalia-read-bytes.txt";
    std::ofstream(path, std::ios::binary) << "1\r\n2\r\n";
    const auto bytes = readFileBytes(path.string());
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), "1\r\n2\r\n");
    std::filesystem::remove(path);
}

constexpr const char* kTooLarge = "El archivo es demasiado grande para ser un archivo de datos.";

TEST(ReadFileBytes, SixtyFourMebibytesAreTheLimit) {
    const auto path = std::filesystem::temp_directory_path() / "orvalia-read-limit.txt";
    const std::uintmax_t limit = 64u * 1024u * 1024u;
    std::ofstream(path, std::ios::binary) << "";
    std::filesystem::resize_file(path, limit);  // sparse: no disk space taken
    const auto atLimit = readFileBytes(path.string());
    ASSERT_TRUE(atLimit.ok()) << atLimit.error().message;
    EXPECT_EQ(atLimit.value().size(), limit);
    std::filesystem::resize_file(path, limit + 1);
    EXPECT_EQ(readFileBytes(path.string()).error().message, kTooLarge);
    std::filesystem::remove(path);
}

// A device or a pipe has no size to look at first: reading stops one byte past the
// limit, where an unbounded read would fill the memory.
TEST(ReadFileBytes, EndlessSourcesStopAtTheLimit) {
    EXPECT_EQ(readFileBytes("/dev/zero").error().message, kTooLarge);

    const auto fifo = std::filesystem::temp_directory_path() /
                      ("orvalia-read-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<long long> written{0};
    std::thread writer([&] {  // writes until the reader goes away
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string chunk(65536, '7');
        for (ssize_t n; (n = ::write(fd, chunk.data(), chunk.size())) > 0;) written += n;
        ::close(fd);
    });
    EXPECT_EQ(readFileBytes(fifo.string()).error().message, kTooLarge);
    writer.join();
    std::signal(SIGPIPE, previous);
    EXPECT_LT(written.load(), 65LL * 1024 * 1024);

    // A pipe that ends is read whole.
    std::thread shortWriter([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (int i = 0; i < 3000; ++i) (void)!::write(fd, "12.5\n", 5);
        ::close(fd);
    });
    const auto bytes = readFileBytes(fifo.string());
    shortWriter.join();
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value().size(), 15000u);
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace orvalia
