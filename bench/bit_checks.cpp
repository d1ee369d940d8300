// Checks, on a large number of inputs, that the fast forms used by the analysis give
// the very bits of the plain forms they stand for:
//  - formatNumber against its plain definition: printf's %.14e digits, then rounded
//    half away from zero as decimal text;
//  - the square root of the SQRT-ET max distribution against std::pow(x, 0.5);
//  - shortestNumber against std::to_chars, and the reading of a plain decimal line
//    against std::from_chars.
// The inputs: random doubles over the whole range and over the range of the data,
// values that tie at the rounding digit, and the arguments the SQRT-ET max solver
// meets on generated station series.
//
//   orvalia-bit-checks [MILLIONS]     (default 20: that many random inputs per check)
// Exits with status 1 and the first differences on stderr when any input differs.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/numfmt.h"
#include "orvalia/sample.h"
#include "orvalia/sqrtet.h"
#include "orvalia/tables.h"

namespace {

// formatNumber as first written: the digits of printf's %.14e, then the decimal
// rounding on the text.
std::string plainFormatNumber(double v, std::string_view pattern, char separator) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    const auto point = pattern.find('.');
    const auto integerPattern = pattern.substr(0, point);
    const int minIntegerDigits =
        static_cast<int>(std::count(integerPattern.begin(), integerPattern.end(), '0'));
    std::size_t decimals = 0;
    std::size_t minFractionDigits = 0;
    if (point != std::string_view::npos) {
        const auto fractionPattern = pattern.substr(point + 1);
        decimals = fractionPattern.size();
        minFractionDigits = static_cast<std::size_t>(
            std::count(fractionPattern.begin(), fractionPattern.end(), '0'));
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string mantissa;
    mantissa += buf[0];
    mantissa.append(buf + 2, 14);
    const int integerCount = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    std::string integer;
    std::string fraction;
    if (integerCount > 0) {
        const int kept = std::min<int>(integerCount, 15);
        integer = mantissa.substr(0, static_cast<std::size_t>(kept));
        integer.append(static_cast<std::size_t>(integerCount - kept), '0');
        fraction = mantissa.substr(static_cast<std::size_t>(kept));
    } else {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-integerCount), '0') + mantissa;
    }
    if (fraction.size() > decimals) {
        const bool up = fraction[decimals] >= '5';
        fraction.resize(decimals);
        if (up) {
            std::string all = integer + fraction;
            auto it = all.rbegin();
            for (; it != all.rend() && *it == '9'; ++it) *it = '0';
            if (it == all.rend())
                all.insert(all.begin(), '1');
            else
                ++*it;
            integer = all.substr(0, all.size() - decimals);
            fraction = all.substr(all.size() - decimals);
        }
    }
    fraction.append(decimals - fraction.size(), '0');
    while (fraction.size() > minFractionDigits && fraction.back() == '0') fraction.pop_back();
    const auto firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string() : integer.substr(firstNonZero);
    if (integer.size() < static_cast<std::size_t>(minIntegerDigits))
        integer.insert(0, static_cast<std::size_t>(minIntegerDigits) - integer.size(), '0');
    const bool zero = (integer + fraction).find_first_not_of('0') == std::string::npos;
    std::string out;
    if (v < 0 && !zero) out += '-';
    out += integer;
    if (!fraction.empty()) {
        out += separator;
        out += fraction;
    }
    return out;
}

