#include "orvalia/sample.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "orvalia/text.h"

namespace orvalia {

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isBlankLine(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

int digitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// The same integer written in hexadecimal digits: three bits for each octal digit,
// regrouped in fours from the right.
std::string octalAsHexadecimal(std::string_view octal) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string hex;
    unsigned bits = 0;
    int bitCount = 0;
    for (auto it = octal.rbegin(); it != octal.rend(); ++it) {
        bits |= static_cast<unsigned>(*it - '0') << bitCount;
        bitCount += 3;
        for (; bitCount >= 4; bitCount -= 4, bits >>= 4) hex += kHexDigits[bits & 15u];
    }
    if (bitCount > 0) hex += kHexDigits[bits];
    return {hex.rbegin(), hex.rend()};
}

// 10^k for k = 0 to 22, each exactly a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits with at most one point among them at the start of text ("152.3", "7",
// ".5", "40."); returns where they end. `plain` tells whether they make a number
// read exactly here, and `value` is then the number: when its digits, point aside,
// make an integer M of at most 2^53 with at most 22 decimals, both M and
// 10^decimals are doubles exactly and their quotient, rounded once, is the nearest
// double to the number, the value from_chars gives.
std::size_t scanPlainNumber(std::string_view text, bool& plain, double& value) {
    std::uint64_t mantissa = 0;  // wraps past 19 digits, which are not plain
    std::size_t i = 0;
    auto digitsFrom = [&] {
        for (; i < text.size(); ++i) {
            const auto d = static_cast<unsigned>(text[i] - '0');
            if (d >= 10) break;
            mantissa = mantissa * 10 + d;
        }
    };
    digitsFrom();
    const std::size_t integerDigits = i;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        digitsFrom();
        decimals = i - integerDigits - 1;
    }
    const std::size_t digits = integerDigits + decimals;
    plain = digits > 0 && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && decimals <= 22;
    if (plain) value = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    return i;
}

// Walks the lines of a file: CR LF, a lone CR and a lone LF each end a line, and a
// line end at the very end of the bytes starts no further line.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : rest_(bytes) {
        constexpr std::string_view kBom = "\xEF\xBB\xBF";
        if (rest_.substr(0, kBom.size()) == kBom) rest_.remove_prefix(kBom.size());
    }

    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        take(0, line);
        return true;
    }

    // The next line, as next() gives it, read in the same pass as a number when it is
    // one of digits and a point alone: `plain` then tells whether that number was read
    // into `value` (see scanPlainNumber).
    bool next(std::string_view& line, bool& plain, double& value) {
        if (rest_.empty()) return false;
        const std::size_t end = scanPlainNumber(rest_, plain, value);
        if (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n') plain = false;
        take(end, line);
        return true;
    }

private:
    // The line that ends at or after `end`, and its line end, taken off the rest.
    void take(std::size_t end, std::string_view& line) {
        while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n') ++end;
        line = rest_.substr(0, end);
        std::size_t skip = end;
        if (end < rest_.size()) {
            skip = end + 1;
            if (rest_[end] == '\r' && skip < rest_.size() && rest_[skip] == '\n') ++skip;
        }
        rest_.remove_prefix(skip);
    }

    std::string_view rest_;
};

AnalysisError lineError(int line, std::string message) { return {line, std::move(message)}; }

// The blank-free text of a line: blanks anywhere in it are skipped, so "1 234"
// reads as 1234. A line without blanks, the usual case, is taken where it stands.
std::string_view compacted(std::string_view line, std::string& storage) {
    if (!std::any_of(line.begin(), line.end(), isBlankChar)) return line;
    storage.clear();
    storage.reserve(line.size());
    for (char c : line)
        if (!isBlankChar(c)) storage += c;
    return storage;
}

// Where the decimal mark of the number at the start of s stands, and which it is:
// a point, or a comma with a digit after it. npos when the number has neither.
struct MarkAt {
    std::size_t at = std::string_view::npos;
    char mark = 0;
};
MarkAt decimalMarkOf(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i >= s.size()) return {};
    const bool digitAfter = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
    if (s[i] == '.' && (i > digitsStart || digitAfter)) return {i, '.'};
    if (s[i] == ',' && digitAfter) return {i, ','};
    return {};
}

}  // namespace

