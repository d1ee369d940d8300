#include "plot_support.h"

#include <qcustomplot.h>

#include <QPicture>

namespace orvalia::ui {

QLocale plotLocale(char decimalSeparator) {
    QLocale locale =
        decimalSeparator == ',' ? QLocale(QLocale::Spanish, QLocale::Spain) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString valueAxisLabel(const QString& units) {
    return units.isEmpty() ? QStringLiteral("Valor") : QStringLiteral("Valor (%1)").arg(units);
}

QString stationTitle(const QString& title, const QString& station) {
    if (title.isEmpty() || station.isEmpty()) return title;
    return QStringLiteral("%1 — %2").arg(title, station);
}

void paintPlotAsVectors(QCustomPlot& plot, QPainter& painter, const QSize& size) {
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&recorder, size.width(), size.height());
    }
    painter.drawPicture(0, 0, picture);
    plot.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace orvalia::ui
