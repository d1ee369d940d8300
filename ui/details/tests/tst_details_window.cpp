// The "Análisis detallado" window, driven through its controls by object name: how
// it opens from the main window and follows it, what a control change recomputes,
// the query, the exports and their failures, the clipboard, cancelling the
// bootstrap, and the command-line screenshot.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolTip>
#include <QtTest>
#include <cmath>

#include "commands/tests/fake_dialogs.h"
#include "details_chart.h"
#include "details_report.h"
#include "details_tables.h"
#include "details_window.h"
#include "distributions_table.h"
#include "fitted_curves.h"
#include "frequency_chart.h"
#include "hypotheses_report.h"
#include "lmoment_diagram.h"
#include "main_window.h"
#include "orvalia/checks.h"
#include "orvalia/lmoments.h"
#include "orvalia/numfmt.h"
#include "orvalia/records.h"
#include "time_series_chart.h"
#include "window_wiring.h"

using orvalia::ui::ChartFileChoice;
using orvalia::ui::ChartFormat;
using orvalia::ui::DetailsChart;
using orvalia::ui::DetailsWindow;
using orvalia::ui::MainWindow;

namespace {

// The replicates of every test run: the least the analysis takes, where the
// number does not matter.
constexpr int kReplicates = orvalia::kMinReplicates;
// The most the analysis takes: a run is surely still going when the test acts on
// it, and its first progress report comes soon all the same.
constexpr int kEndlessReplicates = orvalia::kMaxReplicates;
// Enough that the catalogue's fits, many times the work of the extended analysis,
// are surely still being computed when the test acts, while the extended analysis
// before them ends soon.
constexpr int kSlowCatalogueReplicates = 5000;

// The folder comes from a macro that the build must define as a string. The path is made absolute
// because Harness::run compares it letter by letter with the file name the main window reports.
QString dataPath(const char* name) {
    return QDir(QStringLiteral(ORVALIA_UI_TEST_DATA)).absoluteFilePath(QString::fromLatin1(name));
}
// A second data folder, set by its own macro, for the files made to trouble this window: values
// outside a fitted range, three warnings at once, the hundred years of the Nile.
QString detailsDataPath(const char* name) {
    return QDir(QStringLiteral(ORVALIA_DETAILS_TEST_DATA))
        .absoluteFilePath(QString::fromLatin1(name));
}
// The examples' folder. Most tests here use caudales-rio.txt from it, whose 52 values tell its
// analysis apart from that of the twelve values of caudales-doce.txt.
QString examplePath(const char* name) {
    return QDir(QStringLiteral(ORVALIA_EXAMPLES)).absoluteFilePath(QString::fromLatin1(name));
}

// Expected texts go through the core's own formatter, so a test checks which figure stands in a
// cell and not a second idea of the rounding. The point is the default because init() sets LC_ALL
// to C; the tests that set es_ES pass a comma.
QString format(double v, std::string_view pattern, char separator = '.') {
    return QString::fromStdString(orvalia::formatNumber(v, pattern, separator));
}

// A main window with scripted dialogs and the details window wired to it. The dialogs are declared
// before the window because the window works with them: members are built in this order and
// destroyed in the reverse one, so the dialogs outlive the window. A test answers a file dialog by
// setting a field of `dialogs` before it triggers the command.
struct Harness {
    FakeDialogs dialogs;
    MainWindow main{dialogs};

    // The replicate count decides how long a run lasts. The default lets open() wait for the end;
    // a test that must act on a run in progress passes a larger count and uses pressCtrlD()
    // instead, which does not wait.
    explicit Harness(int replicates = kReplicates) {
        orvalia::ui::enableDetailsWindow(main, dialogs, replicates);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
    // Opens a file as the toolbar button does: the answer to the file dialog is laid out first,
    // the button is pressed, and the answer is withdrawn so that a later request does not find it.
    // The file name is compared as well as the result, because a result alone could belong to a
    // file opened earlier in the same test.
    bool run(const QString& path) {
        dialogs.dataFile = path;
        main.onToolbarButton(QStringLiteral("tabrir"));
        dialogs.dataFile.reset();
        return main.lastResult().has_value() && main.currentFileName() == path;
    }
    // Looks among the direct children of the main window, so it gives null before the first
    // request and again once the window has been deleted. The tests rely on both.
    DetailsWindow* details() const {
        return main.findChild<DetailsWindow*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Ctrl+D in the main window, as the user presses it there.
    void pressCtrlD() {
        // A shortcut reaches the window that is active, and after a first request that may be the
        // details window. The main window is therefore activated and waited for before the keys
        // are sent.
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main)) qWarning("the main window is not active");
        QTest::keySequence(&main, QKeySequence(QStringLiteral("Ctrl+D")));
    }
    // Ctrl+D, then the window once its run has finished.
    DetailsWindow* open() {
        // Needs an analysis in the main window first. Null stands for two failures, no window made
        // or a run not ended in time, so one QVERIFY in the caller covers both.
        pressCtrlD();
        DetailsWindow* window = details();
        if (window != nullptr && !finish(window)) return nullptr;
        return window;
    }
    // Waits for the whole run, the extended analysis and the catalogue after it, since
    // isComputing() stays true through both. It waits with qWait and not with a sleep because the
    // window needs its event loop to receive what the worker hands over. A window that is not
    // computing gives true at once; after 60 seconds the answer is false.
    static bool finish(DetailsWindow* window) {
        QElapsedTimer waited;
        waited.start();
        while (window->isComputing() && waited.elapsed() < 60'000) QTest::qWait(5);
        return !window->isComputing();
    }
    // Finds a control at any depth below the window, an action as well as a widget, by its object
    // name. The warning names the control that was not found, which the failure that follows in
    // the caller would not tell.
    template <typename T = QWidget>
    static T* child(DetailsWindow* window, const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) qWarning("no control %s", name);
        return found;
    }
    // The table must exist under that name. A cell without an item gives an empty text, which
    // differs from the "—" that the window writes where there is no figure, so the two cannot be
    // confused in a comparison. Rows and columns count from 0, headers excluded.
    static QString cell(DetailsWindow* window, const char* table, int row, int column) {
        const QTableWidgetItem* item = child<QTableWidget>(window, table)->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
};

// The extended analysis that the window should show, made by the core apart.
orvalia::ExtendedResult coreExtended(
    const orvalia::AnalysisResult& result, orvalia::PlottingPosition position, double level,
    orvalia::LimitsMethod limits = orvalia::LimitsMethod::Bootstrap) {
    // The replicates are fixed at kReplicates, so the result can be compared with a window only
    // when that window also ran with kReplicates. The comparisons are of exact figures: they rest
    // on the core giving the same bootstrap for the same data and options.
    orvalia::ExtendedOptions options;
    options.plottingPosition = position;
    options.confidenceLevel = level;
    options.limitsMethod = limits;
    options.replicates = kReplicates;
    auto extended = orvalia::analyzeExtended(result, options);
    // The function returns a value, and QVERIFY, which expands to a plain return, cannot be used
    // in it; a failure here therefore ends the whole program.
    if (!extended) qFatal("the core's extended analysis failed");
    return std::move(extended).value();
}

// Asks the pdfinfo program, which must be on the path. A program that does not start, runs over a
// minute or ends with an error gives -1, a count that no page check in this file accepts.
int pdfPages(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    if (!pdfinfo.waitForFinished(60'000) || pdfinfo.exitCode() != 0) return -1;
    const QString out = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    // The multiline option makes ^ match at the start of each line and not only at the start of
    // the output, as "Pages:" is one line among several. "Pages:   3" captures "3".
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The last "-" makes pdftotext write to its standard output, and UTF-8 keeps the accents of the
// Spanish texts. A run over a minute gives an empty text, so a check that a phrase is absent has a
// meaning only beside one that another phrase is present.
QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60'000)) return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The tables of an HTML text as the report lays them out: each a list of rows of
// cell texts.
QList<QList<QStringList>> htmlTables(const QString& html) {
    // The HTML is laid out by Qt's own document and read back from there, so what is compared is
    // the text after entities and markup are resolved. Only the direct child frames of the root
    // are visited: a table nested in another would not be listed apart.
    QTextDocument document;
    document.setHtml(html);
    QList<QList<QStringList>> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        // In Qt a table is a kind of frame, so the cast picks the tables out and leaves other
        // frames aside.
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        QList<QStringList> rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // The selection runs from the first to the last position of the cell.
                // selectedText() writes a paragraph break as the character U+2029 and not as a
                // newline, which matters when a cell with several paragraphs is compared.
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << cursor.selectedText();
            }
            rows << cells;
        }
        tables << rows;
    }
    return tables;
}

// The table whose first row begins with `corner` and holds `header`.
QList<QStringList> htmlTable(const QString& html, const QString& corner, const QString& header) {
    for (const auto& table : htmlTables(html))
        if (!table.isEmpty() && !table[0].isEmpty() && table[0][0] == corner &&
            table[0].contains(header))
            return table;
    // No match gives an empty list, so a caller checks the size, or looks for a row and fails
    // without one, before it indexes. With several matches the first in the document wins.
    return {};
}

// A CSV export: its "# key: value" lines and its table.
// Twelve hydrological years, 1990-91 to 2001-02, one value a day (DD/MM/YYYY, decimal
// comma), a station and units in the header. The yearly peak is on 15 February, of
// 100 + 13·((7·year) mod 11). 1995-96, a leap year, lacks 1 March to 14 April 1996:
// 45 of 366 days, more than a tenth, so it is left out; 1993-94 has 20 empty values
// in December 1993, 5.5 %, and is used.
QByteArray dailySeries() {
    // Semicolons part the fields because the comma is the decimal mark of the values.
    QByteArray text = "# estacion: Río Ejemplo\nestacion;fecha;caudal (m3/s)\n";
    // The end day is excluded: the days run from 1 October 1990 to 30 September 2002, twelve whole
    // hydrological years, each starting on 1 October.
    for (int n = orvalia::dayNumber({1990, 10, 1}); n < orvalia::dayNumber({2002, 10, 1}); ++n) {
        const orvalia::CivilDate d = orvalia::civilDate(n);
        // These days have no line at all, while those of December 1993 below keep their line with
        // an empty value. The reduction is thus tested on both ways in which a day can be missing.
        // March gives 31 days and April 14, together 45.
        if (d.year == 1996 && (d.month == 3 || (d.month == 4 && d.day <= 14))) continue;
        // The peak hangs on the calendar year of February. For 1991, 7 · 1991 = 13937 is a
        // multiple of 11 and the peak is 100; for 1992 the remainder is 7 and the peak 191; for
        // 1994 it is 10 and the peak 230. Eleven consecutive years give eleven different peaks,
        // and 2002 repeats that of 1991.
        const double peak = 100 + 13.0 * ((d.year * 7) % 11);
        // An ordinary day is at most 5 + 16 · 0.5 = 13, far below the smallest peak of 100, so the
        // yearly maximum falls on 15 February whatever days are missing elsewhere.
        const double v = d.month == 2 && d.day == 15 ? peak : 5 + (n % 17) * 0.5;
        QByteArray value = QByteArray::fromStdString(orvalia::shortestNumber(v, ','));
        if (d.year == 1993 && d.month == 12 && d.day <= 20) value.clear();
        // Day and month are padded to two digits, as in "E085;15/02/1991;100".
        text += QStringLiteral("E085;%1/%2/%3;")
                    .arg(d.day, 2, 10, QLatin1Char('0'))
                    .arg(d.month, 2, 10, QLatin1Char('0'))
                    .arg(d.year)
                    .toUtf8() +
                value + '\n';
    }
    return text;
}

// The file lives in the caller's folder, which must last as long as the window may read it again,
// as it does when a year is ticked. The QFile closes on return, so the text is on disk before the
// path is used.
QString writeDailySeries(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("diario.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dailySeries()) < 0) qFatal("no fixture");
    return path;
}

// The row of the reduction table whose year is labelled `label`, or -1.
int reductionRow(DetailsWindow* window, const QString& label) {
    // The label is looked up each time and the row is not kept, because a new reading of the
    // series fills the table again.
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("reductionTable"));
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == label) return r;
    return -1;
}

// The two kinds of line in an export: the facts about the study above, kept whole with their "#",
// and the table below, split into fields.
struct CsvFile {
    QStringList facts;
    QList<QStringList> rows;  // the header line first
};
// Splits on each comma without regard to quotes, so it serves tables whose fields hold no comma. A
// fact line that holds one is written as a single quoted field; it begins with a quote and "#" and
// is kept whole, quotes included. A file that cannot be opened gives no rows, which the size
// checks of the callers catch.
CsvFile readCsv(const QString& path) {
    CsvFile csv;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return csv;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("\"#")))
            csv.facts << line;
        else
            csv.rows << line.split(',');
    }
    return csv;
}

// A column of the goodness-of-fit table: its header, the words of it in the report,
// the figure of the core's FitStatistics under it and the pattern it is shown in.
struct FitColumn {
    // The header is searched for in the window's table and in the CSV; the description is both the
    // tooltip of that header and the label of the row in the report.
    const char* header;
    const char* description;
    // A plain function pointer, which the lambdas below can fill because they capture nothing.
    // Whole counts are turned into double so that one formatter serves all the entries.
    double (*figure)(const orvalia::MethodExtended&);
    // For the figure as shown in the window and the report. The CSV is compared in full precision
    // and does not use it.
    std::string_view pattern;
};
// Fourteen figures, and the number counts: the report's fit table must have one row for each of
// them and one for its header, fifteen in all. The window and CSV checks find a column by its
// header, not by its place here, but fitHeadersStandOverTheirFigures also picks the entries 2 (A²)
// and 4 (D) by index, so a new entry placed before them moves those.
const FitColumn kFitColumns[] = {
    {"Puesto", "Puesto por AIC (menor es mejor)",
     [](const orvalia::MethodExtended& m) { return double(m.fit.rank); }, orvalia::kWholePattern},
    {"AIC",
     "AIC (criterio de información de Akaike del ajuste de máxima verosimilitud de la familia; "
     "menor es mejor)",
     [](const orvalia::MethodExtended& m) { return m.fit.rankValue; }, orvalia::kQuantilePattern},
    {"A²", "A² de Anderson–Darling", [](const orvalia::MethodExtended& m) { return m.fit.ad; },
     orvalia::kShownFitStatisticPattern},
    {"p A²", "p de A²", [](const orvalia::MethodExtended& m) { return m.fit.adP; },
     orvalia::kPValuePattern},
    {"D", "D de Kolmogorov–Smirnov", [](const orvalia::MethodExtended& m) { return m.fit.ks; },
     orvalia::kShownFitStatisticPattern},
    {"p D", "p de D", [](const orvalia::MethodExtended& m) { return m.fit.ksP; },
     orvalia::kPValuePattern},
    {"PPCC", "PPCC (correlación del gráfico de probabilidad)",
     [](const orvalia::MethodExtended& m) { return m.fit.ppcc; }, orvalia::kFitStatisticPattern},
    {"p PPCC", "p del PPCC", [](const orvalia::MethodExtended& m) { return m.fit.ppccP; },
     orvalia::kPValuePattern},
    {"χ²", "χ² de Pearson", [](const orvalia::MethodExtended& m) { return m.fit.chi2; },
     orvalia::kShownFitStatisticPattern},
    {"p χ²", "p de χ² (bootstrap)", [](const orvalia::MethodExtended& m) { return m.fit.chi2P; },
     orvalia::kPValuePattern},
    {"p χ² asint. (aprox.)", "p de χ² asintótico (aproximado)",
     [](const orvalia::MethodExtended& m) { return m.fit.chi2AsymptoticP; },
     orvalia::kPValuePattern},
    {"Clases", "Clases de χ²",
     [](const orvalia::MethodExtended& m) { return double(m.fit.chi2Classes); },
     orvalia::kWholePattern},
    {"G. l.", "Grados de libertad de χ²",
     [](const orvalia::MethodExtended& m) { return double(m.fit.chi2DegreesOfFreedom); },
     orvalia::kWholePattern},
    {"Réplicas", "Réplicas del bootstrap usadas",
     [](const orvalia::MethodExtended& m) { return double(m.usedReplicates); },
     orvalia::kWholePattern},
};

// From the name on show back to the index of the method, needed because the fit table is ordered
// by rank and not by method. An unknown name gives -1, which the callers test before they use it
// as an index, where the text does not come from the window's own table.
int methodNamed(const QString& name) {
    for (int m = 0; m < orvalia::kMethodCount; ++m)
        if (name == QString::fromUtf8(orvalia::MethodNames[m])) return m;
    return -1;
}

