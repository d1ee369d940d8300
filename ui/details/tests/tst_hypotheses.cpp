// The "Hipótesis" table, the time-series chart and the checks in the report, on the
// Nile's record at Aswan (a change after 1898, a decreasing trend).
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>
#include <cmath>

#include "hypotheses_report.h"
#include "hypotheses_view.h"
#include "readable_colours.h"
#include "time_series_chart.h"

using namespace orvalia;
using namespace orvalia::ui;

namespace {

struct YearSeries {
    std::vector<double> values;
    std::vector<int> years;
};

// "year value" lines, '#' comments.
YearSeries readYearSeries(const char* name) {
    YearSeries record;
    QFile file(QStringLiteral(ORVALIA_HYPOTHESES_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) qFatal("no fixture %s", name);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        record.years.push_back(fields.at(0).toInt());
        record.values.push_back(fields.at(1).toDouble());
    }
    return record;
}

// The Nile without 1900–1904: a gap of five years.
YearSeries withoutEarlyNineteenHundreds(const YearSeries& full) {
    YearSeries out;
    for (std::size_t i = 0; i < full.years.size(); ++i) {
        if (full.years[i] >= 1900 && full.years[i] <= 1904) continue;
        out.years.push_back(full.years[i]);
        out.values.push_back(full.values[i]);
    }
    return out;
}

HypothesisChecks checksOf(const YearSeries& r, bool withYears = true) {
    return checkHypotheses(r.values, withYears ? r.years : std::vector<int>{}, 0.95);
}

QCPAbstractPlottable* plottableNamed(QCustomPlot& plot, const QString& name) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->name() == name) return plot.plottable(i);
    return nullptr;
}

QCPGraph* graphNamed(QCustomPlot& plot, const QString& name) {
    return qobject_cast<QCPGraph*>(plottableNamed(plot, name));
}

bool inLegend(QCustomPlot& plot, const QString& name) {
    QCPAbstractPlottable* p = plottableNamed(plot, name);
    return p != nullptr && plot.legend->hasItemWithPlottable(p);
}

}  // namespace

