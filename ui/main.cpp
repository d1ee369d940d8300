// orvalia: the window of the frequency analysis.
//   orvalia [FILE]                      opens the window, analysing FILE if given
//   orvalia --screenshot OUT.png [FILE]  writes the window's picture and exits
//   orvalia --details-screenshot OUT.png FILE  the same of the detailed window
//   orvalia --quit-after-first-frame     exits once the first frame is shown
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "artwork.h"
#include "commands/dialogs.h"
#include "details_loader.h"
#include "main_window.h"
#include "orvalia/version.h"
#include "qt_translations.h"

namespace {

// True when an argument before any "--" is one of `names`, or `--name=...`.
bool hasOption(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        for (const char* name : names) {
            const std::size_t length = std::strlen(name);
            if (std::strcmp(argv[i], name) == 0 ||
                (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '='))
                return true;
        }
    }
    return false;
}

// The bytes of a positional argument as the system passed it: Qt reads the
// arguments as text, which loses the bytes of a name that is not valid UTF-8.
QByteArray argumentBytes(int argc, char** argv, const QString& argument) {
    for (int i = argc - 1; i > 0; --i)
        if (QFile::decodeName(argv[i]) == argument) return QByteArray(argv[i]);
    return QFile::encodeName(argument);
}

void setApplicationNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Orvalia"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvalia"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvalia::kVersion));
}

struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Guarda la imagen de la ventana en ARCHIVO (PNG) y termina."),
        QStringLiteral("ARCHIVO")};
    QCommandLineOption detailsScreenshot{
        QStringLiteral("details-screenshot"),
        QStringLiteral("Guarda la imagen de la ventana «Análisis detallado» de los datos en "
                       "ARCHIVO (PNG) y termina."),
        QStringLiteral("ARCHIVO")};
    QCommandLineOption quitAfterFirstFrame{
        QStringLiteral("quit-after-first-frame"),
        QStringLiteral("Termina en cuanto la ventana se ha dibujado por primera vez.")};

    // Help and version are options of our own, not QCommandLineParser's: those come
    // with English descriptions that Qt's Spanish translation leaves untranslated.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Muestra esta ayuda y termina.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Muestra la versión del programa y termina.")};

    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("Análisis de frecuencia de extremos hidrológicos: Gumbel, "
                           "Log-Pearson III y SQRT-ET max."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(screenshot);
        parser.addOption(detailsScreenshot);
        parser.addOption(quitAfterFirstFrame);
        parser.addPositionalArgument(QStringLiteral("datos"),
                                     QStringLiteral("Archivo de datos que se analiza al empezar."),
                                     QStringLiteral("[datos]"));
    }

    // The help text, all in Spanish: the headings that QCommandLineParser writes are
    // Qt's, and stay English where Qt's translation is missing.
    QString helpText() const {
        QString text = parser.helpText();
        if (text.startsWith(QLatin1String("Usage: "))) text.replace(0, 7, QStringLiteral("Uso: "));
        text.replace(QLatin1String(" [options]"), QLatin1String(" [opciones]"));
        text.replace(QLatin1String("\nOptions:\n"), QLatin1String("\nOpciones:\n"));
        text.replace(QLatin1String("\nArguments:\n"), QLatin1String("\nArgumentos:\n"));
        return text;
    }

    // Handles help and version, which print and end the program; true when one did.
    bool printedHelpOrVersion() const {
        if (parser.isSet(help)) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            return true;
        }
        if (parser.isSet(version)) {
            std::printf("%s %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                        QCoreApplication::applicationVersion().toLocal8Bit().constData());
            return true;
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Help and version are plain text: they need no window system.
    if (hasOption(argc, argv, {"-h", "--help", "-v", "--version"})) {
        QCoreApplication core(argc, argv);
        orvalia::ui::installQtSpanish(core);
        setApplicationNames();
        CommandLine commandLine;
        commandLine.parser.process(core);
        commandLine.printedHelpOrVersion();
        return 0;
    }

    // A screenshot needs no screen.
    if (hasOption(argc, argv, {"--screenshot", "--details-screenshot"}) &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVALIA_APP_ID));
    // Qt's own dialogs and buttons in Spanish, like the rest of the window.
    orvalia::ui::installQtSpanish(app);
    orvalia::ui::installFontSubstitutes();
    setApplicationNames();
    QApplication::setWindowIcon(orvalia::ui::applicationIcon());

    CommandLine commandLine;
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption& screenshot = commandLine.screenshot;
    const QCommandLineOption& quitAfterFirstFrame = commandLine.quitAfterFirstFrame;
    parser.process(app);
    if (commandLine.printedHelpOrVersion()) return 0;

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "orvalia: se admite un solo archivo de datos\n");
        return 2;
    }
    const QByteArray dataFile =
        files.isEmpty() ? QByteArray() : argumentBytes(argc, argv, files.constFirst());

    if (parser.isSet(screenshot)) {
        orvalia::ui::UnattendedDialogs dialogs;
        orvalia::ui::MainWindow window(dialogs);
        window.show();
        if (!dataFile.isEmpty() && !window.runAnalysisOnLocalFile(dataFile)) return 1;
        const QString out = parser.value(screenshot);
        QDir().mkpath(QFileInfo(out).absolutePath());
        if (!window.windowImage().save(out, "PNG")) {
            std::fprintf(stderr, "orvalia: no se pudo escribir %s\n",
                         out.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }

    if (parser.isSet(commandLine.detailsScreenshot)) {
        if (dataFile.isEmpty()) {
            std::fprintf(stderr, "orvalia: --details-screenshot necesita un archivo de datos\n");
            return 2;
        }
        orvalia::ui::UnattendedDialogs dialogs;
        return orvalia::ui::saveDetailsScreenshotOnDemand(
            dialogs, parser.value(commandLine.detailsScreenshot), QFile::decodeName(dataFile));
    }

    orvalia::ui::QtDialogs dialogs;
    orvalia::ui::MainWindow window(dialogs);
    orvalia::ui::enableDetailsWindowOnDemand(window, dialogs);
    if (parser.isSet(quitAfterFirstFrame))
        QObject::connect(&window, &orvalia::ui::MainWindow::firstFrameShown, &app,
                         &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    if (!dataFile.isEmpty())
        QTimer::singleShot(0, &window,
                           [&window, dataFile] { window.runAnalysisOnLocalFile(dataFile); });
    return app.exec();
}
