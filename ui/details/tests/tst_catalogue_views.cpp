// The views of the catalogue of distributions: the L-moment ratio diagram, the
// return-period axis of normal probability paper, the table of every fitted
// distribution and the chooser of the chart's curves.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "details_chart.h"
#include "distributions_table.h"
#include "lmoment_diagram.h"
#include "orvalia/catalogue.h"
#include "orvalia/dist_gev.h"
#include "orvalia/dist_glo.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_gpa.h"
#include "orvalia/dist_pe3.h"
#include "orvalia/dist_wei.h"
#include "orvalia/extended.h"
#include "orvalia/lmoments.h"
#include "probability_paper.h"

using namespace orvalia;
using namespace orvalia::ui;

namespace {

QCPAbstractPlottable* plottableNamed(QCustomPlot& plot, const QString& name) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->name() == name) return plot.plottable(i);
    return nullptr;
}

// The one point of a graph, or nothing.
std::optional<QPointF> onlyPoint(QCustomPlot& plot, const QString& name) {
    auto* graph = qobject_cast<QCPGraph*>(plottableNamed(plot, name));
    if (graph == nullptr || graph->data()->size() != 1) return std::nullopt;
    return QPointF(graph->data()->begin()->key, graph->data()->begin()->value);
}

// τ4 of a curve at τ3, by straight lines between its points.
double tau4At(const QCPCurve& curve, double tau3) {
    const auto& data = *curve.data();
    for (auto it = data.constBegin(); it + 1 != data.constEnd(); ++it) {
        const QCPCurveData& a = *it;
        const QCPCurveData& b = *(it + 1);
        if ((a.key - tau3) * (b.key - tau3) <= 0 && a.key != b.key)
            return a.value + (b.value - a.value) * (tau3 - a.key) / (b.key - a.key);
    }
    return std::nan("");
}

int columnOf(const QTableWidget& table, const QString& header) {
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.horizontalHeaderItem(c)->text() == header) return c;
    return -1;
}

QString cell(const QTableWidget& table, int row, const QString& header) {
    const int c = columnOf(table, header);
    if (c < 0 || table.item(row, c) == nullptr) return QStringLiteral("<no column %1>").arg(header);
    return table.item(row, c)->text();
}

DistributionRow fitted(const char* key, const char* name) {
    DistributionRow row;
    row.key = QString::fromLatin1(key);
    row.name = QString::fromUtf8(name);
    return row;
}

DistributionRow unavailable(const char* key, const char* name, const char* reason) {
    DistributionRow row = fitted(key, name);
    row.unavailable = QString::fromUtf8(reason);
    return row;
}

}  // namespace

class CatalogueViewsTest : public QObject {
    Q_OBJECT
private slots:
    void diagramCurvesAreTheCoreRatios();
    void diagramPointsStandWhereTheyBelong();
    void diagramSamplePointIsTheSampleLMoments();
    void normalPaperRoundTrips_data();
    void normalPaperRoundTrips();
    void normalPaperTicksSitAtTheirPeriods();
    void normalPaperCarriesTheAnalysis();
    void valueAxisSpansWhatIsInView();
    void distributionsTableShowsItsInput();
    void chooserTicksTheMainMethodsAndReportsChanges();
};

