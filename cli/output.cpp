#include "output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "catalogue_output.h"
#include "checks_output.h"
#include "extended_output.h"
#include "orvalia/numfmt.h"
#include "orvalia/text.h"

namespace orvalia::cli {

std::size_t displayWidth(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

namespace {

// Writes in pieces that the stream's buffer takes: libstdc++ hands a piece of 1 KiB
// or more straight to the system, which would be one call for every file.
void put(std::ostream& out, std::string_view bytes) {
    constexpr std::size_t kPiece = 512;
    for (std::size_t i = 0; i < bytes.size(); i += kPiece)
        out.write(bytes.data() + i,
                  static_cast<std::streamsize>(std::min(kPiece, bytes.size() - i)));
}

// The checks of the values in file order against their years, Sen's interval at the
// confidence level of the extended analysis, Mann–Whitney split after splitYear (empty:
// after Pettitt's year).
HypothesisChecks recordChecks(const ExtendedResult& extended, std::optional<int> splitYear) {
    const AnalysisResult& result = extended.analysis;
    return checkHypotheses(result.sample.values, result.record.years,
                           extended.options.confidenceLevel, splitYear);
}

}  // namespace

// JSON has no words for the non-finite doubles; a missing method's quantiles are
// not-a-number and so come out null.
std::string jsonNumber(double v) { return std::isfinite(v) ? shortestNumber(v) : "null"; }

void appendCsvNumber(std::string& out, double v) {
    if (std::isfinite(v)) appendShortestNumber(out, v);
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
    if (format_ == Format::Csv)
        out_ << kCsvHeader << (extended_ ? kCsvExtendedColumns : std::string_view())
             << (extended_ ? catalogueCsvColumns(catalogueKeys_) : std::string()) << '\n';
    if (format_ == Format::Json) out_ << '[';
}

std::string ResultWriter::render(const std::string& path, const AnalysisResult& result,
                                 const ExtendedResult* extended,
                                 const CatalogueResult* catalogue) const {
    switch (format_) {
        case Format::Text:
            return renderText(path, result, extended, catalogue);
        case Format::Csv:
            return renderCsv(path, result, extended, catalogue);
        case Format::Json:
            return renderJson(path, result, extended, catalogue);
    }
    return {};
}

void ResultWriter::writeBlock(std::string_view block) {
    // A blank line between the text blocks, a comma between the json objects.
    if (format_ == Format::Text && written_ > 0) out_ << '\n';
    if (format_ == Format::Json) out_ << (written_ > 0 ? ",\n" : "\n");
    put(out_, block);
    ++written_;
}

void ResultWriter::end() {
    if (format_ == Format::Json) out_ << (written_ > 0 ? "\n]\n" : "]\n");
    out_.flush();
}

std::string ResultWriter::renderText(const std::string& path, const AnalysisResult& result,
                                     const ExtendedResult* extended,
                                     const CatalogueResult* catalogue) const {
    const DisplayTexts t = displayTexts(result, separator_);
    std::string text;  // the file's whole block, written at once
    text.reserve(1024);
    text += path;
    text += '\n';
    auto pad = [&text](std::size_t width, std::string_view cell) {
        const std::size_t w = displayWidth(cell);
        if (w < width) text.append(width - w, ' ');
    };

    const auto values = t.statistics();
    std::size_t captionWidth = 0;
    std::size_t valueWidth = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        captionWidth = std::max(captionWidth, displayWidth(StatisticCaptions[i]));
        valueWidth = std::max(valueWidth, displayWidth(*values[i]));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += StatisticCaptions[i];
        pad(captionWidth, StatisticCaptions[i]);
        text += ' ';
        pad(valueWidth, *values[i]);
        text += *values[i];
        text += '\n';
    }

    // Each column as wide as its widest text; value columns at least 8 wide, so that
    // files of similar magnitude line up with each other.
    const GridTexts& g = t.grid;
    std::array<std::size_t, kGridColumns> widths{};
    for (std::size_t c = 0; c < widths.size(); ++c) {
        widths[c] = std::max<std::size_t>(c == 0 ? 0 : 8, displayWidth(GridHeads[c]));
        for (const auto& cell : g.*GridColumns[c])
            widths[c] = std::max(widths[c], displayWidth(cell));
    }
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c > 0) text += "  ";
        pad(widths[c], GridHeads[c]);
        text += GridHeads[c];
    }
    text += '\n';
    for (int r = 0; r < kPeriodCount; ++r) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string& cell = (g.*GridColumns[c])[r];
            if (c > 0) text += "  ";
            pad(widths[c], cell);
            text += cell;
        }
        text += '\n';
    }
    if (extended) {
        const HypothesisChecks checks = recordChecks(*extended, splitYear_);
        appendExtendedText(text, *extended, checks, separator_);
        appendChecksText(text, checks, separator_);
    }
    if (catalogue && extended)
        appendCatalogueText(text, *catalogue, extended->options.confidenceLevel, separator_);
    return text;
}

