#include "lmoment_diagram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "orvalia/lmoment_curves.h"
#include "orvalia/lmoments.h"
#include "plot_support.h"

namespace orvalia::ui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The usual view: where the annual maxima of rivers and rainfall lie.
constexpr double kTau3Low = -0.2;
constexpr double kTau3High = 0.6;
constexpr double kTau4Low = -0.1;
constexpr double kTau4High = 0.5;
// Room left around a sample point that widens the view.
constexpr double kSampleMargin = 0.05;

// The curves' colours, in the order of lmomentRatioCurves(); a further family
// takes them again from the first.
const std::array<QColor, 6> kCurveColours = {QColor(200, 30, 30), QColor(0, 120, 0),
                                             QColor(0, 70, 200),  QColor(150, 0, 150),
                                             QColor(210, 120, 0), QColor(0, 140, 140)};

const QColor kGumbelColour(0, 0, 0);
const QColor kNormalColour(110, 110, 110);
const QColor kSampleColour(220, 0, 0);

struct CurvePoints {
    QVector<double> shapes;
    QVector<double> tau3;
    QVector<double> tau4;
};

// The curves do not depend on any data: computed once, on the first diagram.
const std::vector<CurvePoints>& curvePoints() {
    static const auto points = [] {
        const std::vector<LMomentRatioCurve>& curves = lmomentRatioCurves();
        std::vector<CurvePoints> out(curves.size());
        for (std::size_t c = 0; c < curves.size(); ++c) {
            const LMomentRatioCurve& curve = curves[c];
            for (int i = 0; i < curve.count; ++i) {
                const double f = static_cast<double>(i) / (curve.count - 1);
                const double shape =
                    curve.logarithmic ? std::exp(std::log(curve.first) +
                                                 (std::log(curve.last) - std::log(curve.first)) * f)
                                      : curve.first + (curve.last - curve.first) * f;
                const LMomentRatios r = curve.ratios(shape);
                if (!std::isfinite(r.tau3) || !std::isfinite(r.tau4)) continue;
                out[c].shapes << shape;
                out[c].tau3 << r.tau3;
                out[c].tau4 << r.tau4;
            }
        }
        return out;
    }();
    return points;
}

QCPGraph* addPoint(QCustomPlot& plot, const QString& name, LMomentRatios at,
                   QCPScatterStyle::ScatterShape shape, const QColor& colour, double size) {
    QCPGraph* graph = plot.addGraph();
    graph->setName(name);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(shape, QPen(colour, 2), colour, size));
    graph->setData({at.tau3}, {at.tau4}, true);
    return graph;
}

}  // namespace

LMomentRatioDiagram::LMomentRatioDiagram(QWidget* parent)
    : LazyPlot(parent), sampleTau3_(kNaN), sampleTau4_(kNaN) {
    setObjectName(QStringLiteral("lmomentDiagram"));
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phImmediateRefresh, false);
    setAntialiasedElements(QCP::aePlottables);

    auto* title = new QCPTextElement(this, QStringLiteral("Diagrama de cocientes de L-momentos"),
                                     QFont(font().family(), 10, QFont::Bold));
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title);
    xAxis->setLabel(QStringLiteral("L-asimetría τ3"));
    yAxis->setLabel(QStringLiteral("L-curtosis τ4"));
    xAxis->grid()->setSubGridVisible(true);
    yAxis->grid()->setSubGridVisible(true);
    // The legend in a column of its own right of the axes, at its top: inside them it
    // would hide the curves, and the tab is wide but short. Two columns of entries
    // keep it short too.
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    legend->setWrap(5);
    axisRect()->insetLayout()->take(legend);
    auto* side = new QCPLayoutGrid;
    plotLayout()->addElement(1, 1, side);
    plotLayout()->setColumnStretchFactor(1, 0.001);
    side->addElement(0, 0, legend);
    side->addElement(1, 0, new QCPLayoutElement(this));  // the room below it
    side->setRowStretchFactor(0, 0.001);

    const auto& points = curvePoints();
    for (std::size_t c = 0; c < points.size(); ++c) {
        auto* curve = new QCPCurve(xAxis, yAxis);
        curve->setName(QString::fromUtf8(lmomentRatioCurves()[c].name));
        curve->setPen(QPen(kCurveColours[c % kCurveColours.size()], 2));
        curve->setData(points[c].shapes, points[c].tau3, points[c].tau4);
    }
    addPoint(*this, gumbelName(), kGumbelLMomentRatios, QCPScatterStyle::ssSquare, kGumbelColour,
             8);
    addPoint(*this, normalName(), kNormalLMomentRatios, QCPScatterStyle::ssDiamond, kNormalColour,
             9);
    sample_ = addGraph();
    sample_->setName(sampleName());
    sample_->setLineStyle(QCPGraph::lsNone);
    sample_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCross, QPen(kSampleColour, 2.5), Qt::NoBrush, 12));

    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        resetView();
        replot();
    });
    resetView();
}

void LMomentRatioDiagram::show(const std::vector<double>& values, char decimalSeparator) {
    setLocale(plotLocale(decimalSeparator));
    const LMoments m = sampleLMoments(values);
    const bool known = std::isfinite(m.t3) && std::isfinite(m.t4);
    sampleTau3_ = known ? m.t3 : kNaN;
    sampleTau4_ = known ? m.t4 : kNaN;
    if (known)
        sample_->setData({m.t3}, {m.t4}, true);
    else
        sample_->data()->clear();
    resetView();
    replotWhenSeen();
}

void LMomentRatioDiagram::resetView() {
    double tau3Low = kTau3Low;
    double tau3High = kTau3High;
    double tau4Low = kTau4Low;
    double tau4High = kTau4High;
    if (std::isfinite(sampleTau3_)) {
        tau3Low = std::min(tau3Low, sampleTau3_ - kSampleMargin);
        tau3High = std::max(tau3High, sampleTau3_ + kSampleMargin);
        tau4Low = std::min(tau4Low, sampleTau4_ - kSampleMargin);
        tau4High = std::max(tau4High, sampleTau4_ + kSampleMargin);
    }
    xAxis->setRange(tau3Low, tau3High);
    yAxis->setRange(tau4Low, tau4High);
}

void LMomentRatioDiagram::paintAsVectors(QPainter& painter, const QSize& size) {
    paintPlotAsVectors(*this, painter, size);
}

}  // namespace orvalia::ui
