// The three output formats of orvalia-cli.
//
// text: for reading. Per file its path, the five statistics with the window's
//   captions and display texts, and the results grid (TR, GUMBEL, LPIII, SQRT,
//   MEDIA) with the window's cell texts, right-aligned in columns. A blank line
//   separates the files.
// csv: one header line, then one row per file and return period (nine per file);
//   the file's statistics repeat on each of its rows. Lines end in LF; a path with
//   a comma, a quote or a line end is quoted, its quotes doubled.
// json: one array holding an object per file analysed, with its statistics and an
//   array "periods" of the nine return periods.
// csv and json write every number in its shortest form that reads back to the same
// double, with "." as decimal point. Files that fail appear in none of them.
// A method that could not be fitted leaves its cells (and the average's) blank in
// text, empty in csv and null in json; json also names it, with its reason, in
// "unavailable", and lists the result's "warnings".
// With --extended each format adds the extended analysis (extended_output.h) and the
// catalogue of distributions (catalogue_output.h).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"

namespace orvalia::cli {

std::string jsonString(std::string_view text);
// A double in its shortest form, null when not finite (JSON has no word for those).
std::string jsonNumber(double v);
// The same form appended to a csv row, nothing when not finite (an empty field).
void appendCsvNumber(std::string& out, double v);
// Characters on screen of a UTF-8 text: every byte but the continuation bytes.
std::size_t displayWidth(std::string_view text);

inline constexpr std::string_view kCsvHeader =
    "path,returnPeriod,count,mean,stdDev,logSkew,coefVariation,kappa,alpha,"
    "gumbel,lpiii,sqrtEtMax,average";

// Writes the results of several files in one format, one file after the other.
class ResultWriter {
public:
    // decimalSeparator: of the text output and of the messages in json. extended:
    // every file comes with its extended analysis (the csv header says so).
    // catalogueKeys: with extended, the catalogue's entries every file comes with;
    // splitYear: of the Mann–Whitney check, empty for Pettitt's year.
    ResultWriter(Format format, std::ostream& out, char decimalSeparator, bool extended = false,
                 std::vector<std::string> catalogueKeys = {},
                 std::optional<int> splitYear = std::nullopt)
        : format_(format),
          out_(out),
          separator_(decimalSeparator),
          extended_(extended),
          catalogueKeys_(std::move(catalogueKeys)),
          splitYear_(splitYear) {}
    void begin();
    // Renders and writes one file's block after those before it.
    void write(const std::string& path, const AnalysisResult& result,
               const ExtendedResult* extended = nullptr,
               const CatalogueResult* catalogue = nullptr) {
        writeBlock(render(path, result, extended, catalogue));
    }
    // One file's block, without what separates it from the block before: the same
    // bytes whichever files come before it. Safe to call from several threads at once.
    std::string render(const std::string& path, const AnalysisResult& result,
                       const ExtendedResult* extended = nullptr,
                       const CatalogueResult* catalogue = nullptr) const;
    // Writes a block from render() after the blocks written before it.
    void writeBlock(std::string_view block);
    void end();

private:
    std::string renderText(const std::string& path, const AnalysisResult& result,
                           const ExtendedResult* extended, const CatalogueResult* catalogue) const;
    std::string renderCsv(const std::string& path, const AnalysisResult& result,
                          const ExtendedResult* extended, const CatalogueResult* catalogue) const;
    std::string renderJson(const std::string& path, const AnalysisResult& result,
                           const ExtendedResult* extended, const CatalogueResult* catalogue) const;

    Format format_;
    std::ostream& out_;
    char separator_;
    bool extended_;
    std::vector<std::string> catalogueKeys_;
    std::optional<int> splitYear_;
    int written_ = 0;
};

}  // namespace orvalia::cli
