// What every QCustomPlot chart of the detailed window shares: the locale of its
// axis labels and its drawing as vectors for an SVG, a PDF or the report.
#pragma once

#include <QLocale>
#include <QSize>
#include <QString>

class QCustomPlot;
class QPainter;

namespace orvalia::ui {

// The axes' locale: only the decimal separator matters, digits are grouped nowhere.
QLocale plotLocale(char decimalSeparator);

// The value axis's label with the record's units: "Valor (m3/s)"; "Valor" without them.
QString valueAxisLabel(const QString& units);

// A chart's title with the record's station after it: "Serie de máximos anuales — Río
// Ejemplo"; the title alone without a station, nothing without a title.
QString stationTitle(const QString& title, const QString& station);

// The plot at `size` in the painter's units, texts and lines as vectors. Drawing at
// another size lays the plot out for that size; the screen's layout comes back with
// the queued replot this asks for.
void paintPlotAsVectors(QCustomPlot& plot, QPainter& painter, const QSize& size);

}  // namespace orvalia::ui