double fromBits(std::uint64_t bits) {
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A random finite double: any bit pattern, or one of magnitude 1e-12 to 1e18.
double randomDouble(std::mt19937_64& rng, bool wholeRange) {
    for (;;) {
        const std::uint64_t bits = rng();
        if (wholeRange) {
            const double x = fromBits(bits);
            if (std::isfinite(x)) return x;
            continue;
        }
        const std::uint64_t exponent = 1023 - 40 + (bits >> 52) % 100;
        return fromBits((bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52));
    }
}

struct Tally {
    const char* name;
    long checked = 0;
    long differ = 0;
    void report() const {
        std::printf("%-44s %12ld comprobados, %ld distintos\n", name, checked, differ);
    }
};

void checkFormat(Tally& t, double v) {
    static constexpr std::string_view patterns[] = {orvalia::kStatPattern,
                                                    orvalia::kQuantilePattern,
                                                    orvalia::kSqrtEtPattern,
                                                    orvalia::kReportValuePattern,
                                                    orvalia::kAxisPattern,
                                                    orvalia::kReportPeriodPattern,
                                                    "0.0",
                                                    "0.00",
                                                    "0.0000",
                                                    "#",
                                                    "0",
                                                    "000.##",
                                                    "#0.0000000000"};
    for (const auto pattern : patterns) {
        ++t.checked;
        const std::string fast = orvalia::formatNumber(v, pattern, ',');
        const std::string plain = plainFormatNumber(v, pattern, ',');
        if (fast != plain && t.differ++ < 10)
            std::fprintf(stderr, "formatNumber(%a, %s): %s, debe ser %s\n", v,
                         std::string(pattern).c_str(), fast.c_str(), plain.c_str());
    }
}

void checkPowHalf(Tally& t, double x) {
    ++t.checked;
    const double fast = orvalia::powHalf(x);
    const double plain = std::pow(x, 0.5);
    if (std::memcmp(&fast, &plain, sizeof fast) != 0 && t.differ++ < 10)
        std::fprintf(stderr, "powHalf(%a) = %a, pow da %a\n", x, fast, plain);
}

// The distribution function as first written, with the library's pow.
double plainCdf(double x, const orvalia::SqrtEtParameters& p) {
    const double ax = p.alpha * x;
    return std::exp(-p.kappa * std::pow(1 + ax, 0.5) * std::exp(-std::pow(ax, 0.5)));
}

void checkCdf(Tally& t, double x, const orvalia::SqrtEtParameters& p) {
    ++t.checked;
    const double fast = orvalia::SqrtEtCdf(x, p);
    const double plain = plainCdf(x, p);
    if (std::memcmp(&fast, &plain, sizeof fast) != 0 && t.differ++ < 10)
        std::fprintf(stderr, "SqrtEtCdf(%a; %a, %a) = %a, debe ser %a\n", x, p.kappa, p.alpha, fast,
                     plain);
}

}  // namespace

