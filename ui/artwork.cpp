#include "artwork.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QtMath>
#include <memory>
#include <optional>

namespace orvalia::ui {

QImage picture(const QString& name, QSize size) {
    for (std::size_t i = 0; i < kPrerenderedPictures.size(); ++i) {
        const PictureSize& rendered = kPrerenderedPictures[i];
        if (size == QSize(rendered.width, rendered.height) && name == QLatin1String(rendered.name))
            // The pixels stay where the program holds them; nothing is copied.
            return QImage(reinterpret_cast<const uchar*>(kPrerenderedPixels[i]), rendered.width,
                          rendered.height, rendered.width * qsizetype(sizeof(quint32)),
                          QImage::Format_ARGB32_Premultiplied);
    }
    return renderPicture(picturePath(name), size);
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
        const QImage normal = picture(name, QSize(side, side));
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(greyCopy(normal)), QIcon::Disabled);
    };
    add(48);
    // A larger copy only for the high-density screens that need one.
    const int scale = qCeil(qApp->devicePixelRatio());
    if (scale > 1) add(48 * scale);
    return icon;
}

namespace {

// The window icon in its seven sizes.
QIcon renderedApplicationIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(picture(QStringLiteral("orvalia"), QSize(side, side))));
    return icon;
}

// An icon made only when something first asks for its pictures (the window system
// of a real screen does, when the window is shown; an offscreen run never does),
// and then the very icon renderedApplicationIcon() gives. Copies share it.
class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine() : icon_(std::make_shared<std::optional<QIcon>>()) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("orvalia-deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!*icon_) *icon_ = renderedApplicationIcon();
        return **icon_;
    }
    std::shared_ptr<std::optional<QIcon>> icon_;
};

}  // namespace

QIcon applicationIcon() { return QIcon(new DeferredIconEngine); }

PictureView::PictureView(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {}

void PictureView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (image_.size() != device) {
        image_ = picture(name_, device);
        image_.setDevicePixelRatio(ratio);
    }
    QPainter(this).drawImage(QPointF(0, 0), image_);
}

}  // namespace orvalia::ui
