// The chart's scale rule, its value labels (and their exponent forms for a scale
// too large to write whole), the shortened texts of values too wide for their
// cells, the user-to-pixel mapping and the clipping of curve segments.
#include <QtTest>
#include <cmath>

#include "chart_geometry.h"
#include "fitted_label.h"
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
    void exponentForms_data();
    void exponentForms();
    void axisFormsOfAHugeScale();
    void fittedTexts_data();
    void fittedTexts();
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

void ChartGeometryTest::exponentForms_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("significant");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("three digits") << 5.0119e100 << 3 << '.' << "5.01E+100";
    QTest::newRow("rounded up") << 3.759e100 << 2 << '.' << "3.8E+100";
    QTest::newRow("one digit") << 2.4e101 << 1 << '.' << "2E+101";
    QTest::newRow("decimal comma") << 1.25e12 << 3 << ',' << "1,25E+12";
    QTest::newRow("no fewer than one") << 7.0e20 << 0 << '.' << "7E+20";
}

void ChartGeometryTest::exponentForms() {
    QFETCH(double, value);
    QFETCH(int, significant);
    QFETCH(char, separator);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(orvalia::ui::exponentText(value, significant, separator)),
             text);
}

void ChartGeometryTest::axisFormsOfAHugeScale() {
    // The whole values come first, as the axis pattern writes them.
    for (const double top : {60.0, 5906910.0, 5.0119e100}) {
        const auto forms = orvalia::ui::axisLabelForms(top, ',');
        QCOMPARE(forms.size(), std::size_t{4});
        QVERIFY(forms.front() == axisLabelTexts(top, ','));
    }
    // Then three exponent forms, each value within its digits' rounding.
    const double top = 5.0119e100;
    const auto forms = orvalia::ui::axisLabelForms(top, '.');
    QCOMPARE(QString::fromStdString(forms[0][0]).size(), 103);  // 101 digits, ".0"
    const std::array<double, 4> values = {top, 3 * top / 4, top / 2, top / 4};
    for (std::size_t f = 1; f < forms.size(); ++f) {
        const int digits = 4 - static_cast<int>(f);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const QString text = QString::fromStdString(forms[f][i]);
            QVERIFY2(text.contains(QStringLiteral("E+")), qPrintable(text));
            const double read = text.toDouble();
            QVERIFY2(std::abs(read - values[i]) <= 0.5 * std::pow(10.0, 1 - digits) * values[i],
                     qPrintable(text));
        }
        QCOMPARE(forms[f][4], std::string("0"));
    }
    QCOMPARE(QString::fromStdString(forms[2][1]), QStringLiteral("3.8E+100"));
}

void ChartGeometryTest::fittedTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<int>("room");  // characters
    QTest::addColumn<QString>("shown");
    const QString huge =
        QStringLiteral("1") + QString(99, QLatin1Char('0')) + QStringLiteral(".00");
    QTest::newRow("fits: as it is") << "135.27" << '.' << 9 << "135.27";
    QTest::newRow("fits exactly") << "123456789.00" << '.' << 12 << "123456789.00";
    QTest::newRow("most digits that fit") << "123456789012.00" << '.' << 9 << "1.235E+11";
    QTest::newRow("decimal comma") << "123456789012,00" << ',' << 9 << "1,235E+11";
    QTest::newRow("a hundred digits") << huge << '.' << 10 << "1.0000E+99";
    QTest::newRow("nothing fits: shortest") << huge << '.' << 2 << "1E+99";
    QTest::newRow("not a number") << "sin datos suficientes" << '.' << 5 << "sin datos suficientes";
    QTest::newRow("empty") << "" << '.' << 0 << "";
}

void ChartGeometryTest::fittedTexts() {
    QFETCH(QString, text);
    QFETCH(char, separator);
    QFETCH(int, room);
    QFETCH(QString, shown);
    QCOMPARE(orvalia::ui::fittedText(text, separator,
                                     [room](const QString& t) { return t.size() <= room; }),
             shown);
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
