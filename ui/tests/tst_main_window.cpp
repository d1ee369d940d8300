// The main window: its fixed layout, the analysis run behind "Abrir" (complete,
// cancelled, failed), the dispatch of the five toolbar keys, drops, and the chart
// that every run leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "chart_geometry.h"
#include "commands/commands.h"
#include "frequency_chart.h"
#include "main_window.h"
#include "orvalia/analysis.h"
#include "orvalia/numfmt.h"
#include "turned_label.h"
#include "window_test_support.h"

using orvalia::ui::MainWindow;

namespace {

// Runs the library straight on the file, without the window, so the tests take their expected
// figures and messages from a second path. encodeName turns the Qt text of the name into the bytes
// the file system uses. Callers test ok() first or take value() where a success is expected.
orvalia::Result<orvalia::AnalysisResult> analyse(const QString& path) {
    return orvalia::analyzeFile(QFile::encodeName(path).toStdString());
}

// The texts of a result as the window shows them in the current locale.
orvalia::DisplayTexts shownTexts(const orvalia::AnalysisResult& result) {
    // The separator is looked up at the time of the call, so expected texts must be made under the
    // same locale settings as the run they are compared with. decimalCommaLocale passes ',' to
    // displayTexts itself for that reason.
    return orvalia::displayTexts(result, orvalia::ui::localeDecimalSeparator());
}

// Prefixes of the grid labels' object names: a prefix and a row number from 0 to 8 name one cell,
// "Gumbel0" for example. runFillsEveryLabelAndCell pairs this array with the grid's columns by
// index, so the order matters.
const char* const kColumns[] = {"Tr", "Gumbel", "LPIII", "SQRT", "MEDIA"};

// One shown window with scripted dialogs. A test sets the answers in dialogs first, then presses a
// key, then reads labels and counters. Tests make their own, so no result or message carries over
// from one to the next.
struct Harness : WindowHarness {
    Harness() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QString text(const QString& name) const { return label(name)->text(); }
    QToolButton* button(const char* key) const {
        return window.findChild<QToolButton*>(QString::fromLatin1(key));
    }
    // Answers the file dialog in advance and then presses "Abrir". The return value says whether
    // the window holds a result, not whether this run gave it: after an earlier success, a
    // cancelled or failed run also returns true. Tests of failures compare snapshots for that
    // reason.
    bool run(const QString& path) {
        dialogs.dataFile = path;
        window.onToolbarButton(QStringLiteral("tabrir"));
        return window.lastResult().has_value();
    }
};

// Everything a run may change.
struct Snapshot {
    // Keyed by object name, so two snapshots compare equal whatever order findChildren lists the
    // labels in, and a failure can be traced to a named label.
    QMap<QString, QString> texts;
    QImage chart;
    bool saveEnabled = false;
    QString fileName;
    // Empty while the window has no result, which is a different state from a table of zeros.
    // compareSnapshots checks the presence first and the values after it.
    std::optional<orvalia::ResultsTable> results;
};

Snapshot snapshot(const Harness& h) {
    Snapshot s;
    // findChildren searches at every depth by default, so labels inside frames are taken too, not
    // just the window's direct children.
    for (const QLabel* l : h.window.findChildren<QLabel*>())
        s.texts.insert(l->objectName(), l->text());
    s.chart = h.window.chart().image();
    s.saveEnabled = h.button("tguardar")->isEnabled();
    s.fileName = h.window.currentFileName();
    if (h.window.lastResult()) s.results = h.window.lastResult()->results;
    return s;
}

// Compares field by field, so the failure message tells which part changed. A failing check marks
// the test as failed and returns from this helper; the calling test then goes on with its next
// statement.
void compareSnapshots(const Snapshot& got, const Snapshot& expected) {
    QCOMPARE(got.texts, expected.texts);
    QCOMPARE(got.chart, expected.chart);
    QCOMPARE(got.saveEnabled, expected.saveEnabled);
    QCOMPARE(got.fileName, expected.fileName);
    // This has to come before the table comparison: when the two differ the function returns here,
    // so below it a set got.results means that expected.results is set and may be dereferenced.
    QCOMPARE(got.results.has_value(), expected.results.has_value());
    if (got.results) QVERIFY(got.results->quantile == expected.results->quantile);
}

// What a file's analysis shows whatever the file's name: the statistics, the grid
// and the chart.
struct Figures {
    // The five statistics first, then the grid column by column, in the fixed order figures()
    // appends them. Equality depends on position, so both sides must come from figures().
    QStringList texts;
    QImage chart;
    bool operator==(const Figures& other) const {
        return texts == other.texts && chart == other.chart;
    }
};

Figures figures(const Harness& h) {
    Figures f;
    // Starts at Label13 because Label12 shows the path, which differs between two files that hold
    // the same values. The loop takes the count, mean, standard deviation, log skew and
    // coefficient of variation.
    for (int i = 13; i <= 17; ++i) f.texts << h.text(QStringLiteral("Label%1").arg(i));
    for (const char* column : kColumns)
        for (int r = 0; r < orvalia::kPeriodCount; ++r)
            f.texts << h.text(QString::fromLatin1(column) + QString::number(r));
    f.chart = h.window.chart().image();
    return f;
}

// A one-value file's figures.
Figures figuresOf(const char* name) {
    // Uses a second window, so the one under test keeps its state and its list of messages. If the
    // run gives no result, the empty Figures has no texts and cannot equal a filled one, so the
    // caller's comparison fails.
    Harness h;
    if (!h.run(dataPath(name))) return {};
    return figures(h);
}

// Twelve hydrological years of daily flows (diario_doce_anios.py); the maxima of the
// eleven used, one per line, were read back from it by that script.
const char* const kDaily = "diario-doce-anios.csv";
const char* const kDailyMaxima = "diario-doce-anios-maximos.txt";

// The daily series with its columns renamed ("estado;dia;medida": no name the reader
// knows) and reordered, the date second; its header is line 3.
QString writeUnnamedSeries(const QTemporaryDir& folder) {
    // Each way out on an error returns an empty string, which the caller tests before it uses the
    // path. The source file is opened for reading and left as it is; the changed copy goes to the
    // caller's temporary folder.
    QFile in(dataPath(kDaily));
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray out;
    for (const QByteArray& line : in.readAll().split('\n')) {
        // split() gives an empty last piece when the text ends in a newline. Without this test,
        // that piece would be written as a data row of two semicolons.
        if (line.isEmpty()) continue;
        if (line.startsWith('#')) {
            // The comment lines are copied rather than dropped, so the header keeps its line
            // number. The reader's message, which is compared later, names that line.
            out += line + '\n';
        } else if (line.startsWith("fecha")) {
            out += "estado;dia;medida\n";
        } else {
            // The fields come as date, value, quality and go out as quality, date, value: "a;b;c"
            // becomes "c;a;b". value() gives an empty field where a row is short, while operator[]
            // requires the index to exist.
            const QList<QByteArray> f = line.split(';');
            out += f.value(2) + ';' + f.value(0) + ';' + f.value(1) + '\n';
        }
    }
    const QString path = folder.filePath(QStringLiteral("sin-nombres.csv"));
    QFile file(path);
    // write() returns the number of bytes taken, so a partial write counts as a failure. The file
    // is flushed and closed when the object goes out of scope, before the caller hands the path to
    // the window.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) return {};
    return path;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the rows for the slot of the same name, which is then run once for
// each row. Test state lives in local Harness objects; the two members are what the whole run
// shares.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fixedWindow();
    void layoutPlaces_data();
    void layoutPlaces();
    void fixedTextsAndFonts();
    void layoutFamiliesAreTheFontsTheirNamesDraw_data();
    void layoutFamiliesAreTheFontsTheirNamesDraw();
    void toolbar();

    void runFillsEveryLabelAndCell();
    void unsuccessfulRunChangesNothing_data();
    void unsuccessfulRunChangesNothing();
    void secondRunShowsOnlyTheSecondFile();
    void chartFollowsTheShownGrid();
    void partialResultShowsTheOtherMethods();
    void decimalCommaLocale();
    void fileNameThatIsNotUtf8Opens();
    void specialFilesAreRefusedWithoutWaiting_data();
    void specialFilesAreRefusedWithoutWaiting();

    void dispatch_data();
    void dispatch();
    void unknownKeysDoNothing_data();
    void unknownKeysDoNothing();
    void buttonsDispatchTheirKeys();
    void saveWritesTheShownGrid();
    void saveNeverReplacesTheDataFile();
    void printHandsTheWindowImageToThePrinter();
    void exitEndsTheEventLoop();
    void droppedFileIsAnalysed();

    void dailySeriesShowsItsAnnualMaxima();
    void unnamedColumnsAreAskedFor_data();
    void unnamedColumnsAreAskedFor();
    void readOptionsReadTheFileAgain();

private:
    // Receives the URLs that the program asks the desktop to open. QDesktopServices keeps a
    // pointer to this object between initTestCase and cleanupTestCase, so it has to be a member
    // and not a local.
    UrlRecorder urls_;
    // The folder is deleted with the test object, after the last test, so the path handed over in
    // initTestCase stays usable throughout.
    QTemporaryDir settingsDir_;
};

void MainWindowTest::initTestCase() {
    QVERIFY(settingsDir_.isValid());
    startLikeTheProgram(settingsDir_.path());
    // Redirects QDesktopServices::openUrl for these schemes to the recorder's "open" slot. No
    // browser or file viewer starts during the tests, and the help key can be checked by counting
    // the URLs received.
    for (const char* scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls_, "open");
}

void MainWindowTest::cleanupTestCase() {
    // The handlers must go before urls_ is destroyed, or QDesktopServices would keep a pointer to
    // an object that no longer exists.
    for (const char* scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Qt Test calls this after every test function and after each row of a data-driven one. dispatch
// relies on it: its rows expect 0 or 1 opened URLs, counted from an empty list.
void MainWindowTest::cleanup() { urls_.opened.clear(); }

void MainWindowTest::fixedWindow() {
    Harness h;
    const MainWindow& w = h.window;
    QCOMPARE(w.objectName(), QStringLiteral("Form1"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvalia 2.0"));
    QCOMPARE(w.size(), QSize(993, 535));
    // Equal minimum and maximum sizes are what keep the window from being resized; size() alone
    // would also pass for a window that the user can stretch.
    QCOMPARE(w.minimumSize(), QSize(993, 535));
    QCOMPARE(w.maximumSize(), QSize(993, 535));
    QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!w.windowIcon().isNull());
    // The colours are compared by palette role and not as fixed values, so the checks hold under
    // any colour scheme. The value cells take the highlighted text colour as background, while the
    // period column takes the button colour like the window itself.
    QCOMPARE(w.palette().color(QPalette::Window), w.palette().color(QPalette::Button));
    QCOMPARE(h.label("Gumbel0")->palette().color(QPalette::Window),
             w.palette().color(QPalette::HighlightedText));
    QCOMPARE(h.label("Tr0")->palette().color(QPalette::Window),
             w.palette().color(QPalette::Button));

    // Before the first analysis: empty values, blank chart, nothing to save.
    QVERIFY(!h.button("tguardar")->isEnabled());
    for (const char* key : {"tabrir", "timprimir", "tayuda", "tsalir"})
        QVERIFY2(h.button(key)->isEnabled(), key);
    // The range includes Label12, so the path is checked to be empty along with the five
    // statistics.
    for (int i = 12; i <= 17; ++i) QCOMPARE(h.text(QStringLiteral("Label%1").arg(i)), QString());
    // Starts at 1 because column 0 is "Tr", whose return periods are fixed texts that are there
    // before any analysis.
    for (int c = 1; c < 5; ++c)
        for (int r = 0; r < 9; ++r)
            QCOMPARE(h.text(QString::fromLatin1(kColumns[c]) + QString::number(r)), QString());
    for (int i = 0; i < 5; ++i) QCOMPARE(h.text(QStringLiteral("EQ%1").arg(i)), QString());
    // The reference takes its size and pixel ratio from the chart, so the test also works on a
    // scaled display. Images of different formats compare unequal, so RGB32 here states the
    // chart's own format as well.
    QImage white(w.chart().image().size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    white.setDevicePixelRatio(w.chart().image().devicePixelRatio());
    QCOMPARE(w.chart().image(), white);
}

void MainWindowTest::layoutPlaces_data() {
    // Places in twips within the client area, 15 to the pixel.
    QTest::addColumn<QString>("name");
    // QRect serves here as a holder for four twip numbers: left, top, width and height.
    // layoutPlaces converts them to pixels.
    QTest::addColumn<QRect>("twips");
    // The name is used twice, as the row's tag in the test output and as the object name that
    // layoutPlaces searches for.
    auto row = [](const char* name, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h);
    };
    row("Toolbar1", 0, 0, 3375, 1080);
    row("Label1", 6360, 240, 8055, 735);
    row("Image2", 240, 6480, 1350, 1350);
    row("Image1", 1560, 6480, 5865, 1350);
    row("Frame1", 0, 1200, 6135, 5175);
    row("Label12", 0, 1560, 6090, 255);
    row("Label4", 240, 2160, 2655, 255);
    row("Label13", 3000, 2160, 1650, 255);
    row("Label8", 240, 3120, 2655, 255);
    row("Label17", 3000, 3120, 1650, 255);
    row("Label21", 240, 3840, 975, 255);
    row("Label25", 4080, 3840, 975, 255);
    // The grid can be checked from a few cells because its steps are regular: rows are 240 twips
    // apart, so from 4080 row 4 lies at 5040 and row 8 at 6000. The cells are 255 high, one pixel
    // more than the step.
    row("Tr0", 240, 4080, 975, 255);
    row("LPIII4", 2160, 5040, 975, 255);
    row("MEDIA8", 4080, 6000, 975, 255);
    row("Graf", 7200, 1545, 7215, 4335);
    row("EQ0", 6600, 1440, 495, 255);
    row("EQ4", 6600, 5775, 495, 255);
    row("Image3", 6120, 1320, 555, 4860);
    row("Recley0", 8880, 1200, 300, 195);
    row("Recley2", 11760, 1200, 300, 195);
}

void MainWindowTest::layoutPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    Harness h;
    auto* widget = h.window.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // geometry() would be relative to the parent, and a control may sit inside a frame. mapTo
    // gives the place within the window, which is what the table lists.
    const QRect place(widget->mapTo(&h.window, QPoint(0, 0)), widget->size());
    // The four numbers are divided separately. Graf, for example, goes from (7200, 1545, 7215,
    // 4335) to (480, 103, 481, 289). The rows hold multiples of 15, so the integer division loses
    // nothing; a new row should keep to that.
    QCOMPARE(place, QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
}

void MainWindowTest::layoutFamiliesAreTheFontsTheirNamesDraw_data() {
    QTest::addColumn<QString>("layoutFamily");
    QTest::addColumn<QString>("installed");
    // The installed names are asked for at run time, as they depend on the fonts of the machine.
    // The rows pair each of them with the layout's name that it stands in for.
    const orvalia::ui::LayoutFamilies families = orvalia::ui::installedLayoutFamilies();
    QTest::newRow("MS Sans Serif") << QStringLiteral("MS Sans Serif") << families.msSansSerif;
    QTest::newRow("Arial") << QStringLiteral("Arial") << families.arial;
    QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << families.timesNewRoman;
}

void MainWindowTest::layoutFamiliesAreTheFontsTheirNamesDraw() {
    // The family named up front is an installed one, and the font Qt's own
    // substitution gives for the layout's name, in every style the window uses.
    QFETCH(QString, layoutFamily);
    QFETCH(QString, installed);
    QVERIFY2(QFontDatabase::families().contains(installed), qPrintable(installed));
    for (const bool bold : {false, true}) {
        for (const qreal points : {8.25, 9.75, 12.0}) {
            // The first font asks for the layout's name and leaves the choice to Qt's
            // substitution; the second names the installed family directly. Both then get the same
            // size and weight, so the family is the one thing that can make them differ.
            QFont byLayout(layoutFamily);
            QFont byInstalled(installed);
            for (QFont* font : {&byLayout, &byInstalled}) {
                font->setPointSizeF(points);
                font->setBold(bold);
            }
            // QFont returns what was requested, whereas QFontInfo tells what was really matched.
            // Comparing the QFont families would just compare the two different names.
            const QFontInfo expected(byLayout), shown(byInstalled);
            QCOMPARE(shown.family(), expected.family());
            QCOMPARE(shown.styleName(), expected.styleName());
            QCOMPARE(shown.pixelSize(), expected.pixelSize());
            // Equal text widths show that the two fonts also measure alike, which decides whether
            // a label's text fits its fixed width. The sample mixes letters and digits.
            QCOMPARE(QFontMetrics(byInstalled).horizontalAdvance(QStringLiteral("Periodo 1000")),
                     QFontMetrics(byLayout).horizontalAdvance(QStringLiteral("Periodo 1000")));
        }
    }
}

void MainWindowTest::fixedTextsAndFonts() {
    Harness h;
    QLabel* heading = h.label("Label1");
    // The comparison is exact, including the two spaces before "y".
    QCOMPARE(heading->text(),
             QStringLiteral("Análisis estadístico empleando las distribuciones Gumbel, "
                            "Log-Pearson Tipo III  y SQRT-ETmax"));
    QVERIFY(heading->wordWrap());
    // alignment() also carries the vertical flags, so the horizontal part has to be masked out
    // before it is compared.
    QCOMPARE(heading->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QFont hf = heading->font();
    QVERIFY(hf.bold() && hf.italic() && hf.underline());
    QCOMPARE(hf.pointSizeF(), 12.0);
    // This checks the font that is drawn, not the name asked for, so the test needs the Liberation
    // fonts to be installed and chosen by the substitution.
    QCOMPARE(QFontInfo(hf).family(), QStringLiteral("Liberation Sans"));

    QCOMPARE(QFontInfo(h.label("Label13")->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(h.label("Label13")->font().pointSizeF(), 9.75);
    QCOMPARE(h.label("Gumbel0")->font().pointSizeF(), 8.25);
    QCOMPARE(QFontInfo(h.label("Label23")->font()).family(), QStringLiteral("Liberation Serif"));
    QVERIFY(h.label("Label23")->font().bold());
    QCOMPARE(h.label("Label4")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // One period for each grid row in ascending order, so row 8 is the 1000-year row that the
    // chart tests read to find the scale.
    const QStringList periods = {"2", "5", "10", "25", "50", "100", "200", "500", "1000"};
    for (int r = 0; r < 9; ++r) QCOMPARE(h.text(QStringLiteral("Tr%1").arg(r)), periods[r]);
    QCOMPARE(h.text("Label4"), QStringLiteral("Número de Datos ="));
    QCOMPARE(h.text("Label6"), QStringLiteral("Desviación Estándar ="));
    QCOMPARE(h.text("Label26"), QStringLiteral(" Log Person III"));
    QCOMPARE(h.text("Label3"), QStringLiteral("Periodo de retorno (años) - Escala Logarítmica"));
    // Image3 is looked up by its own type because it is a TurnedLabel.
    QCOMPARE(h.window.findChild<orvalia::ui::TurnedLabel*>("Image3")->text(),
             QStringLiteral("Caudal o precipitación según la información cargada"));
    const QStringList ticks = {"0", "2", "10", "50", "100", "500", "1000"};
    for (int i = 0; i < 7; ++i) QCOMPARE(h.text(QStringLiteral("ETR%1").arg(i)), ticks[i]);
    QVERIFY(!h.text("Label30").isEmpty() && !h.text("Label31").isEmpty());

    const QList<QColor> swatches = {QColor(0, 0, 0), QColor(0, 128, 0), QColor(192, 0, 0)};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(h.label(QStringLiteral("Recley%1").arg(i))->palette().color(QPalette::Window),
                 swatches[i]);

    // Every control lies inside the client area.
    for (const QWidget* child :
         h.window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(h.window.rect().contains(child->geometry()), qPrintable(child->objectName()));
}

void MainWindowTest::toolbar() {
    Harness h;
    struct Expected {
        const char* key;
        const char* caption;
        const char* tooltip;
    };
    // The tooltip names the command's keyboard shortcut.
    const Expected expected[] = {
        {"tabrir", "Abrir", "Abrir el archivo de datos (Ctrl+O)"},
        {"tguardar", "Guardar", "Guardar los resultados (Ctrl+S)"},
        {"timprimir", "Imprimir", "Imprimir la pantalla de resultados (Ctrl+P)"},
        {"tayuda", "Ayuda", "Ayuda del programa (F1)"},
        {"tsalir", "Salir", "Salir del programa (Ctrl+Q)"}};
    // Starts at -1 so that a first button at x = 0 still counts as further right. The comparison
    // is strict, so the buttons must follow each other in the order of the table without sharing a
    // left edge.
    int previousLeft = -1;
    for (const Expected& e : expected) {
        QToolButton* b = h.button(e.key);
        QVERIFY2(b != nullptr, e.key);
        QCOMPARE(b->text(), QString::fromUtf8(e.caption));
        QCOMPARE(b->toolTip(), QString::fromUtf8(e.tooltip));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(b->iconSize(), QSize(48, 48));
        QCOMPARE(b->parentWidget()->objectName(), QStringLiteral("Toolbar1"));
        QVERIFY(b->x() > previousLeft);
        previousLeft = b->x();
        QVERIFY(b->parentWidget()->rect().contains(b->geometry()));

        // The disabled picture is a grey copy of the coloured one.
        const QImage normal = b->icon().pixmap(QSize(48, 48), QIcon::Normal).toImage();
        const QImage grey = b->icon().pixmap(QSize(48, 48), QIcon::Disabled).toImage();
        // The two flags accumulate in opposite ways: one coloured pixel is enough to set the
        // first, while one pixel that is not grey clears the second for good.
        bool coloured = false, allGrey = true;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const QColor n = normal.pixelColor(x, y), g = grey.pixelColor(x, y);
                // Fully transparent pixels are left out, since their colour is not seen and could
                // make a grey icon count as coloured.
                coloured |= n.alpha() > 0 && (n.red() != n.green() || n.green() != n.blue());
                allGrey &= g.red() == g.green() && g.green() == g.blue();
                // Equal alpha at every pixel means that the grey picture keeps the shape of the
                // normal one, including soft edges; just the colour may change.
                QCOMPARE(g.alpha(), n.alpha());
            }
        QVERIFY2(coloured && allGrey, e.key);
    }
}

void MainWindowTest::runFillsEveryLabelAndCell() {
    Harness h;
    const QString path = dataPath("uno-a-diez.txt");
    const auto expected = analyse(path);
    QVERIFY(expected.ok());
    const orvalia::DisplayTexts t = shownTexts(expected.value());

    QVERIFY(h.run(path));
    // The counter shows that the dialog was opened once and not repeated; the empty message list
    // shows that a complete result is shown without comment.
    QCOMPARE(h.dialogs.dataFileAsked, 1);
    QCOMPARE(h.dialogs.messages, QStringList());
    QCOMPARE(h.text("Label12"), QDir::toNativeSeparators(path));
    QCOMPARE(h.window.currentFileName(), path);
    // The order must match the labels from Label13 on: index 0 is the count in Label13, index 1
    // the mean in Label14, and so on to the coefficient of variation in Label17.
    const std::string* statistics[] = {&t.count, &t.mean, &t.stdDev, &t.logSkew, &t.coefVariation};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(h.text(QStringLiteral("Label%1").arg(13 + i)),
                 QString::fromStdString(*statistics[i]));
    // Same order as kColumns, because the loop below uses one index for both arrays.
    const std::array<std::string, 9>* columns[] = {&t.grid.tr, &t.grid.gumbel, &t.grid.lpiii,
                                                   &t.grid.sqrt, &t.grid.media};
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 9; ++r) {
            const QString name = QString::fromLatin1(kColumns[c]) + QString::number(r);
            // Without this check a cell would also pass if the window and the expected grid were
            // both empty there.
            QVERIFY2(!h.text(name).isEmpty(), qPrintable(name));
            QCOMPARE(h.text(name), QString::fromStdString((*columns[c])[r]));
        }
    // Compares the full-precision numbers for exact equality. The texts above are rounded and
    // would hide a small difference.
    QVERIFY(h.window.lastResult()->results.quantile == expected.value().results.quantile);
    QVERIFY(h.button("tguardar")->isEnabled());
    for (int i = 0; i < 5; ++i) QVERIFY(!h.text(QStringLiteral("EQ%1").arg(i)).isEmpty());
}

void MainWindowTest::unsuccessfulRunChangesNothing_data() {
    QTest::addColumn<bool>("afterARun");
    // Nothing must change in either starting state: with a result on show the old figures have to
    // stay, and without one the window has to remain blank with saving disabled.
    QTest::addColumn<QString>("answer");  // empty: the user cancels
    QTest::newRow("cancel at start") << false << QString();
    QTest::newRow("cancel after a run") << true << QString();
    QTest::newRow("bad file at start") << false << dataPath("cinco-valores.txt");
    QTest::newRow("bad file after a run") << true << dataPath("cinco-valores.txt");
    QTest::newRow("missing file after a run") << true << dataPath("no-existe.txt");
}

void MainWindowTest::unsuccessfulRunChangesNothing() {
    QFETCH(bool, afterARun);
    QFETCH(QString, answer);
    Harness h;
    if (afterARun) QVERIFY(h.run(dataPath("uno-a-diez.txt")));
    // Taken after the optional first run and right before the key press, so whatever differs later
    // was caused by the unsuccessful run.
    const Snapshot before = snapshot(h);

    h.dialogs.dataFile = answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    h.window.onToolbarButton(QStringLiteral("tabrir"));

    compareSnapshots(snapshot(h), before);
    if (answer.isEmpty()) {
        QCOMPARE(h.dialogs.messages, QStringList());
    } else {
        // The expected message comes from analysing the same file directly. The window must show
        // the library's description as it is, as a single message with nothing added.
        const auto failure = analyse(answer);
        QVERIFY(!failure.ok());
        QCOMPARE(h.dialogs.messages,
                 QStringList{QString::fromStdString(orvalia::describe(failure.error()))});
    }
}

// A window that has shown another file first must end up equal to one that has not. A text, curve
// or scale left over from the first file would show up as a difference.
void MainWindowTest::secondRunShowsOnlyTheSecondFile() {
    Harness twice, once;
    QVERIFY(twice.run(dataPath("caudales-doce.txt")));
    QVERIFY(twice.run(dataPath("uno-a-diez.txt")));
    QVERIFY(once.run(dataPath("uno-a-diez.txt")));
    compareSnapshots(snapshot(twice), snapshot(once));
}

void MainWindowTest::partialResultShowsTheOtherMethods() {
    // Too little variation for SQRT-ET max: Gumbel and Log-Pearson III still shown.
    Harness h;
    const QString path = dataPath("poca-variacion.txt");
    QVERIFY(h.run(path));
    const auto expected = analyse(path).value();
    // Confirms that the data file really produces the partial case. Otherwise the checks for empty
    // cells would test something else.
    QVERIFY(!expected.available(orvalia::kSqrtEtMax));
    const orvalia::DisplayTexts t = shownTexts(expected);
    for (int r = 0; r < orvalia::kPeriodCount; ++r) {
        QCOMPARE(h.text(QStringLiteral("SQRT%1").arg(r)), QString());
        // The MEDIA column stays empty too when one of the methods is missing, even though the
        // other two have values.
        QCOMPARE(h.text(QStringLiteral("MEDIA%1").arg(r)), QString());
        QCOMPARE(h.text(QStringLiteral("Gumbel%1").arg(r)),
                 QString::fromStdString(t.grid.gumbel[r]));
        QVERIFY(!h.text(QStringLiteral("LPIII%1").arg(r)).isEmpty());
    }
    QVERIFY(h.button("tguardar")->isEnabled());
    // One message, after the results are on show, naming the method and the reason.
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY(h.dialogs.messages[0].startsWith(QStringLiteral("No se pudo ajustar SQRT-ET max: ")));
    QVERIFY(h.dialogs.messages[0].contains(QStringLiteral("coeficiente de variación")));

    // The scale comes from the largest 1000-year value shown; no SQRT-ET max curve.
    const char sep = orvalia::ui::localeDecimalSeparator();
    // Row 8 is the 1000-year row. The values are parsed back from the displayed texts, with the
    // separator they were written with, so the expected scale starts from the rounded number that
    // the user sees.
    const double largest = std::max(orvalia::parseNumber(t.grid.gumbel[8], sep).value(),
                                    orvalia::parseNumber(t.grid.lpiii[8], sep).value());
    // Rounds down to a multiple of 10 and adds 10, so the top lies strictly above the value: 123.4
    // gives 130, and an exact 120 also gives 130. A curve that ends at the largest value therefore
    // stays below the upper edge.
    const double top = std::floor(largest / 10) * 10 + 10;
    QCOMPARE(h.text("EQ0"),
             QString::fromStdString(orvalia::formatNumber(top, orvalia::kAxisPattern, sep)));
    const QImage& chart = h.window.chart().image();
    // Searches the chart for one pixel of the method's exact colour. The break leaves the inner
    // loop, and the flag in the outer condition ends the search.
    bool sqrtColour = false;
    for (int y = 0; y < chart.height() && !sqrtColour; ++y)
        for (int x = 0; x < chart.width(); ++x)
            if (chart.pixelColor(x, y) == orvalia::ui::kCurveColours[orvalia::kSqrtEtMax]) {
                sqrtColour = true;
                break;
            }
    QVERIFY(!sqrtColour);
    // The counterpart of the search above: finding this colour shows that curves were drawn and
    // that the search can see them, so the missing SQRT colour is not due to an empty chart.
    bool lp3Colour = false;
    for (int y = 0; y < chart.height() && !lp3Colour; ++y)
        for (int x = 0; x < chart.width(); ++x)
            if (chart.pixelColor(x, y) == orvalia::ui::kCurveColours[orvalia::kLogPearson3]) {
                lp3Colour = true;
                break;
            }
    QVERIFY(lp3Colour);
}

void MainWindowTest::chartFollowsTheShownGrid() {
    Harness h;
    const QString path = dataPath("caudales-doce.txt");
    QVERIFY(h.run(path));
    const auto expected = analyse(path).value();
    const char sep = orvalia::ui::localeDecimalSeparator();

    // The top of the scale: the next multiple of 10 above the shown SQRT(8).
    const double shown = orvalia::parseNumber(shownTexts(expected).grid.sqrt[8], sep).value();
    const double top = std::floor(shown / 10) * 10 + 10;
    // Heights of the scale labels from the top down. With a top of 130 they would stand for 130,
    // 97.5, 65 and 32.5; the zero at the bottom is checked separately because it is a plain "0"
    // without the axis pattern.
    const double fractions[] = {1, 0.75, 0.5, 0.25};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(h.text(QStringLiteral("EQ%1").arg(i)),
                 QString::fromStdString(
                     orvalia::formatNumber(top * fractions[i], orvalia::kAxisPattern, sep)));
    QCOMPARE(h.text("EQ4"), QStringLiteral("0"));

    // The curves come from the full-precision results on that scale.
    orvalia::ui::FrequencyChart reference;
    // The geometry has to be set before drawing, because the size of the image follows from it and
    // images of different sizes are not equal.
    reference.setGeometry(h.window.chart().geometry());
    // Two sources meet here: the curves use the unrounded results, while the scale's top comes
    // from the rounded text. A chart drawn from the displayed cells would differ wherever rounding
    // moves a curve by a pixel.
    reference.draw(expected.results, top);
    QCOMPARE(h.window.chart().image(), reference.image());
}

void MainWindowTest::decimalCommaLocale() {
    const QString path = dataPath("caudales-doce.txt");
    // The separator comes from LC_ALL, LC_NUMERIC and LANG, as for orvalia-cli.
    const bool hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
    // array both for an unset and for an empty variable, and the two must be restored differently.
    const QByteArray lcAll = qgetenv("LC_ALL");
    // A guard is needed because a failing QVERIFY or QCOMPARE returns at once. Without it, the
    // comma locale would remain in force for the tests that follow.
    const auto restore =
        qScopeGuard([&] { hadLcAll ? qputenv("LC_ALL", lcAll) : qunsetenv("LC_ALL"); });
    Harness point;
    qputenv("LC_ALL", "es_419.UTF-8");  // Latin American Spanish writes a point
    QVERIFY(point.run(path));
    QVERIFY(point.text("Label14").contains(QLatin1Char('.')));

    qputenv("LC_ALL", "es_ES.UTF-8");
    QCOMPARE(orvalia::ui::localeDecimalSeparator(), ',');
    Harness comma;
    QVERIFY(comma.run(path));
    // The separator is given as ',' outright, so this expectation does not depend on the locale
    // lookup that is being tested.
    const auto expected = orvalia::displayTexts(
        orvalia::analyzeFile(QFile::encodeName(path).toStdString()).value(), ',');
    QCOMPARE(comma.text("Label14"), QString::fromStdString(expected.mean));
    QVERIFY(comma.text("Label14").contains(QLatin1Char(',')));
    QCOMPARE(comma.text("SQRT8"), QString::fromStdString(expected.grid.sqrt[8]));
    // The scale is read back with the same separator: the same chart as with a point.
    QCOMPARE(comma.text("EQ1"),
             QString(point.text("EQ1")).replace(QLatin1Char('.'), QLatin1Char(',')));
    // If the comma had not been understood when the texts were read back, the top of the scale
    // would come out differently, and with it the height of the curves.
    QCOMPARE(comma.window.chart().image(), point.window.chart().image());
}

void MainWindowTest::fileNameThatIsNotUtf8Opens() {
    // "caño.txt" written under a Latin-1 locale: the ñ is the single byte 0xF1, which
    // Qt's text of the name turns into U+FFFD.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The escape ends by itself after F1, because "o" is not a hexadecimal digit. The name is kept
    // as bytes from here on, since its text form has already lost the ñ.
    const QByteArray name = QFile::encodeName(dir.path()) + "/ca\xF1o.txt";
    QFile source(dataPath("uno-a-diez.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray values = source.readAll();
    {
        // The file is created through the system call because that takes the name's bytes
        // unchanged; QFile would take a text and encode it again. O_EXCL makes the call fail if
        // the name already exists.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        // The result is stored so that the descriptor is closed before QVERIFY, which returns from
        // the test on a failure.
        const bool written = ::write(fd, values.constData(),
                                     static_cast<std::size_t>(values.size())) == values.size();
        ::close(fd);
        QVERIFY(written);
    }
    const QString asText = QFile::decodeName(name);
    QVERIFY(asText.contains(QChar::ReplacementCharacter));
    QVERIFY(QFile::encodeName(asText) != name);  // the text alone would not open it
    // Analysed from the bytes in memory, so the expected count does not depend on opening a file
    // with this difficult name.
    const QString expectedCount = QString::fromStdString(
        shownTexts(orvalia::analyzeData(values.toStdString()).value()).count);

    // As Qt's open dialog gives it: the name as text.
    {
        Harness h;
        // The text contains the replacement character and does not encode back to the file's name,
        // so the window has to find the real file from it. currentLocalFileName() gives the bytes
        // of the file it settled on, which the next check compares.
        QVERIFY(h.run(asText));
        QCOMPARE(h.window.currentLocalFileName(), name);
        QCOMPARE(h.text("Label12"), QDir::toNativeSeparators(asText));
        QCOMPARE(h.text("Label13"), expectedCount);
        QCOMPARE(h.dialogs.messages, QStringList());
    }
    // By its bytes, as the command line gives it.
    {
        Harness h;
        QVERIFY(h.window.runAnalysisOnLocalFile(name));
        QCOMPARE(h.window.currentLocalFileName(), name);
    }
    // Dropped from a file manager, whose URL carries the byte percent-encoded.
    {
        Harness h;
        // The slashes are excluded from the encoding so that the path keeps its parts; the single
        // byte becomes %F1. fromEncoded takes the text as already encoded and does not escape the
        // percent sign again.
        const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
        QVERIFY(url.isValid());
        QMimeData data;
        data.setUrls({url});
        QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&h.window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&h.window, &drop);
        // QTRY_COMPARE keeps the event loop running and repeats the comparison until it holds or
        // time runs out, so the analysis may start after the drop event has returned. The count
        // below is then ready to be read.
        QTRY_COMPARE(h.window.currentLocalFileName(), name);
        QCOMPARE(h.text("Label13"), expectedCount);
    }
}

void MainWindowTest::specialFilesAreRefusedWithoutWaiting_data() {
    // "fifo" and "link" tell the test what to create, while "/dev/null" is used as the path
    // itself. The second column is the word that the message must contain for that kind of file.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("FIFO without a writer") << QStringLiteral("fifo") << QStringLiteral("tubería");
    QTest::newRow("device") << QStringLiteral("/dev/null") << QStringLiteral("dispositivo");
    QTest::newRow("link to a FIFO") << QStringLiteral("link") << QStringLiteral("tubería");
}

void MainWindowTest::specialFilesAreRefusedWithoutWaiting() {
    // Reading a FIFO that nobody writes would wait for ever: the test would hang.
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = kind;
    if (kind != QLatin1String("/dev/null")) {
        path = dir.filePath(QStringLiteral("tubo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    }
    if (kind == QLatin1String("link")) {
        const QString link = dir.filePath(QStringLiteral("datos.txt"));
        // The link's target is relative and is resolved from the folder of the link, where the
        // FIFO was just made. The file is called datos.txt, so neither the name nor its ending
        // gives away what lies behind it.
        QCOMPARE(::symlink("tubo", QFile::encodeName(link).constData()), 0);
        path = link;
    }
    Harness h;
    // A good run comes first, so there is a result on show that the refusal could damage. The
    // messages are cleared afterwards so that the count below covers the refused file alone.
    QVERIFY(h.run(dataPath("uno-a-diez.txt")));
    const Snapshot before = snapshot(h);
    h.dialogs.messages.clear();

    QVERIFY(!h.window.runAnalysisOn(path));
    QCOMPARE(h.dialogs.messages.size(), 1);
    const QString message = h.dialogs.messages.constFirst();
    // For the link, the path in the message is that of the link the user chose and not that of the
    // FIFO behind it.
    QVERIFY2(message.contains(said) && message.contains(QStringLiteral("no un archivo normal")) &&
                 message.contains(QDir::toNativeSeparators(path)),
             qPrintable(message));
    compareSnapshots(snapshot(h), before);
}

void MainWindowTest::dispatch_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("dataFileAsked");
    QTest::addColumn<int>("reportFileAsked");
    QTest::addColumn<int>("printerAsked");
    QTest::addColumn<int>("urlsOpened");
    // In these rows just one counter is 1, so a key that triggered a second command would fail as
    // well. "tsalir" has no row here because it closes the window; exitEndsTheEventLoop covers it.
    QTest::newRow("tabrir") << "tabrir" << 1 << 0 << 0 << 0;
    QTest::newRow("tguardar") << "tguardar" << 0 << 1 << 0 << 0;
    QTest::newRow("timprimir") << "timprimir" << 0 << 0 << 1 << 0;
    QTest::newRow("tayuda") << "tayuda" << 0 << 0 << 0 << 1;
}

void MainWindowTest::dispatch() {
    QFETCH(QString, key);
    QFETCH(int, dataFileAsked);
    QFETCH(int, reportFileAsked);
    QFETCH(int, printerAsked);
    QFETCH(int, urlsOpened);
    Harness h;
    // Calls the dispatcher directly, past the buttons. That is why "tguardar" asks for a report
    // file here although no analysis has run and its button is disabled.
    h.window.onToolbarButton(key);
    QCOMPARE(h.dialogs.dataFileAsked, dataFileAsked);
    QCOMPARE(h.dialogs.reportFileAsked, reportFileAsked);
    QCOMPARE(h.dialogs.printerAsked, printerAsked);
    QCOMPARE(urls_.opened.size(), urlsOpened);
    // The guard is needed because constFirst() requires a list that is not empty, and three of the
    // four rows open no URL.
    if (urlsOpened)
        QCOMPARE(urls_.opened.constFirst(),
                 QUrl(QStringLiteral("https://orvalia.example/ayuda.html")));
    QCOMPARE(h.dialogs.messages, QStringList());
    QVERIFY(h.window.isVisible());
}

void MainWindowTest::unknownKeysDoNothing_data() {
    QTest::addColumn<QString>("key");
    // Keys are matched exactly: other capitals, a space before or after, extra characters, the
    // empty text and the visible captions must all be ignored. Such a key must not reach a command
    // that is merely similar.
    for (const char* key : {"Tabrir", "TABRIR", "tabrir ", " tsalir", "tSalir", "", "tnuevo",
                            "tsalir2", "Abrir", "Salir"})
        QTest::newRow(key[0] ? key : "empty") << QString::fromLatin1(key);
}

void MainWindowTest::unknownKeysDoNothing() {
    QFETCH(QString, key);
    Harness h;
    const Snapshot before = snapshot(h);
    h.window.onToolbarButton(key);
    QCOMPARE(h.dialogs.questionsAsked(), 0);
    QCOMPARE(h.dialogs.messages, QStringList());
    QCOMPARE(urls_.opened.size(), 0);
    QVERIFY(h.window.isVisible());
    compareSnapshots(snapshot(h), before);
}

void MainWindowTest::buttonsDispatchTheirKeys() {
    Harness h;
    // A disabled "Guardar" takes no click.
    QTest::mouseClick(h.button("tguardar"), Qt::LeftButton);
    // The same key reaches the save command when it is dispatched directly, so it is the disabled
    // button that stops the click here.
    QCOMPARE(h.dialogs.reportFileAsked, 0);

    h.dialogs.dataFile = dataPath("uno-a-diez.txt");
    QTest::mouseClick(h.button("tabrir"), Qt::LeftButton);
    QCOMPARE(h.dialogs.dataFileAsked, 1);
    // Checked right after the click without waiting: the run has to be finished, and saving
    // enabled, by the time the click returns. The second click on "Guardar" depends on that.
    QVERIFY(h.button("tguardar")->isEnabled());
    QTest::mouseClick(h.button("tguardar"), Qt::LeftButton);
    QCOMPARE(h.dialogs.reportFileAsked, 1);
    QTest::mouseClick(h.button("timprimir"), Qt::LeftButton);
    QCOMPARE(h.dialogs.printerAsked, 1);
    QTest::mouseClick(h.button("tayuda"), Qt::LeftButton);
    QCOMPARE(urls_.opened.size(), 1);
}

void MainWindowTest::saveWritesTheShownGrid() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    const QString data = dataPath("caudales-doce.txt");
    QVERIFY(h.run(data));
    const QString report = dir.filePath(QStringLiteral("informe.txt"));
    h.dialogs.reportFile = report;
    h.window.onToolbarButton(QStringLiteral("tguardar"));
    QCOMPARE(h.dialogs.messages, QStringList());

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected report is built from an analysis made outside the window and with the separator
    // now in force, then compared byte for byte, line ends included.
    const std::string expected = orvalia::buildReport(shownTexts(analyse(data).value()).grid,
                                                      orvalia::ui::localeDecimalSeparator());
    QCOMPARE(file.readAll(), QByteArray::fromStdString(expected));

    // The next save dialog starts with the name chosen last.
    h.dialogs.reportFile.reset();
    // Opens the save dialog once more without an answer, just to record the name it starts with.
    // The first recorded name is empty because nothing had been saved before.
    h.window.onToolbarButton(QStringLiteral("tguardar"));
    QCOMPARE(h.dialogs.reportStartNames.size(), 2);
    QCOMPARE(h.dialogs.reportStartNames.at(0), QString());
    // Comparing QFileInfo objects asks whether both names refer to the same file, so a different
    // spelling of the path is accepted.
    QCOMPARE(QFileInfo(h.dialogs.reportStartNames.at(1)), QFileInfo(report));
}

void MainWindowTest::saveNeverReplacesTheDataFile() {
    // The save dialog opens in the data folder with the *.txt filter: the data
    // file's own name is one Enter away.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("caudales.txt"));
    // Works on a copy in a temporary folder, so a save that did overwrite its data file would not
    // destroy the shared test data.
    QVERIFY(QFile::copy(dataPath("caudales-doce.txt"), data));
    QFile original(data);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray values = original.readAll();
    original.close();
    const QString link = dir.filePath(QStringLiteral("enlace.txt"));
    // The link gives the data file a second name. Comparing the path texts would not notice that
    // they are the same file.
    QVERIFY(QFile::link(data, link));

    Harness h;
    QVERIFY(h.run(data));
    const QString earlier = dir.filePath(QStringLiteral("informe.txt"));
    // A normal save first: it shows that saving works in this folder, and it sets the start name
    // that the refused choices must not replace.
    h.dialogs.reportFile = earlier;
    h.window.onToolbarButton(QStringLiteral("tguardar"));
    QCOMPARE(h.dialogs.messages, QStringList());

    for (const QString& chosen : {data, link}) {
        h.dialogs.messages.clear();
        h.dialogs.reportFile = chosen;
        h.window.onToolbarButton(QStringLiteral("tguardar"));
        QCOMPARE(h.dialogs.messages.size(), 1);
        QVERIFY2(h.dialogs.messages[0].contains(QStringLiteral("es el archivo de datos")),
                 qPrintable(h.dialogs.messages[0]));
        // Read through the original path in both rounds, so a write that went through the link
        // would be found too.
        QFile file(data);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), values);
    }
    // The dialog still starts with the report's name, not the data file's.
    h.dialogs.reportFile.reset();
    h.window.onToolbarButton(QStringLiteral("tguardar"));
    // Four dialogs so far: the good save, the two refused ones and the one just opened, whose
    // start name has index 3.
    QCOMPARE(h.dialogs.reportStartNames.size(), 4);
    QCOMPARE(h.dialogs.reportStartNames.at(3), earlier);
    // The three entries are the data file, the link and the report. Hidden and system entries are
    // listed too, so a temporary file left behind by a refused save would raise the count.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void MainWindowTest::printHandsTheWindowImageToThePrinter() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("ventana.pdf"));
    Harness h;
    QVERIFY(h.run(dataPath("uno-a-diez.txt")));
    // Stands in for the print dialog: it directs the output to a PDF file in the temporary folder,
    // so no printer is needed, and returns true as if the user had accepted.
    h.dialogs.printerAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    h.window.onToolbarButton(QStringLiteral("timprimir"));
    QCOMPARE(h.dialogs.messages, QStringList());
    QVERIFY(QFileInfo(pdf).size() > 0);

    // The image handed over is the client area, chart included.
    const QImage image = h.window.windowImage();
    // The image is in device pixels; dividing by the pixel ratio gives the logical size of the
    // window. At a ratio of 2 the image would be 1986 by 1070.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(993, 535));
    const QRect graf = h.window.chart().geometry();
    // The retained drawing starts inside the chart's border, so the offset of the contents
    // rectangle has to be added to the corner of the widget.
    const QPoint inside = graf.topLeft() + h.window.chart().contentsRect().topLeft();
    // The position is scaled to device pixels, while the size is taken as it is because the
    // chart's image is measured in device pixels already.
    const QImage chartPart =
        image.copy(QRect(inside * image.devicePixelRatio(), h.window.chart().image().size()));
    // Both sides are converted to one format, since images with the same pixels in different
    // formats would not compare equal.
    QCOMPARE(chartPart.convertToFormat(QImage::Format_RGB32),
             h.window.chart().image().convertToFormat(QImage::Format_RGB32));
}

void MainWindowTest::exitEndsTheEventLoop() {
    Harness h;
    // The call is queued and runs once exec() has started. An exit requested before the loop is
    // running would have no effect on it.
    QTimer::singleShot(0, &h.window, [&h] { h.window.onToolbarButton(QStringLiteral("tsalir")); });
    // Should "Salir" not end the loop, this ends it with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The code 99 differs from the 0 expected below, so a loop ended by the timer fails the test
    // after five seconds instead of hanging it.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!h.window.isVisible());
    QCOMPARE(h.dialogs.questionsAsked(), 0);
    QCOMPARE(h.dialogs.messages, QStringList());
}

void MainWindowTest::droppedFileIsAnalysed() {
    Harness h;
    const QString path = dataPath("uno-a-diez.txt");
    // sendEvent delivers the event at once, so the mime data may be a local object. The lambda
    // returns whether the window accepts the drag, which is decided before any file is dropped.
    auto enter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(500, 300), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&h.window, &event);
        return event.isAccepted();
    };
    QVERIFY(enter({QUrl::fromLocalFile(path)}));
    QVERIFY(
        !enter({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dataPath("caudales-doce.txt"))}));
    // Refused cases: two files at once just above, an address that is not a local file here, and a
    // folder in the next check.
    QVERIFY(!enter({QUrl(QStringLiteral("https://example.org/datos.txt"))}));
    QVERIFY(!enter({QUrl::fromLocalFile(QStringLiteral(ORVALIA_UI_TEST_DATA))}));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&h.window, &drop);
    QTRY_COMPARE(h.text("Label12"), QDir::toNativeSeparators(path));
    QCOMPARE(h.text("Label13"), QString::fromStdString(shownTexts(analyse(path).value()).count));
    // The path comes from the drop itself, so the file dialog must not appear.
    QCOMPARE(h.dialogs.questionsAsked(), 0);
}

void MainWindowTest::dailySeriesShowsItsAnnualMaxima() {
    // The window shows the maxima used as a file of them would, one per line; the
    // message says how the series was read.
    Harness h;
    QVERIFY(h.run(dataPath(kDaily)));
    // The two files have different names but must give the same figures, which is why figures()
    // leaves out the path. The chart is compared as well.
    QCOMPARE(figures(h), figuresOf(kDailyMaxima));
    QCOMPARE(h.window.lastResult()->record.kind, orvalia::RecordKind::Daily);
    QCOMPARE(h.dialogs.messages.size(), 1);
    // The numbers fit together: 1990-91 to 2001-02 are twelve hydrological years, and with one
    // left out, eleven maxima remain.
    QVERIFY2(h.dialogs.messages[0].contains(
                 QStringLiteral("Serie diaria reducida a 11 máximos anuales por año hidrológico "
                                "(de 1990-91 a 2001-02); se dejó fuera 1 año")),
             qPrintable(h.dialogs.messages[0]));
    QCOMPARE(h.dialogs.importRequests.size(), 0);  // its columns are named
}

void MainWindowTest::unnamedColumnsAreAskedFor_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("columns chosen") << true;
    QTest::newRow("cancel after a run") << false;
}

void MainWindowTest::unnamedColumnsAreAskedFor() {
    QFETCH(bool, accept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = writeUnnamedSeries(folder);
    QVERIFY(!path.isEmpty());
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    // The first run gives the window a result that a cancel must keep. The messages are cleared so
    // that the later check counts those of the second run alone.
    h.dialogs.messages.clear();
    const Snapshot before = snapshot(h);
    h.dialogs.importAnswer = [accept](const orvalia::ui::ImportRequest& request) {
        std::optional<orvalia::ReadOptions> chosen;
        // An empty optional stands for a cancelled dialog. It is different from accepting the
        // options unchanged.
        if (!accept) return chosen;
        chosen = request.options;
        // Columns are chosen by number, written as text and counted from 1: "2" is "dia" and "3"
        // is "medida". The columns proposed in the request count from 0, so the same two appear
        // there as 1 and 2.
        chosen->dateColumn = "2";
        chosen->valueColumn = "3";
        return chosen;
    };

    QCOMPARE(h.run(path), true);  // the earlier result stays on a cancel
    QCOMPARE(h.dialogs.importRequests.size(), 1);
    const orvalia::ui::ImportRequest& request = h.dialogs.importRequests[0];
    QCOMPARE(request.columns.names, (QStringList{QStringLiteral("estado"), QStringLiteral("dia"),
                                                 QStringLiteral("medida")}));
    // These are proposals for the dialog to start with. The names are unknown to the reader, yet
    // the date is already placed in the second column and the value in the third.
    QCOMPARE(request.columns.dateColumn, 1);
    QCOMPARE(request.columns.valueColumn, 2);
    // Why it is asked: the reader's message, with its line.
    const auto failure = analyse(path);
    QVERIFY(!failure.ok());
    QCOMPARE(request.reason, QString::fromStdString(orvalia::describe(failure.error())));
    // The options of the request are still empty at this point: the proposed columns are passed
    // separately and do not count as chosen until the dialog returns them.
    QVERIFY(request.options.dateColumn.empty() && request.options.valueColumn.empty());

    if (accept) {
        QCOMPARE(figures(h), figuresOf(kDailyMaxima));
        QCOMPARE(h.window.currentFileName(), QFileInfo(path).absoluteFilePath());
        // The window keeps the accepted options with the file. After a cancel, the other branch
        // checks that they are still empty.
        QCOMPARE(h.window.readOptions().dateColumn, std::string("2"));
        QCOMPARE(h.window.readOptions().valueColumn, std::string("3"));
    } else {
        compareSnapshots(snapshot(h), before);
        QCOMPARE(h.dialogs.messages, QStringList());
        QVERIFY(h.window.readOptions().dateColumn.empty());
    }
}

void MainWindowTest::readOptionsReadTheFileAgain() {
    Harness h;
    QVERIFY(h.run(dataPath(kDaily)));
    // Created after the first run, so it counts just the results shown by reading again.
    QSignalSpy shown(&h.window, &MainWindow::resultShown);
    auto* action = h.window.findChild<QAction*>(QStringLiteral("readOptionsAction"));
    QVERIFY(action != nullptr);

    // Calendar years: the same series gives other maxima. The dialog starts with the
    // options the file was read with and the columns of its header.
    h.dialogs.importAnswer = [](const orvalia::ui::ImportRequest& request) {
        // Starts from the options in the request, so everything except the start of the year keeps
        // the value the file was read with.
        std::optional<orvalia::ReadOptions> chosen = request.options;
        chosen->reduction.waterYearStart = 1;
        return chosen;
    };
    action->trigger();
    QCOMPARE(h.dialogs.importRequests.size(), 1);
    const orvalia::ui::ImportRequest& request = h.dialogs.importRequests[0];
    QCOMPARE(request.columns.names,
             (QStringList{QStringLiteral("fecha"), QStringLiteral("caudal (m3/s)"),
                          QStringLiteral("calidad")}));
    // The year started in month 10 for the first reading, while the answer asks for month 1. The
    // request was copied before the answer, so it still shows the old value.
    QCOMPARE(request.options.reduction.waterYearStart, 10);
    // The dialog was opened by the user and not because a reading failed, so there is no reason to
    // show; unnamedColumnsAreAskedFor checks the opposite case.
    QVERIFY(request.reason.isEmpty());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(h.window.readOptions().reduction.waterYearStart, 1);
    QCOMPARE(h.window.lastResult()->record.reduction.waterYearStart, 1);
    // With years starting in January the first label is a single year; under the hydrological
    // reading the same series began with 1990-91.
    QCOMPARE(h.window.lastResult()->record.annualMaxima.front().label, std::string("1990"));

    // A column the file does not have: the reader's message, and nothing changes.
    const Snapshot before = snapshot(h);
    h.dialogs.messages.clear();
    orvalia::ReadOptions wrong = h.window.readOptions();
    wrong.valueColumn = "7";
    QVERIFY(!h.window.setReadOptions(wrong));
    compareSnapshots(snapshot(h), before);
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY2(h.dialogs.messages[0].startsWith(QStringLiteral("Línea 3: ")),
             qPrintable(h.dialogs.messages[0]));
    // The rejected options are dropped: the window still holds those of the last good reading, so
    // a later repeat does not fail for the same reason.
    QCOMPARE(h.window.readOptions().valueColumn, std::string());
    // Still 1 from the calendar-year reading: a failed reading must not announce a result.
    QCOMPARE(shown.size(), 1);

    // Without a file on show there is nothing to read again.
    Harness empty;
    // Returns false without a message, because having no file is not treated as an error to tell
    // the user about.
    QVERIFY(!empty.window.setReadOptions(orvalia::ReadOptions{}));
    QCOMPARE(empty.dialogs.messages, QStringList());
}

// Creates the application object and runs the slots of the class. The .moc file is included below
// because the Q_OBJECT class is defined in this source file, and it has to come after that
// definition.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
