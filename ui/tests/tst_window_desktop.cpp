// The main window on the desktop, its layout untouched: commands as actions with
// keyboard shortcuts and a context menu, the request of the detailed analysis, the
// results on the clipboard, the chart export, y-axis values shown whole, the
// toolbar printed at rest, and texts readable under a dark palette.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "fitted_label.h"
#include "frequency_chart.h"
#include "main_window.h"
#include "orvalia/analysis.h"
#include "readable_colours.h"
#include "turned_label.h"
#include "window_test_support.h"

using orvalia::ui::ChartFileChoice;
using orvalia::ui::ChartFormat;
using orvalia::ui::contrastRatio;
using orvalia::ui::kMinimumContrast;
using orvalia::ui::MainWindow;

namespace {

const char* const kKeys[] = {"tabrir", "tguardar", "timprimir", "tayuda", "tsalir"};

struct Harness : WindowHarness {
    QSignalSpy details{&window, &MainWindow::detailsRequested};

    Harness() {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QAction* action(const QString& name) const { return child<QAction>(name); }
    bool run(const char* file) {
        dialogs.dataFile = dataPath(file);
        window.onToolbarButton(QStringLiteral("tabrir"));
        dialogs.dataFile.reset();
        dialogs.dataFileAsked = 0;
        return window.lastResult().has_value();
    }
    // The menu that a right click on `widget` opens, or nullptr.
    QMenu* rightClick(QWidget* widget) {
        const QPoint at = widget->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &event);
        auto* menu = window.findChild<QMenu*>(QStringLiteral("ContextMenu"));
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    }
};

// The colour behind a widget: its own when it fills its background, else its parent's.
QColor backgroundOf(const QWidget* widget) {
    while (widget->parentWidget() != nullptr && !widget->autoFillBackground())
        widget = widget->parentWidget();
    return widget->palette().color(widget->backgroundRole());
}

// A dark desktop palette, as dark Qt themes give it: light button text and a light
// highlighted-text colour.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return dark;
}

}  // namespace

class WindowDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void oneActionPerCommand();
    void shortcuts_data();
    void shortcuts();
    void quitShortcutEndsTheEventLoop();
    void contextMenuAnywhere();
    void chartClickRequestsTheDetails();
    void copiedResultsAreTheShownTexts_data();
    void copiedResultsAreTheShownTexts();
    void exportedChartIsTheChartPart();

    void axisValuesShowWhole_data();
    void axisValuesShowWhole();
    void hugeValuesAreShortenedWhereDrawn();
    void printedToolbarIsAtRest();
    void textsReadUnderEveryPalette_data();
    void textsReadUnderEveryPalette();
    void lightPaletteKeepsTheLayoutColours();
    void paletteChangeRecolours();

private:
    UrlRecorder urls_;
    QTemporaryDir settingsDir_;
    QPalette desktopPalette_;
    // The numeric locale the tests started with; the window takes its separator from it.
    std::optional<QByteArray> lcAll_;
};

void WindowDesktopTest::initTestCase() {
    desktopPalette_ = QApplication::palette();
    if (qEnvironmentVariableIsSet("LC_ALL")) lcAll_ = qgetenv("LC_ALL");
    QVERIFY(settingsDir_.isValid());
    startLikeTheProgram(settingsDir_.path());
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls_, "open");
}

void WindowDesktopTest::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void WindowDesktopTest::cleanup() {
    urls_.opened.clear();
    QApplication::setPalette(desktopPalette_);
    lcAll_ ? qputenv("LC_ALL", *lcAll_) : qunsetenv("LC_ALL");
    QGuiApplication::clipboard()->clear();
}