// The return period of an abscissa of the chart.
double periodOfKey(double key, orvalia::ui::AxisScale scale) {
    // Undoes y = −ln(−ln(1 − 1/T)). For y = 4.600149, exp(−y) is 0.0100503, exp of its negative is
    // 0.99, and 1 / (1 − 0.99) gives back 100 years. A scale that is not logarithmic is taken as
    // Gumbel paper, so the callers must pass one of those two.
    return scale == orvalia::ui::AxisScale::Logarithmic ? key : 1 / (1 - std::exp(-std::exp(-key)));
}

// The tolerance is relative for figures above 1 and absolute, 1e-9, below. A NaN on either side is
// not near anything, nor is an infinity near another, since their difference is NaN.
bool near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

}  // namespace

// QtTest runs the private slots one after another, calls a slot ending in _data to obtain the rows
// of its namesake, and calls init() and cleanup() around each row. A slot must therefore leave no
// process-wide setting behind, and the environment, the clipboard, the style and the thread pool
// are put back.
class DetailsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnRequest_data();
    void opensOnRequest();
    void followsEveryAnalysis();
    void controlChangeRecomputes_data();
    void controlChangeRecomputes();
    void limitsChoiceGivesTheCoreLimits_data();
    void limitsChoiceGivesTheCoreLimits();
    void methodsAndAxisOfTheChart();
    void unavailableMethodIsSaidAtTheTop();
    void pointerOnAPointShowsIt();
    void chartSeriesCarryTheAnalysis_data();
    void chartSeriesCarryTheAnalysis();
    void fittedCurvesSameOnAnyThreads();
    void fitHeadersStandOverTheirFigures();
    void figuresThatCannotBeTrustedSaySo();
    void queryGivesTheCoreFigures();
    void queryReadsWhatDataFilesHold_data();
    void queryReadsWhatDataFilesHold();
    void levelIsShownAsItIs_data();
    void levelIsShownAsItIs();
    void everyRowAndColumnInView_data();
    void everyRowAndColumnInView();
    void exportsWriteReadableFiles_data();
    void exportsWriteReadableFiles();
    void failedExportLeavesNothing_data();
    void failedExportLeavesNothing();
    // Both tests take the same column, the name of an export's action, so a new export added to
    // that list is tested for a failed write and for the data file alike.
    void exportsNeverReplaceTheDataFile_data() { failedExportLeavesNothing_data(); }
    void exportsNeverReplaceTheDataFile();
    void clipboardHoldsTheTable();
    void cancelStopsTheBootstrap();
    void commandLineScreenshot();
    void recordTabsShowTheChecks();
    void dailySeriesShowsItsReduction();
    void tickKeepsALeftOutYear();
    void lmomentDiagramTabShowsTheSample();
    void recordTabsFitTheDefaultSize();
    void reportNamesTheLMomentsAndThePaper_data();
    void reportNamesTheLMomentsAndThePaper();
    void distributionsTabShowsTheCatalogue();
    void curveChooserDrawsTheChosenCurves();
    void catalogueFollowsTheMainFigures();
    void closingOrANewAnalysisMidCatalogue();
    void framesWhileTheCatalogueRuns();

private:
    // Empty when the variable was not set at the start, which cleanup() must tell apart from a
    // variable set to an empty text.
    std::optional<QByteArray> lcAll_;
};

// Runs once, before the first init() changes LC_ALL, which is why the value to be put back is
// saved here.
void DetailsWindowTest::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("Orvalia"));
    orvalia::ui::installFontSubstitutes();
    if (qEnvironmentVariableIsSet("LC_ALL")) lcAll_ = qgetenv("LC_ALL");
}

// The decimal separator of the windows follows LC_ALL, and C gives a point on any machine. A test
// that wants the comma sets es_ES itself, before it builds its Harness.
void DetailsWindowTest::init() { qputenv("LC_ALL", "C"); }

void DetailsWindowTest::cleanup() {
    // Puts back the value found at the start, or removes the variable if there was none, also
    // after a test that set es_ES.
    lcAll_ ? qputenv("LC_ALL", *lcAll_) : qunsetenv("LC_ALL");
    // The clipboard belongs to the whole process. A table copied by one test would otherwise still
    // be there for one that expects to find nothing copied.
    QGuiApplication::clipboard()->clear();
}

void DetailsWindowTest::opensOnRequest_data() {
    QTest::addColumn<bool>("byClick");
    QTest::newRow("click on Graf") << true;
    QTest::newRow("Ctrl+D") << false;
}

// The first request makes the window, starts its run and shows it without blocking the main
// window; a second one after closing brings the same object back. The request is a lambda because
// each row makes it twice in its own way.
void DetailsWindowTest::opensOnRequest() {
    QFETCH(bool, byClick);
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    QVERIFY(h.details() == nullptr);  // nothing of it is made before it is asked for

    auto request = [&] {
        if (byClick) {
            auto* graf = h.main.findChild<orvalia::ui::FrequencyChart*>(QStringLiteral("Graf"));
            QTest::mouseClick(graf, Qt::LeftButton, {}, graf->rect().center());
        } else {
            h.pressCtrlD();
        }
    };
    request();
    // Read without any wait: the window exists as soon as the request returns, though its figures
    // come later.
    DetailsWindow* window = h.details();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("Análisis detallado — caudales-doce.txt"));
    QVERIFY(Harness::finish(window));
    // One row for each value of the file, which shows that the run that has ended was made on this
    // file.
    QCOMPARE(Harness::child<QTableWidget>(window, "observedTable")->rowCount(), 12);

    // Closed and asked for again: the same window, not a second one.
    window->close();
    request();
    QCOMPARE(h.main.findChildren<DetailsWindow*>().size(), 1);
    QVERIFY(h.details()->isVisible());
}

// Two situations need different handling: a window on show starts again at once with the new data,
// while a closed one must not spend time on a bootstrap nobody sees and waits until it is shown.
void DetailsWindowTest::followsEveryAnalysis() {
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    // The window's run on the first file is complete before the second file is opened, so there
    // are figures on show that have to be cleared.
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);

    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Análisis detallado — caudales-rio.txt"));
    QVERIFY(window->shownExtended() == nullptr);  // nothing of the first file stays on show
    QVERIFY(Harness::finish(window));
    QVERIFY(window->shownResult() != nullptr);
    QCOMPARE(window->shownResult()->stats.count, 52);
    QCOMPARE(Harness::child<QTableWidget>(window, "observedTable")->rowCount(), 52);
    // The quantiles read as in the main window's grid, row by row.
    for (int r = 0; r < orvalia::kPeriodCount; ++r) {
        const QString row = QString::number(r);
        // The table has the period in column 0 and then three columns a method, estimate, lower
        // and upper limit: the estimate of method m stands in column 3m + 1, 1 for Gumbel and 4
        // for Log-Pearson III. The labels of the main grid are named after the method and the row,
        // from "Gumbel0".
        QCOMPARE(Harness::cell(window, "quantilesTable", r, 1),
                 h.main.findChild<QLabel*>(QStringLiteral("Gumbel") + row)->text());
        QCOMPARE(Harness::cell(window, "quantilesTable", r, 4),
                 h.main.findChild<QLabel*>(QStringLiteral("LPIII") + row)->text());
    }

    // Closed while the main window analyses again: it catches up when shown.
    window->close();
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    // The new analysis is in the main window, but the hidden window has started nothing.
    QVERIFY(!window->isComputing());
    h.pressCtrlD();
    QVERIFY(window->isVisible());
    QVERIFY(Harness::finish(window));
    QVERIFY(window->shownResult() != nullptr);
    QCOMPARE(window->shownResult()->stats.count, 12);
    QCOMPARE(window->windowTitle(), QStringLiteral("Análisis detallado — caudales-doce.txt"));
}

// The index is the entry to pick in the box; position and level are the options that must result.
// Each row changes one control and expects the other at its initial value, Weibull (0) or 90 %.
void DetailsWindowTest::controlChangeRecomputes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("level");
    QTest::newRow("confidence 99 %") << "confidenceLevel" << 3 << 0 << 0.99;
    QTest::newRow("confidence 80 %") << "confidenceLevel" << 0 << 0 << 0.80;
    QTest::newRow("Gringorten") << "plottingPosition" << 1 << 1 << 0.90;
    QTest::newRow("Hazen") << "plottingPosition" << 3 << 3 << 0.90;
}

void DetailsWindowTest::controlChangeRecomputes() {
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(double, level);
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    // Row 5 is the return period of 100 years and column 2 Gumbel's lower limit. The texts from
    // before the change are kept so that the test can show the change reached the table, and not
    // only that the table agrees with the core.
    const QString before100 = Harness::cell(window, "quantilesTable", 5, 2);
    const QString beforeFirst = Harness::cell(window, "observedTable", 0, 3);

    auto* box = window->findChild<QComboBox*>(control);
    QVERIFY(box != nullptr);
    box->setCurrentIndex(index);
    QVERIFY(window->isComputing());  // at once, no button to press
    QVERIFY(Harness::finish(window));

    // The number in the row is both the entry of the box and the value of the enumeration, so the
    // boxes must list the positions in the order of the core's type.
    const auto pp = static_cast<orvalia::PlottingPosition>(position);
    // Made again from the main window's result with the options that the controls should have led
    // to. The default Harness runs with kReplicates, as coreExtended does, so the limits must
    // agree.
    const orvalia::ExtendedResult expected = coreExtended(*h.main.lastResult(), pp, level);
    QCOMPARE(window->shownExtended()->options.confidenceLevel, level);
    QCOMPARE(window->shownExtended()->options.plottingPosition, pp);
    // Lower Gumbel limit at 100 years and the largest value's return period.
    QCOMPARE(
        Harness::cell(window, "quantilesTable", 5, 2),
        format(expected.methods[orvalia::kGumbel]->limits[5].lower, orvalia::kQuantilePattern));
    QCOMPARE(Harness::cell(window, "observedTable", 0, 3),
             format(expected.observed[0].returnPeriod, orvalia::kQuantilePattern));
    // The level moves the limits and leaves the plotting positions alone; the position moves the
    // return periods of the observed values. Each control is therefore checked on the table it
    // acts on.
    if (control == QLatin1String("confidenceLevel"))
        QVERIFY(Harness::cell(window, "quantilesTable", 5, 2) != before100);
    else
        QVERIFY(Harness::cell(window, "observedTable", 0, 3) != beforeFirst);
}

void DetailsWindowTest::limitsChoiceGivesTheCoreLimits_data() {
    QTest::addColumn<int>("choice");
    QTest::newRow("formulas") << int(orvalia::LimitsMethod::Formula);
    QTest::newRow("bootstrap again") << int(orvalia::LimitsMethod::Bootstrap);
}

// Each choice of the limits is the core's: the options it asks for and, in every
// cell of the quantiles' table, the core's limits under that choice. SQRT-ET max,
// with no formula, keeps the bootstrap's.
void DetailsWindowTest::limitsChoiceGivesTheCoreLimits() {
    // Both choices are tested from an initial state of bootstrap, so the row for the bootstrap has
    // to go to the formulas first: setting a combo box to the entry it already has signals no
    // change and would start no run.
    QFETCH(int, choice);
    const auto limits = static_cast<orvalia::LimitsMethod>(choice);
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* box = Harness::child<QComboBox>(window, "limitsMethod");
    // One entry for each method of the core, in the order of its enumeration; the indices used
    // below depend on it.
    QCOMPARE(box->count(), orvalia::kLimitsMethodCount);
    QCOMPARE(box->currentIndex(), int(orvalia::LimitsMethod::Bootstrap));
    QVERIFY(box->itemText(int(orvalia::LimitsMethod::Formula))
                .contains(QStringLiteral("suponen conocida la asimetría")));
    QVERIFY(box->toolTip().contains(QStringLiteral("SQRT-ET max")));
    if (limits == orvalia::LimitsMethod::Bootstrap) {
        // There and back: the bootstrap's limits come again.
        box->setCurrentIndex(int(orvalia::LimitsMethod::Formula));
        QVERIFY(Harness::finish(window));
    }
    box->setCurrentIndex(choice);
    QVERIFY(window->isComputing());
    // The options asked for are known at once, before the run that uses them ends; shownExtended()
    // gives those of the figures on show, checked after the run.
    QCOMPARE(window->requestedOptions().limitsMethod, limits);
    QVERIFY(Harness::finish(window));
    QCOMPARE(window->shownExtended()->options.limitsMethod, limits);

    const orvalia::AnalysisResult& result = *h.main.lastResult();
    const orvalia::ExtendedResult expected =
        coreExtended(result, orvalia::PlottingPosition::Weibull, 0.90, limits);
    // The limits under the choice that was not made. Without them a window that ignored the box
    // could agree with a core that ignored the option.
    const orvalia::ExtendedResult other =
        coreExtended(result, orvalia::PlottingPosition::Weibull, 0.90,
                     limits == orvalia::LimitsMethod::Formula ? orvalia::LimitsMethod::Bootstrap
                                                              : orvalia::LimitsMethod::Formula);
    for (int r = 0; r < orvalia::kPeriodCount; ++r) {
        for (int m = 0; m < orvalia::kMethodCount; ++m) {
            const orvalia::ConfidenceLimits& l = expected.methods[m]->limits[r];
            // Lower and upper limit of method m stand in columns 3m + 2 and 3m + 3: for method 1
            // those are 5 and 6.
            QCOMPARE(Harness::cell(window, "quantilesTable", r, 3 * m + 2),
                     format(l.lower, orvalia::kQuantilePattern));
            QCOMPARE(Harness::cell(window, "quantilesTable", r, 3 * m + 3),
                     format(l.upper, orvalia::kQuantilePattern));
            const orvalia::ConfidenceLimits& o = other.methods[m]->limits[r];
            if (m == orvalia::kSqrtEtMax)
                QVERIFY(l.lower == o.lower && l.upper == o.upper);
            else
                QVERIFY(l.upper != o.upper);  // the two choices differ, so the check bites
        }
    }
    // The report says which limits these are.
    orvalia::ui::DetailsReport report;
    // The report is built from the extended result on show, and the sentence about the limits from
    // the options kept in it. The expected sentence is escaped as the report escapes its texts
    // before it is searched in the HTML.
    report.dataFile = QStringLiteral("caudales-rio.txt");
    report.extended = window->shownExtended();
    QVERIFY(orvalia::ui::reportHtml(report).contains(
        QStringLiteral("Límites: %1.")
            .arg(orvalia::ui::limitsMethodText(window->shownExtended()->options))
            .toHtmlEscaped()));
}

// Hiding a method and changing the axis are matters of drawing alone, so neither may start a new
// bootstrap. The axis is checked by the range it covers, in years on the logarithmic scale and in
// the reduced variate on Gumbel paper.
void DetailsWindowTest::methodsAndAxisOfTheChart() {
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    QVERIFY(chart != nullptr);
    QVERIFY(chart->methodShown(orvalia::kLogPearson3));

    // A click on the method's name in the legend clears its check box, which hides
    // the curve and the band; nothing is recomputed for it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The legend entry is found through the graph that bears the method's exact name; the edges of
    // its band have names with a suffix and do not match. The window must be exposed first, as the
    // entry has no place to click before the chart is laid out.
    QCPAbstractLegendItem* entry = nullptr;
    for (int i = 0; i < chart->graphCount(); ++i)
        if (chart->graph(i)->name() == QLatin1String("Log-Pearson III"))
            entry = chart->legend->itemWithPlottable(chart->graph(i));
    QVERIFY(entry != nullptr);
    QTest::mouseClick(chart, Qt::LeftButton, {}, entry->rect().center());
    QVERIFY(!Harness::child<QCheckBox>(window, "showLpiii")->isChecked());
    QVERIFY(!window->isComputing());
    QVERIFY(!chart->methodShown(orvalia::kLogPearson3));
    // Counted over all graphs, so that a band edge left visible without its curve shows as a wrong
    // total: 2 · 3 + 1 = 7.
    int visible = 0;
    for (int i = 0; i < chart->graphCount(); ++i) visible += chart->graph(i)->visible() ? 1 : 0;
    QCOMPARE(visible, 2 * 3 + 1);  // two methods with curve and band limits, and the points

    // Gumbel probability paper: the abscissa is the reduced variate, labelled in years.
    // −ln(−ln(1 − 1/100)) = 4.600149226776579 (Python's math module).
    QCOMPARE(orvalia::gumbelReducedVariate(100), 4.600149226776579);
    Harness::child<QComboBox>(window, "axisScale")->setCurrentIndex(1);
    QCOMPARE(chart->axisScale(), orvalia::ui::AxisScale::GumbelPaper);
    QCOMPARE(chart->xAxis->scaleType(), QCPAxis::stLinear);
    // The reduced variate of 1000 years is about 6.91. A range that holds it and not 100 is one in
    // the variate; a range still in years would hold both.
    QVERIFY(chart->xAxis->range().contains(orvalia::gumbelReducedVariate(1000)));
    QVERIFY(!chart->xAxis->range().contains(100));
    Harness::child<QComboBox>(window, "axisScale")->setCurrentIndex(0);
    QCOMPARE(chart->xAxis->scaleType(), QCPAxis::stLogarithmic);
    QVERIFY(chart->xAxis->range().contains(1000));
}

