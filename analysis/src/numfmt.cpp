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

// 10^k for k = 0 to 20.
constexpr std::array<Wide, 21> kPowersOfTen = [] {
    std::array<Wide, 21> powers{};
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

}  // namespace

void appendShortestNumber(std::string& out, double v, char decimalSeparator) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (ec != std::errc()) {  // cannot happen with 64 characters
        out += "nan";
        return;
    }
    const std::size_t start = out.size();
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    if (decimalSeparator != '.')
        if (const auto point = out.find('.', start); point != std::string::npos)
            out[point] = decimalSeparator;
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
