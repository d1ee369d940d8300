#include "artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtMath>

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

QImage greyCopy(const QImage& picture) {
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = line[x];
            // Half way between the grey level and white, as faded as a disabled
            // button's caption.
            const int level = 128 + qGray(c) / 2;
            line[x] = qRgba(level, level, level, qAlpha(c));
        }
    }
    return grey;
}

QIcon toolbarIcon(const QString& name) {
    QIcon icon;
    auto add = [&](int side) {
        const QImage picture = renderPicture(picturePath(name), QSize(side, side));
        icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(greyCopy(picture)), QIcon::Disabled);
    };
    add(48);
    // A larger copy only for the high-density screens that need one.
    const int scale = qCeil(qApp->devicePixelRatio());
    if (scale > 1) add(48 * scale);
    return icon;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(
            renderPicture(picturePath(QStringLiteral("orvalia")), QSize(side, side))));
    return icon;
}

}  // namespace orvalia::ui