// A method that the core could not fit must leave the other two untouched. The table of quantiles
// and the query keep its place and write "—", the fit table puts it after the ranked ones, and the
// chart offers no box to tick for it.
void DetailsWindowTest::unavailableMethodIsSaidAtTheTop() {
    Harness h;
    QVERIFY(h.run(dataPath("poca-variacion.txt")));  // Cv 0.014: no SQRT-ET max
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* warnings = Harness::child<QLabel>(window, "warnings");
    QVERIFY(warnings->isVisible());
    QVERIFY(
        warnings->text().startsWith(QStringLiteral("SQRT-ET max no disponible: El coeficiente "
                                                   "de variación (0.014)")));
    QVERIFY(!Harness::child<QCheckBox>(window, "showSqrtEtMax")->isEnabled());
    // Columns 7 to 9 are the estimate and the two limits of the third method: 3 · 2 + 1 = 7.
    for (int c = 7; c <= 9; ++c) QCOMPARE(Harness::cell(window, "quantilesTable", 0, c), "—");
    QCOMPARE(Harness::cell(window, "quantilesTable", 0, 1),
             h.main.findChild<QLabel*>(QStringLiteral("Gumbel0"))->text());
    // The fit table ranks the two fitted methods and marks the third.
    QCOMPARE(Harness::cell(window, "fitTable", 2, 0), QStringLiteral("SQRT-ET max"));
    QCOMPARE(Harness::cell(window, "fitTable", 2, 1), QStringLiteral("no disponible"));
    QCOMPARE(Harness::cell(window, "queryTable", 2, 2), QStringLiteral("—"));
}

// The text is checked twice: asked directly of the chart for a pixel, and as the tooltip that a
// mouse move brings up.
void DetailsWindowTest::pointerOnAPointShowsIt() {
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    // The observed values run from the largest to the smallest, so the first has rank 1. With
    // Weibull's position its exceedance is 1/13 among twelve values, and the tip must say 13.00
    // years.
    const orvalia::ObservedValue& largest = window->shownExtended()->observed.front();
    QCOMPARE(largest.value, 310.0);
    // The data coordinates are turned into pixels by the chart's own axes. Rounding may miss the
    // centre of the point by half a pixel, which the chart has to tolerate.
    const QPoint at(qRound(chart->xAxis->coordToPixel(largest.returnPeriod)),
                    qRound(chart->yAxis->coordToPixel(largest.value)));
    const QString expected =
        QStringLiteral("Valor: 310\nPuesto: 1 de 12\nPeriodo de retorno: %1 años")
            .arg(format(largest.returnPeriod, "#0.00"));
    QCOMPARE(chart->pointTipAt(at), expected);
    QVERIFY(chart->pointTipAt(at + QPoint(40, 40)).isEmpty());
    // The event is sent straight to the chart, without a real pointer, so the test does not depend
    // on where the cursor of the machine is.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), chart->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    // The tooltip is polled for while events are processed, instead of being expected at once.
    QTRY_COMPARE(QToolTip::text(), expected);
}

void DetailsWindowTest::chartSeriesCarryTheAnalysis_data() {
    QTest::addColumn<int>("axis");
    QTest::newRow("logarithmic") << 0;
    QTest::newRow("Gumbel paper") << 1;
}

// Reads the figures back out of the plotted graphs and compares them with the core, on both
// scales, so that an error in the change of abscissa shows. Each graph of the chart is visited and
// recognised by its name.
void DetailsWindowTest::chartSeriesCarryTheAnalysis() {
    QFETCH(int, axis);
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    Harness::child<QComboBox>(window, "axisScale")->setCurrentIndex(axis);
    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    const auto scale = chart->axisScale();
    QCOMPARE(int(scale), axis);
    const orvalia::ExtendedResult& extended = *window->shownExtended();
    // The abscissa the chart should use for a return period: the period itself, or its reduced
    // variate.
    auto key = [scale](double t) {
        return scale == orvalia::ui::AxisScale::Logarithmic ? t : orvalia::gumbelReducedVariate(t);
    };

    // The observed points at (their T = 1/q, their value), every one of them.
    const double smallestObserved = 1 / extended.observed.back().exceedance;
    QVERIFY(smallestObserved < 2);  // about half the points lie below two years
    std::vector<std::pair<double, double>> expected;
    for (const orvalia::ObservedValue& o : extended.observed)
        expected.emplace_back(key(1 / o.exceedance), o.value);
    // The graph holds its points by ascending key, while the observed values come from the longest
    // period to the shortest. Both sides must be in the same order before they are compared one by
    // one.
    std::sort(expected.begin(), expected.end());

    int checked = 0;
    for (int i = 0; i < chart->graphCount(); ++i) {
        const QCPGraph* graph = chart->graph(i);
        const QString name = graph->name();
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        if (name == QLatin1String("Datos observados")) {
            QCOMPARE(data->size(), int(expected.size()));
            int k = 0;
            for (const QCPGraphData& point : *data) {
                QVERIFY2(near(point.key, expected[k].first), qPrintable(QString::number(k)));
                QCOMPARE(point.value, expected[k].second);
                ++k;
            }
            ++checked;
            continue;
        }
        // A method's curve ("Gumbel") or band edge ("Gumbel inf.", "Gumbel sup.").
        const bool lower = name.endsWith(QLatin1String(" inf."));
        const bool upper = name.endsWith(QLatin1String(" sup."));
        // " inf." and " sup." are five characters long; without them the name of a band edge is
        // that of its method.
        const int m = methodNamed(lower || upper ? name.chopped(5) : name);
        QVERIFY2(m >= 0, qPrintable(name));
        // More than 50 points, so that a curve is not drawn as a few straight pieces.
        QVERIFY2(data->size() > 50, qPrintable(name));
        // From the smallest plotted period to beyond 1000 years.
        QVERIFY2(data->constBegin()->key <= key(smallestObserved) + 1e-12, qPrintable(name));
        QVERIFY2((data->constEnd() - 1)->key >= key(1000), qPrintable(name));
        for (const QCPGraphData& point : *data) {
            // The period is recovered from the plotted abscissa, so each point is checked where it
            // is really drawn, and not where the chart was meant to sample.
            const double t = periodOfKey(point.key, scale);
            const orvalia::QuantileEstimate e = orvalia::quantilesAt(extended, t)[m];
            const double want = lower ? e.limits.lower : upper ? e.limits.upper : e.quantile;
            // The bands' replicate quantiles come from the bootstrap's tables, within
            // 1e-6 of the exact query; the curves are the query's own.
            const bool close = lower || upper
                                   ? std::abs(point.value - want) <= 1e-6 * std::abs(want)
                                   : near(point.value, want);
            QVERIFY2(close, qPrintable(QStringLiteral("%1 at T = %2: %3, not %4")
                                           .arg(name)
                                           .arg(t)
                                           .arg(point.value)
                                           .arg(want)));
        }
        ++checked;
    }
    // Three graphs a method and the observed points, 3 · 3 + 1 = 10. As each graph either adds one
    // or fails the test, the total also shows that the chart has no further graph.
    QCOMPARE(checked, 3 * orvalia::kMethodCount + 1);
}

// The window forms the chart's curves on every core: the same figures as on one
// thread, for each method and limits method.
void DetailsWindowTest::fittedCurvesSameOnAnyThreads() {
    // No window is needed: the file is analysed and the curves are formed directly, once with one
    // thread and once with four.
    const auto analysed = orvalia::analyzeFile(examplePath("caudales-rio.txt").toStdString());
    QVERIFY(analysed.ok());
    const orvalia::AnalysisResult& result = analysed.value();
    for (const auto limits : {orvalia::LimitsMethod::Bootstrap, orvalia::LimitsMethod::Formula}) {
        const orvalia::ExtendedResult extended =
            coreExtended(result, orvalia::PlottingPosition::Weibull, 0.90, limits);
        const orvalia::ui::FittedCurves one = orvalia::ui::fittedCurves(extended, 1);
        const orvalia::ui::FittedCurves four = orvalia::ui::fittedCurves(extended, 4);
        QCOMPARE(four.firstPeriod, one.firstPeriod);
        for (int m = 0; m < orvalia::kMethodCount; ++m) {
            const orvalia::ui::FittedCurve& a = one.curves[m];
            const orvalia::ui::FittedCurve& b = four.curves[m];
            QVERIFY(a.periods.size() > 50);
            QVERIFY(a.bandPeriods.size() > 50);
            // Compared with ==, without a tolerance. The way the work is shared out must not touch
            // a single bit, or the chart would depend on the number of cores of the machine.
            QVERIFY(b.periods == a.periods && b.values == a.values);
            QVERIFY(b.bandPeriods == a.bandPeriods && b.lower == a.lower && b.upper == a.upper);
        }
    }
}

// The same statistics appear in the window, in the CSV and in the report, each laid out by its own
// code. In all three the test starts from a header, finds its column or row, and compares what
// stands there with the figure that kFitColumns ties to that header.
void DetailsWindowTest::fitHeadersStandOverTheirFigures() {
    QTemporaryDir folder;
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const orvalia::ExtendedResult& extended = *window->shownExtended();
    // The text expected for a figure of method m, in the pattern of its column.
    auto shown = [&](const FitColumn& column, int m) {
        return format(column.figure(*extended.methods[m]), column.pattern);
    };
    // Figures apart, so that a column swapped with another shows.
    bool pValuesDiffer = false;
    for (int m = 0; m < orvalia::kMethodCount; ++m)
        pValuesDiffer = pValuesDiffer || shown(kFitColumns[2], m) != shown(kFitColumns[4], m);
    QVERIFY(pValuesDiffer);

    // The window's table: one row a method, by rank, and the criterion ascending.
    auto* table = Harness::child<QTableWidget>(window, "fitTable");
    QCOMPARE(table->rowCount(), orvalia::kMethodCount);
    for (int r = 0; r < table->rowCount(); ++r) {
        const orvalia::FitStatistics& f =
            extended.methods[methodNamed(table->item(r, 0)->text())]->fit;
        // Row r holds the method of rank r + 1, and the rank value may not fall from one row to
        // the next, since the smaller AIC is the better. Equal values are accepted.
        QCOMPARE(f.rank, r + 1);
        if (r > 0)
            QVERIFY(extended.methods[methodNamed(table->item(r - 1, 0)->text())]->fit.rankValue <=
                    f.rankValue);
    }
    for (const FitColumn& column : kFitColumns) {
        // The column is found by its header, so the test holds if the columns change places
        // together with their figures, and fails if headers and figures part.
        int c = -1;
        for (int i = 0; i < table->columnCount(); ++i)
            if (table->horizontalHeaderItem(i)->text() == QString::fromUtf8(column.header)) c = i;
        QVERIFY2(c >= 0, column.header);
        QCOMPARE(table->horizontalHeaderItem(c)->toolTip(), QString::fromUtf8(column.description));
        for (int r = 0; r < table->rowCount(); ++r) {
            // The method is read from the row itself, because the rows are in order of rank.
            const int m = methodNamed(table->item(r, 0)->text());
            QVERIFY(m >= 0);
            QCOMPARE(table->item(r, c)->text(), shown(column, m));
        }
    }

    // The CSV export: the figures in full precision.
    Harness::child<QTabWidget>(window, "tables")->setCurrentIndex(1);
    // The second tab, the goodness of fit, is the one on show, and the CSV export takes the table
    // of that tab.
    h.dialogs.saveFile = folder.filePath(QStringLiteral("ajuste.csv"));
    Harness::child<QAction>(window, "exportCsvAction")->trigger();
    QVERIFY(h.dialogs.messages.isEmpty());
    const CsvFile csv = readCsv(*h.dialogs.saveFile);
    QCOMPARE(csv.rows.size(), 1 + orvalia::kMethodCount);
    for (const FitColumn& column : kFitColumns) {
        const int c = csv.rows[0].indexOf(QString::fromUtf8(column.header));
        QVERIFY2(c >= 0, column.header);
        for (int r = 1; r < csv.rows.size(); ++r) {
            const int m = methodNamed(csv.rows[r][0]);
            QVERIFY(m >= 0);
            // Exact equality after reading the text back: the export must write enough digits for
            // the same double to come out.
            QCOMPARE(csv.rows[r][c].toDouble(), column.figure(*extended.methods[m]));
        }
    }

    // The report: one column a method, one row a figure, named in words.
    orvalia::ui::DetailsReport report;
    // The report is made here from a DetailsReport without an open window's help, so a fault found
    // below lies in the report's text and not in the export command.
    report.dataFile = QStringLiteral("caudales-rio.txt");
    report.extended = &extended;
    const QList<QStringList> fit = htmlTable(
        orvalia::ui::reportHtml(report), QStringLiteral("Estadístico"), QStringLiteral("Gumbel"));
    // The header row and the fourteen figures of kFitColumns.
    QCOMPARE(fit.size(), 1 + int(std::size(kFitColumns)));
    for (const FitColumn& column : kFitColumns) {
        int r = -1;
        // In the report the table is turned round: the figures are the rows and the methods the
        // columns, so the method index comes from the header row.
        for (int i = 0; i < fit.size(); ++i)
            if (fit[i][0] == QString::fromUtf8(column.description)) r = i;
        QVERIFY2(r >= 0, column.description);
        for (int c = 1; c < fit[0].size(); ++c) {
            const int m = methodNamed(fit[0][c]);
            QVERIFY(m >= 0);
            QCOMPARE(fit[r][c], shown(column, m));
        }
    }
}

