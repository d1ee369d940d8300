#include "extended_output.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "orvalia/numfmt.h"
#include "orvalia/report.h"
#include "output.h"

namespace orvalia::cli {

void appendTable(std::string& text, const std::vector<std::vector<std::string>>& rows,
                 std::size_t textFrom) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::size_t fill = widths[c] - displayWidth(row[c]);
            const bool left = c == 0 || c >= textFrom;
            if (c > 0) line += "  ";
            if (!left) line.append(fill, ' ');
            line += row[c];
            if (left && c + 1 < row.size()) line.append(fill, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line;
        text += '\n';
    }
}

std::string patterned(double v, std::string_view pattern, char sep) {
    return std::isfinite(v) ? formatFigure(v, pattern, sep) : std::string();
}

std::string textOfCell(const TableCell& cell, char sep, bool blankInfinity) {
    if (!cell.number) return cell.text;
    const double v = *cell.number;
    if (std::isnan(v) || (blankInfinity && std::isinf(v))) return {};
    if (cell.display != nullptr) return cell.display(v, sep);
    if (std::isinf(v)) return v > 0 ? "∞" : "−∞";
    if (cell.pattern.empty()) return shortestNumber(v, sep);
    return formatFigure(v, cell.pattern, sep);
}

void appendStudyTable(std::string& text, const StudyTable& table, char sep,
                      const std::vector<TextColumn>& columns) {
    std::vector<std::size_t> indices;
    std::vector<bool> blankInfinity;
    std::vector<std::string> head;
    if (columns.empty()) {
        for (std::size_t c = 0; c < table.headers.size(); ++c) indices.push_back(c);
        blankInfinity.assign(indices.size(), false);
        head = table.headers;
    }
    for (const TextColumn& column : columns) {
        const auto c = table.column(column.header);
        if (!c) continue;
        indices.push_back(*c);
        blankInfinity.push_back(column.blankInfinity);
        head.emplace_back(column.heading.empty() ? column.header : column.heading);
    }
    std::vector<std::vector<std::string>> rows = {head};
    for (const auto& cells : table.rows) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < indices.size(); ++i)
            row.push_back(indices[i] < cells.size()
                              ? textOfCell(cells[indices[i]], sep, blankInfinity[i])
                              : "");
        rows.push_back(std::move(row));
    }
    const bool figuresFirst = !indices.empty() && !table.rows.empty() &&
                              indices[0] < table.rows[0].size() &&
                              table.rows[0][indices[0]].alignedRight();
    if (figuresFirst)
        for (auto& row : rows) row.insert(row.begin(), "");
    appendTable(text, rows);
}

