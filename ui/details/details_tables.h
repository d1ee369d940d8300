// The tables of the detailed analysis as data: made once from a result and its
// extended analysis, then shown in the window, written to CSV, copied to the
// clipboard and laid out in the PDF report, so that every place shows the same
// columns and the same numbers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

#include "orvalia/analysis.h"
#include "orvalia/extended.h"
#include "orvalia/numfmt.h"
#include "orvalia/study_tables.h"

class QTableWidget;

namespace orvalia::ui {

// The cells are the core's (study_tables.h); a table here holds its texts as Qt
// strings for the widgets, the CSV export, the clipboard and the report.
using orvalia::TableCell;
// A text cell from a Qt string.
inline TableCell textCell(const QString& text) { return TableCell::of(text.toStdString()); }

struct DetailTable {
    QString key;    // for file names: "cuantiles", "ajuste", "observados"
    QString title;  // for people
    QStringList headers;
    // What each header stands for, in words, where the header is an abbreviation
    // (the window's tooltips, the report's rows); empty or shorter: the header says it.
    QStringList descriptions;
    std::vector<std::vector<TableCell>> rows;

    QString description(int column) const {
        return column < descriptions.size() && !descriptions[column].isEmpty()
                   ? descriptions[column]
                   : headers.value(column);
    }
};

// The core's table with its texts as Qt strings.
DetailTable detailTable(const StudyTable& table);

// What a study's export says about where its figures come from: the data file,
// the plotting position, the confidence level, the bootstrap and where the limits
// come from, as key and value.
struct StudyFact {
    QString key;
    QString value;
};
// The station and the units follow when they are known.
std::vector<StudyFact> studyFacts(const QString& dataFile, const ExtendedOptions& options,
                                  char decimalSeparator, const QString& station = {},
                                  const QString& units = {});

// Where the confidence limits come from, for people: the choice's name
// ("Bootstrap paramétrico (corregido por sesgo)", "Fórmulas publicadas (suponen
// conocida la asimetría)"), and in a sentence, with the bootstrap's interval and
// what SQRT-ET max, which has no formula, takes under the formulas.
QString limitsMethodName(LimitsMethod method);
QString limitsMethodText(const ExtendedOptions& options);

// The text of a cell on screen and in the report: the pattern with the given
// decimal separator, "—" for not-a-number, "∞" for an infinity.
QString shownText(const TableCell& cell, char decimalSeparator);

// Confidence level as a percentage with as many decimals as it needs to read back
// to the level ("90 %", "97,5 %", "99,99999 %"), up to fifteen; beyond, the
// shortest text of the percentage ("1e-298 %").
QString levelText(double confidenceLevel, char decimalSeparator);

// The record in time: each value with its year (its position in the file without years).
DetailTable seriesTable(const AnalysisResult& result);

// The sample L-moments of the record (sampleLMoments), as the core's lmomentTable.
DetailTable lmomentTable(const AnalysisResult& result);

// A daily series' reduction to annual maxima: each hydrological year of its span
// with its maximum, the date of the maximum, its missing days of all its days,
// whether it is used and why not (describeStatus). Empty without annual maxima.
DetailTable reductionTable(const RecordInfo& record, char decimalSeparator);
// The column of reductionTable that says whether a year is used.
inline constexpr int kReductionUseColumn = 5;
// Whether the user may keep or drop a year by hand: one left out for its missing days,
// or one kept so.
bool keepableByHand(const AnnualMaximum& year);

// The answer to the two questions of the query: the return period of `value` by
// each method, and each method's quantile with its limits at `returnPeriod`.
// Either may be missing; its columns are empty then.
DetailTable queryTable(const ExtendedResult& extended, std::optional<double> value,
                       std::optional<double> returnPeriod);

// The plain reading of the ranking: "Según el AIC (menor es mejor), Gumbel es el
// mejor ajuste", with the criterion, A² and its p-value; empty when no method was
// fitted.
QString fitReading(const ExtendedResult& extended, char decimalSeparator);

// What to tell the user above everything: each method that could not be fitted,
// the result's warnings, the extended analysis' warnings (figures that cannot be
// taken at face value), limits that could not be formed and bootstrap replicates
// that were left out.
QStringList detailWarnings(const ExtendedResult& extended, char decimalSeparator);

// The same table with rows and columns swapped: `corner` and the first column's
// texts become the headers, and every other header's description the first cell
// of a row. For a
// table of few rows and many columns on a narrow page.
DetailTable transposed(const DetailTable& table, const QString& corner);

// CSV: first a line "# key: value" for each fact (one field each, so that a
// spreadsheet shows it in the first column), then a header line and one line a
// row, "," between fields, numbers in full precision with "." as the decimal point,
// empty for not-a-number; fields quoted where they hold a comma, a quote or a line
// break. UTF-8, lines ending in LF.
QByteArray toCsv(const DetailTable& table, const std::vector<StudyFact>& facts = {});

// Tab-separated lines for a spreadsheet's paste: the headers, then the rows with
// numbers in full precision and the given decimal separator.
QString toTabText(const DetailTable& table, char decimalSeparator);

// An HTML table of the shown texts, for the report; its header row repeats on
// every page the table runs on to.
QString toHtml(const DetailTable& table, char decimalSeparator);

// Fills a table widget with the headers and the shown texts, numbers right-aligned.
void showInTable(const DetailTable& table, char decimalSeparator, QTableWidget& widget);

}  // namespace orvalia::ui