void WindowDesktopTest::oneActionPerCommand() {
    Harness h;
    // Each toolbar button shows its command's action; the context menu shows the
    // same five, then the three that read the analysis, then how the file is read.
    QList<QAction*> expected;
    for (const char* key : kKeys) {
        auto* button = h.child<QToolButton>(QString::fromLatin1(key));
        QAction* action = h.action(QString::fromLatin1(key) + QStringLiteral("Action"));
        QVERIFY(button != nullptr && action != nullptr);
        QCOMPARE(button->defaultAction(), action);
        QCOMPARE(button->text(), action->iconText());
        expected << action;
    }
    expected << nullptr << h.action("detailsAction") << h.action("copyResultsAction")
             << h.action("exportChartAction") << nullptr << h.action("readOptionsAction");
    QMenu* menu = h.rightClick(h.label("Label4"));
    QVERIFY(menu != nullptr);
    QList<QAction*> shown;
    for (QAction* action : menu->actions()) shown << (action->isSeparator() ? nullptr : action);
    QCOMPARE(shown, expected);
    QStringList texts;
    for (int i = 6; i < 9; ++i) texts << QString(expected[i]->text()).remove(QLatin1Char('&'));
    texts << QString(expected[10]->text()).remove(QLatin1Char('&'));
    QCOMPARE(
        texts,
        (QStringList{QStringLiteral("Análisis detallado…"), QStringLiteral("Copiar resultados"),
                     QStringLiteral("Exportar gráfico…"), QStringLiteral("Opciones de lectura…")}));
    QCOMPARE(h.action("detailsAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    menu->close();
}

void WindowDesktopTest::shortcuts_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("afterARun");
    QTest::addColumn<int>("dataFileAsked");
    QTest::addColumn<int>("reportFileAsked");
    QTest::addColumn<int>("printerAsked");
    QTest::addColumn<int>("urlsOpened");
    QTest::addColumn<int>("detailsRequested");
    QTest::addColumn<bool>("copied");
    auto row = [](const char* name, const char* keys, bool after, int data, int report, int printer,
                  int urls, int details, bool copied) {
        QTest::newRow(name) << QKeySequence(QString::fromLatin1(keys)) << after << data << report
                            << printer << urls << details << copied;
    };
    row("Ctrl+O", "Ctrl+O", false, 1, 0, 0, 0, 0, false);
    row("Ctrl+P", "Ctrl+P", false, 0, 0, 1, 0, 0, false);
    row("F1", "F1", false, 0, 0, 0, 1, 0, false);
    // Disabled until there is an analysis, the shortcuts too.
    row("Ctrl+S before a run", "Ctrl+S", false, 0, 0, 0, 0, 0, false);
    row("Ctrl+D before a run", "Ctrl+D", false, 0, 0, 0, 0, 0, false);
    row("Ctrl+C before a run", "Ctrl+C", false, 0, 0, 0, 0, 0, false);
    row("Ctrl+S", "Ctrl+S", true, 0, 1, 0, 0, 0, false);
    row("Ctrl+D", "Ctrl+D", true, 0, 0, 0, 0, 1, false);
    row("Ctrl+C", "Ctrl+C", true, 0, 0, 0, 0, 0, true);
    row("Ctrl+O after a run", "Ctrl+O", true, 1, 0, 0, 0, 0, false);
}

void WindowDesktopTest::shortcuts() {
    QFETCH(QKeySequence, keys);
    QFETCH(bool, afterARun);
    Harness h;
    if (afterARun) QVERIFY(h.run("uno-a-diez.txt"));
    QTest::keySequence(&h.window, keys);
    QTEST(h.dialogs.dataFileAsked, "dataFileAsked");
    QTEST(h.dialogs.reportFileAsked, "reportFileAsked");
    QTEST(h.dialogs.printerAsked, "printerAsked");
    QTEST(int(urls_.opened.size()), "urlsOpened");
    QTEST(int(h.details.size()), "detailsRequested");
    QFETCH(bool, copied);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied ? h.window.resultsText() : QString());
    QCOMPARE(h.dialogs.messages, QStringList());
}

void WindowDesktopTest::quitShortcutEndsTheEventLoop() {
    Harness h;
    QTimer::singleShot(0, &h.window, [&h] {
        QTest::keySequence(&h.window, QKeySequence(QStringLiteral("Ctrl+Q")));
    });
    // Should the shortcut not end the loop, this ends it with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!h.window.isVisible());
    QCOMPARE(h.dialogs.questionsAsked(), 0);
}

void WindowDesktopTest::contextMenuAnywhere() {
    Harness h;
    // A right click on any control of the window opens the same menu.
    const QStringList places = {"Form1", "Label1", "Gumbel3", "Label13", "Graf",
                                "EQ2",   "Image3", "Image1",  "tabrir"};
    for (const QString& name : places) {
        QWidget* widget = name == QLatin1String("Form1") ? &h.window : h.child(name);
        QMenu* menu = h.rightClick(widget);
        QVERIFY2(menu != nullptr, qPrintable(name));
        menu->close();
    }
    // Before the first analysis the commands that read one are disabled.
    const char* const resultCommands[] = {"tguardarAction", "detailsAction", "copyResultsAction",
                                          "exportChartAction", "readOptionsAction"};
    for (const char* name : resultCommands) QVERIFY2(!h.action(name)->isEnabled(), name);
    QVERIFY(h.run("caudales-doce.txt"));
    for (const char* name : resultCommands) QVERIFY2(h.action(name)->isEnabled(), name);

    // The menu's entries run their commands.
    QMenu* menu = h.rightClick(h.label("Label12"));
    QVERIFY(menu != nullptr);
    h.action("detailsAction")->trigger();
    QCOMPARE(h.details.size(), 1);
    h.action("timprimirAction")->trigger();
    QCOMPARE(h.dialogs.printerAsked, 1);
    menu->close();
}

