// The chart's scale rule, its value labels, the user-to-pixel mapping and the
// clipping of curve segments.
#include <QtTest>
#include <cmath>

#include "chart_geometry.h"
#include "orvalia/numfmt.h"

using orvalia::ui::axisLabelTexts;
using orvalia::ui::chartTop;
using orvalia::ui::chartTopFromText;
using orvalia::ui::clipSegment;
using orvalia::ui::toPixel;

class ChartGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void scaleFollowsTheShownValue_data();
    void scaleFollowsTheShownValue();
    void storedValueIsReadAsShown();
    void unreadableTextGivesNoScale();
    void pixelMapping();
    void clipping_data();
    void clipping();
};

void ChartGeometryTest::scaleFollowsTheShownValue_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<char>("separator");
    QTest::addColumn<double>("top");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("57.32") << "57.32" << '.' << 60.0
                           << QStringList{"60.0", "45.0", "30.0", "15.0", "0"};
    QTest::newRow("60.00 strictly above")
        << "60.00" << '.' << 70.0 << QStringList{"70.0", "52.5", "35.0", "17.5", "0"};
    QTest::newRow("0.00") << ".00" << '.' << 10.0 << QStringList{"10.0", "7.5", "5.0", "2.5", "0"};
    QTest::newRow("9.99") << "9.99" << '.' << 10.0 << QStringList{"10.0", "7.5", "5.0", "2.5", "0"};
    QTest::newRow("below 1, no leading zero")
        << ".75" << '.' << 10.0 << QStringList{"10.0", "7.5", "5.0", "2.5", "0"};
    QTest::newRow("decimal comma")
        << "57,32" << ',' << 60.0 << QStringList{"60,0", "45,0", "30,0", "15,0", "0"};
    QTest::newRow("large") << "1234.56" << '.' << 1240.0
                           << QStringList{"1240.0", "930.0", "620.0", "310.0", "0"};
}

void ChartGeometryTest::scaleFollowsTheShownValue() {
    QFETCH(QString, shown);
    QFETCH(char, separator);
    QFETCH(double, top);
    QFETCH(QStringList, labels);

    const auto yMax = chartTopFromText(shown.toStdString(), separator);
    QVERIFY(yMax.has_value());
    QCOMPARE(*yMax, top);
    const auto texts = axisLabelTexts(*yMax, separator);
    QStringList got;
    for (const auto& t : texts) got << QString::fromStdString(t);
    QCOMPARE(got, labels);
}

void ChartGeometryTest::storedValueIsReadAsShown() {
    // 129.996 is shown as 130.00 in its cell, so the scale goes to 140 (the stored
    // value alone would give 130).
    const std::string shown = orvalia::formatNumber(129.996, orvalia::kSqrtEtPattern, '.');
    QCOMPARE(QString::fromStdString(shown), QStringLiteral("130.00"));
    QCOMPARE(chartTopFromText(shown, '.').value(), 140.0);
    QCOMPARE(chartTop(129.996), 130.0);
}

void ChartGeometryTest::unreadableTextGivesNoScale() {
    QVERIFY(!chartTopFromText("", '.').has_value());
    QVERIFY(!chartTopFromText("abc", '.').has_value());
    // A scale always has a positive top.
    QCOMPARE(chartTop(-5.0), 10.0);
}

void ChartGeometryTest::pixelMapping() {
    const QSize area(477, 285);
    const double xMax = std::log(1000.0);
    QCOMPARE(toPixel(0, 60, xMax, 60, area), QPointF(0, 0));
    QCOMPARE(toPixel(xMax, 0, xMax, 60, area), QPointF(476, 284));
    QCOMPARE(toPixel(xMax / 2, 30, xMax, 60, area), QPointF(238, 142));
    // Values above the top or below zero fall outside the area.
    QVERIFY(toPixel(1, 90, xMax, 60, area).y() < 0);
    QVERIFY(toPixel(1, -10, xMax, 60, area).y() > 284);
}

void ChartGeometryTest::clipping_data() {
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QLineF>("expected");

    QTest::newRow("inside") << QLineF(1, 1, 9, 9) << true << QLineF(1, 1, 9, 9);
    QTest::newRow("leaves through the top") << QLineF(5, 5, 5, -15) << true << QLineF(5, 5, 5, 0);
    QTest::newRow("crosses both sides") << QLineF(-10, 5, 20, 5) << true << QLineF(0, 5, 10, 5);
    QTest::newRow("diagonal from far off")
        << QLineF(-1e9, -1e9, 5, 5) << true << QLineF(0, 0, 5, 5);
    QTest::newRow("wholly above") << QLineF(1, -5, 9, -1) << false << QLineF();
    QTest::newRow("parallel outside") << QLineF(11, 0, 11, 10) << false << QLineF();
    QTest::newRow("not finite") << QLineF(1, 1, 5, qInf()) << false << QLineF();
}

void ChartGeometryTest::clipping() {
    QFETCH(QLineF, segment);
    QFETCH(bool, visible);
    QFETCH(QLineF, expected);

    const auto clipped = clipSegment(segment, QRectF(0, 0, 10, 10));
    QCOMPARE(clipped.has_value(), visible);
    if (!visible) return;
    QVERIFY2(qAbs(clipped->x1() - expected.x1()) < 1e-6 &&
                 qAbs(clipped->y1() - expected.y1()) < 1e-6 &&
                 qAbs(clipped->x2() - expected.x2()) < 1e-6 &&
                 qAbs(clipped->y2() - expected.y2()) < 1e-6,
             qPrintable(QStringLiteral("got (%1, %2)-(%3, %4)")
                            .arg(clipped->x1())
                            .arg(clipped->y1())
                            .arg(clipped->x2())
                            .arg(clipped->y2())));
}

QTEST_GUILESS_MAIN(ChartGeometryTest)
#include "tst_chart_geometry.moc"
