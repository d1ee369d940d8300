#include "details_chart.h"

#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "curve_colours.h"
#include "details_tables.h"
#include "fitted_curves.h"
#include "orvalia/numfmt.h"
#include "plot_support.h"

namespace orvalia::ui {

namespace {

// A little beyond 1000 years, so that the last label and the curves' ends show.
constexpr double kLastShownPeriod = 1100;

// Colour of the observed points, apart from the three curves' colours.
const QColor kObservedColour(20, 90, 200);
const QColor kHiddenText(150, 150, 150);
// The catalogue's further curves, in turn: apart from the three methods' colours.
const QColor kCatalogueColours[] = {QColor(120, 60, 160), QColor(0, 130, 130), QColor(150, 100, 0),
                                    QColor(200, 60, 120), QColor(90, 90, 90),  QColor(60, 120, 40)};

// Pointer distance, in pixels, within which a point shows its tip.
constexpr double kTipRadius = 7;

QString periodText(double period, char separator) {
    return QString::fromStdString(formatNumber(period, "#0.######", separator));
}

// Ticks of a logarithmic return-period axis at 1, 2 and 5 times the powers of ten,
// the other whole multiples as sub-ticks; when the view spans too little for
// three such ticks, every whole multiple is a tick.
class ReturnPeriodLogTicker final : public QCPAxisTickerLog {
public:
    explicit ReturnPeriodLogTicker(char separator) : separator_(separator) {}

protected:
    QVector<double> createTickVector(double, const QCPRange& range) override {
        QVector<double> ticks = multiples(range, {1, 2, 5});
        int inside = 0;
        for (double t : ticks)
            if (range.contains(t)) ++inside;
        if (inside < 3) ticks = multiples(range, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        return ticks;
    }

    QVector<double> createSubTickVector(int, const QVector<double>& ticks) override {
        if (ticks.size() < 2) return {};
        const QCPRange span(ticks.constFirst(), ticks.constLast());
        QVector<double> sub;
        for (double t : multiples(span, {1, 2, 3, 4, 5, 6, 7, 8, 9}))
            if (!ticks.contains(t)) sub << t;
        return sub;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return periodText(tick, separator_);
    }

private:
    static QVector<double> multiples(const QCPRange& range, std::initializer_list<int> factors) {
        QVector<double> out;
        if (range.lower <= 0 || range.upper <= range.lower) return out;
        const int first = static_cast<int>(std::floor(std::log10(range.lower))) - 1;
        const int last = static_cast<int>(std::ceil(std::log10(range.upper))) + 1;
        for (int k = first; k <= last; ++k) {
            const double decade = std::pow(10.0, k);
            for (int f : factors) out << f * decade;
        }
        return out;
    }

    char separator_;
};

}  // namespace

DetailsChart::DetailsChart(QWidget* parent) : QCustomPlot(parent) {
    setObjectName(QStringLiteral("detailsChart"));
    setMouseTracking(true);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    // A replot draws the chart's buffer at once and leaves the window's paint to the
    // next frame, with everything else that changed, instead of painting it all now.
    setPlottingHint(QCP::phImmediateRefresh, false);
    setAntialiasedElements(QCP::aePlottables | QCP::aeFills);

    title_ = new QCPTextElement(this, QString(), QFont(font().family(), 10, QFont::Bold));
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);

    yAxis->setLabel(valueAxisLabel({}));
    xAxis->grid()->setSubGridVisible(true);
    legend->setVisible(true);
    legend->setBrush(QColor(255, 255, 255, 230));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        resetView();
        replot();
    });
    connect(this, &QCustomPlot::mouseMove, this, &DetailsChart::showPointTip);
    connect(this, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
                auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
                if (entry == nullptr) return;
                for (int m = 0; m < kMethodCount; ++m) {
                    if (curveGraphs_[m] != nullptr && entry->plottable() == curveGraphs_[m]) {
                        emit legendToggled(m);
                        return;
                    }
                }
            });
    styleAxes();
}

double DetailsChart::axisKey(double returnPeriod) const {
    return scale_ == AxisScale::Logarithmic ? returnPeriod : paperAbscissa(scale_, returnPeriod);
}

void DetailsChart::setAnalysis(const ExtendedResult& extended, char decimalSeparator) {
    setAnalysis(extended, fittedCurves(extended), decimalSeparator);
}

void DetailsChart::setAnalysis(const ExtendedResult& extended, FittedCurves curves,
                               char decimalSeparator) {
    separator_ = decimalSeparator;
    setLocale(plotLocale(decimalSeparator));
    level_ = extended.options.confidenceLevel;
    observed_ = extended.observed;

    catalogueCurves_.clear();
    firstPeriod_ = curves.firstPeriod;
    curves_ = std::move(curves.curves);
    for (int m = 0; m < kMethodCount; ++m) available_[m] = extended.available(Method(m));
    titleText_ = QStringLiteral("Curvas ajustadas y bandas de confianza al %1")
                     .arg(levelText(level_, separator_));
    title_->setText(stationTitle(titleText_, station_));
    rebuild();
    resetView();
    replot();
}