std::string ResultWriter::renderCsv(const std::string& path, const AnalysisResult& result,
                                    const ExtendedResult* extended,
                                    const CatalogueResult* catalogue) const {
    const SampleStats& s = result.stats;
    const bool sqrtEt = result.available(kSqrtEtMax);
    std::string statFields;  // count to alpha: the same on each of the file's rows
    statFields += std::to_string(s.count);
    statFields += ',';
    appendShortestNumber(statFields, s.mean);
    statFields += ',';
    appendShortestNumber(statFields, s.stdDev);
    statFields += ',';
    appendCsvNumber(statFields, s.logSkew);
    statFields += ',';
    appendShortestNumber(statFields, s.coefVariation);
    statFields += ',';
    if (sqrtEt) appendShortestNumber(statFields, result.sqrtEt.kappa);
    statFields += ',';
    if (sqrtEt) appendShortestNumber(statFields, result.sqrtEt.alpha);

    const std::string fileField = csvField(path);
    const auto& q = result.results.quantile;
    std::string rows;  // the file's nine rows, written at once
    rows.reserve(kPeriodCount * (fileField.size() + statFields.size() + 96));
    for (int j = 0; j < kPeriodCount; ++j) {
        rows += fileField;
        rows += ',';
        rows += ReturnPeriodTexts[j];  // the shortest form of ReturnPeriods[j]
        rows += ',';
        rows += statFields;
        rows += ',';
        appendCsvNumber(rows, q[kGumbel][j]);
        rows += ',';
        appendCsvNumber(rows, q[kLogPearson3][j]);
        rows += ',';
        appendCsvNumber(rows, q[kSqrtEtMax][j]);
        rows += ',';
        appendCsvNumber(rows, result.averages[j]);
        if (extended) appendCsvLimits(rows, *extended, j);
        if (catalogue) appendCatalogueCsv(rows, *catalogue, j);
        rows += '\n';
    }
    return rows;
}

std::string ResultWriter::renderJson(const std::string& path, const AnalysisResult& result,
                                     const ExtendedResult* extended,
                                     const CatalogueResult* catalogue) const {
    const SampleStats& s = result.stats;
    const bool sqrtEt = result.available(kSqrtEtMax);
    const auto& q = result.results.quantile;
    std::string j;
    j.reserve(2048);
    j += "  {\n    \"path\": ";
    j += jsonString(path);
    j += ",\n    \"count\": ";
    j += std::to_string(s.count);
    j += ",\n    \"mean\": ";
    j += jsonNumber(s.mean);
    j += ",\n    \"stdDev\": ";
    j += jsonNumber(s.stdDev);
    j += ",\n    \"logSkew\": ";
    j += jsonNumber(s.logSkew);
    j += ",\n    \"coefVariation\": ";
    j += jsonNumber(s.coefVariation);
    j += ",\n    \"kappa\": ";
    j += sqrtEt ? jsonNumber(result.sqrtEt.kappa) : "null";
    j += ",\n    \"alpha\": ";
    j += sqrtEt ? jsonNumber(result.sqrtEt.alpha) : "null";
    j += ",\n    \"unavailable\": {";
    bool first = true;
    for (int m = 0; m < kMethodCount; ++m) {
        if (result.available(Method(m))) continue;
        j += first ? "" : ", ";
        j += jsonString(MethodKeys[m]);
        j += ": ";
        j += jsonString(describe(Method(m), *result.unavailable[m], separator_));
        first = false;
    }
    const std::optional<HypothesisChecks> checks =
        extended ? std::optional(recordChecks(*extended, splitYear_)) : std::nullopt;
    j += "},\n    \"warnings\": [";
    for (std::size_t i = 0; i < result.warnings.size(); ++i) {
        const Warning& w = result.warnings[i];
        j += i == 0 ? "{\"code\": " : ", {\"code\": ";
        j += jsonString(warningCode(w.kind));
        j += ", \"message\": ";
        j += jsonString(describe(w, separator_));
        j += '}';
    }
    if (extended) {
        const std::string more = jsonExtendedWarnings(*extended, *checks, separator_);
        // Without the result's own warnings the first one needs no separator.
        j += result.warnings.empty() && !more.empty() ? more.substr(2) : more;
    }
    j += "],\n";
    if (extended) {
        j += extendedJsonFields(*extended, separator_);
        j += checksJsonField(*checks);
    }
    if (catalogue) j += catalogueJsonFields(*catalogue, separator_);
    j += "    \"periods\": [\n";
    for (int p = 0; p < kPeriodCount; ++p) {
        j += "      {\"returnPeriod\": ";
        j += jsonNumber(ReturnPeriods[p]);
        j += ", \"gumbel\": ";
        j += jsonNumber(q[kGumbel][p]);
        j += ", \"lpiii\": ";
        j += jsonNumber(q[kLogPearson3][p]);
        j += ", \"sqrtEtMax\": ";
        j += jsonNumber(q[kSqrtEtMax][p]);
        j += ", \"average\": ";
        j += jsonNumber(result.averages[p]);
        if (extended) {
            j += ", \"limits\": ";
            j += jsonLimits(*extended, p);
        }
        j += '}';
        j += p + 1 < kPeriodCount ? ",\n" : "\n";
    }
    j += "    ]\n  }";
    return j;
}

}  // namespace orvalia::cli
