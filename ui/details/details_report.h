// "Informe PDF": the detailed analysis as one vector PDF for a study's appendix:
// the data file and the date, the options, the warnings, the statistics and the
// main results grid with the sample L-moments, the quantiles with their confidence
// limits, the goodness of fit with its reading, every fitted distribution of the
// catalogue, the observed data, the window's
// query, the checks of the hypotheses, a daily series' reduction to annual maxima,
// and the charts: the fitted curves (on the paper it names), the record in time and
// the L-moment ratio diagram.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "orvalia/analysis.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/checks.h"
#include "orvalia/extended.h"
#include "probability_paper.h"

class QIODevice;
class QPainter;

namespace orvalia::ui {

struct DetailsReport {
    QString dataFile;  // full path
    QDateTime made;
    const ExtendedResult* extended = nullptr;  // with the analysis it was made from
    // The checks of the annual maxima; none: the report has no "Hipótesis" section.
    const HypothesisChecks* checks = nullptr;
    // The catalogue's fits; none: the report has no table of the distributions.
    const CatalogueResult* catalogue = nullptr;
    // As the user gave them in the window (the file's own at first); empty: not said.
    QString station;
    QString units;
    char decimalSeparator = '.';
    // The window's query: the value whose return periods are wanted and the return
    // period whose quantiles are wanted; the report's query section holds the ones given.
    std::optional<double> value;
    std::optional<double> returnPeriod;
    // Dots per inch of the pages' units: that of the screen the chart is laid out
    // for, so that the chart's texts keep their size beside its lines.
    int resolution = 96;
    // Draws the chart at a size in the painter's units, as vectors.
    std::function<void(QPainter&, const QSize&)> paintChart;
    // The same for the chart of the record in time; none: no such chart.
    std::function<void(QPainter&, const QSize&)> paintTimeSeries;
    // The return-period axis paintChart draws on, which the report names.
    AxisScale axisScale = AxisScale::Logarithmic;
    // The same for the L-moment ratio diagram; none: no such chart.
    std::function<void(QPainter&, const QSize&)> paintLMomentDiagram;
};

// The report's text as HTML, as it is laid out on the pages.
QString reportHtml(const DetailsReport& report);

// Writes the report as an A4 PDF into `out`; false when the PDF could not be made.
bool writeDetailsReport(QIODevice& out, const DetailsReport& report);

}  // namespace orvalia::ui
