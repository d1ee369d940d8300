// The tables of a study as data: headers and cells, made once from the extended
// analysis (and the catalogue beside it) and rendered by whoever shows them: the
// detailed window, its CSV export and clipboard, the PDF report and orvalia-cli's
// text. A column added to a builder here shows everywhere the table is rendered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"
#include "orvalia/lmoments.h"
#include "orvalia/numfmt.h"

namespace orvalia {

// The tables' numbers take the patterns of the extended figures (extended.h):
// quantiles, limits and return periods in kQuantilePattern, p-values in
// kPValuePattern, exceedances in kExceedancePattern and the PPCC in
// kFitStatisticPattern. A², D and χ² show the three decimals of the sample
// statistics.
inline constexpr std::string_view kShownFitStatisticPattern = kStatPattern;
inline constexpr std::string_view kWholePattern = "#0";
inline constexpr std::string_view kLMomentRatioPattern = "0.0000";
// The log-likelihood and the criteria of the catalogue: sums over the record, two
// decimals tell two fits apart.
inline constexpr std::string_view kCriterionPattern = "#0.00";

// One cell: a number, shown with its pattern (or, with no pattern, as the shortest
// text that reads back to it; or by its own display function) and written in full
// precision, or a text. A number that is not-a-number is an empty cell. Numbers are
// aligned right, texts left, except a figure: a number already written as a text.
struct TableCell {
    using Display = std::string (*)(double, char);

    std::optional<double> number;
    std::string_view pattern;
    std::string text;
    bool figure = false;
    Display display = nullptr;  // when set, the shown text of a number that is not NaN

    static TableCell of(double v, std::string_view pattern) { return {v, pattern, {}, false}; }
    static TableCell of(std::string text) { return {std::nullopt, {}, std::move(text), false}; }
    static TableCell ofFigure(std::string text) {
        return {std::nullopt, {}, std::move(text), true};
    }
    // A return period in years, shown as returnPeriodText writes it ("> 1000000"
    // beyond a million years).
    static TableCell ofPeriod(double years) {
        return {years, kQuantilePattern, {}, false, &returnPeriodText};
    }

    bool alignedRight() const { return number.has_value() || figure; }
};

struct StudyTable {
    std::string key;    // for file names: "cuantiles", "ajuste", "observados", …
    std::string title;  // for people
    std::vector<std::string> headers;
    // What each header stands for, in words, where the header is an abbreviation
    // (the window's tooltips, the report's rows); empty or shorter: the header says it.
    std::vector<std::string> descriptions;
    std::vector<std::vector<TableCell>> rows;

    std::string description(std::size_t column) const;
    // The index of the column with this header; empty when there is none.
    std::optional<std::size_t> column(std::string_view header) const;
};

// The text of a cell for people, with the given decimal separator: the number in its
// pattern (or its display function's text), `missing` for not-a-number, "∞" and
// "−∞" for the infinities; a text cell's text.
std::string cellText(const TableCell& cell, char decimalSeparator, std::string_view missing);

// A confidence level for a title: "90 %", "97,5 %" (levelPercentText).
std::string levelText(double confidenceLevel, char decimalSeparator);

// The return periods' column heads of the wide tables: "T = 100".
std::string periodHeader(double returnPeriod);

// A quantile and its two limits, in three cells of kQuantilePattern.
void appendEstimate(std::vector<TableCell>& row, const QuantileEstimate& estimate);

// Quantiles and their confidence limits for the nine return periods, three columns
// a method ("Gumbel", "Gumbel inf.", "Gumbel sup."). A method that could not be
// fitted has empty cells.
StudyTable quantileTable(const ExtendedResult& extended, char decimalSeparator);

// The goodness of fit of each method, best first by its rank on the ranking
// criterion (kRankCriterionName, smaller is better), the criterion's value beside
// the rank, then A², D, the PPCC and χ² each with its p-value, χ²'s classes and
// degrees of freedom and the replicates used; the methods that could not be fitted
// last, "no disponible".
StudyTable fitTable(const ExtendedResult& extended);

// The observed values by rank with their exceedance probability and return period.
StudyTable observedTable(const ExtendedResult& extended);

// The sample L-moments, header over figure: l1 and l2 in the values' units
// (kQuantilePattern), the ratios t3 and t4 in kLMomentRatioPattern; a ratio the
// sample cannot give is an empty cell.
StudyTable lmomentTable(const LMoments& lmoments);

// Every entry of the catalogue's analysis, one row each in its order: "Clave",
// "Distribución", "Estimador", "Parámetros", then for each return period T
// "T = …", "T = … inf.", "T = … sup.", then "ln L", "AIC", "BIC", "D", "p D", "A²",
// "p A²", "Puesto", "Avisos". An entry that could not be fitted reads
// "no disponible: <reason>" under "Parámetros", its other cells empty.
StudyTable distributionsTable(const CatalogueResult& catalogue, double confidenceLevel,
                              char decimalSeparator);

// Why a catalogue fit failed, in Spanish (empty for one that was made).
std::string unavailableText(const CatalogueFitResult& fit, char decimalSeparator);

// The Spanish name of a catalogue estimator ("L-momentos", "Máxima verosimilitud",
// "Momentos"); another key as it is.
std::string estimatorName(std::string_view estimator);

}  // namespace orvalia