// The line as a short, printable UTF-8 text for a message. Bytes that are not valid
// UTF-8 are taken as Latin-1, the usual code page of such files.
std::string quoteLine(std::string_view line) {
    constexpr std::size_t kMaxChars = 40;
    auto validUtf8 = [](std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t len = utf8SequenceLength(s, i);
            if (len == 0) return false;
            i += len;
        }
        return true;
    };
    const bool utf8 = validUtf8(line);
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size() && chars < kMaxChars; ++i, ++chars) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (utf8) {
            out += static_cast<char>(c);
            while (i + 1 < line.size() && (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80)
                out += line[++i];
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    if (chars == kMaxChars && line.size() > out.size()) out += "…";
    return "«" + out + "»";
}

double log10Of(double x) { return std::log(x) / std::log(10.0); }

LineValue parseLineValue(std::string_view line, bool decimalComma) {
    std::string storage;
    std::string_view s = compacted(line, storage);
    if (decimalComma) {
        // The comma between the digits becomes the point the rules below read.
        const MarkAt mark = decimalMarkOf(s);
        if (mark.mark == ',') {
            if (s.data() != storage.data()) storage.assign(s);
            storage[mark.at] = '.';
            s = storage;
        }
    }

    LineValue result;
    std::size_t i = 0;

    if (s.size() >= 2 && s[0] == '&') {
        const char kind = s[1];
        const int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
        if (base != 0) {
            std::string digits;
            for (i = 2; i < s.size() && digitValue(s[i], base) >= 0; ++i) digits += s[i];
            result.hasNumber = !digits.empty();
            if (!result.hasNumber) return result;
            // The integer is read whole and rounded once to the nearest double, so that
            // digits past the 53 bits of a double still decide the rounding.
            const std::string hex = base == 16 ? digits : octalAsHexadecimal(digits);
            double v = 0;
            const auto [end, ec] =
                std::from_chars(hex.data(), hex.data() + hex.size(), v, std::chars_format::hex);
            (void)end;
            result.outOfRange = ec != std::errc() || !std::isfinite(v);
            result.value = result.outOfRange ? 0 : v;
            return result;
        }
    }

    // The number: an optional sign, digits with at most one point, and an exponent
    // written with E or D whose digits follow at once ("1.5E" reads as 1.5).
    const bool plus = i < s.size() && s[i] == '+';
    if (plus) ++i;
    const std::size_t start = i;
    if (!plus && i < s.size() && s[i] == '-') ++i;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return result;
    result.hasNumber = true;

    std::size_t end = i;
    char exponentLetter = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t firstDigit = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        if (j > firstDigit) {
            end = j;
            exponentLetter = s[i];
        }
    }

    // from_chars reads an exponent only after E or e; a D exponent is read from a
    // copy with the letter changed.
    std::string copy;
    std::string_view number = s.substr(start, end - start);
    if (exponentLetter == 'D' || exponentLetter == 'd') {
        copy.assign(number);
        copy[i - start] = 'e';
        number = copy;
    }
    double v = 0;
    const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    (void)stop;
    if (ec == std::errc::result_out_of_range || !std::isfinite(v)) {
        result.outOfRange = true;
        return result;
    }
    result.value = v;
    return result;
}

DecimalMarks decimalMarksOf(std::string_view bytes) {
    DecimalMarks marks;
    // Without a comma anywhere no number has a decimal comma, and the points do not
    // matter: the usual file is told by one quick look.
    if (bytes.empty() || std::memchr(bytes.data(), ',', bytes.size()) == nullptr) return marks;
    LineCursor cursor(bytes);
    std::string_view line;
    std::string storage;
    for (int lineNumber = 1; cursor.next(line); ++lineNumber) {
        const std::string_view s = compacted(line, storage);
        if (s.size() >= 2 && s[0] == '&') continue;  // &H and &O integers have no decimals
        const MarkAt mark = decimalMarkOf(s);
        int& first = mark.mark == ',' ? marks.firstCommaLine : marks.firstPointLine;
        if (mark.mark != 0 && first == 0) {
            first = lineNumber;
            if (mark.mark == ',') marks.firstCommaText = s;
        }
        if (marks.firstCommaLine != 0 && marks.firstPointLine != 0) break;
    }
    return marks;
}