// Eight tens, a one and a hundred thousand: the one lies below the lower bound of
// Log-Pearson III, Gumbel's lower limit at 2 years falls below 0, SQRT-ET max's
// estimate lies above its model's limits and the hundred thousand is a high outlier.
// Every warning of the core stands in the banner, and the infinite A² shows as such.
void DetailsWindowTest::figuresThatCannotBeTrustedSaySo() {
    Harness h;
    QVERIFY(h.run(detailsDataPath("fuera-de-rango.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const orvalia::ExtendedResult& extended = *window->shownExtended();
    // First the data file is shown to do its work: without a value outside a fitted range among
    // the warnings, the checks below would prove little.
    std::vector<orvalia::ExtendedWarning::Kind> kinds;
    for (const orvalia::ExtendedWarning& w : extended.warnings) kinds.push_back(w.kind);
    QVERIFY(std::find(kinds.begin(), kinds.end(),
                      orvalia::ExtendedWarning::Kind::ValueOutsideRange) != kinds.end());
    auto* banner = Harness::child<QLabel>(window, "warnings");
    QVERIFY(banner->isVisible());
    // The banner holds one warning a line, so whole lines are compared and a warning that is cut
    // or joined to the next does not pass.
    const QStringList lines = banner->text().split(QLatin1Char('\n'));
    // Two sources feed the banner, the warnings of the main analysis and those of the extended
    // one, and both are looked for.
    for (const orvalia::Warning& w : window->shownResult()->warnings)
        QVERIFY(lines.contains(QString::fromStdString(orvalia::describe(w, '.'))));
    for (const orvalia::ExtendedWarning& w : extended.warnings)
        QVERIFY2(lines.contains(QString::fromStdString(orvalia::describe(w, '.'))),
                 orvalia::warningCode(w.kind));
    QVERIFY(banner->text().contains(QStringLiteral("Grubbs–Beck al 10 %")));

    const orvalia::FitStatistics& lp3 = extended.methods[orvalia::kLogPearson3]->fit;
    // The statistic takes the logarithm of the fitted probability of each value. A value below the
    // lower bound has probability 0, and its logarithm makes A² infinite; the p-value is then
    // shown as 0.000.
    QVERIFY(std::isinf(lp3.ad));
    int row = -1;
    auto* table = Harness::child<QTableWidget>(window, "fitTable");
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == QStringLiteral("Log-Pearson III")) row = r;
    QVERIFY(row >= 0);
    QCOMPARE(table->item(row, 3)->text(), QStringLiteral("∞"));
    QCOMPARE(table->item(row, 4)->text(), QStringLiteral("0.000"));
    // The same in the report's fit table.
    orvalia::ui::DetailsReport report;
    report.dataFile = QStringLiteral("fuera-de-rango.txt");
    report.extended = &extended;
    const QList<QStringList> fit = htmlTable(
        orvalia::ui::reportHtml(report), QStringLiteral("Estadístico"), QStringLiteral("Gumbel"));
    // The column of the method in the report's table, or -1 if the table or the method is not
    // there. 0 would be the column of labels, so it must be above 0.
    const int column = fit.isEmpty() ? -1 : int(fit[0].indexOf(QStringLiteral("Log-Pearson III")));
    QVERIFY(column > 0);
    bool shown = false;
    for (const QStringList& r : fit)
        if (r[0] == QStringLiteral("A² de Anderson–Darling"))
            shown = r[column] == QStringLiteral("∞");
    QVERIFY(shown);
}

// The query is answered as one types, from the figures on show and without a new run. The expected
// answers come from the core's own query functions, in the format of the window with a decimal
// comma.
void DetailsWindowTest::queryGivesTheCoreFigures() {
    qputenv("LC_ALL", "es_ES.UTF-8");
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const orvalia::ExtendedResult& extended = *window->shownExtended();
    auto* value = Harness::child<QLineEdit>(window, "valueInput");
    auto* period = Harness::child<QLineEdit>(window, "periodInput");
    auto* message = Harness::child<QLabel>(window, "queryMessage");

    QTest::keyClicks(value, QStringLiteral("1250,5"));
    const orvalia::ValueReturnPeriods periods = orvalia::returnPeriodsOf(extended, 1250.5);
    // Cleared first, so that the digits typed next do not join what the field held. The value
    // field is typed into as it comes.
    period->clear();
    QTest::keyClicks(period, QStringLiteral("37"));
    const auto estimates = orvalia::quantilesAt(extended, 37);
    // The rows follow the order of the methods, not their rank: column 1 is the return period of
    // the value, column 2 the quantile of the period, columns 3 and 4 its limits.
    for (int m = 0; m < orvalia::kMethodCount; ++m) {
        QCOMPARE(Harness::cell(window, "queryTable", m, 0),
                 QString::fromUtf8(orvalia::MethodNames[m]));
        QCOMPARE(Harness::cell(window, "queryTable", m, 1),
                 format(periods.returnPeriod[m], "#0.00", ','));
        QCOMPARE(Harness::cell(window, "queryTable", m, 2),
                 format(estimates[m].quantile, "#0.00", ','));
        QCOMPARE(Harness::cell(window, "queryTable", m, 3),
                 format(estimates[m].limits.lower, "#0.00", ','));
        QCOMPARE(Harness::cell(window, "queryTable", m, 4),
                 format(estimates[m].limits.upper, "#0.00", ','));
    }
    QVERIFY(message->isHidden());

    // A value written with a point reads the same.
    value->setText(QStringLiteral("1250.5"));
    QCOMPARE(Harness::cell(window, "queryTable", 0, 1),
             format(periods.returnPeriod[0], "#0.00", ','));

    // What cannot be asked: said beside the fields, and the answer left empty.
    value->setText(QStringLiteral("mucho"));
    // A text that is not a number empties its own answer and says why; the figures of the last
    // valid value must not stay beside it.
    QVERIFY(message->isVisible());
    QVERIFY(message->text().contains(QStringLiteral("«mucho» no es un número")));
    QCOMPARE(Harness::cell(window, "queryTable", 0, 1), QStringLiteral("—"));
    // A period of 1 year means an exceedance of 1/1, certain each year, for which there is no
    // quantile; so the period must lie above 1.
    period->setText(QStringLiteral("1"));
    QVERIFY(message->text().contains(QStringLiteral("mayor que 1 año")));
    QCOMPARE(Harness::cell(window, "queryTable", 0, 2), QStringLiteral("—"));
}

void DetailsWindowTest::queryReadsWhatDataFilesHold_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");     // NaN: refused
    QTest::addColumn<QString>("message");  // part of the message when refused
    // NaN marks a row that must be refused. It cannot be compared with ==, so the test asks
    // std::isnan.
    const double refused = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("exponent") << "1e3" << 1e3 << "";
    QTest::newRow("far beyond the data") << "99999" << 99999.0 << "";
    QTest::newRow("exponent, large") << "1E9" << 1e9 << "";
    // D is read as an exponent mark like E: 1,5D2 is 1.5 · 10² = 150.
    QTest::newRow("exponent with D and a comma") << "1,5D2" << 150.0 << "";
    // &H marks a hexadecimal number: 3 · 256 + 14 · 16 + 8 = 1000.
    QTest::newRow("hexadecimal") << "&H3E8" << 1000.0 << "";
    QTest::newRow("blanks inside") << " 1 250,5 " << 1250.5 << "";
    QTest::newRow("largest a file may hold") << "1e100" << 1e100 << "";
    // 1e300 fits in a double and is refused all the same, while 1e100 in the row above is
    // accepted: the range admitted is narrower than that of the type. 1e400, which a double cannot
    // hold, must give the same message and not be taken for infinity.
    QTest::newRow("too large") << "1e300" << refused << "fuera del rango admitido";
    QTest::newRow("beyond a double") << "1e400" << refused << "fuera del rango admitido";
    QTest::newRow("too small") << "1e-300" << refused << "fuera del rango admitido";
    QTest::newRow("negative") << "-5" << refused << "no es mayor que 0";
    QTest::newRow("a unit after it") << "12 mm" << refused << "«12 mm» no es un número";
    // Point and comma together are refused, not read as 1234.5.
    QTest::newRow("grouped thousands") << "1.234,5" << refused << "no es un número";
}

// The field must read numbers as the data files do. An accepted text is checked by what the core
// answers for the number it stands for, a refused one by its message and by an answer left empty
// for each method.
void DetailsWindowTest::queryReadsWhatDataFilesHold() {
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, message);
    qputenv("LC_ALL", "es_ES.UTF-8");
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* shown = Harness::child<QLabel>(window, "queryMessage");
    Harness::child<QLineEdit>(window, "valueInput")->setText(typed);
    if (std::isnan(value)) {
        QVERIFY(shown->isVisible());
        QVERIFY2(shown->text().contains(message), qPrintable(shown->text()));
        for (int m = 0; m < orvalia::kMethodCount; ++m)
            QCOMPARE(Harness::cell(window, "queryTable", m, 1), QStringLiteral("—"));
        // Refused rows end here; what follows needs a number.
        return;
    }
    QVERIFY2(shown->isHidden(), qPrintable(shown->text()));
    const auto periods = orvalia::returnPeriodsOf(*window->shownExtended(), value);
    for (int m = 0; m < orvalia::kMethodCount; ++m) {
        // The core gives an empty text for a return period it cannot state, for which the table
        // writes "—". Values far beyond the data, as in several rows here, use the same function.
        const QString text =
            QString::fromStdString(orvalia::returnPeriodText(periods.returnPeriod[m], ','));
        QCOMPARE(Harness::cell(window, "queryTable", m, 1),
                 text.isEmpty() ? QStringLiteral("—") : text);
    }
    // A return period is read the same way.
    Harness::child<QLineEdit>(window, "periodInput")->setText(QStringLiteral("1e3"));
    QVERIFY(shown->isHidden());
    // 1e3 years is one of the standard periods, at index 8 of the quantiles, so the answer of the
    // query can be compared with the main analysis.
    QCOMPARE(Harness::cell(window, "queryTable", 0, 2),
             format(window->shownResult()->results.quantile[orvalia::kGumbel][8], "#0.00", ','));
}

// Chosen for the ways a percentage can go wrong: a fraction cut off, 0.9999999 rounded up to 100
// %, digits lost, and a level so small that it needs an exponent.
void DetailsWindowTest::levelIsShownAsItIs_data() {
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("shown");
    QTest::newRow("90 %") << 0.90 << "90 %";
    QTest::newRow("97.5 %") << 0.975 << "97,5 %";
    QTest::newRow("just below one") << 0.9999999 << "99,99999 %";
    QTest::newRow("many digits") << 0.123456789 << "12,3456789 %";
    QTest::newRow("tiny") << 1e-300 << "1e-298 %";
}

// The level is one text in four places, so it is first checked alone and then looked for in each
// of them. The charts and tables are built directly from a small analysis, as the window's box
// does not offer these levels.
void DetailsWindowTest::levelIsShownAsItIs() {
    QFETCH(double, level);
    QFETCH(QString, shown);
    QCOMPARE(orvalia::ui::levelText(level, ','), shown);
    // Read back, the text gives the level.
    QString percent = shown.chopped(2);
    percent.replace(',', '.');
    QCOMPARE(percent.toDouble() / 100, level);

    // Where the level is shown: the chart's title, the quantiles' title, the report
    // and the CSV's header.
    const auto analysed =
        orvalia::analyzeData("310\n250\n180\n420\n205\n260\n330\n290\n150\n375\n");
    QVERIFY(analysed.ok());
    const orvalia::AnalysisResult& result = analysed.value();
    const orvalia::ExtendedResult extended =
        coreExtended(result, orvalia::PlottingPosition::Weibull, level);
    DetailsChart chart;
    chart.setAnalysis(extended, ',');
    // The title is searched among the elements of the plot's layout, so the test does not depend
    // on the place it has there. It ends with the level when no station is given.
    bool titled = false;
    for (int i = 0; i < chart.plotLayout()->elementCount(); ++i)
        if (auto* title = qobject_cast<QCPTextElement*>(chart.plotLayout()->elementAt(i)))
            titled = titled || title->text().endsWith(QStringLiteral("al ") + shown);
    QVERIFY(titled);
    QVERIFY(orvalia::ui::detailTable(orvalia::quantileTable(extended, ',')).title.endsWith(shown));
    orvalia::ui::DetailsReport report;
    report.extended = &extended;
    report.decimalSeparator = ',';
    QVERIFY(
        orvalia::ui::reportHtml(report).contains(QStringLiteral("Nivel de confianza: ") + shown));
    // The CSV with its decimal point.
    const QString csv = QString::fromUtf8(orvalia::ui::toCsv(
        orvalia::ui::detailTable(orvalia::observedTable(extended)),
        orvalia::ui::studyFacts(QStringLiteral("datos.txt"), extended.options, '.')));
    // The line breaks on both sides make sure that the fact is a whole line of its own. Its
    // decimal mark is the point because the comma parts the fields of the CSV.
    QVERIFY(csv.contains(QStringLiteral("\n# Nivel de confianza: ") +
                         orvalia::ui::levelText(level, '.') + QLatin1Char('\n')));
}

void DetailsWindowTest::everyRowAndColumnInView_data() {
    QTest::addColumn<QString>("look");
    QTest::newRow("as it comes") << "";
    QTest::newRow("dark Fusion") << "dark";
    QTest::newRow("larger font") << "font";
}

// No table may need a scroll bar or cut a text, with a theme or a font that takes more room as
// well. The data file brings three warnings, which take height from everything below them.
void DetailsWindowTest::everyRowAndColumnInView() {
    QFETCH(QString, look);
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    // A failed QVERIFY returns from the function at once. The guard runs on that path too, so a
    // dark palette or a larger font does not reach the tests that follow.
    auto restore = qScopeGuard([&] {
        QApplication::setStyle(QStyleFactory::create(style));
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    });
    if (look == QLatin1String("dark")) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(55, 55, 55));
        dark.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(dark);
    } else if (look == QLatin1String("font")) {
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * 1.25);
        QApplication::setFont(larger);
    }

    Harness h;
    QVERIFY(h.run(detailsDataPath("tres-avisos.txt")));  // three warnings above everything
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The longest answer of the query: a period beyond a million years.
    const orvalia::SampleStats& stats = window->shownResult()->stats;
    // The mean plus fifteen standard deviations has a return period above a million years, which
    // is written "> 1000000": a wide text that the column must hold.
    Harness::child<QLineEdit>(window, "valueInput")
        ->setText(QString::number(stats.mean + 15 * stats.stdDev));
    QCOMPARE(Harness::cell(window, "queryTable", 0, 1), QStringLiteral("> 1000000"));
    // Lets pending layout events run, so that the sizes measured next are those after the warnings
    // and the long answer came in.
    QTest::qWait(20);
    QVERIFY(Harness::child<QLabel>(window, "warnings")->isVisible());
    // The default size is demanded only of the plain look; the other two may need a larger window.
    if (look.isEmpty()) QCOMPARE(window->size(), DetailsWindow::defaultSize());

    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    // The second figure is the tab to select, and -1 marks the query table, which stands outside
    // the tabs and is visible whichever is selected.
    const std::pair<const char*, int> tables[] = {
        {"quantilesTable", 0}, {"fitTable", 1}, {"queryTable", -1}};
    for (const auto& [name, tab] : tables) {
        if (tab >= 0) tabs->setCurrentIndex(tab);
        QTest::qWait(20);
        auto* table = Harness::child<QTableWidget>(window, name);
        QVERIFY(table->isVisible());
        const QRect viewport = table->viewport()->rect();
        QStyleOptionViewItem option;
        // The delegate is asked for the size of each cell with the table's own style and font, as
        // it would be when it paints, so that the larger font counts.
        option.initFrom(table);
        option.font = table->font();
        option.widget = table;
        for (int c = 0; c < table->columnCount(); ++c) {
            QVERIFY2(table->columnWidth(c) >= table->horizontalHeader()->sectionSizeHint(c), name);
            for (int r = 0; r < table->rowCount(); ++r) {
                const QModelIndex index = table->model()->index(r, c);
                // Wide enough for its text, and in view.
                QVERIFY2(
                    table->columnWidth(c) >= table->itemDelegate()->sizeHint(option, index).width(),
                    qPrintable(table->item(r, c)->text()));
                // The rectangle is in the coordinates of the viewport. One that lies within it
                // entirely is seen without scrolling, in either direction.
                const QRect cell = table->visualRect(index);
                QVERIFY2(viewport.contains(cell),
                         qPrintable(QStringLiteral("%1 (%2, %3): %4 outside %5")
                                        .arg(QLatin1String(name))
                                        .arg(r)
                                        .arg(c)
                                        .arg(QDebug::toString(cell), QDebug::toString(viewport))));
            }
        }
    }
}

// The text steers the branches of the test: "png", "svg" and "pdf" are also the suffix expected,
// and a row that starts with "csv" names its table last.
void DetailsWindowTest::exportsWriteReadableFiles_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("chart PNG") << "png";
    QTest::newRow("chart SVG") << "svg";
    QTest::newRow("chart PDF") << "pdf";
    QTest::newRow("quantiles CSV") << "csv quantiles";
    QTest::newRow("observed CSV") << "csv observed";
    QTest::newRow("report PDF") << "report";
}

