#include "picture_rendering.h"

#include <QPainter>
#include <QSvgRenderer>

namespace orvalia::ui {

QString picturePath(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }

QImage renderPicture(const QString& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

}  // namespace orvalia::ui