int main(int argc, char** argv) {
    const long millions = argc > 1 ? std::atol(argv[1]) : 20;
    const long count = millions * 1000000;
    std::mt19937_64 rng(20240501);

    Tally format{"formatNumber y su definición con printf"};
    for (long i = 0; i < count / 8; ++i) {
        checkFormat(format, randomDouble(rng, i % 4 == 0));
        // Ties at the rounding digit: a few binary digits after the point, and
        // integers of 16 digits ending in 5 (a tie at the 15th digit).
        checkFormat(format, static_cast<double>(rng() % 20000000) / 1024.0);
        checkFormat(format, -static_cast<double>(rng() % 2000000) / 8.0);
        const std::uint64_t k = 1000000000000000ull + rng() % 8000000000000000ull;
        checkFormat(format, static_cast<double>(k - k % 10 + 5));
        // Ties below 1e15: an integer of 16 - j digits and j binary places (j decimal
        // digits, the last a 5).
        const int j = static_cast<int>(rng() % 4) + 1;
        std::uint64_t low = 1;
        for (int d = 0; d < 15 - j; ++d) low *= 10;
        const std::uint64_t whole = low + rng() % (8 * low);
        const std::uint64_t odd = 2 * (rng() % (1ull << (j - 1))) + 1;
        checkFormat(format, static_cast<double>(whole) +
                                static_cast<double>(odd) / static_cast<double>(1ull << j));
    }
    for (double v : {0.0, -0.0, 0.5, 0.05, 0.005, 0.0005, 9.995, 99.995, 999.9995, 1e300, -1e300,
                     5e-324, 1.7976931348623157e308})
        checkFormat(format, v);
    format.report();

    Tally power{"powHalf y pow(x, 0.5)"};
    // For the record: the plain square root is not the same number.
    Tally plainRoot{"sqrt y pow(x, 0.5) (no se usa: difieren)"};
    for (long i = 0; i < count; ++i) {
        const double x = randomDouble(rng, i % 4 == 0);
        checkPowHalf(power, x);
        if (x > 0) {
            ++plainRoot.checked;
            const double root = std::sqrt(x);
            const double power5 = std::pow(x, 0.5);
            if (std::memcmp(&root, &power5, sizeof root) != 0) ++plainRoot.differ;
        }
        // 1 + alpha x and alpha x over the range the SQRT-ET max solver meets.
        const double t =
            std::exp(std::log(1e-8) + std::ldexp(static_cast<double>(rng() >> 11), -53) *
                                          (std::log(1e12) - std::log(1e-8)));
        checkPowHalf(power, t);
        checkPowHalf(power, 1 + t);
    }
    for (double x : {0.0, -0.0, 1.0, 4.0, 0.25, 2.0, 5e-324, 0x1p-960, 0x1p960, 1e308, -1.0,
                     HUGE_VAL, -HUGE_VAL, std::nan("")})
        checkPowHalf(power, x);
    power.report();
    plainRoot.report();

    // The distribution function around the quantiles of station series: parameters
    // from Cv 0.2 to 2 and means of 0.1 to 100000, x from the root minus 5000 units
    // (the reach of the walk) to the root plus 5000, and at the root to 1e-6.
    Tally cdf{"SqrtEtCdf y su forma con pow"};
    std::uniform_real_distribution<double> unit(0, 1);
    for (long i = 0; i < count / 100; ++i) {
        const double mean = std::exp(std::log(0.1) + unit(rng) * std::log(1e6));
        const double cv = 0.2 + 1.8 * unit(rng);
        const auto parameters = orvalia::SqrtEtFit(mean, cv);
        for (int j = 0; j < 9; ++j) {
            const double p = 1 - 1 / orvalia::ReturnPeriods[static_cast<std::size_t>(j)];
            const auto root = orvalia::SqrtEtQuantile(parameters, p, mean);
            if (!root) continue;
            for (int k = 0; k < 5; ++k) {
                checkCdf(cdf, std::max(0.0, root.value() + 10000 * (unit(rng) - 0.5)), parameters);
                checkCdf(cdf, root.value() * (1 + 2e-6 * (unit(rng) - 0.5)), parameters);
            }
        }
    }
    cdf.report();

    // Shortest texts: any double, magnitudes of the data, and few decimals (k / 10^j)
    // with both their neighbours.
    Tally shortest{"shortestNumber y std::to_chars"};
    auto checkShortest = [&](double v) {
        char buffer[64];
        const std::string expected(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        ++shortest.checked;
        if (orvalia::shortestNumber(v) == expected) return;
        if (++shortest.differ <= 10)
            std::fprintf(stderr, "shortestNumber(%a): %s, to_chars %s\n", v,
                         orvalia::shortestNumber(v).c_str(), expected.c_str());
    };
    for (long i = 0; i < count / 4; ++i) {
        checkShortest(randomDouble(rng, i % 2 == 0));
        const double few =
            static_cast<double>(rng() % 1000000) / std::pow(10.0, static_cast<double>(rng() % 10));
        checkShortest(few);
        checkShortest(std::nextafter(few, 0.0));
        checkShortest(std::nextafter(few, HUGE_VAL));
    }
    shortest.report();

    // Lines of digits with a point among them, read as a whole file of such lines.
    Tally plain{"lectura de líneas de cifras y std::from_chars"};
    for (long file = 0; file < count / 400; ++file) {
        std::string bytes;
        std::vector<double> expected;
        while (expected.size() < 400) {
            std::string text;
            const auto digits = 1 + rng() % 20;
            for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
            text.insert(rng() % (text.size() + 1), 1, '.');
            double v = 0;
            std::from_chars(text.data(), text.data() + text.size(), v);
            if (!(v >= orvalia::kSmallestValue && v <= orvalia::kLargestValue)) continue;
            bytes += text + "\n";
            expected.push_back(v);
        }
        const auto sample = orvalia::readSample(bytes);
        plain.checked += static_cast<long>(expected.size());
        if (!sample) {
            plain.differ += static_cast<long>(expected.size());
            continue;
        }
        for (std::size_t k = 0; k < expected.size(); ++k)
            plain.differ +=
                std::memcmp(&sample.value().values[k], &expected[k], sizeof(double)) != 0;
    }
    plain.report();

    const bool same = format.differ == 0 && power.differ == 0 && cdf.differ == 0 &&
                      shortest.differ == 0 && plain.differ == 0;
    std::printf(same ? "todo igual\n" : "HAY DIFERENCIAS\n");
    return same ? 0 : 1;
}