// Each file is opened by a reader other than the code that wrote it: an image reader, an SVG
// renderer, the PDF tools, a small CSV parser. It is not enough that a file is there.
void DetailsWindowTest::exportsWriteReadableFiles() {
    QFETCH(QString, what);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    const orvalia::AnalysisResult& result = *window->shownResult();
    // Without a suffix: the chart export must add the one of the chosen format. The CSV and the
    // report get theirs from the test.
    const QString path = folder.filePath(QStringLiteral("salida"));

    if (what == QLatin1String("png") || what == QLatin1String("svg") ||
        what == QLatin1String("pdf")) {
        const ChartFormat format = what == QLatin1String("png")   ? ChartFormat::Png
                                   : what == QLatin1String("svg") ? ChartFormat::Svg
                                                                  : ChartFormat::Pdf;
        h.dialogs.chartFile = ChartFileChoice{path, format};
        Harness::child<QAction>(window, "exportChartAction")->trigger();
        const QString file = path + QLatin1Char('.') + what;
        QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
        QVERIFY(QFileInfo::exists(file));
        if (format == ChartFormat::Png) {
            const QImage image(file);
            // At least twice the screen's pixels.
            QCOMPARE(image.size(), chart->size() * std::max(2.0, chart->devicePixelRatioF()));
        } else if (format == ChartFormat::Svg) {
            QSvgRenderer svg(file);
            QVERIFY(svg.isValid());
            // The view box has the size of the chart on the screen, so the drawing keeps its
            // proportions.
            QCOMPARE(svg.viewBox().size(), chart->size());
            QFile text(file);
            QVERIFY(text.open(QIODevice::ReadOnly));
            QVERIFY(text.readAll().contains("<path"));  // drawn as vectors, not as an image
        } else {
            QCOMPARE(pdfPages(file), 1);
            QVERIFY(pdfText(file).contains(QStringLiteral("Periodo de retorno")));
        }
    } else if (what.startsWith(QLatin1String("csv"))) {
        const bool observed = what.endsWith(QLatin1String("observed"));
        // The export takes the tab on show: 2 is the observed data, 0 the quantiles.
        Harness::child<QTabWidget>(window, "tables")->setCurrentIndex(observed ? 2 : 0);
        h.dialogs.saveFile = path + QStringLiteral(".csv");
        Harness::child<QAction>(window, "exportCsvAction")->trigger();
        QCOMPARE(h.dialogs.saveRequests.size(), 1);
        QCOMPARE(h.dialogs.saveRequests[0].suffix, QStringLiteral("csv"));
        QVERIFY(h.dialogs.messages.isEmpty());
        // Six facts precede the table. The plain split on commas serves here because neither of
        // these tables has a comma inside a field.
        const CsvFile csv = readCsv(*h.dialogs.saveFile);
        // Where the figures come from, above the table.
        QCOMPARE(csv.facts.size(), 6);
        QCOMPARE(csv.facts[0], QStringLiteral("# Archivo de datos: ") +
                                   QDir::toNativeSeparators(dataPath("caudales-doce.txt")));
        QCOMPARE(csv.facts[1], QStringLiteral("# Posición de graficación: Weibull"));
        QCOMPARE(csv.facts[2], QStringLiteral("# Nivel de confianza: 90 %"));
        QCOMPARE(csv.facts[3], QStringLiteral("# Réplicas del bootstrap: %1").arg(kReplicates));
        // One field, quoted for its comma.
        QCOMPARE(csv.facts[5], QStringLiteral("\"# Límites de confianza: bootstrap paramétrico "
                                              "del modelo de cada método, intervalo percentil "
                                              "corregido por sesgo (BC) para Gumbel y SQRT-ET "
                                              "max, percentil-t de los logaritmos para "
                                              "Log-Pearson III\""));
        QCOMPARE(csv.rows.size(), 1 + (observed ? 12 : orvalia::kPeriodCount));
        // Rank, value, exceedance and period make four columns; the quantiles have the period and
        // three columns for each of three methods, ten in all. Each line is checked, the header
        // too.
        const int columns = observed ? 4 : 1 + 3 * orvalia::kMethodCount;
        for (const QStringList& line : csv.rows) QCOMPARE(line.size(), columns);
        if (observed) {
            QCOMPARE(csv.rows[0].join(','),
                     QStringLiteral("Puesto,Valor,Probabilidad de excedencia,"
                                    "Periodo de retorno (años)"));
            QCOMPARE(csv.rows[1][1], QStringLiteral("310"));
            // 1/13 in full precision: Weibull's exceedance of the largest of 12 values.
            QCOMPARE(csv.rows[1][2].toDouble(), 1.0 / 13.0);
        } else {
            QCOMPARE(csv.rows[0][0], QStringLiteral("TR (años)"));
            // Row 0 is the header, so index 6 is the sixth period, 100 years, whose quantile has
            // index 5 in the core's array.
            const QStringList row100 = csv.rows[6];
            QCOMPARE(row100[0], QStringLiteral("100"));
            QCOMPARE(row100[1].toDouble(), result.results.quantile[orvalia::kGumbel][5]);
            // Besides reading back as the same number, the text must be the shortest that does so,
            // without trailing digits.
            QCOMPARE(row100[1], QString::fromStdString(orvalia::shortestNumber(
                                    result.results.quantile[orvalia::kGumbel][5])));
        }
    } else {
        // The query goes into the report too.
        Harness::child<QLineEdit>(window, "valueInput")->setText(QStringLiteral("300"));
        // Only the value is typed; for the period, the report made by hand below uses 100 years.
        h.dialogs.saveFile = path + QStringLiteral(".pdf");
        Harness::child<QAction>(window, "reportPdfAction")->trigger();
        QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
        QVERIFY(pdfPages(*h.dialogs.saveFile) >= 2);
        const QString text = pdfText(*h.dialogs.saveFile);
        QVERIFY(text.contains(QStringLiteral("caudales-doce.txt")));
        QVERIFY(text.contains(QStringLiteral("Según el AIC (menor es mejor)")));
        // The reading of the fit names the criterion that ranks, the AIC, and must not speak of a
        // ranking by Anderson–Darling.
        QVERIFY(!text.contains(QStringLiteral("Según Anderson–Darling")));
        QVERIFY(text.contains(QStringLiteral("MEDIA")));
        QVERIFY(text.contains(QStringLiteral("Desviación Estándar")));
        QVERIFY(text.contains(h.main.findChild<QLabel*>(QStringLiteral("SQRT8"))->text()));
        QVERIFY(
            text.contains(QStringLiteral("Datos observados (posición de graficación de "
                                         "Weibull)")));
        QVERIFY(text.contains(QStringLiteral("Periodo de retorno de un valor")));

        // The report's tables of the observed data and of the query, as laid out.
        const orvalia::ExtendedResult& extended = *window->shownExtended();
        // The text taken from a PDF loses the shape of its tables, so their cells are checked in a
        // report built here with the same file and value. The last check of this branch ties the
        // two together.
        orvalia::ui::DetailsReport report;
        report.dataFile = dataPath("caudales-doce.txt");
        report.extended = &extended;
        report.value = 300;
        report.returnPeriod = 100;
        const QString html = orvalia::ui::reportHtml(report);
        const QList<QStringList> observed =
            htmlTable(html, QStringLiteral("Puesto"), QStringLiteral("Probabilidad de excedencia"));
        QCOMPARE(observed.size(), 1 + 12);
        for (int r = 1; r < observed.size(); ++r) {
            // Row 0 is the header, so row r shows the observed value r − 1.
            const orvalia::ObservedValue& o = extended.observed[static_cast<std::size_t>(r - 1)];
            QCOMPARE(observed[r],
                     (QStringList{QString::number(o.rank),
                                  QString::fromStdString(orvalia::shortestNumber(o.value)),
                                  format(o.exceedance, orvalia::kExceedancePattern),
                                  format(1 / o.exceedance, "#0.00")}));
        }
        const QList<QStringList> query =
            htmlTable(html, QStringLiteral("Método"), QStringLiteral("T del valor"));
        QCOMPARE(query.size(), 1 + orvalia::kMethodCount);
        // The core's own answers for the two questions put in the report, the value 300 and the
        // period of 100 years.
        const auto periods = orvalia::returnPeriodsOf(extended, 300);
        const auto estimates = orvalia::quantilesAt(extended, 100);
        for (int m = 0; m < orvalia::kMethodCount; ++m) {
            QCOMPARE(query[m + 1][0], QString::fromUtf8(orvalia::MethodNames[m]));
            QCOMPARE(query[m + 1][1], QString::fromStdString(
                                          orvalia::returnPeriodText(periods.returnPeriod[m], '.')));
            QCOMPARE(query[m + 1][2], format(estimates[m].quantile, "#0.00"));
            QCOMPARE(query[m + 1][4], format(estimates[m].limits.upper, "#0.00"));
        }
        // The return period of 300 under the first method, found in the PDF that the window wrote:
        // the typed value did reach the report.
        QVERIFY(text.contains(query[1][1]));
    }
    // Just the exported file. Hidden files are listed as well, so a temporary file left beside it
    // would be counted.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void DetailsWindowTest::failedExportLeavesNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("chart") << "exportChartAction";
    QTest::newRow("table") << "exportCsvAction";
    QTest::newRow("report") << "reportPdfAction";
}

// The target lies in a folder that does not exist, so the write has to fail. Each of the three
// commands must then say so in one message and create neither a file nor the folder.
void DetailsWindowTest::failedExportLeavesNothing() {
    QFETCH(QString, action);
    QTemporaryDir folder;
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const QString missing = folder.filePath(QStringLiteral("no-existe/salida.pdf"));
    // Both answers are laid out, since the action decides whether it asks for a chart file or for
    // a plain one, and the test is the same for all rows.
    h.dialogs.chartFile = ChartFileChoice{missing, ChartFormat::Pdf};
    h.dialogs.saveFile = missing;
    window->findChild<QAction*>(action)->trigger();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY(h.dialogs.messages[0].startsWith(QStringLiteral("No se pudo guardar")));
    QVERIFY(h.dialogs.messages[0].contains(QStringLiteral("no existe")));
    QVERIFY(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Cancelled: nothing asked further, nothing written, nothing said.
    h.dialogs.chartFile.reset();
    // An answer without a value is a dialog that was cancelled.
    h.dialogs.saveFile.reset();
    window->findChild<QAction*>(action)->trigger();
    // Still the one message of the failure above: a cancelled export adds none.
    QCOMPARE(h.dialogs.messages.size(), 1);
}

// The main window's data file is kept whatever name reaches it (here a link).
void DetailsWindowTest::exportsNeverReplaceTheDataFile() {
    // The data file is opened under its own name and the export is aimed at a symbolic link to it.
    // A comparison of the two paths as texts would find them different, so the export has to see
    // that both lead to one file.
    QFETCH(QString, action);
    QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("caudales.txt"));
    QVERIFY(QFile::copy(dataPath("caudales-doce.txt"), data));
    // A file that cannot be read gives an empty array. The values are therefore checked not to be
    // empty before they serve as the reference.
    const auto contents = [&data] {
        QFile file(data);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray values = contents();
    QVERIFY(!values.isEmpty());
    const QString link = folder.filePath(QStringLiteral("datos.pdf"));
    QVERIFY(QFile::link(data, link));
    Harness h;
    QVERIFY(h.run(data));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    h.dialogs.chartFile = ChartFileChoice{link, ChartFormat::Pdf};
    h.dialogs.saveFile = link;
    window->findChild<QAction*>(action)->trigger();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY2(h.dialogs.messages[0].contains(QStringLiteral("es el archivo de datos")),
             qPrintable(h.dialogs.messages[0]));
    QCOMPARE(contents(), values);
    // Writing a new file and renaming it over the link would leave the data intact and still
    // replace the link; it must be a link afterwards.
    QVERIFY(QFileInfo(link).isSymLink());
    // Neither a new file nor a temporary one, hidden files included. The names come sorted, which
    // fixes the order of the expected list.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("caudales.txt"), QStringLiteral("datos.pdf")}));
}

// The copied table is meant for a spreadsheet: tabs between the cells, full precision and the
// decimal mark of the locale, here the comma, where the window shows rounded figures.
void DetailsWindowTest::clipboardHoldsTheTable() {
    qputenv("LC_ALL", "es_ES.UTF-8");
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    Harness::child<QAction>(window, "copyTableAction")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + orvalia::kPeriodCount);
    // The period and three columns for each of the three methods.
    QCOMPARE(lines[0].split('\t').size(), 10);
    QVERIFY(lines[0].startsWith(QStringLiteral("TR (años)\tGumbel\tGumbel inf.")));
    const QStringList row2 = lines[1].split('\t');
    QCOMPARE(row2.size(), 10);
    QCOMPARE(row2[0], QStringLiteral("2"));
    // Index 0 is the period of 2 years, the first line below the header.
    const double q = window->shownResult()->results.quantile[orvalia::kGumbel][0];
    QCOMPARE(row2[1], QString::fromStdString(orvalia::shortestNumber(q, ',')));
    // Guards the check itself: a quantile that happened to be whole would have no decimal mark to
    // test.
    QVERIFY(row2[1].contains(','));
    // Read with Spanish rules, the text must give back exactly the same double.
    QCOMPARE(QLocale(QLocale::Spanish).toDouble(row2[1]), q);

    // The fit table: one row a method, best first.
    Harness::child<QTabWidget>(window, "tables")->setCurrentIndex(1);
    Harness::child<QAction>(window, "copyTableAction")->trigger();
    const QStringList fit = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(fit.size(), 1 + orvalia::kMethodCount);
    // Column 1 is the rank, and the first line after the header is the best fit.
    QCOMPARE(fit[1].split('\t')[1], QStringLiteral("1"));
    // The criterion beside the rank, in full precision with the locale's comma.
    QCOMPARE(fit[0].split('\t')[2], QStringLiteral("AIC"));
    for (int r = 1; r < fit.size(); ++r) {
        const QStringList cells = fit[r].split('\t');
        const int m = methodNamed(cells[0]);
        QVERIFY(m >= 0);
        QCOMPARE(cells[2], QString::fromStdString(orvalia::shortestNumber(
                               window->shownExtended()->methods[m]->fit.rankValue, ',')));
    }
    // The sentence under the table names the method of the first line, so the words and the
    // ranking cannot drift apart.
    QVERIFY(Harness::child<QLabel>(window, "fitReading")
                ->text()
                .startsWith(QStringLiteral("Según el AIC (menor es mejor), ") +
                            fit[1].split('\t')[0] + QStringLiteral(" es el mejor ajuste")));
}

