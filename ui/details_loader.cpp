#include "details_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QObject>
#include <cstdio>

#include "commands/dialogs.h"
#include "main_window.h"

namespace orvalia::ui {

namespace {

using OpenDetailsWindow = void (*)(MainWindow*, Dialogs*);
using SaveDetailsScreenshot = int (*)(Dialogs*, const QString*, const QString*);

// The module, beside the program in the build folder, or where it is installed
// relative to the program's folder.
QString detailsModulePath() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(QStringLiteral(ORVALIA_DETAILS_MODULE));
    if (QFile::exists(beside)) return beside;
    return programDir.filePath(
        QStringLiteral(ORVALIA_BIN_TO_MODULE_DIR "/" ORVALIA_DETAILS_MODULE));
}

// A function of the module, loading it first; it stays loaded to the end (a
// QLibrary unloads nothing when it goes).
template <typename Function>
Function moduleFunction(const char* name, QString& error) {
    QLibrary module(detailsModulePath());
    if (!module.load()) {
        error = module.errorString();
        return nullptr;
    }
    auto function = reinterpret_cast<Function>(module.resolve(name));
    if (function == nullptr) error = module.errorString();
    return function;
}

}  // namespace

void enableDetailsWindowOnDemand(MainWindow& main, Dialogs& dialogs) {
    QObject::connect(&main, &MainWindow::detailsRequested, &main, [&main, &dialogs] {
        QString error;
        if (const auto open = moduleFunction<OpenDetailsWindow>("orvaliaOpenDetailsWindow", error))
            open(&main, &dialogs);
        else
            dialogs.showMessage(
                &main, QStringLiteral("No se pudo abrir el análisis detallado: %1").arg(error),
                QMessageBox::Warning);
    });
}

int saveDetailsScreenshotOnDemand(Dialogs& dialogs, const QString& out, const QString& dataFile) {
    QString error;
    const auto save = moduleFunction<SaveDetailsScreenshot>("orvaliaSaveDetailsScreenshot", error);
    if (save == nullptr) {
        std::fprintf(stderr, "orvalia: no se pudo abrir el análisis detallado: %s\n",
                     error.toLocal8Bit().constData());
        return 1;
    }
    return save(&dialogs, &out, &dataFile);
}

}  // namespace orvalia::ui