void DetailsChart::setCatalogueCurves(const std::vector<CatalogueCurve>& curves) {
    if (curves.empty() && catalogueCurves_.empty()) return;  // nothing to draw again
    catalogueCurves_.clear();
    const std::vector<double> periods = drawnPeriods(firstPeriod_);
    for (const CatalogueCurve& c : curves) {
        Curve curve;
        for (double t : periods) {
            const double value = c.entry->quantile(c.parameters, 1 - 1 / t);
            if (!std::isfinite(value)) continue;
            curve.periods.push_back(t);
            curve.values.push_back(value);
        }
        catalogueCurves_.emplace_back(QString::fromUtf8(c.entry->name), std::move(curve));
    }
    rebuild();
    // A curve chosen is a curve to see: the value axis takes it in.
    resetView();
    replot();
}

void DetailsChart::clearAnalysis() {
    catalogueCurves_.clear();
    for (Curve& curve : curves_) curve = Curve{};
    available_ = {};
    observed_.clear();
    titleText_.clear();
    title_->setText(QString());
    rebuild();
    replot();
}

void DetailsChart::setAxisScale(AxisScale scale) {
    if (scale == scale_) return;
    scale_ = scale;
    styleAxes();
    rebuild();
    resetView();
    replot();
}

void DetailsChart::setMethodShown(int method, bool shown) {
    const auto m = static_cast<std::size_t>(method);
    shown_[m] = shown;
    // Only what is drawn changes: the graphs and their legend entries stay, so that
    // a click on an entry may hide its own method.
    if (curveGraphs_[m] == nullptr) return;
    for (QCPGraph* graph : {lowerGraphs_[m], upperGraphs_[m], curveGraphs_[m]})
        graph->setVisible(shown);
    if (auto* entry = legend->itemWithPlottable(curveGraphs_[m]))
        entry->setTextColor(shown ? QColor(Qt::black) : kHiddenText);
    replot();
}

void DetailsChart::styleAxes() {
    if (scale_ == AxisScale::Logarithmic) {
        xAxis->setScaleType(QCPAxis::stLogarithmic);
        xAxis->setTicker(QSharedPointer<ReturnPeriodLogTicker>::create(separator_));
        xAxis->setLabel(QStringLiteral("Periodo de retorno (años) — escala logarítmica"));
    } else {
        xAxis->setScaleType(QCPAxis::stLinear);
        auto ticker = QSharedPointer<QCPAxisTickerText>::create();
        for (double t : paperTickPeriods(scale_))
            ticker->addTick(paperAbscissa(scale_, t), periodText(t, separator_));
        ticker->setSubTickCount(0);
        xAxis->setTicker(ticker);
        xAxis->setLabel(
            scale_ == AxisScale::GumbelPaper
                ? QStringLiteral("Periodo de retorno (años) — papel de probabilidad de Gumbel")
                : QStringLiteral("Periodo de retorno (años) — papel de probabilidad normal"));
    }
}

void DetailsChart::rebuild() {
    styleAxes();  // the tick labels follow the decimal separator
    clearGraphs();
    curveGraphs_ = {};
    lowerGraphs_ = {};
    upperGraphs_ = {};
    observedGraph_ = nullptr;

    auto keys = [this](const std::vector<double>& periods) {
        QVector<double> out;
        out.reserve(static_cast<int>(periods.size()));
        for (double t : periods) out << axisKey(t);
        return out;
    };
    auto values = [](const std::vector<double>& v) { return QVector<double>(v.begin(), v.end()); };

    for (int m = 0; m < kMethodCount; ++m) {
        if (!available_[m]) continue;
        const Curve& curve = curves_[m];
        const QColor colour = kCurveColours[m];
        const bool shown = shown_[m];

        QColor edge = colour;
        edge.setAlpha(170);
        QPen edgePen(edge, 1, Qt::DashLine);
        QColor fill = colour;
        fill.setAlpha(m == kGumbel ? 30 : 45);

        QCPGraph* lower = addGraph();
        lower->setName(QString::fromUtf8(MethodNames[m]) + QStringLiteral(" inf."));
        lower->setPen(edgePen);
        lower->setData(keys(curve.bandPeriods), values(curve.lower), true);
        lower->removeFromLegend();
        lower->setVisible(shown);
        QCPGraph* upper = addGraph();
        upper->setName(QString::fromUtf8(MethodNames[m]) + QStringLiteral(" sup."));
        upper->setPen(edgePen);
        upper->setBrush(fill);
        upper->setChannelFillGraph(lower);
        upper->setData(keys(curve.bandPeriods), values(curve.upper), true);
        upper->removeFromLegend();
        upper->setVisible(shown);

        QCPGraph* line = addGraph();
        line->setName(QString::fromUtf8(MethodNames[m]));
        line->setPen(QPen(colour, 2.5));
        line->setData(keys(curve.periods), values(curve.values), true);
        line->setVisible(shown);
        if (auto* entry = legend->itemWithPlottable(line))
            entry->setTextColor(shown ? QColor(Qt::black) : kHiddenText);

        lowerGraphs_[m] = lower;
        upperGraphs_[m] = upper;
        curveGraphs_[m] = line;
    }

    std::size_t colour = 0;
    for (const auto& [name, curve] : catalogueCurves_) {
        QCPGraph* line = addGraph();
        line->setName(name);
        line->setPen(
            QPen(kCatalogueColours[colour++ % std::size(kCatalogueColours)], 1.5, Qt::DashDotLine));
        line->setData(keys(curve.periods), values(curve.values), true);
    }

    if (!observed_.empty()) {
        observedGraph_ = addGraph();
        observedGraph_->setName(QStringLiteral("Datos observados"));
        observedGraph_->setLineStyle(QCPGraph::lsNone);
        observedGraph_->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, kObservedColour, Qt::white, 6));
        QVector<double> k;
        QVector<double> v;
        for (const ObservedValue& o : observed_) {
            k << axisKey(o.returnPeriod);
            v << o.value;
        }
        observedGraph_->setData(k, v);
    }
}

