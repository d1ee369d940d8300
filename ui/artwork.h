// The program's pictures: toolbar icons with their grey copies for the disabled
// state, the window icon and the logos, all drawn from our own SVG files.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include "picture_rendering.h"

namespace orvalia::ui {

// Our picture `name` at `size` device pixels: the copy rendered when the program
// was built where there is one of that size (kPrerenderedPictures), else rendered
// now from its SVG; the same pixels either way.
QImage picture(const QString& name, QSize size);

// A grey copy of a picture, lightened as a disabled control's picture is; the
// transparency is kept.
QImage greyCopy(const QImage& picture);

// A toolbar icon of 48 x 48 (and larger for a high-density screen): the coloured
// picture for the normal state and its grey copy for the disabled state.
QIcon toolbarIcon(const QString& name);

// The window and application icon, in seven sizes from 16 to 256 pixels; the
// pictures are rendered when first asked for.
QIcon applicationIcon();

// One of our pictures filling the widget, as the logos are shown: its pixels are
// fetched once for the widget's size in device pixels and drawn from then on.
class PictureView final : public QWidget {
public:
    PictureView(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QImage image_;
};

}  // namespace orvalia::ui
