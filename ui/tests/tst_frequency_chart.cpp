// The drawing of the frequency chart on its own surface: blank start, the dotted
// grid, the curve colours and their order, clipping, and redraws that leave
// nothing behind.
#include <QtTest>
#include <cmath>

#include "chart_geometry.h"
#include "frequency_chart.h"

using orvalia::ResultsTable;
using orvalia::ReturnPeriods;
using orvalia::ui::FrequencyChart;

namespace {

// The surface as the window places it: 481 x 289 pixels with its border.
const QRect kGrafGeometry(480, 103, 481, 289);

ResultsTable flatCurves(double gumbel, double lp3, double sqrtEt) {
    ResultsTable table;
    for (int j = 0; j < orvalia::kPeriodCount; ++j) {
        table.quantile[orvalia::kGumbel][j] = gumbel;
        table.quantile[orvalia::kLogPearson3][j] = lp3;
        table.quantile[orvalia::kSqrtEtMax][j] = sqrtEt;
    }
    return table;
}

bool isWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

class Surface {
public:
    Surface() {
        chart.setGeometry(kGrafGeometry);
        chart.clear();
    }
    // Pixel of the retained drawing under the user point (x, y).
    QColor at(double x, double y, double yMax) const {
        const QPointF p =
            orvalia::ui::toPixel(x, y, orvalia::ui::chartXMax(), yMax, chart.drawingArea());
        return pixel(int(std::floor(p.x())), int(std::floor(p.y())));
    }
    QColor pixel(int x, int y) const {
        const qreal ratio = chart.image().devicePixelRatio();
        return chart.image().pixelColor(QPoint(int(x * ratio), int(y * ratio)));
    }
    // Black pixels in the rectangle of logical pixels [x0, x1] x [y0, y1].
    int blackIn(int x0, int x1, int y0, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (pixel(x, y) == QColor(0, 0, 0)) ++n;
        return n;
    }

    FrequencyChart chart;
};

}  // namespace

class FrequencyChartTest : public QObject {
    Q_OBJECT
private slots:
    void blankBeforeTheFirstChart();
    void curvesInTheirColours();
    void dottedGridAtItsPlaces();
    void laterCurvesLieOnTop();
    void curvesAreCutAtTheTop();
    void redrawLeavesNothingOfTheLastChart();
};

void FrequencyChartTest::blankBeforeTheFirstChart() {
    Surface s;
    QCOMPARE(s.chart.drawingArea(), QSize(477, 285));
    QVERIFY(!s.chart.image().isNull());
    QVERIFY(isWhite(s.chart.image()));
}

void FrequencyChartTest::curvesInTheirColours() {
    Surface s;
    s.chart.draw(flatCurves(10, 25, 52), 60);
    const double x = std::log(20.0);
    QCOMPARE(s.at(x, 10, 60), QColor(0, 0, 0));
    QCOMPARE(s.at(x, 25, 60), QColor(0, 128, 0));
    QCOMPARE(s.at(x, 52, 60), QColor(128, 0, 0));
    // The curves run from 2 to 1000 years only: nothing of them left of ln 2.
    QCOMPARE(s.at(std::log(1.5), 25, 60), QColor(Qt::white));
    QCOMPARE(s.at(std::log(999.0), 52, 60), QColor(128, 0, 0));
}

