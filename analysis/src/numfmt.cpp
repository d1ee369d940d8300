#include "orvalia/numfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvalia {

namespace {

struct PatternShape {
    int minIntegerDigits = 0;
    int minFractionDigits = 0;
    int maxFractionDigits = 0;
};

PatternShape shapeOf(std::string_view pattern) {
    PatternShape shape;
    const auto point = pattern.find('.');
    const auto integer = pattern.substr(0, point);
    shape.minIntegerDigits = static_cast<int>(std::count(integer.begin(), integer.end(), '0'));
    if (point != std::string_view::npos) {
        const auto fraction = pattern.substr(point + 1);
        shape.maxFractionDigits = static_cast<int>(fraction.size());
        shape.minFractionDigits =
            static_cast<int>(std::count(fraction.begin(), fraction.end(), '0'));
    }
    return shape;
}

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang

// 10^k for k = 0 to 21.
constexpr std::array<Wide, 22> kPowersOfTen = [] {
    std::array<Wide, 22> powers{};
    Wide p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// The 15-significant-digit decimal form of a >= 0, d.dddddddddddddd × 10^exponent,
// correctly rounded from the binary value with ties to even: the digits of printf's
// %.14e. From 1e-5 to 1e15 (every quantity the window shows) it is worked out in
// 128-bit integers: a = m · 2^-s, so the digits are m · 10^k / 2^s rounded, with
// k = 14 - exponent; elsewhere to_chars gives it.
void fifteenDigits(double a, char mantissa[15], int& exponent) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    if (a >= 1e-5 && a < 1e15) {
        const std::uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | (1ull << 52);
        const int shift = 1075 - biased;  // a = m / 2^shift, 3 <= shift <= 69
        // floor(log10 a) is floor(b log10 2) or one more, b the binary exponent.
        const int binary = biased - 1023;
        int guess = binary >= 0 ? (binary * 78913) >> 18 : -((-binary * 78913 + 262143) >> 18);
        constexpr Wide kLow = static_cast<Wide>(100000000000000ull);  // 10^14
        Wide scaled = 0;
        Wide q = 0;
        for (;;) {
            scaled = static_cast<Wide>(m) * kPowersOfTen[static_cast<std::size_t>(14 - guess)];
            q = scaled >> shift;
            if (q < 10 * kLow) break;
            ++guess;
        }
        const Wide remainder = scaled - (q << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
        if (q == 10 * kLow) {  // 9.99…95 rounded up to the next power of ten
            q = kLow;
            ++guess;
        }
        auto digits = static_cast<std::uint64_t>(q);
        for (int i = 14; i >= 0; --i) {
            mantissa[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        exponent = guess;
        return;
    }
    char form[32];
    const auto printed =
        std::to_chars(form, form + sizeof form, a, std::chars_format::scientific, 14);
    mantissa[0] = form[0];
    std::memcpy(mantissa + 1, form + 2, 14);
    std::from_chars(form + 17 + (form[17] == '+'), printed.ptr, exponent);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The shortest decimal that reads back to a, as digits · 10^power, for a positive
// double a = m / 2^s with 1 <= s <= 62 (from about 0.001 to 2^52) whose significand
// m is not a power of two; false for any other a (the caller then asks to_chars).
// Among the decimals of fewest digits it is the one nearest a, as to_chars gives.
//
// The decimals that read back to a are those of the rounding interval
// [(2m - 1) / 2^(s+1), (2m + 1) / 2^(s+1)], its ends included when m is even. In
// units of 10^-t, t the least integer with 10^t > 2^s, the interval is more than one
// and less than ten units wide, and everything is exact in 128-bit integers: a
// multiple of ten units inside it is the only one, and has the fewest digits;
// without one, every unit inside has the same number of digits and the nearest to
// a, which lies inside, is taken.
bool shortestDecimal(double a, std::uint64_t& digits, int& power) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
    const int s = 1075 - static_cast<int>(bits >> 52);
    if (s < 1 || s > 62 || fraction == 0 || (bits >> 63) != 0) return false;
    const std::uint64_t m = fraction | (1ull << 52);
    const int t = ((s * 78913) >> 18) + 1;  // floor(s log10 2) + 1, at most 19
    const auto scale = static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(t)]);
    const int shift = s + 1;
    // In units of 2^-shift · 10^-t: a, and the ends of its interval.
    const Wide middle = static_cast<Wide>(m) * scale * 2;
    const Wide low = middle - scale;
    const Wide high = middle + scale;
    const bool closed = (m & 1) == 0;

    auto top = static_cast<std::uint64_t>(high >> shift);  // the last unit inside
    if (!closed && (static_cast<Wide>(top) << shift) == high) --top;
    const std::uint64_t tens = top / 10;
    const Wide tensAt = static_cast<Wide>(tens * 10) << shift;
    if (tensAt > low || (closed && tensAt == low)) {
        digits = tens;
        power = 1 - t;
        while (digits % 10 == 0) {
            digits /= 10;
            ++power;
        }
        return true;
    }
    auto nearest = static_cast<std::uint64_t>(middle >> shift);
    const Wide rest = middle - (static_cast<Wide>(nearest) << shift);
    const Wide half = static_cast<Wide>(1) << s;
    if (rest == half) return false;  // halfway between two units: to_chars settles it
    if (rest > half) ++nearest;
    digits = nearest;
    power = -t;
    return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void twoDigits(std::uint32_t v, char* p) { std::memcpy(p, kDigitPairs + 2 * v, 2); }

// The eight digits of v < 10^8, leading zeros included.
void eightDigits(std::uint32_t v, char* p) {
    const std::uint32_t high = v / 10000;
    const std::uint32_t low = v % 10000;
    twoDigits(high / 100, p);
    twoDigits(high % 100, p + 2);
    twoDigits(low / 100, p + 4);
    twoDigits(low % 100, p + 6);
}

// The count of decimal digits of 0 < v < 10^18.
int digitCount(std::uint64_t v) {
    const int guess = ((64 - __builtin_clzll(v)) * 1233) >> 12;  // floor(log10 2^bits)
    return guess + (v >= static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(guess)]));
}

// The digits of 0 < v < 10^18 at the end of the first 18 characters of `number`,
// zeros after them; their count. Every character is written, so that copies of 18
// characters from any digit read only what was written.
int writeDigits(std::uint64_t v, char number[40]) {
    constexpr std::uint64_t kEight = 100000000;
    const std::uint64_t upper = v / kEight;
    twoDigits(static_cast<std::uint32_t>(upper / kEight), number);
    eightDigits(static_cast<std::uint32_t>(upper % kEight), number + 2);
    eightDigits(static_cast<std::uint32_t>(v % kEight), number + 10);
    std::memset(number + 18, '0', 22);
    return digitCount(v);
}

// digits · 10^power written as to_chars writes a shortest form: fixed notation, or
// the exponent form (at least two exponent digits) when that is shorter. Returns the
// end of the text; `out` takes 40 characters.
char* writeShortest(char* out, std::uint64_t digits, int power, char decimalSeparator) {
    char number[40];
    const int n = writeDigits(digits, number);
    const char* first = number + 18 - n;
    const int exponent = n - 1 + power;  // of the first digit
    const int magnitude = exponent < 0 ? -exponent : exponent;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    const int fixedLength = power >= 0 ? n + power : -power < n ? n + 1 : 2 - power;
    char* p = out;
    if (fixedLength <= scientificLength) {
        // Fixed copies of 18 characters: digits, then the zeros after them.
        if (power >= 0) {
            std::memcpy(p, first, 18);  // n + power <= 16 below 2^52
            return p + n + power;
        }
        if (-power < n) {
            const int integer = n + power;
            std::memcpy(p, first, 18);
            std::memcpy(p + integer + 1, first + integer, 18);  // a buffer of its own
            p[integer] = decimalSeparator;
            return p + n + 1;
        }
        *p++ = '0';
        *p++ = decimalSeparator;
        std::memset(p, '0', 24);
        p += -power - n;
        std::memcpy(p, first, 18);
        return p + n;
    }
    *p++ = first[0];
    if (n > 1) {
        *p++ = decimalSeparator;
        std::memcpy(p, first + 1, 18);
        p += n - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

}  // namespace

void appendShortestNumber(std::string& out, double v, char decimalSeparator) {
    char buffer[64];
    char* text = buffer;
    if (v < 0) *text++ = '-';
    std::uint64_t digits = 0;
    int power = 0;
    char* end = nullptr;
    if (shortestDecimal(std::fabs(v), digits, power)) {
        end = writeShortest(text, digits, power, decimalSeparator);
    } else {
        const auto printed = std::to_chars(buffer, buffer + sizeof buffer, v);
        if (printed.ec != std::errc()) {  // cannot happen with 64 characters
            out += "nan";
            return;
        }
        end = printed.ptr;
        if (decimalSeparator != '.')
            if (char* point = std::find(buffer, end, '.'); point != end) *point = decimalSeparator;
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

std::string shortestNumber(double v, char decimalSeparator) {
    std::string text;
    appendShortestNumber(text, v, decimalSeparator);
    return text;
}

std::string levelPercentText(double level, char decimalSeparator) {
    // The level's shortest fixed form that reads back to it, with the point moved two
    // places: decimal digits, so 0.9999999 gives 99.99999 and not the 99.99999000000001
    // of the binary product level × 100.
    // A level below a millionth of a millionth: its percentage in the shortest
    // exponent form that reads back ("1e-298"), not some three hundred zeros.
    if (std::isfinite(level) && level != 0 && std::fabs(level) < 1e-12) {
        char shortest[40];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, level,
                                       std::chars_format::scientific)
                             .ptr;
        std::string mantissa(shortest, end);
        const std::size_t e = mantissa.find('e');
        const int exponent = std::stoi(mantissa.substr(e + 1)) + 2;
        mantissa.erase(e);
        if (const auto p = mantissa.find('.'); p != std::string::npos)
            mantissa[p] = decimalSeparator;
        return mantissa + "e" + std::to_string(exponent);
    }
    char buffer[400];  // the longest fixed form of a double is under 330 characters
    const auto printed =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(level), std::chars_format::fixed);
    if (printed.ec != std::errc() || !std::isfinite(level))
        return shortestNumber(level * 100, decimalSeparator);
    std::string digits(buffer, printed.ptr);
    std::size_t point = digits.find('.');
    if (point == std::string::npos) {
        digits += '.';
        point = digits.size() - 1;
    }
    digits.erase(point, 1);
    digits.append(2, '0');
    digits.insert(point + 2, 1, '.');
    const std::size_t first = std::min(digits.find_first_not_of('0'), point + 1);
    digits.erase(0, first);
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
    if (digits.empty() || digits.front() == '.') digits.insert(0, 1, '0');
    if (const auto p = digits.find('.'); p != std::string::npos) digits[p] = decimalSeparator;
    return (level < 0 ? "-" : "") + digits;
}

std::string formatNumber(double v, std::string_view pattern, char decimalSeparator) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    const PatternShape shape = shapeOf(pattern);

    char mantissa[15];
    int exponent = 0;
    fifteenDigits(std::fabs(v), mantissa, exponent);
    const int integerCount = exponent + 1;  // digits before the decimal point

    // The digits kept: the integer part (at least "0"), then `decimals` fraction
    // digits; `next` is the first fraction digit dropped, if any.
    const int decimals = shape.maxFractionDigits;
    const int integerLength = std::max(integerCount, 1);
    const auto length = static_cast<std::size_t>(integerLength + decimals);
    char local[128];
    std::string spill;
    char* digits = local;
    if (length + 1 > sizeof local) {
        spill.resize(length + 1);
        digits = spill.data();
    }
    char* const all = digits + 1;             // digits[0] takes a carry out of the integer part
    auto mantissaDigit = [&](int position) {  // position 0: the first integer digit
        const int k = position - (integerLength - integerCount);
        return k >= 0 && k < 15 ? mantissa[k] : '0';
    };
    for (std::size_t i = 0; i < length; ++i) all[i] = mantissaDigit(static_cast<int>(i));
    const int next = static_cast<int>(length);
    const bool beyond = next - (integerLength - integerCount) < 15;  // a digit is dropped

    // Half away from zero: the magnitude is rounded, the sign put back afterwards.
    char* first = all;
    if (beyond && mantissaDigit(next) >= '5') {
        std::size_t i = length;
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i > 0) {
            ++all[i - 1];
        } else {
            digits[0] = '1';
            first = digits;
        }
    }
    const char* const point = all + integerLength;  // integer digits: [first, point)
    const char* fractionEnd = point + decimals;
    while (fractionEnd - point > shape.minFractionDigits && fractionEnd[-1] == '0') --fractionEnd;

