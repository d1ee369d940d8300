// The program's own command line: a screenshot after an analysis, the message of
// a failed one, and the exit after the first frame.
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "orvalia/analysis.h"

namespace {

QString dataPath(const char* name) {
    return QStringLiteral(ORVALIA_UI_TEST_DATA "/") + QString::fromLatin1(name);
}

struct Outcome {
    int exitCode = -1;
    QString errors;
};

Outcome runProgram(const QString& program, const QStringList& arguments,
                   QString* output = nullptr) {
    QProcess process;
    // An English desktop: what is Spanish comes from the program itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit) return {};
    if (output != nullptr) *output = QString::fromUtf8(process.readAllStandardOutput());
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

Outcome runOrvalia(const QStringList& arguments, QString* output = nullptr) {
    return runProgram(QStringLiteral(ORVALIA_PROGRAM), arguments, output);
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void screenshotAfterAnAnalysis();
    void failedAnalysisEndsWithItsMessage();
    void quitsAfterTheFirstFrame();
    void detailedWindowComesFromItsModule();
    void fileNameThatIsNotUtf8Opens();
    void fifoIsRefusedWithoutWaiting();
    void helpIsSpanishOnAnEnglishDesktop();
    void bothProgramsGiveTheSameVersion();
};

void CommandLineTest::screenshotAfterAnAnalysis() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("docs/ventana.png"));
    const Outcome outcome =
        runOrvalia({QStringLiteral("--screenshot"), png, dataPath("uno-a-diez.txt")});
    QCOMPARE(outcome.exitCode, 0);
    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(993, 535));
}

void CommandLineTest::failedAnalysisEndsWithItsMessage() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("ventana.png"));
    // A series whose columns the reader cannot tell: with no one to ask, the reason
    // the import dialog would give.
    const QString unnamed = dir.filePath(QStringLiteral("sin-nombres.csv"));
    QFile series(unnamed);
    QVERIFY(series.open(QIODevice::WriteOnly));
    QVERIFY(series.write("estado;dia;medida\nB;01/10/1990;10,5\n") > 0);
    series.close();
    for (const QString& bad : {dataPath("cinco-valores.txt"), unnamed}) {
        const Outcome outcome = runOrvalia({QStringLiteral("--screenshot"), png, bad});
        QCOMPARE(outcome.exitCode, 1);
        const auto failure = orvalia::analyzeFile(QFile::encodeName(bad).toStdString());
        QVERIFY(!failure.ok());
        QVERIFY2(
            outcome.errors.contains(QString::fromStdString(orvalia::describe(failure.error()))),
            qPrintable(outcome.errors));
        QVERIFY(!QFileInfo::exists(png));
    }
}

void CommandLineTest::quitsAfterTheFirstFrame() {
    QCOMPARE(runOrvalia({QStringLiteral("--quit-after-first-frame")}).exitCode, 0);
}

void CommandLineTest::detailedWindowComesFromItsModule() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The module beside the program: the detailed window, at least at its default
    // size of 1100 x 700.
    const QString png = dir.filePath(QStringLiteral("detallado.png"));
    const Outcome outcome =
        runOrvalia({QStringLiteral("--details-screenshot"), png, dataPath("uno-a-diez.txt")});
    QCOMPARE(outcome.exitCode, 0);
    const QImage image(png);
    QVERIFY(!image.isNull());
    const QSize size = image.size() / image.devicePixelRatio();
    QVERIFY2(size.width() >= 1100 && size.height() >= 700,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));

    // A program whose module is nowhere to be found says so, and shows nothing.
    const QString alone = dir.filePath(QStringLiteral("orvalia"));
    QVERIFY(QFile::copy(QStringLiteral(ORVALIA_PROGRAM), alone));
    const QString none = dir.filePath(QStringLiteral("ninguno.png"));
    const Outcome missing = runProgram(
        alone, {QStringLiteral("--details-screenshot"), none, dataPath("uno-a-diez.txt")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.errors.contains(QStringLiteral("no se pudo abrir el análisis detallado")),
             qPrintable(missing.errors));
    QVERIFY(!QFileInfo::exists(none));
    // Its main window still starts.
    QCOMPARE(runProgram(alone, {QStringLiteral("--quit-after-first-frame")}).exitCode, 0);
}

void CommandLineTest::fileNameThatIsNotUtf8Opens() {
    // "caño.txt" as a Latin-1 desktop writes it: the ñ is the single byte 0xF1. The
    // program is handed the bytes, as a shell would hand them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray name = QFile::encodeName(dir.path()) + "/ca\xF1o.txt";
    QFile source(dataPath("uno-a-diez.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray values = source.readAll();
    FILE* out = std::fopen(name.constData(), "wb");
    QVERIFY(out != nullptr);
    const bool written = std::fwrite(values.constData(), 1, static_cast<std::size_t>(values.size()),
                                     out) == static_cast<std::size_t>(values.size());
    QVERIFY(std::fclose(out) == 0 && written);

    const QString png = dir.filePath(QStringLiteral("ventana.png"));
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" --screenshot \"$1\" \"$(printf \"$2\")\""),
                          QStringLiteral(ORVALIA_PROGRAM), png,
                          dir.path() + QStringLiteral("/ca\\361o.txt")});
    process.start();
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QVERIFY(!QImage(png).isNull());
}

void CommandLineTest::fifoIsRefusedWithoutWaiting() {
    // With no writer, opening the FIFO to read it would wait for ever; the test's
    // own time limit would end it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("tubo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString png = dir.filePath(QStringLiteral("ventana.png"));
    const Outcome outcome = runOrvalia({QStringLiteral("--screenshot"), png, fifo});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errors.contains(QStringLiteral("es una tubería (FIFO), no un archivo normal")),
             qPrintable(outcome.errors));
    QVERIFY(!QFileInfo::exists(png));
    QCOMPARE(runOrvalia({QStringLiteral("--quit-after-first-frame"), fifo}).exitCode, 0);
}

void CommandLineTest::helpIsSpanishOnAnEnglishDesktop() {
    QString help;
    QCOMPARE(runOrvalia({QStringLiteral("--help")}, &help).exitCode, 0);
    QVERIFY2(help.startsWith(QStringLiteral("Uso: ")), qPrintable(help));
    for (const char* spanish :
         {"\nOpciones:\n", "\nArgumentos:\n", "  -h, --help ", "Muestra esta ayuda y termina.",
          "  -v, --version", "Muestra la versión del programa y termina.",
          "--screenshot <ARCHIVO>"})
        QVERIFY2(help.contains(QString::fromUtf8(spanish)), spanish);
    // Nothing of the English texts that Qt's parser writes for its own options.
    for (const char* english : {"Usage", "Options:", "Arguments:", "Displays", "commandline",
                                "help-all", "information", "[options]", "version information"})
        QVERIFY2(!help.contains(QString::fromLatin1(english)), english);
    // An option of Qt's own help, which the program does not offer.
    QCOMPARE(runOrvalia({QStringLiteral("--help-all")}).exitCode, 1);
}

void CommandLineTest::bothProgramsGiveTheSameVersion() {
    QString window;
    QString tool;
    QCOMPARE(runOrvalia({QStringLiteral("--version")}, &window).exitCode, 0);
    QCOMPARE(runProgram(QStringLiteral(ORVALIA_CLI), {QStringLiteral("--version")}, &tool).exitCode,
             0);
    QCOMPARE(tool, QStringLiteral("orvalia-cli 2.0.0\n"));
    QCOMPARE(window, QStringLiteral("Orvalia 2.0.0\n"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
