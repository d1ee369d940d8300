// The chart of the detailed window: the three fitted curves with their confidence
// bands and the observed data at their plotting positions, against the return
// period on a logarithmic axis or on Gumbel or normal probability paper
// (probability_paper.h). The wheel zooms,
// a drag pans, a double click brings the whole chart back; resting the pointer on
// an observed point shows its value, rank and return period.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <array>
#include <vector>

#include "fitted_curves.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/extended.h"
#include "probability_paper.h"

namespace orvalia::ui {

class DetailsChart final : public QCustomPlot {
    Q_OBJECT
public:
    explicit DetailsChart(QWidget* parent = nullptr);

    // Draws what the analysis gives, numbers with the given decimal separator, and
    // shows the whole of it. Each method's curve and band are its quantiles and
    // limits (quantilesAt) from the smallest return period plotted to well beyond
    // 1000 years; the observed data stand at their return periods 1 / q. The graphs
    // are named: the method for its curve, "<method> inf." and "<method> sup." for
    // its band's edges, "Datos observados" for the points.
    void setAnalysis(const ExtendedResult& extended, char decimalSeparator);
    // The same with the curves and bands formed beforehand (fittedCurves), in a
    // worker thread for instance.
    void setAnalysis(const ExtendedResult& extended, FittedCurves curves, char decimalSeparator);
    // Nothing drawn: the axes only.
    void clearAnalysis();

    // Further fitted distributions of the catalogue beside the three methods: each a
    // thin line without a band, the entry's quantile function at the return periods
    // of the main curves, named by the entry's name. Replaces those drawn before; a
    // new analysis draws none until they are given again.
    struct CatalogueCurve {
        const CatalogueEntry* entry = nullptr;
        Parameters parameters{};
    };
    void setCatalogueCurves(const std::vector<CatalogueCurve>& curves);

    void setAxisScale(AxisScale scale);
    AxisScale axisScale() const { return scale_; }

    // The units of the values on the value axis's label: "Valor (m3/s)".
    void setValueUnits(const QString& units);
    // The record's station after the chart's title; empty: the title alone.
    void setStation(const QString& station);

    // A hidden method's curve and band are not drawn; its legend entry turns grey.
    void setMethodShown(int method, bool shown);
    bool methodShown(int method) const { return shown_[static_cast<std::size_t>(method)]; }

    // Back to the view that shows every curve, band and point drawn.
    void resetView();

    // The tip of the observed point within a few pixels of `position` (in the
    // widget), or an empty text.
    QString pointTipAt(const QPointF& position) const;

    // The chart at `size` in the painter's units, texts and lines as vectors, for
    // an SVG, a PDF or an image.
    void paintAsVectors(QPainter& painter, const QSize& size);

signals:
    // A click on a method's entry in the legend.
    void legendToggled(int method);

private:
    using Curve = FittedCurve;

    double axisKey(double returnPeriod) const;
    void rebuild();
    void styleAxes();
    void showPointTip(QMouseEvent* event);

    AxisScale scale_ = AxisScale::Logarithmic;
    std::array<bool, kMethodCount> shown_{true, true, true};
    std::array<bool, kMethodCount> available_{};
    std::array<Curve, kMethodCount> curves_{};
    std::vector<std::pair<QString, Curve>> catalogueCurves_;  // by name
    double firstPeriod_ = 1.01;
    std::vector<ObservedValue> observed_;
    double level_ = kDefaultConfidenceLevel;
    char separator_ = '.';

    std::array<QCPGraph*, kMethodCount> curveGraphs_{};
    std::array<QCPGraph*, kMethodCount> lowerGraphs_{};
    std::array<QCPGraph*, kMethodCount> upperGraphs_{};
    QCPGraph* observedGraph_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QString titleText_;
    QString station_;
};

}  // namespace orvalia::ui