namespace {

void appendLimits(std::string& text, const ExtendedResult& e, char sep) {
    text += "\nLímites de confianza al " + levelPercentText(e.options.confidenceLevel, sep) +
            " % de los cuantiles (inferior y superior;\n" + limitsOrigin(e.options) + "):\n";
    // The limits of the quantile table under the results grid's heads; the quantiles
    // themselves stand in the grid above.
    const StudyTable table = quantileTable(e, sep);
    std::vector<std::string> headers = {table.headers[0]};
    std::vector<std::string> headings = {GridHeads[0]};
    for (int m = 0; m < kMethodCount; ++m) {
        for (const char* side : {" inf.", " sup."}) {
            headers.push_back(MethodNames[m] + std::string(side));
            headings.push_back(GridHeads[m + 1] + std::string(side));
        }
    }
    std::vector<TextColumn> columns;
    for (std::size_t c = 0; c < headers.size(); ++c)
        columns.push_back({headers[c], headings[c], /*blankInfinity=*/true});
    appendStudyTable(text, table, sep, columns);
}

void appendFit(std::string& text, const ExtendedResult& e, char sep) {
    text += std::string("\nBondad del ajuste, de mejor a peor según ") + kRankCriterionName +
            " (criterio de información de Akaike, menor es mejor);\nvalores p por bootstrap "
            "paramétrico con " +
            std::to_string(e.options.replicates) + " réplicas, semilla " +
            std::to_string(e.options.seed) +
            " (réplicas: las usadas, que el método pudo "
            "ajustar):\n";
    appendStudyTable(text, fitTable(e), sep);
}

void appendObserved(std::string& text, const ExtendedResult& e, char sep) {
    text += std::string("\nDatos observados, de mayor a menor (posición de trazado de ") +
            PlottingPositionNames[static_cast<int>(e.options.plottingPosition)] + "):\n";
    appendStudyTable(text, observedTable(e), sep,
                     {{"Puesto", "Orden"},
                      {"Valor"},
                      {"Probabilidad de excedencia", "Excedencia"},
                      {"Periodo de retorno (años)", "T (años)"}});
}

void appendValues(std::string& text, const ExtendedResult& e, char sep) {
    if (e.values.empty()) return;
    text += "\nPeriodo de retorno de los valores (años):\n";
    std::vector<std::vector<std::string>> rows = {
        {"", "Valor", GridHeads[1], GridHeads[2], GridHeads[3]}};
    for (const ValueReturnPeriods& v : e.values) {
        std::vector<std::string> row = {"", shortestNumber(v.value, sep)};
        for (int m = 0; m < kMethodCount; ++m)
            row.push_back(returnPeriodText(v.returnPeriod[m], sep));
        rows.push_back(row);
    }
    appendTable(text, rows);
}

void appendWarnings(std::string& text, const ExtendedResult& e,
                    const std::vector<CheckWarningLine>& checks, char sep) {
    const AnalysisResult& r = e.analysis;
    text += "\nUmbrales de valores atípicos (prueba de Grubbs–Beck de una cola al 10 %): bajo " +
            formatFigure(r.outliers.low, kStatPattern, sep) + ", alto " +
            formatFigure(r.outliers.high, kStatPattern, sep) + ".\n";
    if (r.warnings.empty() && e.warnings.empty() && checks.empty()) {
        text += "Avisos: ninguno.\n";
        return;
    }
    text += "Avisos:\n";
    for (const Warning& w : r.warnings) text += "  " + describe(w, sep) + "\n";
    for (const ExtendedWarning& w : e.warnings) text += "  " + describe(w, sep) + "\n";
    for (const CheckWarningLine& w : checks) text += "  " + w.message + "\n";
}

std::string jsonNumbers(const std::vector<double>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : ", ") + jsonNumber(values[i]);
    return out + "]";
}

// A value's return period: a number, the string "Infinity" where it is infinite
// (the value at or beyond the distribution's upper end, or a period beyond the range
// of a double) and null for a missing method.
std::string jsonReturnPeriod(double years) {
    return std::isinf(years) && years > 0 ? jsonString("Infinity") : jsonNumber(years);
}

// The record's years, with the ones missing between the first and the last, and
// for a daily series the reduction: every year with its maximum, date and days
// without data, used or not and why.
void appendRecord(std::string& text, const RecordInfo& record, char sep) {
    if (record.years.empty()) return;
    const int first = record.years.front();
    const int last = record.years.back();
    std::string gaps;
    for (std::size_t i = 1; i < record.years.size(); ++i)
        for (int y = record.years[i - 1] + 1; y < record.years[i]; ++y)
            gaps += (gaps.empty() ? "" : ", ") + std::to_string(y);
    if (record.kind == RecordKind::Daily) {
        const int start = record.reduction.waterYearStart;
        text += "\nMáximos anuales de la serie diaria por " +
                std::string(start == 1 ? "año natural" : "año hidrológico") +
                " (cuenta un año con no más del " +
                shortestNumber(record.reduction.maxMissing * 100, sep) + " % de días sin dato):\n";
        std::vector<std::vector<std::string>> rows = {
            {"Año", "Máximo", "Fecha", "Días sin dato", "Usado", "Motivo"}};
        for (const AnnualMaximum& y : record.annualMaxima)
            rows.push_back({y.label, std::isfinite(y.value) ? shortestNumber(y.value, sep) : "",
                            std::isfinite(y.value) ? isoDate(y.date) : "",
                            std::to_string(y.missingDays) + " de " + std::to_string(y.days),
                            y.used() ? "sí" : "no", describeStatus(y, record.reduction, sep)});
        appendTable(text, rows, 4);  // "Usado" and "Motivo" are words
        return;
    }
    text += "\nAños del registro: de " + std::to_string(first) + " a " + std::to_string(last) +
            ", " + std::to_string(record.years.size()) + " con dato" +
            (gaps.empty() ? ", sin huecos.\n" : "; faltan " + gaps + ".\n");
}

std::string jsonPair(double lo, double hi) {
    return "[" + jsonNumber(lo) + ", " + jsonNumber(hi) + "]";
}