// Three cases in one window: a run overtaken by a new file, a run cancelled with nothing to show,
// and a run cancelled while earlier figures are on show. They leave different states behind, and
// the order of the steps builds each on the one before.
void DetailsWindowTest::cancelStopsTheBootstrap() {
    Harness h(kEndlessReplicates);
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    // Not open(), which would wait for a run that is meant not to end.
    h.pressCtrlD();
    DetailsWindow* window = h.details();
    QVERIFY(window != nullptr);
    QVERIFY(window->isComputing());
    auto* progress = Harness::child<QProgressBar>(window, "progressBar");
    auto* cancel = Harness::child<QPushButton>(window, "cancelButton");
    QVERIFY(progress->isVisible());
    QVERIFY(cancel->isVisible());
    // Nothing has been computed yet, so there is no chart to export.
    QVERIFY(!Harness::child<QAction>(window, "exportChartAction")->isEnabled());
    // The window answers while the worker runs: it shows the progress.
    QTRY_VERIFY_WITH_TIMEOUT(progress->maximum() == kEndlessReplicates && progress->value() > 0,
                             60'000);

    // A new analysis leaves the first run behind and starts its own.
    QSignalSpy finished(window, &DetailsWindow::computationFinished);
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    QVERIFY(window->isComputing());
    // This cancels the second run, the one on the new file. The worker stops some time after the
    // click, so the end is waited for.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isComputing(), 60'000);
    QCOMPARE(finished.size(), 1);  // the abandoned run reports nothing
    // The first file's run never ended and the second was cancelled, so there are no figures to
    // show, and the status line says why.
    QVERIFY(window->shownExtended() == nullptr);
    QVERIFY(progress->isHidden());
    QVERIFY(Harness::child<QLabel>(window, "statusLabel")
                ->text()
                .startsWith(QStringLiteral("Cálculo cancelado")));
    auto* compute = Harness::child<QPushButton>(window, "computeButton");
    QVERIFY(compute->isVisible());

    // Fewer replicates, and "Calcular" finishes the analysis.
    window->setReplicates(kReplicates);
    // No button is pressed here: the change of replicates by itself starts a run, and its result
    // below is that of the second file, with 52 values.
    QVERIFY(Harness::finish(window));
    QVERIFY(window->shownResult() != nullptr);
    QCOMPARE(window->shownResult()->stats.count, 52);
    QVERIFY(compute->isHidden());

    // Cancelling a later run keeps what is on show, and the controls say what it is.
    window->setReplicates(kEndlessReplicates);
    // Entry 3 is 99 %. The change starts a long run, which is cancelled before it can replace the
    // figures for 90 %.
    Harness::child<QComboBox>(window, "confidenceLevel")->setCurrentIndex(3);
    QVERIFY(window->isComputing());
    window->cancelComputation();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isComputing(), 60'000);
    QVERIFY(window->shownExtended() != nullptr);
    QCOMPARE(window->shownExtended()->options.confidenceLevel, 0.90);
    // The box goes back to the level of the figures that stayed. Left at 99 %, it would name a
    // level that the tables do not have.
    QCOMPARE(Harness::child<QComboBox>(window, "confidenceLevel")->currentText(),
             QStringLiteral("90 %"));
    QVERIFY(Harness::child<QAction>(window, "exportChartAction")->isEnabled());
}

// Runs the built program as a process of its own. It inherits the environment of the tests, the C
// locale and the platform plugin that main() sets, so it needs no screen either.
void DetailsWindowTest::commandLineScreenshot() {
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("detalle.png"));
    QProcess program;
    program.start(QStringLiteral(ORVALIA_PROGRAM),
                  {QStringLiteral("--details-screenshot"), out, dataPath("caudales-doce.txt")});
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitCode(), 0);
    const QImage image(out);
    // The default size in pixels, which also shows that a picture was written and can be read.
    QCOMPARE(image.size(), DetailsWindow::defaultSize());

    // Without a data file there is nothing to show.
    program.start(QStringLiteral(ORVALIA_PROGRAM), {QStringLiteral("--details-screenshot"), out});
    QVERIFY(program.waitForFinished(60'000));
    // Exit code 2 with an explanation on the error output tells a wrong command line apart from
    // success, on which a script can rely.
    QCOMPARE(program.exitCode(), 2);
    QVERIFY(program.readAllStandardError().contains("necesita un archivo de datos"));
}

// The platform has to be chosen before QApplication is built, as Qt reads the variable then. One
// that is already set is kept, so the tests can be watched on a real screen.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DetailsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

// The Nile at Aswan, 1871-1970: the core's checks on the "Hipótesis" page and in
// its exports, the record in time on the "Serie temporal" page; no reduction.
void DetailsWindowTest::recordTabsShowTheChecks() {
    // The page of checks is compared whole with a table made apart by the core, and then each kind
    // of export is taken from the page on show.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    QVERIFY(h.run(detailsDataPath("nile.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    // The messages are cleared so that an empty list further down means that the exports
    // themselves had nothing to report.
    h.dialogs.messages.clear();  // the main window's: SQRT-ET max is not fitted
    const orvalia::AnalysisResult& result = *window->shownResult();
    QCOMPARE(result.record.years.size(), std::size_t(100));
    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    // Only the tabs that can be seen are listed, with the "&" of their shortcuts. The file has no
    // daily values, and no page of a reduction may appear among them.
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) names << tabs->tabText(i);
    QCOMPARE(names, (QStringList{"&Cuantiles y límites", "&Bondad de ajuste", "&Datos observados",
                                 "&Hipótesis", "&Serie temporal", "Diagrama de L-&momentos",
                                 "D&istribuciones"}));

    // The checks at the window's level (90 %), made apart by the core.
    const orvalia::HypothesisChecks checks =
        orvalia::checkHypotheses(result.sample.values, result.record.years, 0.90);
    QVERIFY(checks.pettitt.ok());
    QCOMPARE(*checks.pettitt.value().year, 1898);
    // The level of the confidence interval for the slope is the one chosen in the window.
    QCOMPARE(window->shownChecks()->senSlope.value().level, 0.90);
    const orvalia::ui::DetailTable expected = orvalia::ui::hypothesisTable(checks, '.');
    auto* table = Harness::child<QTableWidget>(window, "hypothesesTable");
    QCOMPARE(table->rowCount(), orvalia::kCheckCount);
    // Cell by cell, with the figures turned into text by the same function the window's tables
    // use, so rounding cannot hide a wrong cell.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            QCOMPARE(table->item(r, c)->text(),
                     orvalia::ui::shownText(expected.rows[std::size_t(r)][std::size_t(c)], '.'));
    // The rows follow the order of the core's enumeration, so its value is the row; the last
    // column holds the verdict, which must name the year found.
    const int pettitt = static_cast<int>(orvalia::Check::Pettitt);
    QVERIFY(table->item(pettitt, table->columnCount() - 1)->text().contains("1898"));
    // Every rejecting check says so above everything, after the fit's own warnings.
    auto* banner = Harness::child<QLabel>(window, "warnings");
    QVERIFY(banner->isVisible());
    const QStringList checkLines = orvalia::ui::hypothesisWarnings(checks, '.');
    QVERIFY(checkLines.contains(
        QStringLiteral("Hipótesis: posible cambio después de 1898 (Pettitt, p < 0.001).")));
    // The lines of the checks come last and in their own order, after whatever the fits had to
    // say.
    QVERIFY(banner->text().endsWith(checkLines.join(QLatin1Char('\n'))));

    auto* series = Harness::child<orvalia::ui::TimeSeriesChart>(window, "timeSeriesChart");
    // Found by name, since the chart may draw other graphs besides the record, such as a trend.
    QCPGraph* points = nullptr;
    for (int g = 0; g < series->graphCount(); ++g)
        if (series->graph(g)->name() == orvalia::ui::TimeSeriesChart::seriesName())
            points = series->graph(g);
    QVERIFY(points != nullptr);
    QCOMPARE(points->data()->size(), 100);
    // The abscissa is the year itself, so the record runs from 1871 to 1970.
    QCOMPARE(points->data()->at(0)->key, 1871.0);
    QCOMPARE(points->data()->at(99)->key, 1970.0);

    // The page on show is what the exports take.
    tabs->setCurrentWidget(Harness::child<QWidget>(window, "hypothesesView"));
    Harness::child<QAction>(window, "copyTableAction")->trigger();
    // The clipboard is compared with the table of the checks, which shows that the copy takes the
    // page on show and not the quantiles.
    QCOMPARE(QGuiApplication::clipboard()->text(), orvalia::ui::toTabText(expected, '.'));
    h.dialogs.saveFile = folder.filePath(QStringLiteral("hipotesis.csv"));
    Harness::child<QAction>(window, "exportCsvAction")->trigger();
    QFile csv(*h.dialogs.saveFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The facts about the study stand above the table in the file, hence the comparison of its end
    // alone.
    QVERIFY(csv.readAll().endsWith(orvalia::ui::toCsv(expected)));

    tabs->setCurrentWidget(series);
    h.dialogs.chartFile =
        ChartFileChoice{folder.filePath(QStringLiteral("serie")), ChartFormat::Pdf};
    Harness::child<QAction>(window, "exportChartAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    // The name proposed to the user is that of the data file with an ending for the page, so the
    // exports of different pages do not propose one name.
    QCOMPARE(QFileInfo(h.dialogs.chartStartNames.value(0)).fileName(),
             QStringLiteral("nile-serie.png"));
    const QString chartText = pdfText(folder.filePath(QStringLiteral("serie.pdf")));
    QVERIFY2(chartText.contains(QStringLiteral("Serie de máximos anuales")), qPrintable(chartText));
}

// A daily series: every hydrological year in the reduction table with its maximum,
// date, missing days and use; the station and units from the header on the axes,
// in the title, the exports and the report, and as the user types them.
void DetailsWindowTest::dailySeriesShowsItsReduction() {
    // The series of dailySeries() goes in; the reduction is checked first, then the station and
    // units as read from the header, then the same two as typed by the user in each place that
    // shows them.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    const QString path = writeDailySeries(folder);
    QVERIFY(h.run(path));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    h.dialogs.messages.clear();  // the main window's notice of the reduction
    // Twelve hydrological years less 1995-96, which lacks 45 of its 366 days.
    QCOMPARE(window->shownResult()->stats.count, 11);

    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    auto* table = Harness::child<QTableWidget>(window, "reductionTable");
    QVERIFY(tabs->isTabVisible(tabs->indexOf(table)));
    QCOMPARE(table->rowCount(), 12);
    // The label has two years and the peak falls in the second, which is the one the formula for
    // the peak needs; it is given apart for that reason.
    struct Expected {
        const char* label;
        const char* date;
        int peakYear;
        int missing;
        int days;
        const char* used;
    };
    // Whole years of both lengths, the year with an accepted gap, the one left out, and the last.
    // By the formula their maxima are 100, 191, 230, 126 and 100.
    const Expected expected[] = {
        {"1990-91", "1991-02-15", 1991, 0, 365, "sí"},
        {"1991-92", "1992-02-15", 1992, 0, 366, "sí"},
        {"1993-94", "1994-02-15", 1994, 20, 365, "sí"},
        {"1995-96", "1996-02-15", 1996, 45, 366, "no"},
        {"2001-02", "2002-02-15", 2002, 0, 365, "sí"},
    };
    for (const Expected& e : expected) {
        const int r = reductionRow(window, QString::fromLatin1(e.label));
        QVERIFY2(r >= 0, e.label);
        // The maximum is shown for the year left out as well, 126 for 1995-96, so the user can
        // judge what is being left out.
        QCOMPARE(table->item(r, 1)->text(), QString::fromStdString(orvalia::shortestNumber(
                                                100 + 13.0 * ((e.peakYear * 7) % 11), '.')));
        QCOMPARE(table->item(r, 2)->text(), QString::fromLatin1(e.date));
        QCOMPARE(table->item(r, 3)->text(), QString::number(e.missing));
        QCOMPARE(table->item(r, 4)->text(), QString::number(e.days));
        QTableWidgetItem* use = table->item(r, orvalia::ui::kReductionUseColumn);
        QCOMPARE(use->text(), QString::fromUtf8(e.used));
        // Only the year left out for its gap takes a tick.
        QCOMPARE(bool(use->flags() & Qt::ItemIsUserCheckable), e.missing == 45);
        // Column 6 has a text just for the year that is left out.
        QCOMPARE(table->item(r, 6)->text().isEmpty(), e.missing != 45);
    }

    auto* station = Harness::child<QLineEdit>(window, "stationInput");
    auto* units = Harness::child<QLineEdit>(window, "unitsInput");
    QCOMPARE(station->text(), QStringLiteral("Río Ejemplo"));
    QCOMPARE(units->text(), QStringLiteral("m3/s"));
    // Shown from their start, however narrow the field.
    QCOMPARE(station->cursorPosition(), 0);
    QCOMPARE(units->cursorPosition(), 0);
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Análisis detallado — diario.csv — Río Ejemplo"));
    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    auto* series = Harness::child<orvalia::ui::TimeSeriesChart>(window, "timeSeriesChart");
    QCOMPARE(chart->yAxis->label(), QStringLiteral("Valor (m3/s)"));
    QCOMPARE(series->yAxis->label(), QStringLiteral("Valor (m3/s)"));

    // Typed by the user: the charts, the title and the exports follow.
    station->setText(QStringLiteral("Presa Nueva"));
    // Setting the text changes titles and axis labels at once, without waiting for a run.
    units->setText(QStringLiteral("hm3"));
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Análisis detallado — diario.csv — Presa Nueva"));
    QCOMPARE(chart->yAxis->label(), QStringLiteral("Valor (hm3)"));
    QCOMPARE(series->yAxis->label(), QStringLiteral("Valor (hm3)"));
    // Both charts must have their title in the first cell of the layout for this cast to succeed.
    auto titleOf = [](QCustomPlot* plot) {
        return qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0))->text();
    };
    QCOMPARE(titleOf(series), QStringLiteral("Serie de máximos anuales — Presa Nueva"));
    QVERIFY(titleOf(chart).endsWith(QStringLiteral("al 90 % — Presa Nueva")));

    tabs->setCurrentWidget(table);
    h.dialogs.saveFile = folder.filePath(QStringLiteral("reduccion.csv"));
    Harness::child<QAction>(window, "exportCsvAction")->trigger();
    const CsvFile csv = readCsv(*h.dialogs.saveFile);
    // The typed station is exported, not the one read from the file's header.
    QVERIFY(csv.facts.contains(QStringLiteral("# Estación: Presa Nueva")));
    QVERIFY(csv.facts.contains(QStringLiteral("# Unidades: hm3")));
    QCOMPARE(csv.rows.size(), 1 + 12);
    QCOMPARE(csv.rows[0][0], QStringLiteral("Año hidrológico"));

    h.dialogs.saveFile = folder.filePath(QStringLiteral("informe.pdf"));
    Harness::child<QAction>(window, "reportPdfAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    const QString text = pdfText(*h.dialogs.saveFile);
    // One phrase for each part that the report must contain: the study's facts, the checks, the
    // reduction with the year left out, and the chart of the record with the typed units.
    for (const char* wanted : {"Estación: Presa Nueva", "Unidades: hm3", "Hipótesis",
                               "Pettitt (cambio)", "Reducción a máximos anuales", "1995-96",
                               "dejado fuera", "Serie de máximos anuales", "Valor (hm3)"})
        QVERIFY2(text.contains(QString::fromUtf8(wanted)), wanted);
}

// A tick on a year left out reads the series again with it kept by hand: the main
// window shows the twelve maxima, and so does this window once its run is done.
void DetailsWindowTest::tickKeepsALeftOutYear() {
    // The tick goes a long way round: from the details window to the main one, which reads the
    // file again with the year kept, and back as a new analysis. The test follows it in both
    // directions.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    const QString path = writeDailySeries(folder);
    QVERIFY(h.run(path));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    // Typed before the tick, to see below whether it lasts through the new reading.
    Harness::child<QLineEdit>(window, "stationInput")->setText(QStringLiteral("Presa Nueva"));
    auto* table = Harness::child<QTableWidget>(window, "reductionTable");
    const int row = reductionRow(window, QStringLiteral("1995-96"));
    QVERIFY(row >= 0);
    // Changing the state of the item makes the table report it as a click of the user would.
    table->item(row, orvalia::ui::kReductionUseColumn)->setCheckState(Qt::Checked);

    // The reading is not expected to be done when the call above returns, so the main window is
    // polled.
    QTRY_COMPARE(h.main.lastResult()->stats.count, 12);
    // A hydrological year is kept by the calendar year in which it starts: 1995 for 1995-96.
    QCOMPARE(h.main.lastResult()->record.reduction.keepYears, std::vector<int>{1995});
    // The main window's grid is that of the twelve maxima.
    orvalia::ReadOptions keeping;
    keeping.reduction.keepYears = {1995};
    const auto twelve = orvalia::analyzeFile(QFile::encodeName(path).toStdString(), keeping);
    QVERIFY(twelve.ok());
    // The texts of the grid are compared with those of a separate analysis with the same year
    // kept, so that the main window shows the new figures and not just a new count.
    QVERIFY(h.main.currentGridTexts().gumbel ==
            orvalia::displayTexts(twelve.value(), '.').grid.gumbel);
    // The run of the details window starts after the main window's analysis; its result is waited
    // for before finish(), which would return at once if no run had begun.
    QTRY_VERIFY(window->shownResult() != nullptr);
    QVERIFY(Harness::finish(window));
    QCOMPARE(window->shownResult()->stats.count, 12);
    QCOMPARE(window->shownExtended()->observed.size(), std::size_t(12));
    // The table has been filled again, so the row is looked up once more. The use now says that
    // the year was kept by hand, and the tick stays so that it can be taken off.
    const int kept = reductionRow(window, QStringLiteral("1995-96"));
    QCOMPARE(table->item(kept, orvalia::ui::kReductionUseColumn)->text(),
             QStringLiteral("sí, a mano"));
    QCOMPARE(table->item(kept, orvalia::ui::kReductionUseColumn)->checkState(), Qt::Checked);
    // The typed station belongs to the same file read again.
    QCOMPARE(Harness::child<QLineEdit>(window, "stationInput")->text(),
             QStringLiteral("Presa Nueva"));

    // And the tick taken off leaves it out again.
    table->item(kept, orvalia::ui::kReductionUseColumn)->setCheckState(Qt::Unchecked);
    // Without the tick the count falls back to 11 and the list of kept years is empty.
    QTRY_COMPARE(h.main.lastResult()->stats.count, 11);
    QVERIFY(h.main.lastResult()->record.reduction.keepYears.empty());
}

// At the window's first size, with the Nile's long banner above: every entry of the
// ratio diagram's legend lies in the widget and clear of the axes, and every row of
// the "Hipótesis" table, its verdict wrapped, lies within the table's view.
void DetailsWindowTest::recordTabsFitTheDefaultSize() {
    // The record with the long banner leaves little height for the pages, and the two pages
    // checked here are those whose content depends on wrapping or on room beside the axes.
    Harness h;
    QVERIFY(h.run(detailsDataPath("nile.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The default width; the banner's lines may make it taller than the default.
    QCOMPARE(window->width(), DetailsWindow::defaultSize().width());
    auto* tabs = Harness::child<QTabWidget>(window, "tables");

    auto* diagram = Harness::child<orvalia::ui::LMomentRatioDiagram>(window, "lmomentDiagram");
    tabs->setCurrentWidget(diagram);
    QTest::qWait(20);
    // The places of the legend's entries are those of the last drawing; a new one after the page
    // has its size makes them current.
    diagram->replot();
    QCOMPARE(diagram->plottableCount(), 9);  // six curves, Gumbel, Normal and the sample
    for (int i = 0; i < diagram->plottableCount(); ++i) {
        const QString name = diagram->plottable(i)->name();
        QCPAbstractLegendItem* entry = diagram->legend->itemWithPlottable(diagram->plottable(i));
        QVERIFY2(entry != nullptr, qPrintable(name));
        // The outer rectangle counts the margins of the entry too, so an entry that touches the
        // axes is found as well.
        const QRect item = entry->outerRect();
        QVERIFY2(diagram->rect().contains(item) && !item.intersects(diagram->axisRect()->rect()),
                 qPrintable(name + QLatin1Char(' ') + QDebug::toString(item)));
    }

    auto* view = Harness::child<QWidget>(window, "hypothesesView");
    tabs->setCurrentWidget(view);
    QTest::qWait(20);
    auto* table = Harness::child<QTableWidget>(window, "hypothesesTable");
    // Taken after the page has been shown and the events have run, since a hidden page may not
    // have its final size.
    const QRect viewport = table->viewport()->rect();
    QCOMPARE(table->rowCount(), orvalia::kCheckCount);
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QRect cell = table->visualRect(table->model()->index(r, c));
            QVERIFY2(viewport.contains(cell),
                     qPrintable(QStringLiteral("(%1, %2): %3 outside %4")
                                    .arg(r)
                                    .arg(c)
                                    .arg(QDebug::toString(cell), QDebug::toString(viewport))));
        }
    // A bar across the bottom would mean that the columns are wider than the view.
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    // Each verdict is wrapped, not cut: its row is as high as its lines at its width.
    const int verdict = table->columnCount() - 1;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* item = table->item(r, verdict);
        const QFontMetrics metrics(item->font());
        // Two widths of "x" are taken off for the margins of the cell. With a narrower width the
        // text wraps sooner, so the check errs on the side of more height.
        const int width = table->columnWidth(verdict) - 2 * metrics.horizontalAdvance('x');
        // The height in pixels of the wrapped text. The 1000 is just room for the text to grow
        // downwards and does not enter the result.
        const int lines =
            metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, item->text()).height();
        QVERIFY2(table->rowHeight(r) >= lines, qPrintable(item->text()));
    }
}