void WindowDesktopTest::chartClickRequestsTheDetails() {
    Harness h;
    auto* graf = h.child<orvalia::ui::FrequencyChart>("Graf");
    // Before the first analysis a click does nothing and nothing invites it.
    QTest::mouseClick(graf, Qt::LeftButton);
    QCOMPARE(h.details.size(), 0);
    QCOMPARE(graf->cursor().shape(), Qt::ArrowCursor);

    QVERIFY(h.run("caudales-doce.txt"));
    QCOMPARE(graf->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY2(graf->toolTip().contains(QStringLiteral("análisis detallado")),
             qPrintable(graf->toolTip()));
    QTest::mouseClick(graf, Qt::LeftButton, Qt::NoModifier, QPoint(240, 140));
    QCOMPARE(h.details.size(), 1);
    // Other buttons, and a press that ends outside the chart, are no click.
    QTest::mouseClick(graf, Qt::MiddleButton);
    QTest::mousePress(graf, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(graf, Qt::LeftButton, Qt::NoModifier, QPoint(-20, 10));
    QCOMPARE(h.details.size(), 1);
}

void WindowDesktopTest::copiedResultsAreTheShownTexts_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<char>("separator");
    QTest::newRow("decimal point") << QByteArray("C") << '.';
    QTest::newRow("decimal comma") << QByteArray("es_ES.UTF-8") << ',';
}

void WindowDesktopTest::copiedResultsAreTheShownTexts() {
    QFETCH(QByteArray, locale);
    QFETCH(char, separator);
    qputenv("LC_ALL", locale);
    Harness h;
    const QString path = dataPath("caudales-doce.txt");
    QVERIFY(h.run("caudales-doce.txt"));
    h.action("copyResultsAction")->trigger();

    // The core's texts in the locale's separator, laid out for a spreadsheet: one
    // statistic a line with its caption, a blank line, the grid with its heads.
    const orvalia::DisplayTexts t = orvalia::displayTexts(
        orvalia::analyzeFile(QFile::encodeName(path).toStdString()).value(), separator);
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    QStringList lines = {
        QStringLiteral("Archivo de datos\t") + QDir::toNativeSeparators(path),
        QStringLiteral("Número de Datos\t") + q(t.count),
        QStringLiteral("Media\t") + q(t.mean),
        QStringLiteral("Desviación Estándar\t") + q(t.stdDev),
        QStringLiteral("Coef.Skew LPIII\t") + q(t.logSkew),
        QStringLiteral("Coef. de Variación\t") + q(t.coefVariation),
        QString(),
        QStringLiteral("TR\tGUMBEL\tLPIII\tSQRT\tMEDIA"),
    };
    for (int r = 0; r < 9; ++r)
        lines << QStringList{q(t.grid.tr[r]), q(t.grid.gumbel[r]), q(t.grid.lpiii[r]),
                             q(t.grid.sqrt[r]), q(t.grid.media[r])}
                     .join(QLatin1Char('\t'));
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The numbers carry the locale's separator and no other.
    const QString grid = copied.section(QStringLiteral("\n\n"), 1);
    QVERIFY(grid.contains(QLatin1Char(separator)));
    QVERIFY(!grid.contains(QLatin1Char(separator == ',' ? '.' : ',')));
}

void WindowDesktopTest::exportedChartIsTheChartPart() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    QVERIFY(h.run("caudales-doce.txt"));

    // The part exported holds the chart with its axes, titles and legend, and
    // nothing of the statistics, the toolbar or the heading.
    const QRect region = h.window.chartRegion();
    for (const char* name :
         {"Graf", "EQ0", "EQ4", "ETR0", "ETR6", "Label3", "Image3", "Recley0", "Label27"})
        QVERIFY2(region.contains(h.child(name)->geometry()), name);
    for (const char* name : {"Label12", "Label17", "MEDIA0", "Toolbar1", "Label1", "Label30"})
        QVERIFY2(!region.intersects(h.child(name)->geometry()), name);

    const QString png = dir.filePath(QStringLiteral("grafico.png"));
    h.dialogs.chartFile = ChartFileChoice{png, ChartFormat::Png};
    h.action("exportChartAction")->trigger();
    // The chart as on screen, on the window's face where other controls lie near.
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), region.size());
    QWidget* graf = h.child("Graf");
    QCOMPARE(image.copy(QRect(graf->pos() - region.topLeft(), graf->size())),
             graf->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QRect logo = h.child("Image1")->geometry() & region;
    QVERIFY(!logo.isEmpty());
    const QColor face = h.window.palette().color(QPalette::Window);
    for (int x = logo.left(); x <= logo.right(); ++x)
        for (int y = logo.top(); y <= logo.bottom(); ++y)
            QCOMPARE(image.pixelColor(QPoint(x, y) - region.topLeft()), face);

    // In SVG and PDF the curves and the texts stay vectors.
    const QString svg = dir.filePath(QStringLiteral("grafico"));
    h.dialogs.chartFile = ChartFileChoice{svg, ChartFormat::Svg};
    h.action("exportChartAction")->trigger();
    QVERIFY(QSvgRenderer(svg + QStringLiteral(".svg")).isValid());
    QFile file(svg + QStringLiteral(".svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString drawing = QString::fromUtf8(file.readAll());
    QVERIFY(!drawing.contains(QStringLiteral("<image")));
    QVERIFY(drawing.contains(QStringLiteral("Periodo de retorno")));
    // Under the name of a font that is there, not of the one the layout names.
    QVERIFY(!drawing.contains(QStringLiteral("font-family=\"MS Sans Serif\"")));
    QVERIFY(drawing.contains(
        QStringLiteral("font-family=\"%1\"").arg(QFontInfo(h.label("Label3")->font()).family())));
    QVERIFY(drawing.contains(h.label("EQ0")->text()));
    for (const char* colour : {"#008000", "#800000"})  // Log-Pearson III and SQRT-ET max curves
        QVERIFY2(drawing.contains(QString::fromLatin1(colour)), colour);

    // Chosen with the SVG filter, but named .pdf: a PDF.
    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    h.dialogs.chartFile = ChartFileChoice{pdf, ChartFormat::Svg};
    h.action("exportChartAction")->trigger();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains(QStringLiteral("Gumbel")) && words.contains(h.label("EQ1")->text()),
             qPrintable(words));
    QCOMPARE(h.dialogs.chartStartNames,
             (QStringList{QString(), png, svg + QStringLiteral(".svg")}));
    QCOMPARE(h.dialogs.messages, QStringList());
}

void WindowDesktopTest::axisValuesShowWhole_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("top");  // EQ0, the widest value
    QTest::addColumn<bool>("asLaidOut");
    QTest::newRow("hundreds") << "caudales-doce.txt"
                              << "600.0" << true;
    QTest::newRow("ten thousands") << "caudales-doce-x100.txt"
                                   << "59070.0" << false;
    QTest::newRow("millions") << "caudales-doce-x10000.txt"
                              << "5906910.0" << false;
    // 101 digits cannot be written whole: an exponent form that fits instead.
    QTest::newRow("up to 1e100") << "hasta-1e100.txt"
                                 << "5.0E+100" << false;
}