void CatalogueViewsTest::diagramCurvesAreTheCoreRatios() {
    LMomentRatioDiagram diagram;
    QCOMPARE(diagram.objectName(), QStringLiteral("lmomentDiagram"));
    QCOMPARE(diagram.xAxis->label(), QStringLiteral("L-asimetría τ3"));
    QCOMPARE(diagram.yAxis->label(), QStringLiteral("L-curtosis τ4"));
    const struct {
        const char* name;
        LMomentRatios (*ratios)(double);
        double lowestTau3;  // the curve reaches at least this far left…
    } curves[] = {
        {"GEV", gevLMomentRatios, -0.2},
        {"Logística generalizada (GLO)", gloLMomentRatios, -0.2},
        {"Normal generalizada (GNO)", gnoLMomentRatios, -0.2},
        {"Pearson III (PE3)", pe3LMomentRatios, -0.2},
        {"Pareto generalizada (GPA)", gpaLMomentRatios, -0.2},
        // …Weibull's τ3 never falls below the reflected Gumbel's −0.1699.
        {"Weibull", weiLMomentRatios, -0.16},
    };
    for (const auto& c : curves) {
        const QString name = QString::fromUtf8(c.name);
        auto* curve = qobject_cast<QCPCurve*>(plottableNamed(diagram, name));
        QVERIFY2(curve != nullptr, qPrintable(name));
        QVERIFY(diagram.legend->hasItemWithPlottable(curve));
        QVERIFY2(curve->data()->size() >= 50, qPrintable(name));
        double low = 1;
        double high = -1;
        int i = 0;
        for (const QCPCurveData& point : *curve->data()) {
            low = std::min(low, point.key);
            high = std::max(high, point.key);
            if (i++ % 9 != 0) continue;  // the quadratures of GNO and PE3 are slow
            const LMomentRatios r = c.ratios(point.t);
            QCOMPARE(point.key, r.tau3);
            QCOMPARE(point.value, r.tau4);
        }
        QVERIFY2(low <= c.lowestTau3 && high >= 0.6, qPrintable(name));
    }
    // GEV at k = 0 is Gumbel; GNO and PE3 at shape 0 are the normal.
    auto* gev = qobject_cast<QCPCurve*>(plottableNamed(diagram, QStringLiteral("GEV")));
    QVERIFY(std::abs(tau4At(*gev, kGumbelLMomentRatios.tau3) - kGumbelLMomentRatios.tau4) < 1e-3);
    for (const char* name : {"Normal generalizada (GNO)", "Pearson III (PE3)"}) {
        auto* curve = qobject_cast<QCPCurve*>(plottableNamed(diagram, QString::fromUtf8(name)));
        QVERIFY2(std::abs(tau4At(*curve, 0) - kNormalLMomentRatios.tau4) < 1e-3, name);
    }
}

void CatalogueViewsTest::diagramPointsStandWhereTheyBelong() {
    LMomentRatioDiagram diagram;
    // Gumbel: τ3 = log2(9/8), τ4 = 16 − 10·log2 3; the normal: τ3 = 0,
    // τ4 = 30/π·atan√2 − 9 (Hosking and Wallis, 1997, table 2.2).
    const auto gumbel = onlyPoint(diagram, LMomentRatioDiagram::gumbelName());
    QVERIFY(gumbel.has_value());
    QVERIFY(std::abs(gumbel->x() - std::log2(9.0 / 8.0)) < 1e-15);
    QVERIFY(std::abs(gumbel->y() - (16 - 10 * std::log2(3.0))) < 1e-14);
    QVERIFY(std::abs(gumbel->y() - 0.1504) < 1e-4);
    const auto normal = onlyPoint(diagram, LMomentRatioDiagram::normalName());
    QVERIFY(normal.has_value());
    QCOMPARE(normal->x(), 0.0);
    QVERIFY(std::abs(normal->y() - (30 / M_PI * std::atan(std::sqrt(2.0)) - 9)) < 1e-14);
    // Before any sample, the usual view and no sample point.
    QVERIFY(!onlyPoint(diagram, LMomentRatioDiagram::sampleName()).has_value());
    QCOMPARE(diagram.xAxis->range().lower, -0.2);
    QCOMPARE(diagram.xAxis->range().upper, 0.6);
    QCOMPARE(diagram.yAxis->range().lower, -0.1);
    QCOMPARE(diagram.yAxis->range().upper, 0.5);
}

