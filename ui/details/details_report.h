// "Informe PDF": the detailed analysis as one vector PDF for a study's appendix:
// the data file and the date, the options, the warnings, the statistics and the
// main results grid, the quantiles with their confidence limits, the goodness of
// fit with its reading, the observed data, the window's query, and the chart.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "orvalia/analysis.h"
#include "orvalia/extended.h"

class QIODevice;
class QPainter;

namespace orvalia::ui {

struct DetailsReport {
    QString dataFile;  // full path
    QDateTime made;
    const AnalysisResult* result = nullptr;
    const ExtendedResult* extended = nullptr;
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
};

// The report's text as HTML, as it is laid out on the pages.
QString reportHtml(const DetailsReport& report);

// Writes the report as an A4 PDF into `out`; false when the PDF could not be made.
bool writeDetailsReport(QIODevice& out, const DetailsReport& report);

}  // namespace orvalia::ui