void WindowDesktopTest::axisValuesShowWhole() {
    QFETCH(QString, file);
    QFETCH(QString, top);
    QFETCH(bool, asLaidOut);
    qputenv("LC_ALL", "C");
    Harness h;
    const QRect chart = h.child("Graf")->geometry();
    QVERIFY(h.run(qPrintable(file)));
    QCOMPARE(h.label("EQ0")->text(), top);

    auto* title = h.child<orvalia::ui::TurnedLabel>("Image3");
    const QRect titleText(title->mapTo(&h.window, title->textRect().topLeft()),
                          title->textRect().size());
    const QRect group = h.child("Frame1")->geometry();
    const QFont font = h.label("EQ0")->font();
    for (int i = 0; i < 5; ++i) {
        QLabel* label = h.label(QStringLiteral("EQ%1").arg(i));
        const QRect place = label->geometry();
        // The whole text within the label, which keeps its right edge, its row and
        // its size of text shared with the other four.
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= place.width(),
                 qPrintable(label->text()));
        QCOMPARE(place.right(), (6600 + 495) / 15 - 1);
        QCOMPARE(place.top(), QList<int>({1440, 2520, 3615, 4695, 5775})[i] / 15);
        QCOMPARE(place.height(), 17);
        QCOMPARE(label->font(), font);
        QVERIFY(label->font().pointSizeF() >= 6.0);
        // Into the free space only: not over the chart, the title's text or the statistics.
        QVERIFY(place.right() < chart.left());
        QVERIFY2(!place.intersects(titleText), qPrintable(label->text()));
        QVERIFY(!place.intersects(group));
        if (asLaidOut) QCOMPARE(place.width(), 495 / 15);
    }
    if (asLaidOut) QCOMPARE(font.pointSizeF(), 8.25);

    // A smaller series afterwards gets the labels back as laid out.
    QVERIFY(h.run("caudales-doce.txt"));
    for (int i = 0; i < 5; ++i) {
        QLabel* label = h.label(QStringLiteral("EQ%1").arg(i));
        QCOMPARE(label->geometry().width(), 495 / 15);
        QCOMPARE(label->font().pointSizeF(), 8.25);
    }
}