bool holdsControlBytes(std::string_view bytes) {
    // A control byte is one of at most 0x1F other than \t \n \v \f \r (0x09 to
    // 0x0D) and 0x1A. Without an early exit, so that many bytes go at a time.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    unsigned found = 0;
#if defined(__SSE2__)
    // Sixteen at a time; min(x, y) == x tells x <= y of unsigned bytes.
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i firstAllowed = _mm_set1_epi8(0x09);
    const __m128i allowedSpan = _mm_set1_epi8(0x0D - 0x09);
    const __m128i substitute = _mm_set1_epi8(0x1A);
    __m128i any = _mm_setzero_si128();
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, lastControl), x);
        const __m128i offset = _mm_sub_epi8(x, firstAllowed);
        const __m128i allowed =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(offset, allowedSpan), offset),
                         _mm_cmpeq_epi8(x, substitute));
        any = _mm_or_si128(any, _mm_andnot_si128(allowed, control));
    }
    found = static_cast<unsigned>(_mm_movemask_epi8(any));
#endif
    for (; i < bytes.size(); ++i) {
        const unsigned c = data[i];
        const bool allowed = (c >= 0x09 && c <= 0x0D) || c == 0x1A;
        found |= static_cast<unsigned>(c < 0x20) & static_cast<unsigned>(!allowed);
    }
    return found != 0;
}

std::optional<std::string> valueFault(double x, std::string_view shown) {
    if (!(x > 0))
        return "el valor " + quoteLine(shown) +
               " no es mayor que 0; los valores deben ser positivos.";
    if (!(x >= kSmallestValue && x <= kLargestValue))
        return "el valor " + quoteLine(shown) +
               " está fuera del rango admitido: los valores deben estar entre 1e-100 y 1e100.";
    return std::nullopt;
}

void addToSample(Sample& sample, double x) {
    sample.values.push_back(x);
    sample.sum += x;
    sample.sumOfSquares += x * x;
    const double logX = log10Of(x);
    sample.logs.push_back(logX);
    sample.sumOfLogs += logX;
}

Result<Sample> completeSample(Sample sample) {
    const int n = sample.count();
    if (n == 0) return AnalysisError{0, "El archivo no contiene datos."};
    if (n < kMinValues)
        return AnalysisError{0, "El archivo tiene " + std::to_string(n) +
                                    (n == 1 ? " valor" : " valores") + "; se necesitan al menos " +
                                    std::to_string(kMinValues) + "."};
    if (n > kMaxValues)
        return AnalysisError{0, "El archivo tiene " + std::to_string(n) +
                                    " valores; el máximo es " + std::to_string(kMaxValues) + "."};
    bool allEqual = true;
    for (double x : sample.values) allEqual = allEqual && x == sample.values.front();
    if (allEqual)
        return AnalysisError{0,
                             "Todos los valores son iguales; sin variación no se puede "
                             "ajustar ninguna distribución."};
    return sample;
}

std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    LineCursor cursor(bytes);
    std::string_view line;
    while (cursor.next(line)) lines.push_back(line);
    return lines;
}

Result<Sample> readSample(std::string_view bytes, bool decimalComma) {
    Sample sample;
    // Room for every value the file may have, taken at once: a value and its line end
    // take two bytes at least.
    sample.values.reserve(std::min<std::size_t>(bytes.size() / 2 + 1, kMaxValues));
    sample.logs.reserve(sample.values.capacity());
    LineCursor cursor(bytes);
    std::string_view line;
    int lineNumber = 0;
    int firstPendingBlank = 0;  // a blank line is an error only if a value follows it

    bool plain = false;
    double plainValue = 0;
    while (cursor.next(line, plain, plainValue)) {
        ++lineNumber;
        if (!plain && isBlankLine(line)) {
            if (firstPendingBlank == 0) firstPendingBlank = lineNumber;
            continue;
        }
        if (firstPendingBlank != 0)
            return lineError(firstPendingBlank,
                             "la línea está en blanco; cada línea debe tener un valor.");
        if (lineNumber > kMaxLines)
            return AnalysisError{
                0, "El archivo tiene más de " + std::to_string(kMaxLines) + " líneas."};

        LineValue parsed;
        if (plain) {
            parsed.hasNumber = true;
            parsed.value = plainValue;
        } else {
            parsed = parseLineValue(line, decimalComma);
        }
        if (!parsed.hasNumber)
            return lineError(lineNumber, quoteLine(line) + " no es un valor numérico.");
        // An overflowing number is out of range even when its sign is negative.
        if (parsed.outOfRange) return lineError(lineNumber, *valueFault(kLargestValue * 2, line));
        if (!(parsed.value >= kSmallestValue && parsed.value <= kLargestValue))
            return lineError(lineNumber, *valueFault(parsed.value, line));
        addToSample(sample, parsed.value);
    }
    return completeSample(std::move(sample));
}