// The ratio diagram's tab: its sample point is the core's sample L-moments of the
// record on show; the exports on that tab take the diagram and the four L-moments.
void DetailsWindowTest::lmomentDiagramTabShowsTheSample() {
    // The diagram's page has a chart of its own and a table of its own, though no table is seen on
    // it. The test covers both, and then the names that the chart exports propose when the page
    // changes.
    qputenv("LC_ALL", "es_ES.UTF-8");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const orvalia::LMoments m = orvalia::sampleLMoments(window->shownResult()->sample.values);
    // With t4 not finite there would be no point to draw, and the comparison below would have no
    // meaning.
    QVERIFY(std::isfinite(m.t4));

    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    auto* diagram = Harness::child<orvalia::ui::LMomentRatioDiagram>(window, "lmomentDiagram");
    QVERIFY(diagram != nullptr);
    const int index = tabs->indexOf(diagram);
    QVERIFY(index >= 0 && tabs->isTabVisible(index));
    QCOMPARE(tabs->tabText(index), QStringLiteral("Diagrama de L-&momentos"));
    QCPGraph* sample = nullptr;
    for (int g = 0; g < diagram->graphCount(); ++g)
        if (diagram->graph(g)->name() == orvalia::ui::LMomentRatioDiagram::sampleName())
            sample = diagram->graph(g);
    QVERIFY(sample != nullptr);
    // One point: t3 as abscissa and t4 as ordinate.
    QCOMPARE(sample->data()->size(), 1);
    QCOMPARE(sample->data()->at(0)->key, m.t3);
    QCOMPARE(sample->data()->at(0)->value, m.t4);

    // The table of that tab: the four L-moments, header over figure.
    tabs->setCurrentWidget(diagram);
    Harness::child<QAction>(window, "copyTableAction")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // A header and a single line of figures.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("l1\tl2\tt3\tt4"));
    QStringList figures;
    for (double v : {m.l1, m.l2, m.t3, m.t4})
        figures << QString::fromStdString(orvalia::shortestNumber(v, ','));
    QCOMPARE(lines[1], figures.join('\t'));

    h.dialogs.saveFile = folder.filePath(QStringLiteral("lmomentos.csv"));
    Harness::child<QAction>(window, "exportCsvAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    // The ending of the proposed name belongs to this page, so its CSV does not take the name of
    // another table's.
    QCOMPARE(QFileInfo(h.dialogs.saveRequests.value(0).lastName).fileName(),
             QStringLiteral("caudales-doce-lmomentos.csv"));
    const CsvFile csv = readCsv(*h.dialogs.saveFile);
    QCOMPARE(csv.facts.size(), 6);
    QCOMPARE(csv.rows.size(), 2);
    QCOMPARE(csv.rows[0], (QStringList{"l1", "l2", "t3", "t4"}));
    QCOMPARE(csv.rows[1].size(), 4);
    QCOMPARE(csv.rows[1][0].toDouble(), m.l1);
    QCOMPARE(csv.rows[1][1].toDouble(), m.l2);
    QCOMPARE(csv.rows[1][2].toDouble(), m.t3);
    QCOMPARE(csv.rows[1][3].toDouble(), m.t4);

    // "Exportar gráfico…" takes the diagram, under a name of its own; the curves'
    // export that follows proposes theirs, not the diagram's.
    h.dialogs.chartFile =
        ChartFileChoice{folder.filePath(QStringLiteral("diagrama")), ChartFormat::Pdf};
    Harness::child<QAction>(window, "exportChartAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    QCOMPARE(QFileInfo(h.dialogs.chartStartNames.value(0)).fileName(),
             QStringLiteral("caudales-doce-lmomentos.png"));
    const QString text = pdfText(folder.filePath(QStringLiteral("diagrama.pdf")));
    QVERIFY2(text.contains(QStringLiteral("Diagrama de cocientes de L-momentos")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("L-curtosis")));
    // The words on the axis of the frequency chart must be absent, which shows that the diagram
    // was exported and not the chart beside the tabs.
    QVERIFY(!text.contains(QStringLiteral("Periodo de retorno")));
    h.dialogs.chartFile =
        ChartFileChoice{folder.filePath(QStringLiteral("diagrama")), ChartFormat::Png};
    Harness::child<QAction>(window, "exportChartAction")->trigger();
    QCOMPARE(QImage(folder.filePath(QStringLiteral("diagrama.png"))).size(),
             diagram->size() * std::max(2.0, diagram->devicePixelRatioF()));
    // The second export of the diagram proposes the file the first one wrote, with its folder.
    QCOMPARE(h.dialogs.chartStartNames.value(1), folder.filePath(QStringLiteral("diagrama.pdf")));
    tabs->setCurrentIndex(0);
    // The dialog is cancelled this time, as the name it was offered is all that matters. The fake
    // keeps the proposed names in order, so this third request has index 2.
    h.dialogs.chartFile.reset();
    Harness::child<QAction>(window, "exportChartAction")->trigger();
    QCOMPARE(QFileInfo(h.dialogs.chartStartNames.value(2)).fileName(),
             QStringLiteral("caudales-doce-grafico.png"));
}

void DetailsWindowTest::reportNamesTheLMomentsAndThePaper_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("paper");
    QTest::newRow("logarithmic") << 0
                                 << "El gráfico de frecuencias está dibujado en escala "
                                    "logarítmica";
    QTest::newRow("Gumbel") << 1 << "El gráfico de frecuencias está dibujado en papel de Gumbel";
    QTest::newRow("normal") << 2 << "El gráfico de frecuencias está dibujado en papel normal";
}

// The study report: a line of the sample L-moments, the paper of the frequency
// chart as chosen in the window, and the ratio diagram after the other charts.
void DetailsWindowTest::reportNamesTheLMomentsAndThePaper() {
    // The window's report is checked in its PDF, including the order of its charts, and then a
    // report made by hand shows when the sentence about the paper is left out.
    QFETCH(int, axis);
    QFETCH(QString, paper);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    Harness::child<QComboBox>(window, "axisScale")->setCurrentIndex(axis);
    const orvalia::AnalysisResult& result = *window->shownResult();
    const orvalia::LMoments m = orvalia::sampleLMoments(result.sample.values);
    // The line as the reader should see it: two decimals for l1 and l2, which have the size of the
    // data, and four for the ratios t3 and t4.
    const QString line =
        QStringLiteral("Momentos L de la muestra: l1 = %1; l2 = %2; t3 = %3; t4 = %4.")
            .arg(format(m.l1, "#0.00"), format(m.l2, "#0.00"), format(m.t3, "0.0000"),
                 format(m.t4, "0.0000"));

    h.dialogs.saveFile = folder.filePath(QStringLiteral("informe.pdf"));
    Harness::child<QAction>(window, "reportPdfAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    // A long line is broken in the PDF, and simplified() turns each break into one blank, so a
    // sentence can be searched whole.
    const QString text = pdfText(*h.dialogs.saveFile).simplified();
    QVERIFY2(text.contains(line), qPrintable(line));
    QVERIFY2(text.contains(paper), qPrintable(text));
    // The diagram is drawn last, after the curves and the record in time.
    const qsizetype curves = text.lastIndexOf(QStringLiteral("Periodo de retorno"));
    const qsizetype series = text.lastIndexOf(QStringLiteral("Serie de máximos anuales"));
    const qsizetype diagram =
        text.lastIndexOf(QStringLiteral("Diagrama de cocientes de L-momentos"));
    QVERIFY(curves >= 0 && series > curves && diagram > series);

    // The report's text as laid out: the same line, and the paper only with a chart.
    orvalia::ui::DetailsReport report;
    report.dataFile = dataPath("caudales-doce.txt");
    report.extended = window->shownExtended();
    report.axisScale = static_cast<orvalia::ui::AxisScale>(axis);
    QTextDocument document;
    document.setHtml(orvalia::ui::reportHtml(report));
    QVERIFY(document.toPlainText().contains(line));
    // Without a function that paints the chart the report has no frequency chart, and a sentence
    // about its paper would speak of nothing. An empty function is enough to bring the sentence
    // in.
    QVERIFY(!document.toPlainText().contains(QStringLiteral("El gráfico de frecuencias")));
    report.paintChart = [](QPainter&, const QSize&) {};
    document.setHtml(orvalia::ui::reportHtml(report));
    QVERIFY(document.toPlainText().simplified().contains(paper));
}

void DetailsWindowTest::distributionsTabShowsTheCatalogue() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    const orvalia::AnalysisResult& result = *window->shownResult();
    // The core's catalogue made apart, on one thread: the window's, on every core,
    // must be the same to the last bit.
    auto extended = orvalia::analyzeExtended(result, window->shownExtended()->options);
    QVERIFY(extended.ok());
    // The 1 asks for a single thread. The options come from the extended result on show, so both
    // catalogues are computed from the same level, limits method and replicates.
    const auto core = orvalia::analyzeCatalogue(
        extended.value(), orvalia::catalogueOptions(extended.value().options, 1));
    QVERIFY(core.ok());
    const std::vector<orvalia::CatalogueFitResult>& fits = core.value().fits;
    QCOMPARE(fits.size(), std::size_t(orvalia::kCatalogueSize));

    auto* table = Harness::child<QTableWidget>(window, "distributionsTable");
    QVERIFY(table != nullptr);
    QCOMPARE(table->rowCount(), int(fits.size()));
    // Gives the column under a header. An unknown header is named in the warning, as the -1 that
    // follows from it would not tell which one it was.
    auto column = [table](const QString& header) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == header) return c;
        qWarning("no column %s", qPrintable(header));
        return -1;
    };
    // Figures that do not exist, such as limits that could not be formed, are not finite and
    // appear as "—".
    auto shown = [](double v, std::string_view pattern) {
        return std::isfinite(v) ? QString::fromStdString(orvalia::formatNumber(v, pattern, '.'))
                                : QStringLiteral("—");
    };
    // The quantile has the period as its header, and its lower and upper limits are in the next
    // two columns; the checks below count from here.
    const int t100 = column(QStringLiteral("T = 100"));
    const int aic = column(QStringLiteral("AIC"));
    const int bic = column(QStringLiteral("BIC"));
    const int adP = column(QStringLiteral("p A²"));
    const int rank = column(QStringLiteral("Puesto"));
    const std::size_t r100 = 5;  // ReturnPeriods: 2, 5, 10, 25, 50, 100, …
    QCOMPARE(orvalia::ReturnPeriods[r100], 100.0);
    int fitted = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        // The table keeps the order of the catalogue, so row r is fit r; the rank is a column of
        // its own and does not order the rows.
        const orvalia::CatalogueFitResult& fit = fits[std::size_t(r)];
        const QString key = QString::fromLatin1(fit.entry->key);
        QCOMPARE(table->item(r, 0)->text(), key);
        QCOMPARE(table->item(r, 1)->text(), QString::fromUtf8(fit.entry->name));
        // A distribution that could not be fitted keeps its row and says why in column 3. It has
        // no figures to compare.
        if (!fit.figures) {
            QVERIFY(fit.unavailable.has_value());
            QCOMPARE(table->item(r, 3)->text(),
                     QStringLiteral("no disponible: %1")
                         .arg(QString::fromStdString(orvalia::describe(*fit.unavailable, '.'))));
            continue;
        }
        ++fitted;
        const orvalia::CatalogueFigures& f = *fit.figures;
        QCOMPARE(table->item(r, t100)->text(), shown(f.quantiles[r100], orvalia::kQuantilePattern));
        QCOMPARE(table->item(r, t100 + 1)->text(),
                 shown(f.limits[r100].lower, orvalia::kQuantilePattern));
        QCOMPARE(table->item(r, t100 + 2)->text(),
                 shown(f.limits[r100].upper, orvalia::kQuantilePattern));
        // The information criteria are optional in a fit, so they are compared where there are
        // any.
        if (f.criteria) {
            QCOMPARE(table->item(r, aic)->text(), shown(f.criteria->aic, "#0.00"));
            QCOMPARE(table->item(r, bic)->text(), shown(f.criteria->bic, "#0.00"));
        }
        QCOMPARE(table->item(r, adP)->text(), shown(f.fit.adP, orvalia::kPValuePattern));
        QCOMPARE(table->item(r, rank)->text(), QString::number(f.rank));
        QVERIFY2(f.rank >= 1 && f.rank <= orvalia::kCatalogueSize, qPrintable(key));
    }
    // Guards the loop above, which would pass a table in which nothing had been fitted.
    QVERIFY(fitted >= orvalia::kMethodCount);

    // The exports of that tab: the whole table, numbers in full precision.
    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    tabs->setCurrentWidget(Harness::child<QWidget>(window, "distributionsPage"));
    h.dialogs.saveFile = folder.filePath(QStringLiteral("distribuciones.csv"));
    Harness::child<QAction>(window, "exportCsvAction")->trigger();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.messages.join('\n')));
    QCOMPARE(QFileInfo(h.dialogs.saveRequests.value(0).lastName).fileName(),
             QStringLiteral("caudales-rio-distribuciones.csv"));
    const CsvFile csv = readCsv(*h.dialogs.saveFile);
    // The distributions that could not be fitted are exported as well, so the lines match the
    // catalogue one by one.
    QCOMPARE(csv.rows.size(), 1 + fits.size());
    QCOMPARE(csv.rows[0].size(), table->columnCount());
    QCOMPARE(csv.rows[0][t100], QStringLiteral("T = 100"));
    Harness::child<QAction>(window, "copyTableAction")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + int(fits.size()));
    for (std::size_t r = 0; r < fits.size(); ++r) {
        if (!fits[r].figures) continue;
        const orvalia::CatalogueFigures& f = *fits[r].figures;
        QCOMPARE(csv.rows[r + 1][t100].toDouble(), f.quantiles[r100]);
        // A limit that is not finite has no number to read back.
        if (std::isfinite(f.limits[r100].upper))
            QCOMPARE(csv.rows[r + 1][t100 + 2].toDouble(), f.limits[r100].upper);
        QCOMPARE(lines[int(r) + 1].split('\t')[t100],
                 QString::fromStdString(orvalia::shortestNumber(f.quantiles[r100], '.')));
    }

    // The report: one column a distribution, under the table's title.
    orvalia::ui::DetailsReport report;
    // The catalogue is handed to the report apart from the extended result.
    report.extended = window->shownExtended();
    report.catalogue = window->shownCatalogue();
    const QString html = orvalia::ui::reportHtml(report);
    QVERIFY(html.contains(QStringLiteral("Distribuciones ajustadas, cuantiles y límites al")));
    bool found = false;
    for (const QList<QStringList>& rows : htmlTables(html)) {
        // The catalogue's table is known by its corner, "Clave". It may stand in the report more
        // than once, and each occurrence must have all the distributions as columns.
        if (rows.isEmpty() || rows[0].value(0) != QLatin1String("Clave")) continue;
        found = true;
        QCOMPARE(rows[0].size(), 1 + int(fits.size()));
        for (std::size_t d = 0; d < fits.size(); ++d)
            QCOMPARE(rows[0][int(d) + 1], QString::fromLatin1(fits[d].entry->key));
    }
    // Without this a report that lacks the table would pass, as the loop would compare nothing.
    QVERIFY(found);
}

