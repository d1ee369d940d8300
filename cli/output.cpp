#include "output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace orvalia::cli {

namespace {

// Characters on screen of a UTF-8 text: every byte but the continuation bytes.
std::size_t displayWidth(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string padLeft(std::string_view text, std::size_t width) {
    const std::size_t w = displayWidth(text);
    return std::string(w < width ? width - w : 0, ' ') + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width) {
    const std::size_t w = displayWidth(text);
    return std::string(text) + std::string(w < width ? width - w : 0, ' ');
}

// JSON has no words for the non-finite doubles.
std::string jsonNumber(double v) { return std::isfinite(v) ? shortestNumber(v) : "null"; }

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) {
        len = 2, min = 0x80, code = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
        len = 3, min = 0x800, code = c & 0x0F;
    } else if ((c >> 3) == 0x1E) {
        len = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        code = (code << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return len;
}

}  // namespace

std::string shortestNumber(double v) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    if (ec != std::errc()) return "nan";  // cannot happen with 64 characters
    return std::string(buffer.data(), end);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else if (u >= 0x80) {
            // A path need not be UTF-8; a byte that is not part of a valid sequence
            // becomes U+FFFD, so that the document stays valid JSON.
            const std::size_t len = utf8SequenceLength(text, i);
            if (len == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, len));
                i += len;
            }
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out + "\"";
}

void ResultWriter::begin() {
    if (format_ == Format::Csv) out_ << kCsvHeader << '\n';
    if (format_ == Format::Json) out_ << '[';
}

void ResultWriter::write(const std::string& path, const AnalysisResult& result) {
    switch (format_) {
        case Format::Text:
            writeText(path, result);
            break;
        case Format::Csv:
            writeCsv(path, result);
            break;
        case Format::Json:
            writeJson(path, result);
            break;
    }
    ++written_;
}

void ResultWriter::end() {
    if (format_ == Format::Json) out_ << (written_ > 0 ? "\n]\n" : "]\n");
    out_.flush();
}

void ResultWriter::writeText(const std::string& path, const AnalysisResult& result) {
    const DisplayTexts& t = result.texts;
    if (written_ > 0) out_ << '\n';
    out_ << path << '\n';

    const std::array<std::pair<std::string_view, const std::string*>, 5> stats = {{
        {"Número de Datos =", &t.count},
        {"Media =", &t.mean},
        {"Desviación Estándar =", &t.stdDev},
        {"Coef.Skew LPIII =", &t.logSkew},
        {"Coef. de Variación =", &t.coefVariation},
    }};
    std::size_t captionWidth = 0;
    std::size_t valueWidth = 0;
    for (const auto& [caption, value] : stats) {
        captionWidth = std::max(captionWidth, displayWidth(caption));
        valueWidth = std::max(valueWidth, displayWidth(*value));
    }
    for (const auto& [caption, value] : stats)
        out_ << padRight(caption, captionWidth) << ' ' << padLeft(*value, valueWidth) << '\n';

    // Each column as wide as its widest text; value columns at least 8 wide, so that
    // files of similar magnitude line up with each other.
    const GridTexts& g = t.grid;
    const std::array<std::pair<std::string_view, const std::array<std::string, kPeriodCount>*>, 5>
        columns = {{{"TR", &g.tr},
                    {"GUMBEL", &g.gumbel},
                    {"LPIII", &g.lpiii},
                    {"SQRT", &g.sqrt},
                    {"MEDIA", &g.media}}};
    std::array<std::size_t, 5> widths{};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        widths[c] = std::max<std::size_t>(c == 0 ? 0 : 8, displayWidth(columns[c].first));
        for (const auto& cell : *columns[c].second)
            widths[c] = std::max(widths[c], displayWidth(cell));
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        out_ << (c == 0 ? "" : "  ") << padLeft(columns[c].first, widths[c]);
    out_ << '\n';
    for (int r = 0; r < kPeriodCount; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            out_ << (c == 0 ? "" : "  ") << padLeft((*columns[c].second)[r], widths[c]);
        out_ << '\n';
    }
}

void ResultWriter::writeCsv(const std::string& path, const AnalysisResult& result) {
    const SampleStats& s = result.stats;
    const std::string fileFields = csvField(path);
    const std::string statFields =
        std::to_string(s.count) + ',' + shortestNumber(s.mean) + ',' + shortestNumber(s.stdDev) +
        ',' + shortestNumber(s.logSkew) + ',' + shortestNumber(s.coefVariation) + ',' +
        shortestNumber(result.sqrtEt.kappa) + ',' + shortestNumber(result.sqrtEt.alpha);
    const auto& q = result.results.quantile;
    for (int j = 0; j < kPeriodCount; ++j) {
        out_ << fileFields << ',' << shortestNumber(ReturnPeriods[j]) << ',' << statFields << ','
             << shortestNumber(q[kGumbel][j]) << ',' << shortestNumber(q[kLogPearson3][j]) << ','
             << shortestNumber(q[kSqrtEtMax][j]) << ',' << shortestNumber(result.averages[j])
             << '\n';
    }
}

void ResultWriter::writeJson(const std::string& path, const AnalysisResult& result) {
    const SampleStats& s = result.stats;
    const auto& q = result.results.quantile;
    out_ << (written_ > 0 ? ",\n" : "\n") << "  {\n"
         << "    \"path\": " << jsonString(path) << ",\n"
         << "    \"count\": " << s.count << ",\n"
         << "    \"mean\": " << jsonNumber(s.mean) << ",\n"
         << "    \"stdDev\": " << jsonNumber(s.stdDev) << ",\n"
         << "    \"logSkew\": " << jsonNumber(s.logSkew) << ",\n"
         << "    \"coefVariation\": " << jsonNumber(s.coefVariation) << ",\n"
         << "    \"kappa\": " << jsonNumber(result.sqrtEt.kappa) << ",\n"
         << "    \"alpha\": " << jsonNumber(result.sqrtEt.alpha) << ",\n"
         << "    \"periods\": [\n";
    for (int j = 0; j < kPeriodCount; ++j) {
        out_ << "      {\"returnPeriod\": " << jsonNumber(ReturnPeriods[j])
             << ", \"gumbel\": " << jsonNumber(q[kGumbel][j])
             << ", \"lpiii\": " << jsonNumber(q[kLogPearson3][j])
             << ", \"sqrtEtMax\": " << jsonNumber(q[kSqrtEtMax][j])
             << ", \"average\": " << jsonNumber(result.averages[j]) << '}'
             << (j + 1 < kPeriodCount ? ",\n" : "\n");
    }
    out_ << "    ]\n  }";
}

}  // namespace orvalia::cli