void WindowDesktopTest::hugeValuesAreShortenedWhereDrawn() {
    // The cells and the statistics keep their texts (the report and the copied
    // results read them) but draw what fits their places; normal values are drawn
    // as they are.
    qputenv("LC_ALL", "C");
    Harness h;
    const QStringList values = {"Label13", "Label14", "Label15", "Label16", "Label17"};
    auto cells = [&h, &values] {
        QList<orvalia::ui::FittedLabel*> all;
        for (const QString& name : values) all << h.child<orvalia::ui::FittedLabel>(name);
        for (const char* column : {"Tr", "Gumbel", "LPIII", "SQRT", "MEDIA"})
            for (int r = 0; r < 9; ++r)
                all << h.child<orvalia::ui::FittedLabel>(QString::fromLatin1(column) +
                                                         QString::number(r));
        return all;
    };
    QVERIFY(h.run("caudales-doce.txt"));
    for (const orvalia::ui::FittedLabel* label : cells()) {
        QVERIFY(label != nullptr);
        QCOMPARE(label->shownText(), label->text());
    }

    QVERIFY(h.run("hasta-1e100.txt"));
    const auto result = orvalia::analyzeFile(qPrintable(dataPath("hasta-1e100.txt")));
    QVERIFY(result.ok());
    const orvalia::DisplayTexts texts = orvalia::displayTexts(result.value(), '.');
    QCOMPARE(h.label("Label14")->text(), QString::fromStdString(texts.mean));
    QCOMPARE(h.label("SQRT8")->text(), QString::fromStdString(texts.grid.sqrt[8]));
    QVERIFY(h.label("SQRT8")->text().size() > 100);
    int shortened = 0;
    for (const orvalia::ui::FittedLabel* label : cells()) {
        const QString shown = label->shownText();
        const int room = label->contentsRect().width();
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(shown) <= room, qPrintable(shown));
        if (shown == label->text()) continue;
        ++shortened;
        // The value drawn stands for the value kept, to the digits it shows.
        QVERIFY2(shown.contains(QStringLiteral("E+")), qPrintable(shown));
        const double kept = label->text().toDouble();
        QVERIFY2(std::abs(shown.toDouble() - kept) <= 5e-4 * kept, qPrintable(shown));
    }
    QVERIFY(shortened > 20);
}

void WindowDesktopTest::printedToolbarIsAtRest() {
    Harness h;
    QVERIFY(h.run("uno-a-diez.txt"));
    QTest::mouseMove(&h.window, QPoint(700, 500));
    const QImage atRest = h.window.windowImage();

    auto* print = h.child<QToolButton>("timprimir");
    const QRect place(print->mapTo(&h.window, QPoint(0, 0)), print->size());
    QTest::mouseMove(print, print->rect().center());
    QTRY_VERIFY(print->underMouse());
    // The pointer shows on screen (else this test would prove nothing)...
    QVERIFY(print->grab().toImage() != atRest.copy(place));
    // ...and not in the picture that is printed, hovered or held down.
    QCOMPARE(h.window.windowImage(), atRest);
    QTest::mousePress(print, Qt::LeftButton, Qt::NoModifier, print->rect().center());
    QVERIFY(print->isDown());
    QCOMPARE(h.window.windowImage(), atRest);
    QTest::mouseRelease(print, Qt::LeftButton, Qt::NoModifier, print->rect().center());
    QCOMPARE(h.dialogs.printerAsked, 1);
}

