// The record in time: the annual maxima against their years (their positions in the
// file when it has none), a missing year breaking the line, Sen's trend line through
// the record and, when Pettitt's test finds a change at 5 %, a dashed vertical line
// between the last year before the change and the next one. The wheel zooms, a drag
// pans, a double click brings the whole record back.
#pragma once

#include <QString>
#include <vector>

#include "lazy_plot.h"
#include "orvalia/checks.h"

namespace orvalia::ui {

// The abscissa of each value: its year, or its position 1…n without one year a value.
std::vector<double> seriesTimes(std::size_t count, const std::vector<int>& years);

// The intercept of Sen's line x = intercept + slope·t: the median of x_i − slope·t_i
// (scipy's theilslopes with method="joint"). Not-a-number for no values.
double senIntercept(const std::vector<double>& values, const std::vector<double>& times,
                    double slope);

class TimeSeriesChart final : public LazyPlot {
    Q_OBJECT
public:
    explicit TimeSeriesChart(QWidget* parent = nullptr);

    using QWidget::show;
    // Draws the values in time order with their years (empty: file order), the
    // checks made on them, numbers with the given decimal separator, and shows the
    // whole record.
    void show(const std::vector<double>& values, const std::vector<int>& years,
              const HypothesisChecks& checks, char decimalSeparator = '.');
    // Nothing drawn: the axes only.
    void clearSeries();

    // The units of the values, appended to the value axis's label: "Valor (m3/s)".
    // Empty: "Valor".
    void setValueUnits(const QString& units);
    // The record's station after the chart's title; empty: the title alone.
    void setStation(const QString& station);

    // Back to the view of the whole record.
    void resetView();

    // The chart at `size` in the painter's units, as vectors, for an SVG, a PDF or
    // the report.
    void paintAsVectors(QPainter& painter, const QSize& size);

    // The legend's names, one place for the chart and its tests.
    static QString seriesName() { return QStringLiteral("Máximos anuales"); }
    static QString trendName() { return QStringLiteral("Tendencia de Sen"); }
    static QString changeName() { return QStringLiteral("Cambio (Pettitt)"); }

private:
    QCPGraph* series_ = nullptr;
    QCPGraph* trend_ = nullptr;
    QCPCurve* change_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QString station_;
    double changeTime_ = 0;
    double firstTime_ = 0;
    double lastTime_ = 1;
    double low_ = 0;
    double high_ = 1;
};

}  // namespace orvalia::ui
