// A value label that keeps its whole text but draws only what fits its place: a
// number too wide for it in exponent form, with as many digits as fit, and the
// whole text in its tooltip. A text that fits is drawn as a plain label draws it.
#pragma once

#include <QLabel>
#include <QString>
#include <functional>

namespace orvalia::ui {

// What to draw for `text` where `fits` tells whether a text fits: the text itself
// when it fits; a number (read with `decimalSeparator`) in exponent form with the
// most significant digits that fit, from 6 down to 1; the shortest exponent form,
// or for any other text the text itself, when nothing fits.
QString fittedText(const QString& text, char decimalSeparator,
                   const std::function<bool(const QString&)>& fits);

class FittedLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // What the label draws now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace orvalia::ui
