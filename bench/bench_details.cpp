// Opening the "Análisis detallado" window on a 100-value file, kDefaultReplicates
// bootstrap replicates, offscreen (no screen needed). Two wall times from the
// request (what a click on the main window's chart does):
//   - to the first painted frame that shows the three main methods' figures of the
//     finished extended analysis (its bootstrap included): the window's
//     resultFrameShown;
//   - to the painted frame that shows the catalogue's other fits, which are computed
//     after that frame on every core: catalogueFrameShown.
// Beside them, interleaved with the openings, the extended analysis alone with the
// window's options (the floor of the first frame), and the catalogue alone after it;
// at the end the extended analysis alone again, RUNS times in a row, as a floor
// that no window work comes between.
//
//   orvalia-bench-details [RUNS]   (default 15)
//
// Prints the first opening in the process (the chart library's and the fonts' first
// use included) and the median, minimum and maximum of RUNS openings of a new
// window after it, with the ratio of the medians of the first frame to the
// extended analysis alone.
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
#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"

namespace {

struct Opening {
    double firstFrame = 0;  // ms to the three methods' figures on show
    double catalogue = 0;   // ms to the catalogue's fits on show
};

Opening openOnce(orvalia::ui::MainWindow& main, orvalia::ui::Dialogs& dialogs) {
    Opening opening;
    QElapsedTimer timer;
    timer.start();
    auto* window = new orvalia::ui::DetailsWindow(main, dialogs, &main);
    QEventLoop loop;
    QObject::connect(window, &orvalia::ui::DetailsWindow::resultFrameShown, &loop,
                     [&] { opening.firstFrame = timer.nsecsElapsed() / 1e6; });
    QObject::connect(window, &orvalia::ui::DetailsWindow::catalogueFrameShown, &loop, [&] {
        opening.catalogue = timer.nsecsElapsed() / 1e6;
        loop.quit();
    });
    window->show();
    loop.exec();
    delete window;
    return opening;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printRow(const char* what, const std::vector<double>& v) {
    std::printf("  %-38s %8.1f ms  (mín. %.1f, máx. %.1f)\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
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

    const Opening first = openOnce(main, dialogs);
    std::vector<double> frames, catalogues, extendedAlone, catalogueAlone;
    for (int i = 0; i < runs; ++i) {
        const Opening opening = openOnce(main, dialogs);
        frames.push_back(opening.firstFrame);
        catalogues.push_back(opening.catalogue);

        QElapsedTimer timer;
        timer.start();
        const auto extended = orvalia::analyzeExtended(*main.lastResult(), {});
        extendedAlone.push_back(timer.nsecsElapsed() / 1e6);
        if (!extended) return 1;
        timer.restart();
        const auto catalogue = orvalia::analyzeCatalogue(
            extended.value(), orvalia::catalogueOptions(extended.value().options, 0));
        catalogueAlone.push_back(timer.nsecsElapsed() / 1e6);
        if (!catalogue) return 1;
    }

    std::vector<double> inARow;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!orvalia::analyzeExtended(*main.lastResult(), {})) return 1;
        inARow.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("Ventana «Análisis detallado», 100 valores, %d réplicas del bootstrap (%s)\n",
                orvalia::kDefaultReplicates, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  primera apertura en el proceso: tres métodos %.1f ms, distribuciones %.1f ms\n",
                first.firstFrame, first.catalogue);
    std::printf("  aperturas siguientes (%d), medianas:\n", runs);
    printRow("primer cuadro (tres métodos)", frames);
    printRow("distribuciones a la vista", catalogues);
    printRow("análisis extendido solo", extendedAlone);
    printRow("catálogo solo, tras él", catalogueAlone);
    printRow("análisis extendido solo, seguidos", inARow);
    std::printf("  primer cuadro / análisis extendido solo: %.2f× (seguidos: %.2f×)\n",
                median(frames) / median(extendedAlone), median(frames) / median(inARow));
    return 0;
}
