#include "fitted_label.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <cmath>

#include "chart_geometry.h"
#include "orvalia/numfmt.h"

namespace orvalia::ui {

QString fittedText(const QString& text, char decimalSeparator,
                   const std::function<bool(const QString&)>& fits) {
    if (fits(text)) return text;
    const std::optional<double> value = parseNumber(text.toStdString(), decimalSeparator);
    if (!value || !std::isfinite(*value)) return text;
    QString shortened;
    for (int significant = 6; significant >= 1; --significant) {
        shortened = QString::fromStdString(exponentText(*value, significant, decimalSeparator));
        if (fits(shortened)) break;
    }
    return shortened;
}

QString FittedLabel::shownText() const {
    const QString whole = text();
    const int width = contentsRect().width() - 2 * margin();
    const QFontMetrics metrics(font());
    // The separator the text was written with: a number's texts hold at most one.
    const char separator = whole.contains(QLatin1Char(',')) ? ',' : '.';
    return fittedText(whole, separator,
                      [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; });
}

void FittedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    area.adjust(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

bool FittedLabel::event(QEvent* event) {
    // The whole value, for a label that shows it shortened.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

}  // namespace orvalia::ui
