#include "window_wiring.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSaveFile>
#include <cstdio>

#include "details_window.h"
#include "main_window.h"

namespace orvalia::ui {

void enableDetailsWindow(MainWindow& main, Dialogs& dialogs, int replicates) {
    QObject::connect(&main, &MainWindow::detailsRequested, &main, [&main, &dialogs, replicates] {
        openDetailsWindow(main, dialogs, replicates);
    });
}

DetailsWindow* openDetailsWindow(MainWindow& main, Dialogs& dialogs, int replicates) {
    auto* window = main.findChild<DetailsWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        window = new DetailsWindow(main, dialogs, &main, replicates);
        QObject::connect(&main, &MainWindow::resultShown, window, &DetailsWindow::followResult);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

int saveDetailsScreenshot(Dialogs& dialogs, const QString& out, const QString& dataFile) {
    MainWindow main(dialogs);
    if (!main.runAnalysisOn(dataFile)) return 1;
    DetailsWindow* window = openDetailsWindow(main, dialogs);
    QEventLoop loop;
    // The whole window, the catalogue's fits included.
    QObject::connect(window, &DetailsWindow::catalogueFrameShown, &loop, &QEventLoop::quit);
    QObject::connect(window, &DetailsWindow::computationFinished, &loop, [window, &loop] {
        if (window->shownCatalogue() == nullptr) loop.quit();
    });
    loop.exec();
    if (window->shownCatalogue() == nullptr) {
        std::fprintf(stderr, "orvalia: %s\n",
                     window->findChild<QLabel*>(QStringLiteral("statusLabel"))
                         ->text()
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    const QImage image = window->grab().toImage();
    QDir().mkpath(QFileInfo(out).absolutePath());
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "orvalia: no se pudo escribir %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

}  // namespace orvalia::ui
