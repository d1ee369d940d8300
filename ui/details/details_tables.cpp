/*
 * Turns an analysis and its extended analysis into tables of typed cells, and writes such a table
 * as CSV, tab-separated text, HTML or widget rows. A table is built first, with numbers kept as
 * numbers, and each output then picks its text: shownText for what people read, fullPrecision for
 * what a spreadsheet or a program reads. The decimal separator is passed in, so one table can be
 * written for the locale and for a machine. The sentences about the fit and the list of warnings
 * are made here as well, from the same figures. The functions keep no state between calls.
 */
#include "details_tables.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "orvalia/lmoments.h"
#include "orvalia/text.h"

namespace orvalia::ui {

namespace {

// Marks a return period that was not asked for; queryTable starts its column with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Below this p-value the reading says that the test rejects the best fit.
constexpr double kRejectionLevel = 0.05;

// `m` indexes MethodNames without a check, so it must lie in 0 to kMethodCount − 1.
QString methodName(int m) { return QString::fromUtf8(MethodNames[m]); }

QString number(double v, std::string_view pattern, char separator) {
    return shownText(TableCell::of(v, pattern), separator);
}

// Full precision for machines and spreadsheets: empty for not-a-number, "inf" for
// an infinity (an Anderson–Darling statistic of a value outside the range).
QString fullPrecision(const TableCell& cell, char separator) {
    // A text cell passes through as it is: a decimal separator inside it was fixed when the cell
    // was made, and `separator` does not change it.
    if (!cell.number) return QString::fromStdString(cell.text);
    // Tested before the number is written, so that a missing figure gives an empty field and not a
    // word in a column of numbers.
    if (std::isnan(*cell.number)) return {};
    return QString::fromStdString(shortestNumber(*cell.number, separator));
}

QString csvField(const QString& text) {
    // The orvalia:: prefix picks the core's function; without it the name would find this wrapper
    // first.
    return QString::fromStdString(orvalia::csvField(text.toStdString()));
}

// A tab or a line break inside a field would split the spreadsheet's cells.
QString tabField(QString text) {
    // `text` is taken by value, so the replacements leave the table's own strings alone.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

QString shownText(const TableCell& cell, char decimalSeparator) {
    return QString::fromStdString(cellText(cell, decimalSeparator, "—"));
}

DetailTable detailTable(const StudyTable& table) {
    DetailTable out;
    out.key = QString::fromStdString(table.key);
    out.title = QString::fromStdString(table.title);
    for (const std::string& header : table.headers) out.headers << QString::fromStdString(header);
    for (const std::string& words : table.descriptions)
        out.descriptions << QString::fromStdString(words);
    // The cells are the core's own type and are copied unconverted; only the strings around them
    // change to Qt's.
    out.rows = table.rows;
    return out;
}

QString levelText(double confidenceLevel, char decimalSeparator) {
    // Without the prefix this would call itself, since the function of the same name in this
    // namespace takes the same arguments.
    return QString::fromStdString(orvalia::levelText(confidenceLevel, decimalSeparator));
}

std::vector<StudyFact> studyFacts(const QString& dataFile, const ExtendedOptions& options, char sep,
                                  const QString& station, const QString& units) {
    // toCsv writes the facts in this order, one line each, so the order here is the order at the
    // head of the file.
    std::vector<StudyFact> facts = {
        {QStringLiteral("Archivo de datos"), dataFile},
        {QStringLiteral("Posición de graficación"),
         QString::fromUtf8(
             PlottingPositionNames[static_cast<std::size_t>(options.plottingPosition)])},
        {QStringLiteral("Nivel de confianza"), levelText(options.confidenceLevel, sep)},
        {QStringLiteral("Réplicas del bootstrap"), QString::number(options.replicates)},
        {QStringLiteral("Semilla"), QString::number(options.seed)},
        {QStringLiteral("Límites de confianza"), limitsMethodText(options)},
    };
    // An empty station or unit adds no fact, so the export has no line with a key and nothing
    // after it.
    if (!station.isEmpty()) facts.push_back({QStringLiteral("Estación"), station});
    if (!units.isEmpty()) facts.push_back({QStringLiteral("Unidades"), units});
    return facts;
}

DetailTable seriesTable(const AnalysisResult& result) {
    DetailTable table;
    table.key = QStringLiteral("serie");
    table.title = QStringLiteral("Serie de máximos anuales");
    const std::vector<double>& values = result.sample.values;
    const std::vector<int>& years = result.record.years;
    // Years are used only if there is one for each value. With 30 values and no years the first
    // column counts 1 to 30 under "Posición"; with 30 years it holds the years under "Año".
    const bool dated = years.size() == values.size();
    table.headers << (dated ? QStringLiteral("Año") : QStringLiteral("Posición"))
                  << QStringLiteral("Valor");
    for (std::size_t i = 0; i < values.size(); ++i)
        table.rows.push_back(
            {TableCell::of(dated ? years[i] : static_cast<double>(i + 1), kWholePattern),
             TableCell::of(values[i], {})});
    return table;
}

DetailTable lmomentTable(const AnalysisResult& result) {
    // The prefix is needed here too: the core's function shares its name with this one.
    return detailTable(orvalia::lmomentTable(sampleLMoments(result.sample.values)));
}

// A year already kept by hand has to qualify as well, or its tick could not be taken away again. A
// year in use without help and a year with no data give no choice.
bool keepableByHand(const AnnualMaximum& year) {
    return year.status == AnnualMaximum::Status::TooManyMissing ||
           year.status == AnnualMaximum::Status::KeptByHand;
}

DetailTable reductionTable(const RecordInfo& record, char sep) {
    DetailTable table;
    table.key = QStringLiteral("reduccion");
    table.title = QStringLiteral("Reducción a máximos anuales");
    // Counted from zero, "Usado" is column 5, which is kReductionUseColumn. A column added or
    // moved before it has to change that constant too, because the window puts its check boxes
    // there.
    table.headers << QStringLiteral("Año hidrológico") << QStringLiteral("Máximo")
                  << QStringLiteral("Fecha del máximo") << QStringLiteral("Días sin dato")
                  << QStringLiteral("Días del año") << QStringLiteral("Usado")
                  << QStringLiteral("Motivo");
    for (const AnnualMaximum& year : record.annualMaxima) {
        // A year whose maximum is not-a-number has no day to name, so its date is left empty and
        // isoDate is not called.
        const bool dated = !std::isnan(year.value);
        QString used;
        switch (year.status) {
            case AnnualMaximum::Status::Used:
                used = QStringLiteral("sí");
                break;
            case AnnualMaximum::Status::KeptByHand:
                used = QStringLiteral("sí, a mano");
                break;
            case AnnualMaximum::Status::TooManyMissing:
            case AnnualMaximum::Status::NoData:
                used = QStringLiteral("no");
                break;
        }
        // One row for each entry of annualMaxima, in the same order. The window relies on this
        // when it takes a row number back to its year.
        table.rows.push_back({
            TableCell::of(year.label),
            TableCell::of(year.value, {}),
            TableCell::of(dated ? isoDate(year.date) : std::string()),
            TableCell::of(year.missingDays, kWholePattern),
            TableCell::of(year.days, kWholePattern),
            textCell(used),
            TableCell::of(describeStatus(year, record.reduction, sep)),
        });
    }
    return table;
}

QString limitsMethodName(LimitsMethod method) {
    return method == LimitsMethod::Formula
               ? QStringLiteral("Fórmulas publicadas (suponen conocida la asimetría)")
               : QStringLiteral("Bootstrap paramétrico (corregido por sesgo)");
}

QString limitsMethodText(const ExtendedOptions& options) {
    return QString::fromStdString(limitsOrigin(options));
}

DetailTable queryTable(const ExtendedResult& extended, std::optional<double> value,
                       std::optional<double> returnPeriod) {
    DetailTable table;
    table.key = QStringLiteral("consulta");
    table.title = QStringLiteral("Consulta");
    table.headers << QStringLiteral("Método") << QStringLiteral("T del valor")
                  << QStringLiteral("Cuantil de T") << QStringLiteral("Lím. inf.")
                  << QStringLiteral("Lím. sup.");
    // Both arrays start out as "not asked" and are replaced when their question has a figure, so
    // the table has a row for each method whether one, both or neither was given.
    std::array<double, kMethodCount> periods{kNaN, kNaN, kNaN};
    if (value) periods = returnPeriodsOf(extended, *value).returnPeriod;
    std::array<QuantileEstimate, kMethodCount> estimates{};
    if (returnPeriod) estimates = quantilesAt(extended, *returnPeriod);
    for (int m = 0; m < kMethodCount; ++m) {
        std::vector<TableCell> row = {TableCell::of(MethodNames[m]),
                                      TableCell::ofPeriod(periods[m])};
        appendEstimate(row, estimates[m]);
        table.rows.push_back(std::move(row));
    }
    return table;
}

QString fitReading(const ExtendedResult& extended, char sep) {
    int best = -1;
    int fitted = 0;
    for (int m = 0; m < kMethodCount; ++m) {
        if (!extended.methods[m]) continue;
        ++fitted;
        // The lowest rank wins, and the strict comparison keeps the earlier method on a tie. With
        // ranks 2, 1, 3 `best` goes from 0 to 1 and stays there; methods that were not fitted are
        // passed over.
        if (best < 0 || extended.methods[m]->fit.rank < extended.methods[best]->fit.rank) best = m;
    }
    if (best < 0) return {};
    const FitStatistics& f = extended.methods[best]->fit;
    const QString criterion = QString::fromUtf8(kRankCriterionName);
    // All the texts go into one arg call, which fills the markers in a single pass, so a percent
    // sign inside a text is not taken for a marker.
    const QString figures =
        QStringLiteral("%1 = %2; A² = %3, p = %4")
            .arg(criterion, number(f.rankValue, kQuantilePattern, sep),
                 number(f.ad, kShownFitStatisticPattern, sep), number(f.adP, kPValuePattern, sep));
    // With a single fitted method there is nothing to rank it against, so the sentence makes no
    // claim of a best fit.
    QString text =
        fitted > 1
            ? QStringLiteral("Según el %1 (menor es mejor), %2 es el mejor ajuste (%3)")
                  .arg(criterion, methodName(best), figures)
            : QStringLiteral("%1 es el único método ajustado (%2)").arg(methodName(best), figures);
    // The comparison is strict, so a p-value of exactly 0.05 adds nothing; neither does
    // not-a-number, which compares false.
    if (f.adP < kRejectionLevel)
        text += QStringLiteral(", aunque la prueba de Anderson–Darling lo rechaza al 5 %");
    return text + QLatin1Char('.');
}

QStringList detailWarnings(const ExtendedResult& extended, char sep) {
    const AnalysisResult& result = extended.analysis;
    QStringList lines;
    for (int m = 0; m < kMethodCount; ++m) {
        // An available method is skipped before `unavailable[m]` is dereferenced; the reason is
        // read for the others alone.
        if (result.available(Method(m))) continue;
        lines << QStringLiteral("%1 no disponible: %2")
                     .arg(methodName(m),
                          QString::fromStdString(describe(Method(m), *result.unavailable[m], sep)));
    }
    for (const Warning& warning : result.warnings)
        lines << QString::fromStdString(describe(warning, sep));
    // Filled from the warnings before the limits are counted below, so that a method whose limits
    // were withheld is not reported a second time.
    std::array<bool, kMethodCount> withheld{};
    for (const ExtendedWarning& warning : extended.warnings) {
        lines << QString::fromStdString(describe(warning, sep));
        if (warning.kind == ExtendedWarning::Kind::LimitsWithheld) withheld[warning.method] = true;
    }
    for (int m = 0; m < kMethodCount; ++m) {
        const auto& method = extended.methods[m];
        if (!method) continue;
        // Counts return periods, not single limits: a pair with both ends missing adds one.
        int missing = 0;
        for (const ConfidenceLimits& l : method->limits)
            if (std::isnan(l.lower) || std::isnan(l.upper)) ++missing;
        if (missing > 0 && !withheld[m])  // a withheld warning says why already
            lines << QStringLiteral(
                         "%1: los límites de confianza al %2 no se pueden formar para "
                         "%3 de los %4 periodos de retorno con %5 datos.")
                         .arg(methodName(m), levelText(extended.options.confidenceLevel, sep))
                         .arg(missing)
                         .arg(kPeriodCount)
                         .arg(result.stats.count);
        // The total is rejected plus used replicates: 12 rejected and 988 used read as "12 de las
        // 1000".
        if (method->rejectedReplicates > 0)
            lines << QStringLiteral(
                         "%1: %2 de las %3 réplicas del bootstrap no se pudieron "
                         "ajustar y se dejaron fuera.")
                         .arg(methodName(m))
                         .arg(method->rejectedReplicates)
                         .arg(method->rejectedReplicates + method->usedReplicates);
    }
    return lines;
}

DetailTable transposed(const DetailTable& table, const QString& corner) {
    DetailTable out;
    out.key = table.key;
    out.title = table.title;
    // A table without headers keeps its key and title and gets no corner, which would otherwise
    // stand as a lone column.
    if (table.headers.isEmpty()) return out;
    out.headers << corner;
    for (const auto& row : table.rows)
        out.headers << (row.empty() ? QString() : QString::fromStdString(row.front().text));
    // Starts at 1 because column 0 has become the header row. A table of 3 rows and 8 columns
    // turns into 7 rows of 4 cells: the description and one cell from each old row.
    for (int c = 1; c < table.headers.size(); ++c) {
        // A row shorter than the headers gives an empty text cell, so the new rows all have the
        // same length and stay under their headers.
        std::vector<TableCell> row = {textCell(table.description(c))};
        for (const auto& original : table.rows)
            row.push_back(static_cast<std::size_t>(c) < original.size()
                              ? original[static_cast<std::size_t>(c)]
                              : TableCell::of(std::string()));
        out.rows.push_back(std::move(row));
    }
    return out;
}

QByteArray toCsv(const DetailTable& table, const std::vector<StudyFact>& facts) {
    QStringList lines;
    // The whole "# key: value" text is quoted as one field, so a comma in a file name does not
    // split it. Key and value go into one arg call, so a path that holds "%1" comes out as it is.
    for (const StudyFact& fact : facts)
        lines << csvField(QStringLiteral("# %1: %2").arg(fact.key, fact.value));
    QStringList fields;
    for (const QString& header : table.headers) fields << csvField(header);
    lines << fields.join(QLatin1Char(','));
    for (const auto& row : table.rows) {
        fields.clear();
        // The point is fixed here whatever the locale, because the comma already separates the
        // fields.
        for (const TableCell& cell : row) fields << csvField(fullPrecision(cell, '.'));
        lines << fields.join(QLatin1Char(','));
    }
    // join puts breaks between lines only; the one added here ends the last line.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString toTabText(const DetailTable& table, char decimalSeparator) {
    QStringList lines;
    QStringList fields;
    for (const QString& header : table.headers) fields << tabField(header);
    lines << fields.join(QLatin1Char('\t'));
    for (const auto& row : table.rows) {
        fields.clear();
        // Figures are pasted unrounded, in the separator the caller gives, and not as they look on
        // screen.
        for (const TableCell& cell : row) fields << tabField(fullPrecision(cell, decimalSeparator));
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Uses the rounded texts of the screen, not full precision. Headers and cells are escaped one by
// one, so a "<" or "&" in a station's data or a method's text stays text.
QString toHtml(const DetailTable& table, char decimalSeparator) {
    QString html = QStringLiteral("<table class=\"data\" cellspacing=\"0\" cellpadding=\"3\">");
    // The header row repeats at the top of each page the table runs on to.
    html += QStringLiteral("<thead><tr>");
    for (const QString& header : table.headers)
        html += QStringLiteral("<th>%1</th>").arg(header.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>");
    for (const auto& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const TableCell& cell : row)
            html += QStringLiteral("<td align=\"%1\">%2</td>")
                        .arg(cell.alignedRight() ? QStringLiteral("right") : QStringLiteral("left"),
                             shownText(cell, decimalSeparator).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void showInTable(const DetailTable& table, char decimalSeparator, QTableWidget& widget) {
    // Painting is held back until the table is full, so a refill is not drawn cell by cell; the
    // last line must turn it on again.
    widget.setUpdatesEnabled(false);
    // Drops the old items and headers together with their flags and check states, so nothing of an
    // earlier table is left on a cell that is reused.
    widget.clear();
    widget.setColumnCount(static_cast<int>(table.headers.size()));
    widget.setRowCount(static_cast<int>(table.rows.size()));
    // Comes after the column count, since labels go to columns that exist. It also creates the
    // header items on which the tooltips are set next.
    widget.setHorizontalHeaderLabels(table.headers);
    for (int c = 0; c < table.headers.size(); ++c)
        if (c < table.descriptions.size() && !table.descriptions[c].isEmpty())
            widget.horizontalHeaderItem(c)->setToolTip(table.descriptions[c]);
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const TableCell& cell = row[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(shownText(cell, decimalSeparator));
            // Leaves out editing and check boxes. The window adds the check box afterwards to the
            // years that can be kept by hand, so it has to do so again after each call.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(cell.alignedRight() ? (Qt::AlignRight | Qt::AlignVCenter)
                                                       : (Qt::AlignLeft | Qt::AlignVCenter));
            // The widget takes ownership of the item here and deletes it when the cell is cleared.
            widget.setItem(r, c, item);
        }
    }
    widget.resizeColumnsToContents();
    widget.setUpdatesEnabled(true);
}

}  // namespace orvalia::ui