void DetailsWindowTest::curveChooserDrawsTheChosenCurves() {
    Harness h;
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    DetailsWindow* window = h.open();
    QVERIFY(window != nullptr);
    auto* chooser = Harness::child<orvalia::ui::CurveChooser>(window, "curveChooser");
    QVERIFY(chooser != nullptr);
    // The three main methods are entries of the catalogue too, so the chooser and the check boxes
    // are two controls for the same curves and must agree.
    QCOMPARE(chooser->count(), orvalia::kCatalogueSize);
    // At first the three main methods, and only they.
    QCOMPARE(chooser->chosenKeys(), (QStringList{"gumbel", "lpiii", "sqrtEtMax"}));

    auto* chart = Harness::child<DetailsChart>(window, "detailsChart");
    auto* box = Harness::child<QCheckBox>(window, "showGumbel");
    auto curveVisible = [chart](const char* name) {
        for (int i = 0; i < chart->graphCount(); ++i)
            if (chart->graph(i)->name() == QLatin1String(name)) return chart->graph(i)->visible();
        qWarning("no graph %s", name);
        return false;
    };
    QVERIFY(curveVisible("Gumbel"));
    // The items are found by the key kept in their user data, not by the text on show.
    QListWidgetItem* gumbel = nullptr;
    for (int i = 0; i < chooser->count(); ++i)
        if (chooser->item(i)->data(Qt::UserRole).toString() == QLatin1String("gumbel"))
            gumbel = chooser->item(i);
    QVERIFY(gumbel != nullptr);

    // Unticking Gumbel in the chooser hides its curve and band, and clears its box.
    QSignalSpy chosen(chooser, &orvalia::ui::CurveChooser::curvesChosen);
    // A tick changed in the chooser announces itself once. The box, the curve and the band follow
    // without a new run.
    gumbel->setCheckState(Qt::Unchecked);
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!box->isChecked());
    QVERIFY(!chart->methodShown(orvalia::kGumbel));
    QVERIFY(!curveVisible("Gumbel"));
    QVERIFY(!curveVisible("Gumbel inf."));
    QVERIFY(curveVisible("Log-Pearson III"));
    QVERIFY(!window->isComputing());

    // The box ticks it again in the chooser, without a signal of the chooser's own.
    box->setChecked(true);
    QCOMPARE(gumbel->checkState(), Qt::Checked);
    // Still 1: had the chooser announced the change that came from the box, the two controls could
    // answer each other without end.
    QCOMPARE(chosen.count(), 1);
    QVERIFY(curveVisible("Gumbel"));
    // A box cleared by the chart's legend or by hand stays in step the same way.
    Harness::child<QCheckBox>(window, "showLpiii")->setChecked(false);
    QCOMPARE(chooser->chosenKeys(), (QStringList{"gumbel", "sqrtEtMax"}));

    // A further fit, ticked, is drawn through its own quantile function, no band.
    const orvalia::CatalogueFitResult* gev = nullptr;
    for (const orvalia::CatalogueFitResult& fit : window->shownCatalogue()->fits)
        if (fit.entry->key == std::string_view("gev-lmom")) gev = &fit;
    QVERIFY(gev != nullptr && gev->figures);
    const QString gevName = QString::fromUtf8(gev->entry->name);
    // Null means that no such graph is drawn, which the test uses to see the curve appear and to
    // see that it has no band.
    auto graphNamed = [chart](const QString& name) -> QCPGraph* {
        for (int i = 0; i < chart->graphCount(); ++i)
            if (chart->graph(i)->name() == name) return chart->graph(i);
        return nullptr;
    };
    QVERIFY(graphNamed(gevName) == nullptr);
    for (int i = 0; i < chooser->count(); ++i)
        if (chooser->item(i)->data(Qt::UserRole).toString() == QLatin1String("gev-lmom"))
            chooser->item(i)->setCheckState(Qt::Checked);
    const QCPGraph* drawn = graphNamed(gevName);
    QVERIFY(drawn != nullptr);
    QVERIFY(drawn->visible());
    QVERIFY(drawn->data()->size() > 50);
    QVERIFY(graphNamed(gevName + QStringLiteral(" inf.")) == nullptr);
    for (const QCPGraphData& point : *drawn->data()) {
        const double t = point.key;  // the logarithmic axis: the key is T
        // The quantile function takes the probability of not being exceeded: for T = 100 that is 1
        // − 1/100 = 0.99.
        QVERIFY(near(point.value, gev->entry->quantile(gev->figures->parameters, 1 - 1 / t)));
    }
    // At T = 100 the curve goes through the table's quantile.
    QVERIFY(near(gev->entry->quantile(gev->figures->parameters, 1 - 1 / 100.0),
                 gev->figures->quantiles[5]));

    // A new run keeps what was chosen, and draws it again.
    window->setReplicates(kReplicates);
    QVERIFY(Harness::finish(window));
    // The choice is listed in the order of the catalogue and outlives the run; the curve of the
    // further fit is drawn from the new figures, not kept from the old.
    QCOMPARE(chooser->chosenKeys(), (QStringList{"gumbel", "sqrtEtMax", "gev-lmom"}));
    QVERIFY(!chart->methodShown(orvalia::kLogPearson3));
    QVERIFY(graphNamed(gevName) != nullptr);
}

// The three methods' figures come first, the catalogue's fits after them: meanwhile
// the catalogue's page says so, the report and the page's own table wait for it,
// and the other exports do not; a cancel keeps the three methods on show; a run
// that ends fills the page with the core's catalogue of the figures on show.
void DetailsWindowTest::catalogueFollowsTheMainFigures() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // With this count the extended analysis ends soon and the catalogue takes long, which leaves
    // time to look at the state between them.
    Harness h(kSlowCatalogueReplicates);
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    h.pressCtrlD();
    DetailsWindow* window = h.details();
    QVERIFY(window != nullptr);
    // The spies must be there before the first figures come in, so they are made right after the
    // request.
    QSignalSpy frames(window, &DetailsWindow::resultFrameShown);
    QSignalSpy catalogueFrames(window, &DetailsWindow::catalogueFrameShown);
    QTRY_VERIFY_WITH_TIMEOUT(window->isComputingCatalogue(), 60'000);
    // The catalogue is part of the run: isComputing() holds in both parts and
    // isComputingCatalogue() in the second alone.
    QVERIFY(window->isComputing());
    QVERIFY(window->shownExtended() != nullptr);
    QVERIFY(window->shownCatalogue() == nullptr);
    QCOMPARE(Harness::child<QTableWidget>(window, "quantilesTable")->rowCount(),
             orvalia::kPeriodCount);
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, 60'000);  // painted before the catalogue

    auto* page = Harness::child<QWidget>(window, "distributionsPage");
    auto* state = Harness::child<QLabel>(window, "catalogueState");
    auto* chooser = Harness::child<orvalia::ui::CurveChooser>(window, "curveChooser");
    // The page is not the tab on show, so isVisible() would be false for whatever is on it.
    // isVisibleTo(page) asks whether the label would be seen if the page were.
    QVERIFY(state->isVisibleTo(page));
    QCOMPARE(state->text(), QStringLiteral("Calculando las distribuciones…"));
    QVERIFY(!Harness::child<QWidget>(window, "distributionsTable")->isVisibleTo(page));
    QCOMPARE(chooser->count(), 0);
    auto* progress = Harness::child<QProgressBar>(window, "progressBar");
    QVERIFY(progress->isVisible());
    QVERIFY(Harness::child<QPushButton>(window, "cancelButton")->isVisible());
    QVERIFY(progress->format().startsWith(QStringLiteral("Distribuciones")));
    // The bar counts the catalogue's own replicates.
    QTRY_VERIFY_WITH_TIMEOUT(
        progress->maximum() == kSlowCatalogueReplicates && progress->value() > 0, 60'000);

    // What each export allows, on a page of the main figures and on the catalogue's.
    auto* tabs = Harness::child<QTabWidget>(window, "tables");
    // Whether an action is enabled, first with the quantiles on show and then with the page of the
    // distributions.
    struct Allowed {
        const char* action;
        bool onQuantiles;
        bool onDistributions;
    };
    // The chart needs the main figures and is ready on both pages. A table can be exported where
    // it is complete, which the catalogue's is not. The report contains the catalogue, so it waits
    // on either page.
    const Allowed pending[] = {{"exportChartAction", true, true},
                               {"exportCsvAction", true, false},
                               {"copyTableAction", true, false},
                               {"reportPdfAction", false, false}};
    for (const bool distributions : {false, true}) {
        tabs->setCurrentWidget(distributions ? page
                                             : Harness::child<QWidget>(window, "quantilesTable"));
        for (const Allowed& a : pending)
            QVERIFY2(Harness::child<QAction>(window, a.action)->isEnabled() ==
                         (distributions ? a.onDistributions : a.onQuantiles),
                     a.action);
    }
    // Asked for by their commands all the same, they begin nothing.
    h.dialogs.saveFile = folder.filePath(QStringLiteral("antes.csv"));
    // A direct call passes by the disabled state of the action, so each command must check for
    // itself. No dialog may open, and the clipboard, empty since the last cleanup(), must stay so.
    window->exportCsvCommand();
    window->copyTableCommand();
    window->reportPdfCommand();
    QCOMPARE(h.dialogs.saveRequests.size(), 0);
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QVERIFY(!QFile::exists(*h.dialogs.saveFile));

    // Cancelled: the three methods stay on show without the catalogue.
    QSignalSpy finished(window, &DetailsWindow::computationFinished);
    QTest::mouseClick(Harness::child<QPushButton>(window, "cancelButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isComputing(), 60'000);
    // A cancel by the user is announced as an end, unlike a run that is closed or overtaken.
    QCOMPARE(finished.size(), 1);
    QVERIFY(window->shownExtended() != nullptr);
    QVERIFY(window->shownCatalogue() == nullptr);
    QVERIFY(state->isVisibleTo(page));
    QVERIFY(state->text().startsWith(QStringLiteral("Cálculo de las distribuciones cancelado")));
    QVERIFY(progress->isHidden());
    QVERIFY(Harness::child<QPushButton>(window, "computeButton")->isVisible());
    QVERIFY(Harness::child<QAction>(window, "exportChartAction")->isEnabled());
    // The report stays closed after the cancel as well, since the catalogue it would need has not
    // come.
    QVERIFY(!Harness::child<QAction>(window, "reportPdfAction")->isEnabled());
    QCOMPARE(catalogueFrames.size(), 0);

    // A whole run: the page holds the core's catalogue of the figures on show.
    window->setReplicates(kReplicates);
    QVERIFY(Harness::finish(window));
    QVERIFY(window->shownCatalogue() != nullptr);
    // One frame signal for the catalogue of this run; the cancelled one gave none.
    QTRY_COMPARE_WITH_TIMEOUT(catalogueFrames.size(), 1, 60'000);
    QVERIFY(!state->isVisibleTo(page));
    QVERIFY(Harness::child<QWidget>(window, "distributionsTable")->isVisibleTo(page));
    QCOMPARE(chooser->count(), orvalia::kCatalogueSize);
    const orvalia::ExtendedResult& extended = *window->shownExtended();
    QCOMPARE(extended.options.replicates, kReplicates);
    // Computed again on one thread from the figures on show. The two tables are compared as
    // tab-separated text, which covers each cell in full precision.
    const auto core =
        orvalia::analyzeCatalogue(extended, orvalia::catalogueOptions(extended.options, 1));
    QVERIFY(core.ok());
    // The page of the distributions is still the current one from the loop above, so
    // currentTable() is the catalogue's.
    QCOMPARE(orvalia::ui::toTabText(window->currentTable(), '.'),
             orvalia::ui::toTabText(orvalia::ui::distributionsDetailTable(
                                        core.value(), extended.options.confidenceLevel, '.'),
                                    '.'));
    for (const char* action : {"exportCsvAction", "copyTableAction", "reportPdfAction"})
        QVERIFY2(Harness::child<QAction>(window, action)->isEnabled(), action);
    h.dialogs.saveFile = folder.filePath(QStringLiteral("informe.pdf"));
    window->reportPdfCommand();
    QCOMPARE(h.dialogs.saveRequests.size(), 1);
    QVERIFY(pdfText(*h.dialogs.saveFile).contains(QStringLiteral("Distribuciones ajustadas")));
}

// A run in its catalogue's part, closed, overtaken by a new analysis or destroyed with
// its window: it stops, nothing of it comes afterwards, and no figure of it stays
// beside another run's.
void DetailsWindowTest::closingOrANewAnalysisMidCatalogue() {
    // The same long catalogue is interrupted in three ways, and after each the test looks for
    // traces of the run that was stopped: a signal, a table, or figures of one file beside those
    // of another.
    Harness h(kSlowCatalogueReplicates);
    QVERIFY(h.run(dataPath("caudales-doce.txt")));
    h.pressCtrlD();
    DetailsWindow* window = h.details();
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->isComputingCatalogue(), 60'000);
    // Made once the catalogue is under way, so the frames of the main figures do not matter and
    // each later signal counts.
    QSignalSpy finished(window, &DetailsWindow::computationFinished);
    QSignalSpy catalogueFrames(window, &DetailsWindow::catalogueFrameShown);

    // Closed: the run stops at once; the three methods' figures stay for the next showing.
    window->close();
    // Without a wait: closing leaves the run behind at once, even if its worker needs a moment
    // more to stop.
    QVERIFY(!window->isComputing());
    QVERIFY(window->shownExtended() != nullptr);
    QTest::qWait(200);  // room for a stopped worker to hand in what it has
    // A run stopped by closing is not announced, in contrast with one cancelled by the button.
    QCOMPARE(finished.size(), 0);
    QVERIFY(window->shownCatalogue() == nullptr);

    // Shown again, it starts afresh; a new analysis mid-catalogue leaves that run behind.
    h.pressCtrlD();
    QVERIFY(window->isVisible());
    QVERIFY(window->isComputing());
    QTRY_VERIFY_WITH_TIMEOUT(window->isComputingCatalogue(), 60'000);
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    QVERIFY(window->shownExtended() == nullptr);
    QVERIFY(window->shownCatalogue() == nullptr);
    // Replaces the slow run on the new file by a short one, so that the test can wait for its end.
    window->setReplicates(kReplicates);
    QVERIFY(Harness::finish(window));
    // Four runs have been started up to here, and the last alone has ended; the others were closed
    // or overtaken and announced nothing.
    QCOMPARE(finished.size(), 1);
    QVERIFY(window->shownCatalogue() != nullptr);
    QCOMPARE(window->shownResult()->stats.count, 52);
    // The catalogue keeps the L-moments of the sample it was fitted to. Equal to those of the
    // values on show, they prove that it belongs to this file and not to the one before.
    const orvalia::LMoments sample = orvalia::sampleLMoments(window->shownResult()->sample.values);
    QCOMPARE(window->shownCatalogue()->lmoments.l1, sample.l1);
    QCOMPARE(window->shownCatalogue()->lmoments.t3, sample.t3);
    QTRY_COMPARE_WITH_TIMEOUT(catalogueFrames.size(), 1, 60'000);

    // Destroyed mid-catalogue: its workers stop and are waited for.
    window->setReplicates(kSlowCatalogueReplicates);
    QTRY_VERIFY_WITH_TIMEOUT(window->isComputingCatalogue(), 60'000);
    // The destructor must not return while a worker could still use the window. The main window
    // then has no such child, so a later request would make a new one.
    delete window;
    QVERIFY(h.details() == nullptr);
}

// Qt's painting hands some of its drawing to Qt's shared pool of threads and waits
// for it: a run that held the only thread of that pool (one core) would hold every
// frame up until it ended. The window paints while its catalogue is computed.
void DetailsWindowTest::framesWhileTheCatalogueRuns() {
    QThreadPool* shared = QThreadPool::globalInstance();
    // The pool belongs to the whole process, so its size is kept to be put back. It is reduced
    // before the windows exist, which puts the run under the limit from its start.
    const int threads = shared->maxThreadCount();
    shared->setMaxThreadCount(1);
    Harness h(kSlowCatalogueReplicates);
    QVERIFY(h.run(examplePath("caudales-rio.txt")));
    h.pressCtrlD();
    DetailsWindow* window = h.details();
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->isComputingCatalogue(), 60'000);
    // grab() paints the window into a picture in this thread and returns when it is done. If the
    // run held the pool's one thread, it could return only after the catalogue had ended.
    const QImage frame = window->grab().toImage();  // painted now, not when the run ends
    QCoreApplication::processEvents();
    // Read straight after the frame and before the cancel, which would make it false in any case.
    const bool stillComputing = window->isComputingCatalogue();
    window->cancelComputation();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isComputing(), 60'000);
    // The pool gets its threads back before the two results are checked, because a QVERIFY that
    // fails leaves the function there.
    shared->setMaxThreadCount(threads);
    QVERIFY(!frame.isNull());
    QVERIFY(stillComputing);
}

#include "tst_details_window.moc"
