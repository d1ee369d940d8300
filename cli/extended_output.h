// The extended analysis in orvalia-cli's three formats (--extended).
//
// text: after the results grid, Spanish sections: the years of the record (a
//   daily series: its annual maxima, used or not and why), the confidence limits of the
//   quantiles, the fit of each method ranked by the criterion (the detailed window's
//   table of the fit, fitTable), the observed data on their plotting positions, the return periods
//   of the --value values, the outlier thresholds and the warnings.
// csv: each period row ends with the lower and upper limit of each method, then
//   the ranking criterion's key and its value for each method (kCsvExtendedColumns),
//   empty for a missing method.
// json: each "periods" element gets "limits", and the file's object the fields
//   of extendedJsonFields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checks_output.h"
#include "orvalia/extended.h"
#include "orvalia/study_tables.h"

namespace orvalia::cli {

inline constexpr std::string_view kCsvExtendedColumns =
    ",gumbelLower,gumbelUpper,lpiiiLower,lpiiiUpper,sqrtEtMaxLower,sqrtEtMaxUpper,"
    "rankCriterion,gumbelRankValue,lpiiiRankValue,sqrtEtMaxRankValue";

// A table for reading: each column as wide as its widest cell, two spaces apart;
// the first column and those from `textFrom` on are words, aligned on the left, the
// others figures, aligned on the right.
void appendTable(std::string& text, const std::vector<std::vector<std::string>>& rows,
                 std::size_t textFrom = std::string::npos);
// A column of a study table as the text shows it: the table's column named
// `header`, under `heading` (empty: the header itself); with blankInfinity an
// infinite figure is left blank (a limit without a figure) rather than "∞".
struct TextColumn {
    std::string_view header;
    std::string_view heading = {};
    bool blankInfinity = false;
};
// A study table for reading, by appendTable: every column, or those chosen in their
// order. A cell's number in its pattern (formatFigure), empty when not-a-number, "∞"
// for an infinity; a table whose first column holds figures begins with a blank
// column, so that the figures align on the right.
void appendStudyTable(std::string& text, const StudyTable& table, char decimalSeparator,
                      const std::vector<TextColumn>& columns = {});
// A cell as appendStudyTable writes it.
std::string textOfCell(const TableCell& cell, char decimalSeparator, bool blankInfinity = false);

// v in the pattern, empty when not finite.
std::string patterned(double v, std::string_view pattern, char decimalSeparator);

// The sections of the text output, each after a blank line.
// The warnings end with those of the rejecting checks (checkWarningLines).
void appendExtendedText(std::string& text, const ExtendedResult& extended,
                        const HypothesisChecks& checks, char decimalSeparator);

// The six limit fields of period row j and the four of the criterion, each after a comma.
void appendCsvLimits(std::string& row, const ExtendedResult& extended, int j);

// The extended warnings as further elements of the "warnings" array, each after ", ":
// {"code", "method", "message", and "values", "returnPeriods", "excess" where given},
// then those of the rejecting checks as {"code", "message"}.
std::string jsonExtendedWarnings(const ExtendedResult& extended, const HypothesisChecks& checks,
                                 char decimalSeparator);

// {"gumbel": [lo, hi], "lpiii": [lo, hi], "sqrtEtMax": [lo, hi]} of period row j,
// null for a missing method.
std::string jsonLimits(const ExtendedResult& extended, int j);

// The file's extended fields, each on its own line indented as the file's other
// fields and ended by a comma: "plottingPosition", "confidenceLevel", "replicates",
// "seed", "limitsMethod", "rankCriterion", "parameters", "observed", "fit",
// "rejectedReplicates", "values" and "outlierThresholds"; then, as the file gives them,
// "station", "units", "years" and (a daily series) "annualMaxima" with {"year", "label",
// "value", "date", "missingDays", "used", "reason"} for every hydrological year of its
// span. The reasons of "annualMaxima" write their numbers with decimalSeparator, as the
// other messages of the json output.
std::string extendedJsonFields(const ExtendedResult& extended, char decimalSeparator);

}  // namespace orvalia::cli
