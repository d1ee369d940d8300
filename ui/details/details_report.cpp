/*
 * Builds the detailed analysis as an HTML text and prints it, with vector charts, to a paginated
 * A4 PDF. reportHtml concatenates the sections in reading order, with small helpers turning the
 * analysis results into tables and escaped paragraphs, and leaves out the optional sections whose
 * data are not given. writeDetailsReport lays that HTML out in a QTextDocument at the PDF's
 * resolution, works out where each chart goes after the last line of text, and only then paints
 * page by page. The page count must be known before painting starts, because each foot line states
 * it.
 */
#include "details_report.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <vector>

#include "details_tables.h"
#include "distributions_table.h"
#include "hypotheses_report.h"
#include "orvalia/report.h"

namespace orvalia::ui {

namespace {

constexpr qreal kMarginMillimetres = 18;

// The "small" and "warning" classes are the ones passed to paragraph(), so renaming one here means
// changing those calls too. The string is read as Latin-1 when it goes into the page head, so keep
// it to that character set.
const char* const kStyle =
    "body { font-family: 'Liberation Sans', 'Arial', sans-serif; font-size: 9pt; }"
    "h1 { font-size: 15pt; margin-bottom: 2pt; }"
    "h2 { font-size: 11pt; margin-top: 12pt; margin-bottom: 4pt; }"
    "table.data { border-collapse: collapse; }"
    "table.data th { background-color: #e6e6e6; font-weight: bold; }"
    "table.data th, table.data td { border: 1px solid #999999; }"
    "p.warning { color: #7a4a00; }"
    "p.small { color: #555555; }";

// Escapes the text itself, so callers pass plain text: markup would be printed literally and text
// already escaped would be escaped twice. The two-argument arg() fills both places in one pass, so
// a "%1" inside the text is not replaced again.
QString paragraph(const QString& text, const char* cls = nullptr) {
    if (cls == nullptr) return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
    return QStringLiteral("<p class=\"%1\">%2</p>").arg(QLatin1String(cls), text.toHtmlEscaped());
}

QString statisticsTable(const DisplayTexts& texts, char sep) {
    DetailTable stats;
    stats.headers << QStringLiteral("Estadístico") << QStringLiteral("Valor");
    // The values are matched to the captions by index, so both must hold kStatisticCount entries
    // in the same order.
    const auto values = texts.statistics();
    for (int i = 0; i < kStatisticCount; ++i) {
        QString caption = QString::fromUtf8(StatisticCaptions[i]);
        // Drops the trailing "=" and spaces, in whatever order they come: a caption ending in " =
        // " loses three characters. Here the caption is a table cell and needs no equals sign.
        while (caption.endsWith(QLatin1Char('=')) || caption.endsWith(QLatin1Char(' ')))
            caption.chop(1);
        stats.rows.push_back({textCell(caption), TableCell::of(*values[i])});
    }
    return toHtml(stats, sep);
}

// "Momentos L de la muestra: l1 = …; l2 = …; t3 = …; t4 = …", from the table the
// window shows.
QString lmomentLine(const DetailTable& lmoments, char sep) {
    // Pairs each header with the cell of the same index in the first row, so the table needs at
    // least one row, with no fewer cells than headers.
    QStringList parts;
    for (int c = 0; c < lmoments.headers.size(); ++c)
        parts << QStringLiteral("%1 = %2").arg(
            lmoments.headers[c],
            shownText(lmoments.rows.front()[static_cast<std::size_t>(c)], sep));
    return QStringLiteral("%1: %2.").arg(lmoments.title, parts.join(QStringLiteral("; ")));
}

// Headings come from GridHeads and cells from GridColumns, a list of member pointers into the
// grid, so the two lists must keep the same order. The grid is stored by column and is read across
// here, one table row for each index r.
QString gridTable(const DisplayTexts& texts, char sep) {
    DetailTable grid;
    for (const char* head : GridHeads) grid.headers << QString::fromLatin1(head);
    for (int r = 0; r < kPeriodCount; ++r) {
        std::vector<TableCell> row;
        for (const auto column : GridColumns)
            row.push_back(TableCell::ofFigure((texts.grid.*column)[r]));
        grid.rows.push_back(std::move(row));
    }
    return toHtml(grid, sep);
}

}  // namespace

// Requires report.extended to be non-null, since it is dereferenced at once; checks and catalogue
// may be null and then their sections are left out.
QString reportHtml(const DetailsReport& report) {
    const ExtendedResult& extended = *report.extended;
    const AnalysisResult& result = extended.analysis;
    const char sep = report.decimalSeparator;
    // A fixed Spanish locale gives the month's name in Spanish whatever the system's language, in
    // keeping with the rest of the text.
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const ExtendedOptions& options = extended.options;

    QString html = QStringLiteral("<html><head><style>%1</style></head><body>")
                       .arg(QString::fromLatin1(kStyle));
    html += QStringLiteral("<h1>Análisis detallado — %1</h1>")
                .arg(QFileInfo(report.dataFile).fileName().toHtmlEscaped());
    html += paragraph(QStringLiteral("Archivo de datos: %1").arg(report.dataFile));
    if (!report.station.isEmpty())
        html += paragraph(QStringLiteral("Estación: %1").arg(report.station));
    if (!report.units.isEmpty())
        html += paragraph(QStringLiteral("Unidades: %1").arg(report.units));
    html += paragraph(QStringLiteral("Fecha: %1")
                          .arg(spanish.toString(report.made, QStringLiteral("d 'de' MMMM 'de' "
                                                                            "yyyy, HH:mm"))));
    QStringList facts;
    // The loop starts at 1 to skip the first fact. The values are joined unescaped because
    // paragraph() escapes the whole line afterwards.
    const auto studied = studyFacts(report.dataFile, options, sep);
    // The file, the station and the units are named above; the options follow in one line.
    for (std::size_t i = 1; i < studied.size(); ++i)
        facts << QStringLiteral("%1: %2.").arg(studied[i].key, studied[i].value);
    html += paragraph(facts.join(QLatin1Char(' ')), "small");

    const QStringList warnings = detailWarnings(extended, sep);
    if (!warnings.isEmpty()) {
        html += QStringLiteral("<h2>Avisos</h2>");
        for (const QString& warning : warnings) html += paragraph(warning, "warning");
    }

    // Formed once and used by both the statistics table and the grid, so the two sections show the
    // same texts.
    const DisplayTexts texts = displayTexts(result, sep);
    html += QStringLiteral("<h2>Estadísticos de la muestra</h2>") + statisticsTable(texts, sep);
    html += paragraph(lmomentLine(lmomentTable(result), sep));
    html += QStringLiteral("<h2>Resultados</h2>") + gridTable(texts, sep);

    const DetailTable quantiles = detailTable(quantileTable(extended, sep));
    html +=
        QStringLiteral("<h2>%1</h2>").arg(quantiles.title.toHtmlEscaped()) + toHtml(quantiles, sep);
    html += paragraph(QStringLiteral("Límites: %1.").arg(limitsMethodText(options)), "small");

    if (report.value || report.returnPeriod) {
        html += QStringLiteral("<h2>Periodo de retorno de un valor</h2>");
        QStringList asked;
        if (report.value)
            asked << QStringLiteral("periodo de retorno del valor %1 («T del valor»)")
                         .arg(shownText(TableCell::of(*report.value, {}), sep));
        if (report.returnPeriod)
            asked << QStringLiteral("cuantil con sus límites para T = %1 años")
                         .arg(shownText(TableCell::of(*report.returnPeriod, {}), sep));
        QString question = asked.join(QStringLiteral("; "));
        // The first element exists because the enclosing condition guarantees at least one
        // question. Capitalising after the join lets either question come first: with only a
        // return period given, the sentence starts with "Cuantil".
        question[0] = question[0].toUpper();
        html += paragraph(question + QLatin1Char('.'));
        html += toHtml(queryTable(extended, report.value, report.returnPeriod), sep);
    }

    if (report.catalogue != nullptr) {
        // Forty columns do not fit a page's width: one column a distribution.
        const DetailTable distributions =
            distributionsDetailTable(*report.catalogue, options.confidenceLevel, sep);
        html += QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>")
                    .arg(distributions.title.toHtmlEscaped()) +
                toHtml(transposed(distributions, QStringLiteral("Clave")), sep);
    }

    // The observed data begin a page, so that their heading never stands alone at
    // the foot of one; their header row repeats on the pages that follow.
    const DetailTable observed = detailTable(observedTable(extended));
    html += QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>")
                .arg(observed.title.toHtmlEscaped()) +
            toHtml(observed, sep);

    if (report.checks != nullptr)
        html += QStringLiteral("<h2>Hipótesis</h2>") + hypothesesHtml(*report.checks, sep);
    // Only a record that carries annual maxima gets the reduction table; otherwise the section is
    // left out, heading included.
    if (!result.record.annualMaxima.empty()) {
        const DetailTable reduction = reductionTable(result.record, sep);
        html += QStringLiteral("<h2>%1</h2>").arg(reduction.title.toHtmlEscaped()) +
                toHtml(reduction, sep);
    }

    const DetailTable fit = detailTable(fitTable(extended));
    // The fit and the chart together on a page.
    html += QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>")
                .arg(fit.title.toHtmlEscaped());
    const QString reading = fitReading(extended, sep);
    if (!reading.isEmpty()) html += paragraph(reading);
    // One column a method, so that the fifteen figures fit the page's width.
    html += toHtml(transposed(fit, QStringLiteral("Estadístico")), sep);
    html += paragraph(
        QStringLiteral("Los valores p salen de un bootstrap paramétrico con reajuste; el p "
                       "asintótico de χ² es solo aproximado. El puesto ordena los métodos por el "
                       "%1 (criterio de información de Akaike) del ajuste de máxima verosimilitud "
                       "de cada familia: menor es mejor, y su término 2k cobra el parámetro de "
                       "más de Log-Pearson III. Un A² «∞» señala un dato fuera del intervalo de "
                       "la distribución ajustada.")
            .arg(QString::fromUtf8(kRankCriterionName)),
        "small");
    // What the charts that follow the text show.
    if (report.paintChart)
        html += paragraph(QStringLiteral("El gráfico de frecuencias está dibujado en %1.")
                              .arg(axisScaleText(report.axisScale)),
                          "small");
    if (report.paintLMomentDiagram)
        html += paragraph(
            QStringLiteral("El diagrama de cocientes de L-momentos sitúa la muestra (t3, t4) "
                           "entre las curvas de las distribuciones de tres parámetros y los "
                           "puntos de Gumbel y de la normal: la curva más cercana sugiere la "
                           "familia."),
            "small");
    return html + QStringLiteral("</body></html>");
}

// Returns false when painting cannot begin, when a new page cannot be started or when painting
// cannot be ended; output may already have reached the device by then.
bool writeDetailsReport(QIODevice& out, const DetailsReport& report) {
    // The PDF stays vector at any resolution; it only sets the pages' units.
    const int dpi = report.resolution;
    QPdfWriter pdf(&out);
    pdf.setResolution(dpi);
    pdf.setTitle(
        QStringLiteral("Análisis detallado — %1").arg(QFileInfo(report.dataFile).fileName()));
    pdf.setCreator(QStringLiteral("Orvalia"));
    const QMarginsF margins(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres,
                            kMarginMillimetres);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                  QPageLayout::Millimeter));

    // Read after the resolution and the page layout are set, since both decide this size. At 96
    // dpi the area inside the margins is about 658 by 987 units.
    const QRect page = pdf.pageLayout().paintRectPixels(dpi);
    // A line at the foot of each page: the file and the page number.
    const int footer = dpi / 3;
    // The text's page height leaves out the foot strip, so text never runs into it: at 96 dpi the
    // strip is 32 units and about 955 remain.
    const QSizeF body(page.width(), page.height() - footer);

    QTextDocument document;
    // The paint device must be set before the page count is asked for, so that fonts are measured
    // at the PDF's resolution and the page breaks match what is painted.
    document.documentLayout()->setPaintDevice(&pdf);
    document.setPageSize(body);
    document.setHtml(reportHtml(report));
    const int textPages = document.pageCount();

    // Each chart, laid out at a screen's size and scaled to the page's width so that
    // its texts keep their proportion to the curves, goes below what comes before it
    // when it fits there and on a page of its own otherwise.
    std::vector<std::function<void(QPainter&, const QSize&)>> charts;
    // The order of these lines is the order of the charts in the PDF; an empty function is
    // skipped.
    if (report.paintChart) charts.push_back(report.paintChart);
    if (report.paintTimeSeries) charts.push_back(report.paintTimeSeries);
    if (report.paintLMomentDiagram) charts.push_back(report.paintLMomentDiagram);
    const QSize chartSize(900, 620);
    const qreal scale = page.width() / qreal(chartSize.width());
    const qreal chartHeight = chartSize.height() * scale;
    const qreal gap = dpi / 4.0;
    struct Placed {
        int page;  // 0-based
        qreal top;
    };
    std::vector<Placed> placed;
    int lastPage = textPages - 1;
    // Turns the end of the text from a position in the whole document into one on its last page.
    // With three pages of 955 units and a last block ending at 2300, bottom is 2300 - 1910 = 390.
    qreal bottom = document.documentLayout()->blockBoundingRect(document.lastBlock()).bottom() -
                   (textPages - 1) * body.height();
    for (std::size_t c = 0; c < charts.size(); ++c) {
        // At 96 dpi a chart is about 453 units high and the gap 24. From bottom 390 it ends at
        // 867, within 955, and stays on the text's page; from 600 it would end at 1077 and moves
        // to a new one.
        if (bottom + gap + chartHeight > body.height()) {
            ++lastPage;
            // Cancels the gap added below, so the first chart on a new page starts at its very
            // top.
            bottom = -gap;
        }
        placed.push_back({lastPage, bottom + gap});
        bottom += gap + chartHeight;
    }
    const int pages = lastPage + 1;

    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    QFont footFont(QStringLiteral("Liberation Sans"));
    footFont.setPointSizeF(7.5);
    // Uses the lower 70% of the reserved strip, which leaves some space under the body. Saving and
    // restoring keeps its font and grey pen out of what is painted next.
    auto foot = [&](int number) {
        painter.save();
        painter.setFont(footFont);
        painter.setPen(QColor(90, 90, 90));
        const QRectF line(0, page.height() - footer * 0.7, page.width(), footer * 0.7);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         QFileInfo(report.dataFile).fileName());
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Página %1 de %2").arg(number).arg(pages));
        painter.restore();
    };

    auto chartsOn = [&](int p) {
        for (std::size_t c = 0; c < charts.size(); ++c) {
            if (placed[c].page != p) continue;
            painter.save();
            // The move comes before the scaling because top is in page units; the chart then draws
            // as if on 900 by 620 units.
            painter.translate(0, placed[c].top);
            painter.scale(scale, scale);
            charts[c](painter, chartSize);
            painter.restore();
        }
    };
    for (int p = 0; p < pages; ++p) {
        // The first page exists as soon as painting begins, so a new one is asked for only from
        // the second on.
        if (p > 0 && !pdf.newPage()) return false;
        if (p < textPages) {
            painter.save();
            // The document is one tall column, so it is shifted up by p page heights and the
            // rectangle limits drawing to that slice. Pages past the text skip this and hold only
            // charts and the foot.
            painter.translate(0, -p * body.height());
            document.drawContents(&painter,
                                  QRectF(0, p * body.height(), body.width(), body.height()));
            painter.restore();
        }
        foot(p + 1);
        chartsOn(p);
    }
    return painter.end();
}

}  // namespace orvalia::ui