    const char* integer = first;
    while (integer < point && *integer == '0') ++integer;
    const auto integerDigits = static_cast<int>(point - integer);
    const int padding = std::max(0, shape.minIntegerDigits - integerDigits);

    bool zero = true;
    for (const char* c = integer; c < fractionEnd; ++c) zero = zero && *c == '0';
    std::string out;
    out.reserve(static_cast<std::size_t>(2 + padding + (fractionEnd - integer)));
    if (v < 0 && !zero) out += '-';
    out.append(static_cast<std::size_t>(padding), '0');
    out.append(integer, static_cast<std::size_t>(point - integer));
    if (fractionEnd > point) {
        out += decimalSeparator;
        out.append(point, static_cast<std::size_t>(fractionEnd - point));
    }
    return out;
}

std::optional<double> parseNumber(std::string_view text, char decimalSeparator) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    bool digits = false;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == decimalSeparator && !separator) {
            number += '.';
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return v;
}

std::string formatFigure(double v, std::string_view pattern, char decimalSeparator) {
    if (!std::isfinite(v) || std::fabs(v) < kExponentFormFrom)
        return formatNumber(v, pattern, decimalSeparator);
    char form[32];
    const auto printed =
        std::to_chars(form, form + sizeof form, v, std::chars_format::scientific, 2);
    std::string out(form, printed.ptr);  // "-1.99e+234"
    const auto e = out.find('e');
    std::size_t digits = e + 1;
    if (out[digits] == '+') out.erase(digits, 1);
    while (digits + 1 < out.size() && out[digits] == '0') out.erase(digits, 1);
    if (const auto point = out.find('.'); point != std::string::npos) out[point] = decimalSeparator;
    return out;
}

}  // namespace orvalia
