// The program's pictures: the copies rendered when the program was built are the
// pixels of our SVG files, the window icon is made when first asked for with the
// same pictures, and a picture view shows its picture as it is.
#include <QPainter>
#include <QtTest>

#include "artwork.h"

using orvalia::ui::applicationIcon;
using orvalia::ui::kPrerenderedPictures;
using orvalia::ui::picture;
using orvalia::ui::picturePath;
using orvalia::ui::PictureView;
using orvalia::ui::renderPicture;

class ArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void prerenderedPicturesAreTheRenderedSvg_data();
    void prerenderedPicturesAreTheRenderedSvg();
    void otherSizesAreRenderedNow();
    void applicationIconHasTheRenderedSizes();
    void pictureViewShowsItsPicture();
};

void ArtworkTest::prerenderedPicturesAreTheRenderedSvg_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const auto& entry : kPrerenderedPictures) {
        const QSize size(entry.width, entry.height);
        QTest::addRow("%s %dx%d", entry.name, size.width(), size.height())
            << QString::fromLatin1(entry.name) << size;
    }
}

void ArtworkTest::prerenderedPicturesAreTheRenderedSvg() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage expected = renderPicture(picturePath(name), size);
    const QImage shown = picture(name, size);
    QCOMPARE(shown.format(), expected.format());
    QCOMPARE(shown, expected);
    // Not a blank picture: every one of ours draws something.
    QImage blank(size, expected.format());
    blank.fill(Qt::transparent);
    QVERIFY(expected != blank);
}

void ArtworkTest::otherSizesAreRenderedNow() {
    // A size no copy was made of (a high-density screen's toolbar) comes from the SVG.
    for (const QSize size : {QSize(96, 96), QSize(180, 180)}) {
        const QImage shown = picture(QStringLiteral("logo-square"), size);
        QCOMPARE(shown.size(), size);
        QCOMPARE(shown, renderPicture(picturePath(QStringLiteral("logo-square")), size));
    }
}

void ArtworkTest::applicationIconHasTheRenderedSizes() {
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = {{16, 16}, {24, 24},   {32, 32},  {48, 48},
                                {64, 64}, {128, 128}, {256, 256}};
    QCOMPARE(icon.availableSizes(), sizes);
    const QIcon copy = icon;  // copies share the pictures
    for (const QSize& size : sizes) {
        const QImage expected = renderPicture(picturePath(QStringLiteral("orvalia")), size);
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(expected.format()), expected);
        QCOMPARE(copy.pixmap(size).toImage().convertToFormat(expected.format()), expected);
    }
}

void ArtworkTest::pictureViewShowsItsPicture() {
    // On a face of one colour, the view's pixels are its picture laid over that face.
    QWidget face;
    face.setFixedSize(500, 200);
    QPalette palette = face.palette();
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    face.setPalette(palette);
    face.setAutoFillBackground(true);
    auto* view = new PictureView(QStringLiteral("logo-wide"), &face);
    view->setGeometry(20, 30, 391, 90);
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    QImage expected(view->size(), QImage::Format_RGB32);
    expected.fill(QColor(0xef, 0xef, 0xef));
    QPainter(&expected).drawImage(0, 0, picture(QStringLiteral("logo-wide"), view->size()));
    QCOMPARE(face.grab(view->geometry()).toImage().convertToFormat(QImage::Format_RGB32), expected);
}

QTEST_MAIN(ArtworkTest)
#include "tst_artwork.moc"
