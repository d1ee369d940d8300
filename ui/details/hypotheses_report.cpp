#include "hypotheses_report.h"

#include "orvalia/numfmt.h"

namespace orvalia::ui {

namespace {

// Printed on white: dark enough for body text (contrast above 8 : 1).
const char* const kRejectingCellStyle = "font-weight: bold; color: #a00000;";

}  // namespace

DetailTable hypothesisTable(const HypothesisChecks& checks, char sep) {
    DetailTable table;
    table.key = QStringLiteral("hipotesis");
    table.title = QStringLiteral("Hipótesis");
    table.headers << QStringLiteral("Prueba") << QStringLiteral("Estadístico")
                  << QStringLiteral("p") << QStringLiteral("Veredicto");
    for (const CheckRow& row : checkRows(checks, sep)) {
        table.rows.push_back({
            TableCell::of(CheckNames[static_cast<std::size_t>(row.check)]),
            TableCell::of(row.figures),
            TableCell::ofFigure(row.p),
            TableCell::of(row.verdict),
        });
    }
    return table;
}

std::vector<bool> rejectingRows(const HypothesisChecks& checks) {
    std::vector<bool> out;
    for (const CheckRow& row : checkRows(checks, '.')) out.push_back(row.warning.has_value());
    return out;
}

QString fileOrderNote(const HypothesisChecks& checks) {
    if (!checks.fileOrder) return {};
    return QStringLiteral(
        "Los datos no tienen años: las pruebas toman los valores en el orden del archivo, "
        "la pendiente es por dato y el cambio se nombra por su posición.");
}

QString rejectionNote() {
    return QStringLiteral("En negrita, las pruebas que rechazan su hipótesis al 5 %.");
}

QStringList hypothesisWarnings(const HypothesisChecks& checks, char sep) {
    QStringList lines;
    for (const CheckRow& row : checkRows(checks, sep)) {
        if (!row.warning) continue;
        QString name = QString::fromUtf8(CheckNames[static_cast<std::size_t>(row.check)]);
        name.truncate(name.indexOf(QStringLiteral(" (")));  // "Pettitt (cambio)": "Pettitt"
        QString figures = name;
        // The core writes a p too small to show as "< 0,001".
        if (!row.p.empty())
            figures += (row.p.front() == '<' ? QStringLiteral(", p ") : QStringLiteral(", p = ")) +
                       QString::fromStdString(row.p);
        lines << QStringLiteral("Hipótesis: %1 (%2).")
                     .arg(QString::fromStdString(row.verdict), figures);
    }
    return lines;
}

QString hypothesesHtml(const HypothesisChecks& checks, char sep) {
    const DetailTable table = hypothesisTable(checks, sep);
    const std::vector<CheckRow> rows = checkRows(checks, sep);

    QString html = QStringLiteral("<table class=\"data\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    for (const QString& header : table.headers)
        html += QStringLiteral("<th>%1</th>").arg(header.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        const auto& cells = table.rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QString style =
                rows[r].warning
                    ? QStringLiteral(" style=\"%1\"").arg(QLatin1String(kRejectingCellStyle))
                    : QString();
            html +=
                QStringLiteral("<td align=\"%1\"%2>%3</td>")
                    .arg(cells[c].alignedRight() ? QStringLiteral("right") : QStringLiteral("left"),
                         style, shownText(cells[c], sep).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p class=\"small\">%1</p>").arg(rejectionNote().toHtmlEscaped());
    const QString order = fileOrderNote(checks);
    if (!order.isEmpty())
        html += QStringLiteral("<p class=\"small\">%1</p>").arg(order.toHtmlEscaped());
    return html;
}

}  // namespace orvalia::ui