void FrequencyChartTest::dottedGridAtItsPlaces() {
    Surface s;
    const double yMax = 60;
    s.chart.draw(flatCurves(10, 25, 52), yMax);
    const QSize area = s.chart.drawingArea();
    const double xMax = orvalia::ui::chartXMax();
    auto column = [&](double years) {
        return int(std::floor(orvalia::ui::toPixel(std::log(years), 0, xMax, yMax, area).x()));
    };
    auto row = [&](double y) {
        return int(std::floor(orvalia::ui::toPixel(0, y, xMax, yMax, area).y()));
    };

    // Horizontal lines at 15, 30 and 45, seen left of the curves (which start at
    // 2 years), dotted: some pixels of the row black, not all.
    const int left = 0, right = column(2) - 6;
    for (double y : {15.0, 30.0, 45.0}) {
        const int black = s.blackIn(left, right, row(y) - 1, row(y) + 1);
        QVERIFY2(black > 5 && black < right - left, qPrintable(QString::number(y)));
        QCOMPARE(s.blackIn(left, right, row(y) - 4, row(y) - 3), 0);
        QCOMPARE(s.blackIn(left, right, row(y) + 3, row(y) + 4), 0);
    }
    // None at the top or the bottom edge.
    QCOMPARE(s.blackIn(left, right, 0, 2), 0);
    QCOMPARE(s.blackIn(left, right, area.height() - 3, area.height() - 1), 0);

    // Vertical lines at 2, 10, 50, 100 and 500 years, seen in the band below the
    // lowest curve and above the bottom; none at 5, 25, 200 or 1000 years or at x = 0.
    const int top = row(8), bottom = area.height() - 2;
    for (double years : {2.0, 10.0, 50.0, 100.0, 500.0}) {
        const int c = column(years);
        QVERIFY2(s.blackIn(c - 1, c + 1, top, bottom) > 5, qPrintable(QString::number(years)));
        QCOMPARE(s.blackIn(c - 4, c - 3, top, bottom), 0);
        QCOMPARE(s.blackIn(c + 3, c + 4, top, bottom), 0);
    }
    for (double years : {5.0, 25.0, 200.0})
        QCOMPARE(s.blackIn(column(years) - 1, column(years) + 1, top, bottom), 0);
    QCOMPARE(s.blackIn(0, 2, top, bottom), 0);
    QCOMPARE(s.blackIn(area.width() - 3, area.width() - 1, top, bottom), 0);
}

void FrequencyChartTest::laterCurvesLieOnTop() {
    Surface s;
    s.chart.draw(flatCurves(40, 40, 40), 60);
    QCOMPARE(s.at(std::log(20.0), 40, 60), QColor(128, 0, 0));

    ResultsTable table = flatCurves(40, 40, 5);
    s.chart.draw(table, 60);
    QCOMPARE(s.at(std::log(20.0), 40, 60), QColor(0, 128, 0));
}

void FrequencyChartTest::curvesAreCutAtTheTop() {
    // A Gumbel curve that doubles with every period leaves the chart through its
    // top edge between 10 and 25 years (at 60 of 60) and is not seen again.
    ResultsTable table = flatCurves(0, 5, 5);
    double q = 10;
    for (int j = 0; j < orvalia::kPeriodCount; ++j, q *= 2) table.quantile[orvalia::kGumbel][j] = q;
    Surface s;
    s.chart.draw(table, 60);

    const double x10 = std::log(10.0), x25 = std::log(25.0);
    const double crossing = x10 + (60.0 - 40.0) / (80.0 - 40.0) * (x25 - x10);
    const QPointF edge =
        orvalia::ui::toPixel(crossing, 60, orvalia::ui::chartXMax(), 60, s.chart.drawingArea());
    const int c = int(std::floor(edge.x()));
    QVERIFY(s.blackIn(c - 1, c + 1, 0, 0) > 0);
    QCOMPARE(s.at(std::log(100.0), 59, 60), QColor(Qt::white));
    // Just below the crossing the curve is still there.
    QCOMPARE(s.at(x10 + 0.25 * (x25 - x10), 50, 60), QColor(0, 0, 0));
}

void FrequencyChartTest::redrawLeavesNothingOfTheLastChart() {
    Surface first, fresh;
    first.chart.draw(flatCurves(10, 25, 52), 60);
    const ResultsTable second = flatCurves(3, 6, 9);
    first.chart.draw(second, 10);
    fresh.chart.draw(second, 10);
    QCOMPARE(first.chart.image(), fresh.chart.image());
}

QTEST_MAIN(FrequencyChartTest)
#include "tst_frequency_chart.moc"