void WindowDesktopTest::textsReadUnderEveryPalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("desktop (light)") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
    // Grey text on a grey face: the window's own captions need repair too.
    QPalette grey = darkPalette();
    grey.setColor(QPalette::Button, QColor(110, 110, 110));
    grey.setColor(QPalette::ButtonText, QColor(150, 150, 150));
    grey.setColor(QPalette::HighlightedText, QColor(140, 140, 140));
    QTest::newRow("grey on grey") << grey;
}

void WindowDesktopTest::textsReadUnderEveryPalette() {
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    Harness h;
    QVERIFY(h.run("caudales-doce.txt"));
    const bool light = palette.color(QPalette::Button).lightness() > 128;

    // Every caption, value, cell and chart text against what lies behind it; the
    // heading's prescribed red is kept on a light face.
    QStringList checked;
    for (const QLabel* label : h.window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const QColor text = label->palette().color(label->foregroundRole());
        const double ratio = contrastRatio(text, backgroundOf(label));
        if (label->objectName() == QLatin1String("Label1") && light) {
            QCOMPARE(text, QColor(255, 0, 0));
            continue;
        }
        QVERIFY2(ratio >= kMinimumContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(label->objectName()).arg(ratio)));
        checked << label->objectName();
    }
    for (const char* name : {"Label4", "Label13", "Label21", "Tr0", "Gumbel0", "MEDIA8", "EQ0",
                             "ETR6", "Label3", "Label2", "Label27", "Label30"})
        QVERIFY2(checked.contains(QString::fromLatin1(name)), name);
    auto* title = h.child<orvalia::ui::TurnedLabel>("Image3");
    QVERIFY(contrastRatio(title->palette().color(QPalette::WindowText), backgroundOf(title)) >=
            kMinimumContrast);
    for (const char* key : kKeys) {
        auto* button = h.child<QToolButton>(QString::fromLatin1(key));
        QVERIFY2(contrastRatio(button->palette().color(QPalette::Active, QPalette::ButtonText),
                               backgroundOf(button)) >= kMinimumContrast,
                 key);
    }
    // The heading stays red, as far as a readable red goes: the red channel leads.
    const QColor heading = h.label("Label1")->palette().color(QPalette::WindowText);
    QVERIFY(heading.red() > heading.green() && heading.green() == heading.blue());

    // And on screen: the digits of a value cell stand out from its background.
    QLabel* cell = h.label("Gumbel8");
    const QImage pixels = cell->grab(cell->contentsRect()).toImage();
    const QColor background = backgroundOf(cell);
    double strongest = 1;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            strongest = std::max(strongest, contrastRatio(pixels.pixelColor(x, y), background));
    QVERIFY2(strongest >= kMinimumContrast, qPrintable(QString::number(strongest)));
}

void WindowDesktopTest::lightPaletteKeepsTheLayoutColours() {
    Harness h;
    const QPalette desktop = QApplication::palette();
    QCOMPARE(h.window.palette().color(QPalette::Window), desktop.color(QPalette::Button));
    QCOMPARE(h.window.palette().color(QPalette::WindowText), desktop.color(QPalette::ButtonText));
    QCOMPARE(h.label("SQRT4")->palette().color(QPalette::Window),
             desktop.color(QPalette::HighlightedText));
    QCOMPARE(h.label("SQRT4")->palette().color(QPalette::WindowText),
             desktop.color(QPalette::ButtonText));
    QCOMPARE(h.label("Label1")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // A disabled caption keeps its faded colour.
    QCOMPARE(h.window.palette().color(QPalette::Disabled, QPalette::ButtonText),
             desktop.color(QPalette::Disabled, QPalette::ButtonText));
}

void WindowDesktopTest::paletteChangeRecolours() {
    Harness h;
    QVERIFY(h.run("caudales-doce.txt"));
    // The desktop turns dark while the window is open; the news comes as an event.
    QApplication::setPalette(darkPalette());
    QTRY_COMPARE(h.window.palette().color(QPalette::Window), QColor(53, 53, 53));
    QLabel* cell = h.label("MEDIA0");
    QCOMPARE(cell->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(contrastRatio(cell->palette().color(QPalette::WindowText), Qt::white) >=
            kMinimumContrast);
    QVERIFY(contrastRatio(h.label("EQ0")->palette().color(QPalette::WindowText),
                          QColor(53, 53, 53)) >= kMinimumContrast);
}

QTEST_MAIN(WindowDesktopTest)
#include "tst_window_desktop.moc"