// "years" when the file gave them, "annualMaxima" for a daily series, and the
// station and units when the file named them.
std::string recordJsonFields(const RecordInfo& record, char sep) {
    std::string out;
    if (!record.station.empty()) out += "    \"station\": " + jsonString(record.station) + ",\n";
    if (!record.units.empty()) out += "    \"units\": " + jsonString(record.units) + ",\n";
    if (!record.years.empty()) {
        out += "    \"years\": [";
        for (std::size_t i = 0; i < record.years.size(); ++i)
            out += (i == 0 ? "" : ", ") + std::to_string(record.years[i]);
        out += "],\n";
    }
    if (record.kind != RecordKind::Daily) return out;
    out += "    \"annualMaxima\": [";
    for (std::size_t i = 0; i < record.annualMaxima.size(); ++i) {
        const AnnualMaximum& y = record.annualMaxima[i];
        const bool valued = std::isfinite(y.value);
        out += (i == 0 ? "\n      " : ",\n      ");
        out += "{\"year\": " + std::to_string(y.year) + ", \"label\": " + jsonString(y.label) +
               ", \"value\": " + jsonNumber(y.value) +
               ", \"date\": " + (valued ? jsonString(isoDate(y.date)) : "null") +
               ", \"missingDays\": " + std::to_string(y.missingDays) +
               ", \"used\": " + (y.used() ? "true" : "false") +
               ", \"reason\": " + jsonString(describeStatus(y, record.reduction, sep)) + "}";
    }
    out += "\n    ],\n";
    return out;
}

}  // namespace

void appendExtendedText(std::string& text, const ExtendedResult& extended,
                        const HypothesisChecks& checks, char sep) {
    appendRecord(text, extended.analysis.record, sep);
    appendLimits(text, extended, sep);
    appendFit(text, extended, sep);
    appendObserved(text, extended, sep);
    appendValues(text, extended, sep);
    appendWarnings(text, extended, checkWarningLines(checks, sep), sep);
}

std::string jsonExtendedWarnings(const ExtendedResult& e, const HypothesisChecks& checks,
                                 char sep) {
    std::string out;
    for (const ExtendedWarning& w : e.warnings) {
        out += ", {\"code\": " + jsonString(warningCode(w.kind)) +
               ", \"method\": " + jsonString(MethodKeys[w.method]) +
               ", \"message\": " + jsonString(describe(w, sep));
        if (!w.values.empty()) out += ", \"values\": " + jsonNumbers(w.values);
        if (!w.rows.empty()) {
            std::vector<double> periods;
            for (int j : w.rows) periods.push_back(ReturnPeriods[j]);
            out += ", \"returnPeriods\": " + jsonNumbers(periods);
        }
        if (!w.excess.empty()) out += ", \"excess\": " + jsonNumbers(w.excess);
        out += "}";
    }
    for (const CheckWarningLine& w : checkWarningLines(checks, sep))
        out +=
            ", {\"code\": " + jsonString(w.code) + ", \"message\": " + jsonString(w.message) + "}";
    return out;
}

void appendCsvLimits(std::string& row, const ExtendedResult& e, int j) {
    for (int m = 0; m < kMethodCount; ++m) {
        for (const bool upper : {false, true}) {
            row += ',';
            if (!e.methods[m]) continue;
            appendCsvNumber(row,
                            upper ? e.methods[m]->limits[j].upper : e.methods[m]->limits[j].lower);
        }
    }
    row += ',';
    row += kRankCriterionKey;
    for (int m = 0; m < kMethodCount; ++m) {
        row += ',';
        if (e.methods[m]) appendCsvNumber(row, e.methods[m]->fit.rankValue);
    }
}

std::string jsonLimits(const ExtendedResult& e, int j) {
    std::string out = "{";
    for (int m = 0; m < kMethodCount; ++m) {
        out += (m == 0 ? "\"" : ", \"") + std::string(MethodKeys[m]) + "\": ";
        out += e.methods[m] ? jsonPair(e.methods[m]->limits[j].lower, e.methods[m]->limits[j].upper)
                            : "null";
    }
    return out + "}";
}