DataFile::~DataFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<DataFile> DataFile::open(const std::string& path) {
    const AnalysisError folder{0, "La ruta es una carpeta, no un archivo de datos."};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
        return AnalysisError{0, "No se puede abrir el archivo."};
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool regular = known && S_ISREG(st.st_mode);
    DataFile file(fd, regular, regular ? static_cast<std::uintmax_t>(st.st_size) : 0);
    if (known && S_ISDIR(st.st_mode)) return folder;
    return Result<DataFile>(std::move(file));
}

Result<std::size_t> DataFile::read(char* out, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd_, out, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return AnalysisError{0, "No se pudo leer el archivo."};
    }
}

std::optional<AnalysisError> readRest(DataFile& file, std::string& bytes, std::uintmax_t limit) {
    const AnalysisError tooLarge{0, kTooLargeMessage};
    if (file.regular() && file.size() > limit) return tooLarge;
    // A regular file is read in one call of its size and one byte more; a pipe or a
    // device in growing pieces, and only up to one byte past the limit, so that an
    // endless one (/dev/zero, a FIFO) ends in the same refusal as a large file.
    const std::size_t cap = static_cast<std::size_t>(limit) + 1;
    std::size_t size = bytes.size();
    std::size_t capacity = file.regular() ? static_cast<std::size_t>(file.size()) + 1
                                          : std::max<std::size_t>(size, std::size_t{64} * 1024);
    capacity = std::min(std::max(capacity, size + 1), cap);
    for (;;) {
        if (size == capacity) capacity = std::min<std::size_t>(2 * capacity, cap);
        bytes.resize(capacity);
        const auto n = file.read(&bytes[size], capacity - size);
        if (!n) return n.error();
        if (n.value() == 0) break;
        size += n.value();
        if (size > limit) return tooLarge;
        // A regular file that gave exactly the size it has is read to its end.
        if (file.regular() && size == file.size() && size < capacity) break;
    }
    bytes.resize(size);
    return std::nullopt;
}

Result<std::string> readFileBytes(const std::string& path) {
    auto file = DataFile::open(path);
    if (!file) return file.error();
    std::string bytes;
    if (auto failure = readRest(file.value(), bytes, kMaxFileBytes)) return *failure;
    return bytes;
}

SampleStats computeSampleStats(const Sample& sample) {
    SampleStats st;
    const int n = sample.count();
    st.count = n;
    st.mean = sample.sum / n;
    st.logMean = sample.sumOfLogs / n;
    st.meanOfSquares = sample.sumOfSquares / n;

    // Integer powers are written as products: an optimising compiler turns pow(x, 2)
    // into x * x and an unoptimised build calls pow, whose result can differ in the
    // last bit; products give every build the same bits.
    double squaredDeviations = 0;
    double squaredLogDeviations = 0;
    for (std::size_t i = 0; i < sample.values.size(); ++i) {
        const double dx = sample.values[i] - st.mean;
        squaredDeviations += dx * dx;
        const double d = sample.logs[i] - st.logMean;
        squaredLogDeviations += d * d;
        st.logCubedDeviationSum += d * d * d;
    }
    st.stdDev = std::sqrt(squaredDeviations / (n - 1));
    st.logStdDev = std::sqrt(squaredLogDeviations / (n - 1));
    st.coefVariation = coefVariation(st.mean, st.meanOfSquares);
    return st;
}

double coefVariation(double mean, double meanOfSquares) {
    return std::sqrt(std::fmax(meanOfSquares - mean * mean, 0.0)) / mean;
}

MeanAndCv meanAndCoefVariation(const std::vector<double>& values) {
    double sum = 0, squares = 0;
    for (double x : values) {
        sum += x;
        squares += x * x;
    }
    const double n = static_cast<double>(values.size());
    const double mean = sum / n;
    return {mean, coefVariation(mean, squares / n)};
}

}  // namespace orvalia