void DetailsChart::resetView() {
    double firstPeriod = kFirstDrawnPeriod;
    double lastPeriod = kLastShownPeriod;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    };
    for (const ObservedValue& o : observed_) {
        firstPeriod = std::min(firstPeriod, o.returnPeriod);
        lastPeriod = std::max(lastPeriod, o.returnPeriod * 1.15);
        take(o.value);
    }
    // Curves and bands are drawn on to 5000 years, beyond the last period in view:
    // only what is in view sets the value axis, up to the point where the straight
    // segment that crosses the axis' end meets it.
    auto position = [&](double t) {
        return scale_ == AxisScale::Logarithmic ? std::log(t) : paperAbscissa(scale_, t);
    };
    auto takeInView = [&](const std::vector<double>& periods, const std::vector<double>& values) {
        for (std::size_t i = 0; i < periods.size(); ++i) {
            if (periods[i] <= lastPeriod) {
                take(values[i]);
                continue;
            }
            if (i > 0) {
                const double share = (position(lastPeriod) - position(periods[i - 1])) /
                                     (position(periods[i]) - position(periods[i - 1]));
                take(values[i - 1] + share * (values[i] - values[i - 1]));
            }
            break;
        }
    };
    for (int m = 0; m < kMethodCount; ++m) {
        if (!available_[m] || !shown_[m]) continue;
        const Curve& curve = curves_[m];
        takeInView(curve.periods, curve.values);
        takeInView(curve.bandPeriods, curve.lower);
        takeInView(curve.bandPeriods, curve.upper);
    }
    for (const auto& named : catalogueCurves_)
        takeInView(named.second.periods, named.second.values);
    if (!std::isfinite(low)) {
        low = 0;
        high = 1;
    }
    const double pad = std::max((high - low) * 0.05, std::abs(high) * 1e-6 + 1e-12);
    double bottom = low - pad;
    if (low >= 0 && bottom < 0) bottom = 0;
    yAxis->setRange(bottom, high + pad);

    if (scale_ == AxisScale::Logarithmic) {
        xAxis->setRange(1, lastPeriod);
    } else {
        xAxis->setRange(paperAbscissa(scale_, firstPeriod) - 0.25,
                        paperAbscissa(scale_, lastPeriod) + 0.25);
    }
}

QString DetailsChart::pointTipAt(const QPointF& position) const {
    if (observedGraph_ == nullptr || !axisRect()->rect().contains(position.toPoint())) return {};
    const ObservedValue* nearest = nullptr;
    double best = kTipRadius;
    for (const ObservedValue& o : observed_) {
        const double dx = xAxis->coordToPixel(axisKey(o.returnPeriod)) - position.x();
        const double dy = yAxis->coordToPixel(o.value) - position.y();
        const double distance = std::hypot(dx, dy);
        if (distance <= best) {
            best = distance;
            nearest = &o;
        }
    }
    if (nearest == nullptr) return {};
    return QStringLiteral("Valor: %1\nPuesto: %2 de %3\nPeriodo de retorno: %4 años")
        .arg(shownText(TableCell::of(nearest->value, {}), separator_))
        .arg(nearest->rank)
        .arg(observed_.size())
        .arg(shownText(TableCell::of(nearest->returnPeriod, kQuantilePattern), separator_));
}

void DetailsChart::showPointTip(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) return;
    const QString tip = pointTipAt(event->position());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

// Each new analysis gives the units and the station again, mostly the same: the
// chart is drawn again only for a change.
void DetailsChart::setValueUnits(const QString& units) {
    const QString label = valueAxisLabel(units);
    if (label == yAxis->label()) return;
    yAxis->setLabel(label);
    replot(QCustomPlot::rpQueuedReplot);
}

void DetailsChart::setStation(const QString& station) {
    station_ = station;
    const QString title = stationTitle(titleText_, station_);
    if (title == title_->text()) return;
    title_->setText(title);
    replot(QCustomPlot::rpQueuedReplot);
}

void DetailsChart::paintAsVectors(QPainter& painter, const QSize& size) {
    // The screen's layout (and the pointer's mapping to values) comes back with the
    // queued replot that this asks for.
    paintPlotAsVectors(*this, painter, size);
}

}  // namespace orvalia::ui