class TestHypotheses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        nile_ = readYearSeries("nile.txt");
        QCOMPARE(nile_.values.size(), std::size_t(100));
        QCOMPARE(nile_.years.front(), 1871);
        QCOMPARE(nile_.years.back(), 1970);
    }

    // Every cell carries the core's display row under its own header, with the
    // decimal separator asked for; the rejecting rows are bold in the warning colour.
    void tableCarriesTheCheckRows_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<bool>("withYears");
        QTest::newRow("años, coma") << ',' << true;
        QTest::newRow("orden del archivo, punto") << '.' << false;
    }
    void tableCarriesTheCheckRows() {
        QFETCH(char, separator);
        QFETCH(bool, withYears);
        const HypothesisChecks checks = checksOf(nile_, withYears);
        HypothesesView view;
        view.show(checks, separator);
        auto* table = view.findChild<QTableWidget*>(QStringLiteral("hypothesesTable"));
        QVERIFY(table != nullptr);

        const QStringList headers = {QStringLiteral("Prueba"), QStringLiteral("Estadístico"),
                                     QStringLiteral("p"), QStringLiteral("Veredicto")};
        QCOMPARE(table->columnCount(), headers.size());
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(table->horizontalHeaderItem(c)->text(), headers[c]);

        const std::vector<CheckRow> rows = checkRows(checks, separator);
        QCOMPARE(table->rowCount(), kCheckCount);
        int bold = 0;
        for (int r = 0; r < kCheckCount; ++r) {
            const CheckRow& row = rows[static_cast<std::size_t>(r)];
            QCOMPARE(table->item(r, 0)->text(),
                     QString::fromUtf8(CheckNames[static_cast<std::size_t>(row.check)]));
            QCOMPARE(table->item(r, 1)->text(), QString::fromStdString(row.figures));
            QCOMPARE(table->item(r, 2)->text(), QString::fromStdString(row.p));
            QCOMPARE(table->item(r, 3)->text(), QString::fromStdString(row.verdict));
            for (int c = 0; c < headers.size(); ++c)
                QCOMPARE(table->item(r, c)->font().bold(), row.warning.has_value());
            if (row.warning) ++bold;
        }
        // Sen's slope has no test of its own: its row is never marked.
        QVERIFY(!table->item(1, 0)->font().bold());
        QVERIFY(bold > 0);
        // Pettitt's figures name the change by year, or by position in file order.
        QVERIFY(table->item(3, 1)->text().contains(withYears ? QStringLiteral("= 1898")
                                                             : QStringLiteral("= 28")));
        if (separator == ',') QVERIFY(table->item(0, 1)->text().contains(QStringLiteral("4,128")));

        // Sized to contents: the longest verdict is not cut.
        int widest = 0;
        for (int r = 0; r < kCheckCount; ++r)
            widest =
                std::max(widest, table->fontMetrics().horizontalAdvance(table->item(r, 3)->text()));
        QVERIFY(table->columnWidth(3) >= widest);

        const QString caption =
            view.findChild<QLabel*>(QStringLiteral("hypothesesCaption"))->text();
        QCOMPARE(caption.contains(QStringLiteral("orden del archivo")), !withYears);
        QVERIFY(caption.contains(rejectionNote()));
        QCOMPARE(view.shownTable().rows.size(), std::size_t(kCheckCount));
    }

    // The warning colour reads on the table's background in a light and a dark theme,
    // and follows a change of theme.
    void rejectingRowsReadInLightAndDark() {
        HypothesesView view;
        view.show(checksOf(nile_), '.');
        QTableWidget* table = view.table();
        for (const QColor& base : {QColor(255, 255, 255), QColor(30, 30, 30), QColor(60, 0, 0)}) {
            QPalette palette = view.palette();
            palette.setColor(QPalette::Base, base);
            palette.setColor(QPalette::Text, relativeLuminance(base) > 0.5 ? Qt::black : Qt::white);
            view.setPalette(palette);
            const QColor text = table->item(0, 0)->foreground().color();  // Mann–Kendall rejects
            QVERIFY2(contrastRatio(text, base) >= kMinimumContrast,
                     qPrintable(text.name() + QStringLiteral(" on ") + base.name()));
            // A row that does not reject keeps the theme's own text colour.
            QCOMPARE(table->item(1, 0)->data(Qt::ForegroundRole), QVariant());
        }
        view.clear();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(view.caption()->isHidden());
    }

    // x = the years and y = the values; a missing year breaks the line there; without
    // years the positions 1…n.
    void chartCarriesTheSeries() {
        TimeSeriesChart chart;
        QCOMPARE(chart.objectName(), QStringLiteral("timeSeriesChart"));
        chart.show(nile_.values, nile_.years, checksOf(nile_));
        QCPGraph* series = graphNamed(chart, TimeSeriesChart::seriesName());
        QVERIFY(series != nullptr);
        QCOMPARE(series->data()->size(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(series->data()->at(i)->key, double(nile_.years[std::size_t(i)]));
            QCOMPARE(series->data()->at(i)->value, nile_.values[std::size_t(i)]);
        }
        QCOMPARE(chart.xAxis->label(), QStringLiteral("Año"));
        QCOMPARE(chart.yAxis->label(), QStringLiteral("Valor"));
        chart.setValueUnits(QStringLiteral("10⁸ m³"));
        QCOMPARE(chart.yAxis->label(), QStringLiteral("Valor (10⁸ m³)"));
        QVERIFY(chart.xAxis->range().contains(1871) && chart.xAxis->range().contains(1970));
        QVERIFY(chart.yAxis->range().contains(456) && chart.yAxis->range().contains(1370));

        const YearSeries gapped = withoutEarlyNineteenHundreds(nile_);
        chart.show(gapped.values, gapped.years, checksOf(gapped));
        series = graphNamed(chart, TimeSeriesChart::seriesName());
        QCOMPARE(series->data()->size(), 96);  // 95 values and one break
        QCOMPARE(series->data()->at(28)->key, 1899.0);
        QCOMPARE(series->data()->at(29)->key, 1900.0);
        QVERIFY(std::isnan(series->data()->at(29)->value));
        QCOMPARE(series->data()->at(30)->key, 1905.0);
        QCOMPARE(series->data()->at(30)->value, 701.0);
        int breaks = 0;
        for (int i = 0; i < series->data()->size(); ++i)
            if (std::isnan(series->data()->at(i)->value)) ++breaks;
        QCOMPARE(breaks, 1);

        chart.show(nile_.values, {}, checksOf(nile_, false));
        series = graphNamed(chart, TimeSeriesChart::seriesName());
        QCOMPARE(series->data()->size(), 100);
        QCOMPARE(series->data()->at(0)->key, 1.0);
        QCOMPARE(series->data()->at(99)->key, 100.0);
        QCOMPARE(chart.xAxis->label(), QStringLiteral("Dato (orden del archivo)"));

        chart.clearSeries();
        QCOMPARE(chart.plottableCount(), 0);
    }

    // The value axis leaves room above the highest point and below the lowest, a
    // record from zero too, so that no marker is cut at the edge of the axes, at the
    // least size the window gives the chart.
    void markersClearTheEdges_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::newRow("Nilo") << nile_.values;
        QTest::newRow("desde cero") << std::vector<double>{0, 3, 7, 2, 9, 4, 12, 1, 6, 5};
    }
    void markersClearTheEdges() {
        QFETCH(std::vector<double>, values);
        TimeSeriesChart chart;
        chart.show(values, {}, checkHypotheses(values, {}, 0.95));
        chart.setViewport(QRect(0, 0, 360, 200));
        chart.replot();
        const QCPGraph* series = graphNamed(chart, TimeSeriesChart::seriesName());
        const QCPScatterStyle style = series->scatterStyle();
        // Half the marker and its outline, and a pixel between it and the edge.
        const double room = style.size() / 2 + style.pen().widthF() + 1;
        const QRect axes = chart.axisRect()->rect();
        const double top =
            chart.yAxis->coordToPixel(*std::max_element(values.begin(), values.end()));
        const double bottom =
            chart.yAxis->coordToPixel(*std::min_element(values.begin(), values.end()));
        QVERIFY2(top - axes.top() >= room, qPrintable(QString::number(top - axes.top())));
        QVERIFY2(axes.bottom() - bottom >= room,
                 qPrintable(QString::number(axes.bottom() - bottom)));
    }

    // Sen's line from the first to the last year: the core's slope, the intercept
    // median(x − slope·t) as
    //   scipy.stats.theilslopes(x, t, 0.95, method="joint")
    // (scipy 1.10.1, /usr/bin/python3) gives it: 5890.3 for the Nile (slope −2.6),
    // 1028.3 at positions 1…100, 6058.0 without 1900–1904 (slope −2.675).
    void senLineFollowsSlopeAndIntercept_data() {
        QTest::addColumn<int>("record");  // 0 Nile, 1 file order, 2 gap
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("intercept");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::newRow("años") << 0 << -2.6 << 5890.3 << 1871.0 << 1970.0;
        QTest::newRow("orden del archivo") << 1 << -2.6 << 1028.3 << 1.0 << 100.0;
        QTest::newRow("hueco") << 2 << -2.675 << 6058.0 << 1871.0 << 1970.0;
    }
    void senLineFollowsSlopeAndIntercept() {
        QFETCH(int, record);
        QFETCH(double, slope);
        QFETCH(double, intercept);
        QFETCH(double, first);
        QFETCH(double, last);
        const YearSeries r = record == 2 ? withoutEarlyNineteenHundreds(nile_) : nile_;
        const std::vector<int> years = record == 1 ? std::vector<int>{} : r.years;
        const HypothesisChecks checks = checkHypotheses(r.values, years, 0.95);
        QVERIFY(checks.senSlope);
        QVERIFY(std::abs(checks.senSlope.value().slope - slope) < 1e-12);
        QVERIFY(std::abs(senIntercept(r.values, seriesTimes(r.values.size(), years), slope) -
                         intercept) < 1e-9);

        TimeSeriesChart chart;
        chart.show(r.values, years, checks);
        QCPGraph* trend = graphNamed(chart, TimeSeriesChart::trendName());
        QVERIFY(trend != nullptr);
        QVERIFY(inLegend(chart, TimeSeriesChart::trendName()));
        QCOMPARE(trend->data()->size(), 2);
        QCOMPARE(trend->data()->at(0)->key, first);
        QCOMPARE(trend->data()->at(1)->key, last);
        QVERIFY(std::abs(trend->data()->at(0)->value - (intercept + slope * first)) < 1e-9);
        QVERIFY(std::abs(trend->data()->at(1)->value - (intercept + slope * last)) < 1e-9);
    }

    // The change lies after 1898: the dashed line stands between 1898 and 1899 (after
    // the 28th value in file order). A record without a change has no line.
    void pettittMarkerAfterTheChangeYear() {
        TimeSeriesChart chart;
        chart.show(nile_.values, nile_.years, checksOf(nile_));
        auto* change =
            qobject_cast<QCPCurve*>(plottableNamed(chart, TimeSeriesChart::changeName()));
        QVERIFY(change != nullptr);
        QVERIFY(inLegend(chart, TimeSeriesChart::changeName()));
        QCOMPARE(change->pen().style(), Qt::DashLine);
        QCOMPARE(change->data()->size(), 2);
        for (int i = 0; i < 2; ++i) QCOMPARE(change->data()->at(i)->key, 1898.5);
        // It spans the whole value axis.
        QVERIFY(change->data()->at(0)->value < chart.yAxis->range().lower);
        QVERIFY(change->data()->at(1)->value > chart.yAxis->range().upper);

        chart.show(nile_.values, {}, checksOf(nile_, false));
        change = qobject_cast<QCPCurve*>(plottableNamed(chart, TimeSeriesChart::changeName()));
        QVERIFY(change != nullptr);
        QCOMPARE(change->data()->at(0)->key, 28.5);

        // Across a gap: midway between the last year before the change and the next one.
        const YearSeries gapped = [] {
            YearSeries r;
            for (int i = 0; i < 30; ++i) {
                r.years.push_back(i < 15 ? 1950 + i : 1970 + i);
                r.values.push_back((i < 15 ? 100.0 : 50.0) + (i * 7) % 11);
            }
            return r;
        }();
        const HypothesisChecks g = checksOf(gapped);
        QCOMPARE(g.pettitt.value().year, std::optional<int>(1964));
        chart.show(gapped.values, gapped.years, g);
        change = qobject_cast<QCPCurve*>(plottableNamed(chart, TimeSeriesChart::changeName()));
        QVERIFY(change != nullptr);
        QCOMPARE(change->data()->at(0)->key, (1964 + 1985) / 2.0);

        // No change found (p = 0.11): no line. Values and years from the core's tests.
        const YearSeries calm{{12.3, 15.1, 9.8, 14.2, 11.7, 18.4, 20.9, 16.5, 22.3, 19.0},
                              {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010}};
        const HypothesisChecks c = checksOf(calm);
        QVERIFY(c.pettitt && !c.pettitt.value().verdict.rejects);
        chart.show(calm.values, calm.years, c);
        QVERIFY(plottableNamed(chart, TimeSeriesChart::changeName()) == nullptr);
        QVERIFY(graphNamed(chart, TimeSeriesChart::trendName()) != nullptr);

        // Too few values for any check: the series alone.
        const std::vector<double> three = {3, 1, 2};
        chart.show(three, {2000, 2001, 2002}, checkHypotheses(three, {2000, 2001, 2002}, 0.95));
        QCOMPARE(chart.plottableCount(), 1);
    }

    void chartExports() {
        TimeSeriesChart chart;
        chart.resize(800, 500);
        chart.show(nile_.values, nile_.years, checksOf(nile_), ',');
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("serie.png"));
        const QString pdf = dir.filePath(QStringLiteral("serie.pdf"));
        QVERIFY(chart.savePng(png, 800, 500));
        QVERIFY(chart.savePdf(pdf, 800, 500));
        // Years are written whole and ungrouped, values with the decimal comma.
        chart.xAxis->setRange(1900, 1903);
        chart.yAxis->setRange(1000.5, 1001.5);
        chart.replot();
        QVERIFY(chart.xAxis->tickVectorLabels().contains(QStringLiteral("1901")));
        for (const QString& label : chart.xAxis->tickVectorLabels())
            QVERIFY2(!label.contains(QLatin1Char('.')) && !label.contains(QLatin1Char(',')),
                     qPrintable(label));
        QVERIFY(chart.yAxis->tickVectorLabels().contains(QStringLiteral("1001")));
        QVERIFY(chart.yAxis->tickVectorLabels().filter(QStringLiteral("1000,")).size() > 0);
        chart.resetView();

        const QImage image(png);
        QCOMPARE(image.size(), QSize(800, 500));
        // Something is drawn in the series' blue.
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y)
            for (int x = 0; x < image.width() && !blue; ++x)
                blue = image.pixelColor(x, y) == QColor(20, 90, 200);
        QVERIFY(blue);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");

        QImage vectors(400, 250, QImage::Format_ARGB32);
        vectors.fill(Qt::transparent);
        {
            QPainter painter(&vectors);
            chart.paintAsVectors(painter, vectors.size());
        }
        int painted = 0;
        for (int y = 0; y < vectors.height(); ++y)
            for (int x = 0; x < vectors.width(); ++x)
                if (vectors.pixelColor(x, y).alpha() > 0) ++painted;
        QVERIFY(painted > 0);
    }

    // The warnings above the window: one line for each rejecting check, in the order
    // of the table, with the core's verdict.
    void warningsNameTheRejectingChecks() {
        const HypothesisChecks checks = checksOf(nile_);
        const QStringList lines = hypothesisWarnings(checks, ',');
        QStringList expected;
        for (const CheckRow& row : checkRows(checks, ','))
            if (row.warning) expected << QString::fromStdString(row.verdict);
        QCOMPARE(lines.size(), expected.size());
        QVERIFY(lines.size() > 1);
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("Hipótesis: ") + expected[i] +
                                         QStringLiteral(" (")),
                     qPrintable(lines[i]));
        QVERIFY(lines.contains(
            QStringLiteral("Hipótesis: posible cambio después de 1898 (Pettitt, p < 0,001).")));
        // Sen's slope never warns: its verdict is not among them.
        for (const QString& line : lines) QVERIFY(!line.contains(QStringLiteral("Sen")));
    }

    // The report's fragment, read back as Qt lays it out: the same cells, the
    // rejecting rows bold, the file order said.
    void reportHtml() {
        const HypothesisChecks checks = checksOf(nile_, false);
        QTextDocument document;
        document.setHtml(hypothesesHtml(checks, ','));
        QTextCursor cursor(&document);
        QTextTable* table = nullptr;
        while (!cursor.atEnd() && table == nullptr) {
            table = cursor.currentTable();
            cursor.movePosition(QTextCursor::NextBlock);
        }
        QVERIFY(table != nullptr);
        QCOMPARE(table->rows(), kCheckCount + 1);
        QCOMPARE(table->columns(), 4);
        auto cellText = [table](int r, int c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextCursor from = cell.firstCursorPosition();
            from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return from.selectedText();
        };
        auto cellBold = [table](int r, int c) {
            QTextCursor at = table->cellAt(r, c).firstCursorPosition();
            at.movePosition(QTextCursor::NextCharacter);
            return at.charFormat().fontWeight() >= QFont::Bold;
        };
        QCOMPARE(cellText(0, 2), QStringLiteral("p"));
        const std::vector<CheckRow> rows = checkRows(checks, ',');
        for (int r = 0; r < kCheckCount; ++r) {
            const CheckRow& row = rows[static_cast<std::size_t>(r)];
            QCOMPARE(cellText(r + 1, 1), QString::fromStdString(row.figures));
            QCOMPARE(cellText(r + 1, 3), QString::fromStdString(row.verdict));
            if (!row.figures.empty()) QCOMPARE(cellBold(r + 1, 1), row.warning.has_value());
        }
        QVERIFY(document.toPlainText().contains(fileOrderNote(checks)));
        QVERIFY(
            !hypothesesHtml(checksOf(nile_), '.').contains(QStringLiteral("orden del archivo")));
    }

private:
    YearSeries nile_;
};

QTEST_MAIN(TestHypotheses)
#include "tst_hypotheses.moc"