std::string extendedJsonFields(const ExtendedResult& e, char decimalSeparator) {
    const AnalysisResult& result = e.analysis;
    const ExtendedOptions& o = e.options;
    std::string out;
    out += "    \"plottingPosition\": " +
           jsonString(PlottingPositionKeys[static_cast<int>(o.plottingPosition)]) + ",\n";
    out += "    \"confidenceLevel\": " + jsonNumber(o.confidenceLevel) + ",\n";
    out += "    \"replicates\": " + std::to_string(o.replicates) + ",\n";
    out += "    \"seed\": " + std::to_string(o.seed) + ",\n";
    out +=
        "    \"limitsMethod\": " + jsonString(LimitsMethodKeys[static_cast<int>(o.limitsMethod)]) +
        ",\n";
    out += "    \"rankCriterion\": " + jsonString(kRankCriterionKey) + ",\n";

    out += "    \"parameters\": {\"gumbel\": ";
    out += e.gumbel ? "{\"location\": " + jsonNumber(e.gumbel->location()) +
                          ", \"scale\": " + jsonNumber(e.gumbel->scale()) + "}"
                    : "null";
    out += ", \"lpiii\": ";
    out += e.lpiii ? "{\"logMean\": " + jsonNumber(e.lpiii->logMean()) +
                         ", \"logStdDev\": " + jsonNumber(e.lpiii->logStdDev()) +
                         ", \"logSkew\": " + jsonNumber(e.lpiii->logSkew()) + "}"
                   : "null";
    out += ", \"sqrtEtMax\": ";
    out += e.sqrtEtMax ? "{\"kappa\": " + jsonNumber(e.sqrtEtMax->kappa()) +
                             ", \"alpha\": " + jsonNumber(e.sqrtEtMax->alpha()) + "}"
                       : "null";
    out += "},\n";

    out += "    \"observed\": [";
    for (std::size_t i = 0; i < e.observed.size(); ++i) {
        const ObservedValue& v = e.observed[i];
        out += (i == 0 ? "\n      " : ",\n      ");
        out += "{\"value\": " + jsonNumber(v.value) + ", \"rank\": " + std::to_string(v.rank) +
               ", \"exceedance\": " + jsonNumber(v.exceedance) +
               ", \"returnPeriod\": " + jsonNumber(v.returnPeriod) + "}";
    }
    out += "\n    ],\n";

    out += "    \"fit\": {";
    for (int m = 0; m < kMethodCount; ++m) {
        out += (m == 0 ? "\n      " : ",\n      ") + jsonString(MethodKeys[m]) + ": ";
        if (!e.methods[m]) {
            out += "null";
            continue;
        }
        const FitStatistics& f = e.methods[m]->fit;
        out += "{\"ks\": " + jsonNumber(f.ks) + ", \"ksP\": " + jsonNumber(f.ksP) +
               ", \"ad\": " + jsonNumber(f.ad) + ", \"adP\": " + jsonNumber(f.adP) +
               ", \"ppcc\": " + jsonNumber(f.ppcc) + ", \"ppccP\": " + jsonNumber(f.ppccP) +
               ", \"chi2\": " + jsonNumber(f.chi2) +
               ", \"chi2Classes\": " + std::to_string(f.chi2Classes) +
               ", \"chi2DegreesOfFreedom\": " + std::to_string(f.chi2DegreesOfFreedom) +
               ", \"chi2P\": " + jsonNumber(f.chi2P) +
               ", \"chi2AsymptoticP\": " + jsonNumber(f.chi2AsymptoticP) +
               ", \"rankValue\": " + jsonNumber(f.rankValue) +
               ", \"rank\": " + std::to_string(f.rank) + "}";
    }
    out += "\n    },\n";

    out += "    \"rejectedReplicates\": {";
    for (int m = 0; m < kMethodCount; ++m) {
        out += (m == 0 ? "" : ", ") + jsonString(MethodKeys[m]) + ": ";
        out += e.methods[m] ? std::to_string(e.methods[m]->rejectedReplicates) : "null";
    }
    out += "},\n";

    out += "    \"values\": [";
    for (std::size_t i = 0; i < e.values.size(); ++i) {
        const ValueReturnPeriods& v = e.values[i];
        out += (i == 0 ? "" : ", ");
        out += "{\"value\": " + jsonNumber(v.value);
        for (int m = 0; m < kMethodCount; ++m)
            out += ", " + jsonString(MethodKeys[m]) + ": " + jsonReturnPeriod(v.returnPeriod[m]);
        out += "}";
    }
    out += "],\n";

    out += "    \"outlierThresholds\": {\"low\": " + jsonNumber(result.outliers.low) +
           ", \"high\": " + jsonNumber(result.outliers.high) +
           ", \"test\": \"grubbs-beck-one-sided\", \"level\": 0.1},\n";
    out += recordJsonFields(result.record, decimalSeparator);
    return out;
}

}  // namespace orvalia::cli
