// The L-moment ratio diagram: L-kurtosis τ4 against L-skewness τ3. Each
// three-parameter distribution is a curve, its (τ3, τ4) as its shape runs over its
// valid range; the Gumbel and normal distributions, with no shape, are points; the
// sample's own ratios are a point too, and the curve it lies nearest suggests the
// family. The wheel zooms, a drag pans, a double click brings the usual view back.
#pragma once

#include <QString>
#include <vector>

#include "lazy_plot.h"

namespace orvalia::ui {

class LMomentRatioDiagram final : public LazyPlot {
    Q_OBJECT
public:
    explicit LMomentRatioDiagram(QWidget* parent = nullptr);

    using QWidget::show;
    // Marks the sample L-moment ratios of `values` (any order) among the curves,
    // numbers with the given decimal separator. With fewer than four values, or all
    // equal, the ratios do not exist and no sample point is drawn.
    void show(const std::vector<double>& values, char decimalSeparator = '.');

    // Back to τ3 in −0.2…0.6 and τ4 in −0.1…0.5, widened to take in the sample's
    // point where it lies outside.
    void resetView();

    // The diagram at `size` in the painter's units, as vectors, for an SVG, a PDF
    // or the report.
    void paintAsVectors(QPainter& painter, const QSize& size);

    // The legend's names, one place for the diagram and its tests. The curves' data
    // carry the shape parameter as their `t`, key τ3 and value τ4.
    static QString sampleName() { return QStringLiteral("Muestra"); }
    static QString gumbelName() { return QStringLiteral("Gumbel"); }
    static QString normalName() { return QStringLiteral("Normal"); }

private:
    QCPGraph* sample_ = nullptr;
    double sampleTau3_;
    double sampleTau4_;
};

}  // namespace orvalia::ui
