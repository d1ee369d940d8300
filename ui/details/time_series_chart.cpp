#include "time_series_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot_support.h"

namespace orvalia::ui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const QColor kSeriesColour(20, 90, 200);
const QColor kTrendColour(210, 90, 0);
const QColor kChangeColour(150, 0, 150);

QString chartTitle() { return QStringLiteral("Serie de máximos anuales"); }

// Years are whole: ticks at whole steps, written without grouping or decimals.
class YearTicker final : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override {
        const double step = QCPAxisTicker::getTickStep(range);
        return step < 1 ? 1 : std::round(step);
    }
    int getSubTickCount(double tickStep) override {
        const auto step = static_cast<long long>(std::llround(tickStep));
        if (step <= 1) return 0;
        return step % 5 == 0 ? 4 : (step % 2 == 0 ? 1 : 0);
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return QString::number(std::llround(tick));
    }
};

}  // namespace

std::vector<double> seriesTimes(std::size_t count, const std::vector<int>& years) {
    const bool known = years.size() == count;
    std::vector<double> times;
    times.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(known ? years[i] : static_cast<double>(i + 1));
    return times;
}

double senIntercept(const std::vector<double>& values, const std::vector<double>& times,
                    double slope) {
    std::vector<double> rest;
    for (std::size_t i = 0; i < values.size() && i < times.size(); ++i)
        rest.push_back(values[i] - slope * times[i]);
    if (rest.empty()) return kNaN;
    const std::size_t half = rest.size() / 2;
    std::nth_element(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(half), rest.end());
    const double upper = rest[half];
    if (rest.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(half));
    return (lower + upper) / 2;
}

TimeSeriesChart::TimeSeriesChart(QWidget* parent) : LazyPlot(parent) {
    setObjectName(QStringLiteral("timeSeriesChart"));
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phImmediateRefresh, false);
    setAntialiasedElements(QCP::aePlottables);

    title_ = new QCPTextElement(this, QString(), QFont(font().family(), 10, QFont::Bold));
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);

    xAxis->setTicker(QSharedPointer<YearTicker>::create());
    xAxis->setLabel(QStringLiteral("Año"));
    yAxis->setLabel(valueAxisLabel({}));
    // The legend in a row of its own below the axes: a record fills the whole width,
    // and a legend inside would hide some of its years.
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(2, 0, legend);
    plotLayout()->setRowStretchFactor(2, 0.001);

    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        resetView();
        replot();
    });
}

void TimeSeriesChart::show(const std::vector<double>& values, const std::vector<int>& years,
                           const HypothesisChecks& checks, char decimalSeparator) {
    clearSeries();
    setLocale(plotLocale(decimalSeparator));
    if (values.empty()) return;
    const std::vector<double> times = seriesTimes(values.size(), years);
    const bool fileOrder = years.size() != values.size();
    xAxis->setLabel(fileOrder ? QStringLiteral("Dato (orden del archivo)") : QStringLiteral("Año"));
    title_->setText(stationTitle(chartTitle(), station_));

    // A not-a-number point in the first missing year of each gap breaks the line there.
    QVector<double> keys;
    QVector<double> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && times[i] > times[i - 1] + 1) {
            keys << times[i - 1] + 1;
            points << kNaN;
        }
        keys << times[i];
        points << values[i];
    }
    series_ = addGraph();
    series_->setName(seriesName());
    series_->setPen(QPen(kSeriesColour, 1.5));
    series_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, kSeriesColour, Qt::white, 5));
    series_->setData(keys, points, true);

    firstTime_ = times.front();
    lastTime_ = times.back();
    low_ = *std::min_element(values.begin(), values.end());
    high_ = *std::max_element(values.begin(), values.end());

    if (checks.senSlope) {
        const double slope = checks.senSlope.value().slope;
        const double intercept = senIntercept(values, times, slope);
        trend_ = addGraph();
        trend_->setName(trendName());
        trend_->setPen(QPen(kTrendColour, 2));
        const double first = intercept + slope * firstTime_;
        const double last = intercept + slope * lastTime_;
        trend_->setData({firstTime_, lastTime_}, {first, last}, true);
        low_ = std::min({low_, first, last});
        high_ = std::max({high_, first, last});
    }

    // Only a change the test finds is marked: a line at every series' most likely
    // split would read as a change where there is none.
    if (checks.pettitt && checks.pettitt.value().verdict.rejects) {
        const auto t = static_cast<std::size_t>(checks.pettitt.value().position);
        if (t >= 1 && t < times.size()) {
            changeTime_ = (times[t - 1] + times[t]) / 2;
            change_ = new QCPCurve(xAxis, yAxis);
            change_->setName(changeName());
            change_->setPen(QPen(kChangeColour, 1.5, Qt::DashLine));
        }
    }
    resetView();
    replotWhenSeen();
}

void TimeSeriesChart::clearSeries() {
    clearPlottables();
    series_ = nullptr;
    trend_ = nullptr;
    change_ = nullptr;
    title_->setText(QString());
    xAxis->setLabel(QStringLiteral("Año"));
    firstTime_ = 0;
    lastTime_ = 1;
    low_ = 0;
    high_ = 1;
    resetView();
    replotWhenSeen();
}

void TimeSeriesChart::setStation(const QString& station) {
    station_ = station;
    if (series_ != nullptr) title_->setText(stationTitle(chartTitle(), station_));
    replotWhenSeen();
}

void TimeSeriesChart::setValueUnits(const QString& units) {
    yAxis->setLabel(valueAxisLabel(units));
    replotWhenSeen();
}

void TimeSeriesChart::resetView() {
    const double span = std::max(lastTime_ - firstTime_, 1.0);
    xAxis->setRange(firstTime_ - span * 0.02 - 0.5, lastTime_ + span * 0.02 + 0.5);
    // Room above the highest value and below the lowest for a whole marker, even on
    // axes under a hundred pixels high (a record from zero takes it below zero too).
    const double pad = std::max((high_ - low_) * 0.08, std::abs(high_) * 1e-6 + 1e-12);
    yAxis->setRange(low_ - pad, high_ + pad);
    if (change_ != nullptr) {
        // From far below to far above the record, so that a pan or a zoom still shows
        // it from edge to edge; the curve is clipped to the axes.
        const double reach = std::max(high_ - low_, std::abs(high_) + 1) * 100;
        change_->setData({0, 1}, {changeTime_, changeTime_}, {low_ - reach, high_ + reach});
    }
}

void TimeSeriesChart::paintAsVectors(QPainter& painter, const QSize& size) {
    paintPlotAsVectors(*this, painter, size);
}

}  // namespace orvalia::ui