void CatalogueViewsTest::diagramSamplePointIsTheSampleLMoments() {
    LMomentRatioDiagram diagram;
    const std::vector<double> record = {412, 388, 275, 530, 301, 460, 352, 298, 610, 347,
                                        389, 505, 276, 433, 368, 720, 319, 402, 455, 290};
    diagram.show(record, ',');
    const LMoments m = sampleLMoments(record);
    const auto point = onlyPoint(diagram, LMomentRatioDiagram::sampleName());
    QVERIFY(point.has_value());
    QCOMPARE(point->x(), m.t3);
    QCOMPARE(point->y(), m.t4);
    QVERIFY(diagram.legend->hasItemWithPlottable(
        plottableNamed(diagram, LMomentRatioDiagram::sampleName())));
    QCOMPARE(diagram.xAxis->range().upper, 0.6);  // inside the usual view

    // A sample far out widens the view to take it in.
    const std::vector<double> skewed = {1, 1.1, 1.2, 1.3, 1.5, 2, 3, 50, 400};
    diagram.show(skewed);
    const LMoments s = sampleLMoments(skewed);
    QVERIFY(s.t3 > 0.6);
    QVERIFY(diagram.xAxis->range().contains(s.t3) && diagram.yAxis->range().contains(s.t4));
    QVERIFY(diagram.xAxis->range().upper < s.t3 + 0.1);

    // Three values have no τ4: no point, the usual view again.
    diagram.show({1, 2, 4});
    QVERIFY(!onlyPoint(diagram, LMomentRatioDiagram::sampleName()).has_value());
    QCOMPARE(diagram.xAxis->range().upper, 0.6);

    QTemporaryDir dir;
    QVERIFY(diagram.savePdf(dir.filePath(QStringLiteral("d.pdf")), 400, 300));
    QVERIFY(diagram.savePng(dir.filePath(QStringLiteral("d.png")), 400, 300));
    QFile pdf(dir.filePath(QStringLiteral("d.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");
    QCOMPARE(QImage(dir.filePath(QStringLiteral("d.png"))).size(), QSize(400, 300));

    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    diagram.paintAsVectors(painter, image.size());
    painter.end();
    // Curves, points, axes and texts: a good part of the picture is drawn on.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY2(drawn > image.width() * image.height() / 50, qPrintable(QString::number(drawn)));
}

void CatalogueViewsTest::normalPaperRoundTrips_data() {
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("z");
    // scipy.stats.norm.ppf(1 - 1/T), scipy 1.10.
    QTest::newRow("1.01") << 1.01 << -2.3300789227879104;
    QTest::newRow("1.5") << 1.5 << -0.43072729929545744;
    QTest::newRow("2") << 2.0 << 0.0;
    QTest::newRow("10") << 10.0 << 1.2815515655446004;
    QTest::newRow("100") << 100.0 << 2.3263478740408408;
    QTest::newRow("1000") << 1000.0 << 3.090232306167813;
    QTest::newRow("10000") << 10000.0 << 3.719016485455709;
}

void CatalogueViewsTest::normalPaperRoundTrips() {
    QFETCH(double, period);
    QFETCH(double, z);
    const double x = paperAbscissa(AxisScale::NormalPaper, period);
    QVERIFY2(std::abs(x - z) < 1e-12, qPrintable(QString::number(x, 'g', 17)));
    for (AxisScale scale :
         {AxisScale::Logarithmic, AxisScale::GumbelPaper, AxisScale::NormalPaper}) {
        const double back = paperReturnPeriod(scale, paperAbscissa(scale, period));
        QVERIFY2(std::abs(back - period) <= 1e-10 * period, qPrintable(QString::number(back)));
    }
    QVERIFY(std::isnan(paperAbscissa(AxisScale::NormalPaper, 1)));
    QVERIFY(std::isnan(paperAbscissa(AxisScale::GumbelPaper, 0.5)));
}

void CatalogueViewsTest::normalPaperTicksSitAtTheirPeriods() {
    DetailsChart chart;
    chart.setAxisScale(AxisScale::NormalPaper);
    QCOMPARE(chart.axisScale(), AxisScale::NormalPaper);
    QVERIFY(chart.xAxis->label().contains(QStringLiteral("papel de probabilidad normal")));
    QCOMPARE(chart.xAxis->scaleType(), QCPAxis::stLinear);
    auto ticker = chart.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    QVERIFY(ticker);
    const QMap<double, QString>& ticks = ticker->ticks();
    QCOMPARE(ticks.size(), int(paperTickPeriods(AxisScale::NormalPaper).size()));
    const struct {
        const char* label;
        double z;
    } expected[] = {{"2", 0.0},
                    {"10", 1.2815515655446004},
                    {"100", 2.3263478740408408},
                    {"1000", 3.090232306167813},
                    {"1.01", -2.3300789227879104}};
    for (const auto& e : expected) {
        bool found = false;
        for (auto it = ticks.constBegin(); it != ticks.constEnd(); ++it)
            if (it.value() == QLatin1String(e.label)) {
                found = true;
                QVERIFY2(std::abs(it.key() - e.z) < 1e-12, e.label);
            }
        QVERIFY2(found, e.label);
    }
    // The whole span of labelled periods is in view.
    chart.resetView();
    QVERIFY(chart.xAxis->range().contains(paperAbscissa(AxisScale::NormalPaper, 1.01)));
    QVERIFY(chart.xAxis->range().contains(paperAbscissa(AxisScale::NormalPaper, 1000)));
}

void CatalogueViewsTest::normalPaperCarriesTheAnalysis() {
    const auto result = analyzeFile(ORVALIA_EXAMPLES "/caudales-rio.txt");
    QVERIFY(result);
    ExtendedOptions options;
    options.replicates = kMinReplicates;
    const auto extended = analyzeExtended(result.value(), options);
    QVERIFY(extended);
    DetailsChart chart;
    chart.setAnalysis(extended.value(), '.');
    chart.setAxisScale(AxisScale::NormalPaper);

    // Every observed point at z of its return period, and each curve's point at z on
    // its method's quantile of the return period that z stands for.
    int curves = 0;
    for (int i = 0; i < chart.graphCount(); ++i) {
        const QCPGraph* graph = chart.graph(i);
        if (graph->name() == QLatin1String("Datos observados")) {
            QCOMPARE(graph->data()->size(), int(extended.value().observed.size()));
            for (const ObservedValue& o : extended.value().observed) {
                const double z = paperAbscissa(AxisScale::NormalPaper, o.returnPeriod);
                auto it = graph->data()->findBegin(z - 1e-12, false);
                QVERIFY(it != graph->data()->constEnd() && std::abs(it->key - z) < 1e-12);
            }
            continue;
        }
        const int m = [&] {
            for (int k = 0; k < kMethodCount; ++k)
                if (graph->name() == QString::fromUtf8(MethodNames[k])) return k;
            return -1;
        }();
        if (m < 0) continue;
        ++curves;
        // Smooth: no step wider than a fortieth of the curve's span of z.
        const double span = (graph->data()->constEnd() - 1)->key - graph->data()->constBegin()->key;
        for (auto it = graph->data()->constBegin() + 1; it != graph->data()->constEnd(); ++it)
            QVERIFY2(it->key - (it - 1)->key <= span / 40 + 1e-12, qPrintable(graph->name()));
        int k = 0;
        for (const QCPGraphData& point : *graph->data()) {
            if (k++ % 10 != 0) continue;
            const double t = paperReturnPeriod(AxisScale::NormalPaper, point.key);
            const double q = quantilesAt(extended.value(), t)[m].quantile;
            QVERIFY2(std::abs(point.value - q) <= 1e-6 * std::abs(q), qPrintable(graph->name()));
        }
    }
    QCOMPARE(curves, kMethodCount);
}

// Eleven annual maxima of a daily record: the Log-Pearson III band widens fast
// beyond 1000 years, where the bands are drawn but not in view; the value axis
// ends just above the highest thing in view, not at the band's far end, and takes
// in a further fit's curve chosen for the chart.
void CatalogueViewsTest::valueAxisSpansWhatIsInView() {
    const auto result =
        analyzeData("120.5\n310.25\n95.4\n180\n450.75\n140.3\n220.6\n88.9\n265.1\n175.4\n390.2\n");
    QVERIFY(result);
    ExtendedOptions options;
    options.replicates = kMinReplicates;
    const auto extended = analyzeExtended(result.value(), options);
    QVERIFY(extended);
    DetailsChart chart;
    chart.setAnalysis(extended.value(), '.');
    const double lastInView = chart.xAxis->range().upper;
    double highest = 0;
    for (const QuantileEstimate& e : quantilesAt(extended.value(), lastInView))
        for (double v : {e.quantile, e.limits.upper})
            if (std::isfinite(v)) highest = std::max(highest, v);
    double beyond = 0;
    for (const QuantileEstimate& e : quantilesAt(extended.value(), 5000))
        if (std::isfinite(e.limits.upper)) beyond = std::max(beyond, e.limits.upper);
    QVERIFY2(beyond > 2 * highest, "the fixture's band must widen beyond the view");
    // The drawn band is straight between its points: near, not exactly on, the figure.
    QVERIFY2(chart.yAxis->range().upper >= 0.97 * highest, qPrintable(QString::number(highest)));
    QVERIFY2(chart.yAxis->range().upper <= 1.1 * highest,
             qPrintable(QStringLiteral("%1 for %2").arg(chart.yAxis->range().upper).arg(highest)));

    // A further fit chosen for the chart, far above the three methods' curves in view,
    // widens the value axis to it; taken off again, the axis comes back.
    // Here a GEV with an upper tail far heavier than the record's (k < 0 in Hosking's form).
    const QCPRange before = chart.yAxis->range();
    const CatalogueEntry* gev = findCatalogueEntry("gev-lmom");
    QVERIFY(gev != nullptr);
    const Parameters heavy{200, 150, -0.9};
    const double top = gev->quantile(heavy, 1 - 1 / lastInView);
    QVERIFY2(top > 2 * before.upper, "the chosen curve must rise above the view");
    chart.setCatalogueCurves({{gev, heavy}});
    QVERIFY2(chart.yAxis->range().upper >= 0.97 * top && chart.yAxis->range().upper <= 1.1 * top,
             qPrintable(QStringLiteral("%1 for %2").arg(chart.yAxis->range().upper).arg(top)));

    chart.setCatalogueCurves({});
    QCOMPARE(chart.yAxis->range().lower, before.lower);
    QCOMPARE(chart.yAxis->range().upper, before.upper);
}

void CatalogueViewsTest::distributionsTableShowsItsInput() {
    // Three entries of the catalogue's analysis as the core gives them: one fitted,
    // one without AIC and BIC, one that failed.
    auto entry = [](const char* key) {
        CatalogueFitResult r;
        r.entry = findCatalogueEntry(key);
        return r;
    };
    CatalogueResult catalogue;
    CatalogueFitResult gev = entry("gev-lmom");
    CatalogueFigures& g = gev.figures.emplace();
    g.parameters = {101.25, 30.5, -0.08125};
    for (int r = 0; r < kPeriodCount; ++r) {
        g.quantiles[static_cast<std::size_t>(r)] = 100 + r;
        g.limits[static_cast<std::size_t>(r)] = {90.0 + r, 110.0 + r};
    }
    g.quantiles[5] = 312.345;  // T = 100
    g.limits[5] = {250.5, 401.125};
    g.criteria = InformationCriteria{-210.4567, 426.9134, 431.11};
    g.fit.ks = 0.0812;
    g.fit.ksP = 0.6;
    g.fit.ad = 0.3456;
    g.fit.adP = 0.45;
    g.rank = 2;
    const FitWarning largeShape{FitWarning::Kind::LargeShape, -0.6};
    g.fitWarnings = {largeShape};
    CatalogueFitResult gpa = entry("gpa-lmom");
    gpa.figures.emplace().quantiles[5] = 300;
    FitUnavailable outside;
    outside.reason = FitUnavailable::Reason::OutsideSupport;
    outside.value = 1234.5;
    gpa.figures->criteriaUnavailable = outside;
    gpa.figures->rank = 9;
    CatalogueFitResult wei = entry("wei-lmom");
    FitUnavailable lowSkew;
    lowSkew.reason = FitUnavailable::Reason::WeibullLSkewness;
    lowSkew.value = -0.25;
    wei.unavailable = lowSkew;
    catalogue.fits = {gev, gpa, wei};
    auto described = [](const auto& why) { return QString::fromStdString(describe(why, ',')); };

    DistributionsTable table;
    QCOMPARE(table.objectName(), QStringLiteral("distributionsTable"));
    table.setDistributions(catalogue, 0.9, ',');
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.columnCount(), 4 + 3 * kPeriodCount + 9);
    QCOMPARE(cell(table, 0, QStringLiteral("Clave")), QStringLiteral("gev-lmom"));
    QCOMPARE(cell(table, 0, QStringLiteral("Distribución")), QString::fromUtf8(gev.entry->name));
    QCOMPARE(cell(table, 0, QStringLiteral("Estimador")), QStringLiteral("L-momentos"));
    QCOMPARE(cell(table, 0, QStringLiteral("Parámetros")),
             QStringLiteral("ξ = 101,25; α = 30,5; k = -0,08125"));
    QCOMPARE(cell(table, 0, QStringLiteral("T = 2")), QStringLiteral("100,00"));
    QCOMPARE(cell(table, 0, QStringLiteral("T = 100")), QStringLiteral("312,35"));
    QCOMPARE(cell(table, 0, QStringLiteral("T = 100 inf.")), QStringLiteral("250,50"));
    QCOMPARE(cell(table, 0, QStringLiteral("T = 100 sup.")), QStringLiteral("401,13"));
    QCOMPARE(cell(table, 0, QStringLiteral("T = 1000 sup.")), QStringLiteral("118,00"));
    QCOMPARE(cell(table, 0, QStringLiteral("ln L")), QStringLiteral("-210,46"));
    QCOMPARE(cell(table, 0, QStringLiteral("AIC")), QStringLiteral("426,91"));
    QCOMPARE(cell(table, 0, QStringLiteral("BIC")), QStringLiteral("431,11"));
    QCOMPARE(cell(table, 0, QStringLiteral("D")), QStringLiteral("0,081"));
    QCOMPARE(cell(table, 0, QStringLiteral("p D")), QStringLiteral("0,600"));
    QCOMPARE(cell(table, 0, QStringLiteral("A²")), QStringLiteral("0,346"));
    QCOMPARE(cell(table, 0, QStringLiteral("p A²")), QStringLiteral("0,450"));
    QCOMPARE(cell(table, 0, QStringLiteral("Puesto")), QStringLiteral("2"));
    QCOMPARE(cell(table, 0, QStringLiteral("Avisos")), described(largeShape));
    // AIC and BIC missing, with the reason.
    QCOMPARE(cell(table, 1, QStringLiteral("T = 100")), QStringLiteral("300,00"));
    QCOMPARE(cell(table, 1, QStringLiteral("AIC")), QStringLiteral("—"));
    QCOMPARE(cell(table, 1, QStringLiteral("Avisos")),
             QStringLiteral("AIC y BIC no disponibles: ") + described(outside));
    // A fit that failed says why, and shows no figure.
    QCOMPARE(cell(table, 2, QStringLiteral("Parámetros")),
             QStringLiteral("no disponible: ") + described(lowSkew));
    QCOMPARE(cell(table, 2, QStringLiteral("T = 100")), QString());
    QCOMPARE(cell(table, 2, QStringLiteral("AIC")), QString());
    // The header says what an abbreviation stands for.
    QCOMPARE(table.horizontalHeaderItem(columnOf(table, QStringLiteral("AIC")))->toolTip(),
             QStringLiteral("Criterio de información de Akaike, 2p − 2 ln L"));
    // The exports take the same table: full precision in CSV.
    QVERIFY(toCsv(table.table()).contains("312.345,250.5,401.125"));
}

void CatalogueViewsTest::chooserTicksTheMainMethodsAndReportsChanges() {
    const std::vector<DistributionRow> rows = {
        fitted("gumbel", "Gumbel"),
        fitted("lpiii", "Log-Pearson III"),
        fitted("sqrtEtMax", "SQRT-ET max"),
        fitted("gev-lmom", "GEV (L-momentos)"),
        unavailable("wei-lmom", "Weibull (L-momentos)", "sin solución"),
    };
    CurveChooser chooser;
    QCOMPARE(chooser.objectName(), QStringLiteral("curveChooser"));
    chooser.setDistributions(rows);
    QCOMPARE(chooser.count(), 5);
    const QStringList main = {QStringLiteral("gumbel"), QStringLiteral("lpiii"),
                              QStringLiteral("sqrtEtMax")};
    QCOMPARE(chooser.chosenKeys(), main);
    QVERIFY(!(chooser.item(4)->flags() & Qt::ItemIsUserCheckable));

    QSignalSpy spy(&chooser, &CurveChooser::curvesChosen);
    chooser.item(3)->setCheckState(Qt::Checked);
    chooser.item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(spy.count(), 2);
    const QStringList chosen = {QStringLiteral("lpiii"), QStringLiteral("sqrtEtMax"),
                                QStringLiteral("gev-lmom")};
    QCOMPARE(spy.at(0).at(0).toStringList(), main + QStringList{QStringLiteral("gev-lmom")});
    QCOMPARE(spy.at(1).at(0).toStringList(), chosen);

    // A new analysis keeps the choice, and refilling says nothing.
    chooser.setDistributions(rows);
    QCOMPARE(chooser.chosenKeys(), chosen);
    QCOMPARE(spy.count(), 2);
}

QTEST_MAIN(CatalogueViewsTest)
#include "tst_catalogue_views.moc"
