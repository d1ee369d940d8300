// Opening the "Análisis detallado" window on a 100-value file: the wall time from
// the request (what a click on the main window's chart does) to the first painted
// frame that shows the finished analysis, bootstrap of kDefaultReplicates included.
// Offscreen, so it needs no screen.
//
//   orvalia-bench-details [RUNS]   (default 15)
//
// Prints the first opening in the process (the chart library's and the fonts' first
// use included) and the median, minimum and maximum of RUNS openings of a new
// window after it, and the extended analysis alone for comparison.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "commands/dialogs.h"
#include "details_window.h"
#include "draws.h"
#include "main_window.h"
#include "orvalia/extended.h"

namespace {

// Milliseconds from the request to the frame that shows the finished analysis.
double openOnce(orvalia::ui::MainWindow& main, orvalia::ui::Dialogs& dialogs) {
    QElapsedTimer timer;
    timer.start();
    auto* window = new orvalia::ui::DetailsWindow(main, dialogs, &main);
    QEventLoop loop;
    QObject::connect(window, &orvalia::ui::DetailsWindow::resultFrameShown, &loop,
                     &QEventLoop::quit);
    window->show();
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    delete window;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvalia::ui::installFontSubstitutes();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("cien-valores.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::fromStdString(orvalia::bench::gumbelFile(100, 20240917))) < 0)
        return 1;
    file.close();

    orvalia::ui::UnattendedDialogs dialogs{QString()};
    orvalia::ui::MainWindow main(dialogs);
    main.show();
    if (!main.runAnalysisOn(path)) return 1;

    const double first = openOnce(main, dialogs);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(openOnce(main, dialogs));
    std::sort(times.begin(), times.end());

    std::vector<double> core;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto extended = orvalia::analyzeExtended(*main.lastResult(), {});
        core.push_back(timer.nsecsElapsed() / 1e6);
        if (!extended) return 1;
    }
    std::sort(core.begin(), core.end());

    std::printf("Ventana «Análisis detallado», 100 valores, %d réplicas del bootstrap (%s)\n",
                orvalia::kDefaultReplicates, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  primera apertura en el proceso        %8.1f ms\n", first);
    std::printf("  aperturas siguientes (%2d): mediana    %8.1f ms  (mín. %.1f, máx. %.1f)\n", runs,
                times[times.size() / 2], times.front(), times.back());
    std::printf("  análisis extendido solo: mediana     %8.1f ms\n", core[core.size() / 2]);
    return 0;
}
