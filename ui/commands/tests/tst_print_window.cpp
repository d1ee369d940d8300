// "Imprimir": one page per copy in a single job, landscape, the window image fitted
// and centred, and the cases that must print nothing.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "commands.h"
#include "test_support.h"

using orvalia::ui::CommandOutcome;
using orvalia::ui::printWindow;

namespace {

// A stand-in for the window's image: its size, one dark colour to the edges.
QImage windowImage() {
    QImage image(993, 535, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 90));
    return image;
}

// What a user does in the print dialog: print to a PDF file with a number of copies.
std::function<bool(QPrinter&)> printToFile(const QString& path, int copies) {
    return [path, copies](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setCopyCount(copies);
        return true;
    };
}

struct PdfInfo {
    int pages = 0;
    double width = 0;  // points
    double height = 0;
};

PdfInfo pdfInfo(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return {};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    PdfInfo info;
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    return info;
}

// The first page rendered at a low resolution.
QImage renderFirstPage(const QString& pdf, const QString& folder) {
    const QString stem = QDir(folder).filePath(QStringLiteral("pagina"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return {};
    return QImage(stem + QStringLiteral(".png"));
}

QRect darkArea(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace

class PrintWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsEachCopyAsALandscapePage();
    void printsTheImageFittedAndCentred_data();
    void printsTheImageFittedAndCentred();
    void printsNothing_data();
    void printsNothing();
    void nextDialogStartsInLandscape();
    void reportsAFailedJob();
};

void PrintWindowTest::initTestCase() {
    for (const char* tool : {"pdfinfo", "pdftoppm"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "poppler-utils are needed to look into the printed PDF");
    }
}

void PrintWindowTest::printsEachCopyAsALandscapePage() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("ventana.pdf"));
    FakeDialogs dialogs;
    dialogs.printerAnswer = printToFile(pdf, 3);
    QPrinter printer;

    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), CommandOutcome::Done);

    QVERIFY(dialogs.messages.isEmpty());
    const PdfInfo info = pdfInfo(pdf);
    QCOMPARE(info.pages, 3);
    QVERIFY2(info.width > info.height,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(info.width).arg(info.height)));
    // The copies are pages already; the print system must not repeat them.
    QCOMPARE(printer.copyCount(), 1);
}

void PrintWindowTest::printsTheImageFittedAndCentred_data() {
    QTest::addColumn<QPrinter::PrinterMode>("mode");
    QTest::newRow("screen resolution") << QPrinter::ScreenResolution;
    QTest::newRow("high resolution") << QPrinter::HighResolution;
}

void PrintWindowTest::printsTheImageFittedAndCentred() {
    QFETCH(QPrinter::PrinterMode, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("ventana.pdf"));
    FakeDialogs dialogs;
    dialogs.printerAnswer = [&pdf](QPrinter& printer) {
        printToFile(pdf, 1)(printer);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        return true;
    };
    QPrinter printer(mode);
    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), CommandOutcome::Done);

    const QImage page = renderFirstPage(pdf, dir.path());
    QVERIFY(!page.isNull());
    QVERIFY(page.width() > page.height());
    const QRect image = darkArea(page);
    QVERIFY(!image.isEmpty());

    // Wider than the page's paint area: it spans the width between the margins,
    // keeps its proportions and lies in the middle.
    const double margin = 10.0 / 25.4 * 36.0;
    QVERIFY(qAbs(image.width() - (page.width() - 2 * margin)) <= 3.0);
    QVERIFY(qAbs(double(image.width()) / image.height() - 993.0 / 535.0) < 0.02);
    QVERIFY(qAbs(image.left() - (page.width() - image.right() - 1)) <= 2);
    QVERIFY(qAbs(image.top() - (page.height() - image.bottom() - 1)) <= 2);
    QVERIFY(image.top() > margin + 5);  // bands above and below, not stretched
}

void PrintWindowTest::printsNothing_data() {
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("copies");
    QTest::addColumn<CommandOutcome>("outcome");
    QTest::newRow("no copies") << true << 0 << CommandOutcome::Done;
    QTest::newRow("negative copies") << true << -2 << CommandOutcome::Done;
    QTest::newRow("cancelled") << false << 3 << CommandOutcome::Cancelled;
}

void PrintWindowTest::printsNothing() {
    QFETCH(bool, accepted);
    QFETCH(int, copies);
    QFETCH(CommandOutcome, outcome);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("ventana.pdf"));
    FakeDialogs dialogs;
    dialogs.printerAnswer = [&](QPrinter& printer) {
        printToFile(pdf, copies)(printer);
        return accepted;
    };
    QPrinter printer;

    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), outcome);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!QFile::exists(pdf));
}

void PrintWindowTest::nextDialogStartsInLandscape() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeDialogs dialogs;
    QList<QPageLayout::Orientation> shownWith;
    int job = 0;
    dialogs.printerAnswer = [&](QPrinter& printer) {
        shownWith << printer.pageLayout().orientation();
        const QString pdf = dir.filePath(QStringLiteral("copia%1.pdf").arg(++job));
        printToFile(pdf, 1)(printer);
        return true;
    };
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Portrait);

    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), CommandOutcome::Done);
    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), CommandOutcome::Done);

    QCOMPARE(shownWith,
             (QList<QPageLayout::Orientation>{QPageLayout::Portrait, QPageLayout::Landscape}));
}

void PrintWindowTest::reportsAFailedJob() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("falta/ventana.pdf"));
    FakeDialogs dialogs;
    dialogs.printerAnswer = printToFile(pdf, 2);
    QPrinter printer;

    QCOMPARE(printWindow(dialogs, nullptr, printer, windowImage()), CommandOutcome::Failed);

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messageIcons[0], QMessageBox::NoIcon);
    QVERIFY2(dialogs.messages[0].contains(QStringLiteral("impresión")),
             qPrintable(dialogs.messages[0]));
    QVERIFY(dialogs.messages[0].contains(QDir::toNativeSeparators(pdf)));
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("no existe")));
    QVERIFY(!QFile::exists(pdf));
}

ORVALIA_COMMANDS_TEST_MAIN(PrintWindowTest)
#include "tst_print_window.moc"
