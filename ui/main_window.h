// Form1, the program's only window: the statistics, the results grid, the
// frequency chart and the toolbar whose five buttons are the program's commands.
// The window owns every result of the last analysis for its whole lifetime.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis_source.h"
#include "locale_separator.h"
#include "orvalia/analysis.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;

namespace orvalia::ui {

class Dialogs;
class FrequencyChart;
class ToolbarButton;
class TurnedLabel;

// Maps the fonts that the layout names onto metric-compatible fonts that this
// platform has. Call once, after the application object exists and before the
// first widget.
void installFontSubstitutes();

// The three font families the layout names, each as the family that draws it on
// this platform: the layout's own where it is installed, else the first installed
// of its substitutes. A font made with the installed family is the very font the
// substitution gives, without the search through fallback families that Qt runs
// for a family it does not have.
struct LayoutFamilies {
    QString msSansSerif;
    QString arial;
    QString timesNewRoman;
};
LayoutFamilies installedLayoutFamilies();

// Object names. Every control carries its name from the window's layout: Form1,
// Toolbar1, Frame1, Graf, Image1..Image3 and Label1..Label31. The elements of a
// label array are named by the array and the index, with no separator:
// Tr0..Tr8, Gumbel0..Gumbel8, LPIII0..LPIII8, SQRT0..SQRT8, MEDIA0..MEDIA8 (the
// results grid, one per return period), EQ0..EQ4 (y-axis values, top down),
// ETR0..ETR6 (x-axis periods) and Recley0..Recley2 (legend swatches). The
// toolbar buttons are named by their keys: tabrir, tguardar, timprimir, tayuda,
// tsalir.
//
// Every command is an action, made once from one table: the toolbar buttons, the
// context menu (ContextMenu, on a right click anywhere in the window) and the
// keyboard shortcuts all show the same actions, so a disabled command is disabled
// everywhere. The actions are named by the button's key and "Action" (tabrirAction
// ... tsalirAction), and detailsAction, copyResultsAction, exportChartAction and
// readOptionsAction for the four that only make sense once an analysis is on show
// (the last only in the context menu: the toolbar keeps its five buttons).
class MainWindow : public QWidget, public AnalysisSource {
    Q_OBJECT
public:
    explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Client area at 96 dots per inch: 14895 x 8025 twips.
    static QSize clientSize();

    // Runs the command of the toolbar button with this key. Keys are compared
    // exactly, case included; an unknown key does nothing.
    void onToolbarButton(const QString& key);

    // "Abrir": asks for a data file and analyses it; a cancel changes nothing.
    void analysisRun();

    // Analyses one data file and shows everything it gives. On an error the
    // core's message is shown and nothing of the window changes. true on success.
    // Only a regular file is read: a FIFO, a device or a socket is refused with a
    // message, without waiting for anything to come out of it.
    bool runAnalysisOn(const QString& path);
    // The same for a file named by its bytes, as the system gives them (a name that
    // is not valid UTF-8 keeps every byte).
    bool runAnalysisOnLocalFile(const QByteArray& path);

    // How the file on show was read. A file opened anew is read with the default
    // options; where it is a daily series whose date or value column its header does
    // not tell, the import dialog asks for them first (a cancel changes nothing).
    const ReadOptions& readOptions() const override { return readOptions_; }
    // Reads the file on show again with `options` and shows its analysis (resultShown
    // is emitted). On an error the core's message is shown and nothing changes, the
    // options included. false then, and without a file on show.
    bool setReadOptions(const ReadOptions& options) override;

    // "Salir": closes the window and ends the event loop, asking nothing.
    void exitProgram();

    // What the last complete run left; nullopt before the first one.
    const std::optional<AnalysisResult>& lastResult() const override { return result_; }
    QString currentFileName() const override { return currentFileName_; }
    // The same name as the system has it, bytes and all: what opens the file.
    QByteArray currentLocalFileName() const override { return currentLocalFileName_; }

    // The 45 texts of the results grid as the window shows them.
    GridTexts currentGridTexts() const;

    // The client area as shown, chart included, with the toolbar at rest (no button
    // under the pointer or held down): the picture that is printed.
    QImage windowImage();

    // The part of the window that shows the chart: the surface with its axis labels,
    // its axis titles and the legend. "Exportar gráfico…" writes this part.
    QRect chartRegion() const;

    // The file name, the statistics and the results grid as tab-separated lines,
    // every value as the window shows it: "Copiar resultados" puts this on the
    // clipboard, ready to paste into a spreadsheet.
    QString resultsText() const;

    FrequencyChart& chart() const { return *graf_; }

signals:
    // Emitted once, when the window has painted its first frame.
    void firstFrameShown();

    // Emitted after every analysis that put a new result on show (lastResult() and
    // currentFileName() give it), before any message about it.
    void resultShown();

    // The user asks for the detailed analysis of the file on show ("Análisis
    // detallado…", Ctrl+D or a click on the chart). Never emitted before the first
    // analysis.
    void detailsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Command;
    static const std::array<Command, 5>& commands();

    void buildActions();
    void buildToolbar();
    void buildHeadingAndCredits();
    void buildStatisticsAndGrid();
    void buildChartGroup();

    void showResult();
    void frequencyChart();
    void chartShown();
    void fitAxisLabels(const std::vector<std::array<std::string, 5>>& forms);
    void applyColours();
    QMenu* contextMenu();

    void saveCommand();
    void printCommand();
    void helpCommand();
    void detailsCommand();
    void copyResultsCommand();
    void exportChartCommand();
    void readOptionsCommand();
    // Reads and analyses `path` with `options` and shows it; `askColumns`: when the
    // reader cannot tell the columns of a series, the import dialog asks for them.
    bool analyse(const QByteArray& path, const ReadOptions& options, bool askColumns);
    QPrinter& printer();
    QFont sansSerif(qreal points, bool bold = false) const;

    Dialogs& dialogs_;
    const LayoutFamilies families_;  // looked up once, before the first label

    std::array<QAction*, 5> commandActions_{};  // in the order of the toolbar
    std::array<ToolbarButton*, 5> buttons_{};
    QAction* saveAction_ = nullptr;
    // The commands that read the analysis on show; disabled until the first one.
    QAction* detailsAction_ = nullptr;
    QAction* copyResultsAction_ = nullptr;
    QAction* exportChartAction_ = nullptr;
    QAction* readOptionsAction_ = nullptr;
    QMenu* contextMenu_ = nullptr;  // made at the first right click

    QLabel* heading_ = nullptr;                               // Label1
    QLabel* fileNameLabel_ = nullptr;                         // Label12
    std::array<QLabel*, kStatisticCount> statisticLabels_{};  // Label13..Label17
    // The grid's cells by column (in the order of GridHeads: Tr, Gumbel, LPIII, SQRT,
    // MEDIA) and row.
    std::array<std::array<QLabel*, kPeriodCount>, kGridColumns> cells_{};
    std::array<QLabel*, 5> eq_{};
    FrequencyChart* graf_ = nullptr;
    TurnedLabel* yTitle_ = nullptr;  // Image3
    QList<QWidget*> chartGroup_;     // Graf and every caption of the chart around it

    std::optional<AnalysisResult> result_;
    QString currentFileName_;            // as shown
    QByteArray currentLocalFileName_;    // as the system names it
    ReadOptions readOptions_;            // how it was read
    QString lastReportName_;             // the save dialog starts with the name chosen last
    QString lastChartName_;              // and so does the export dialog
    std::unique_ptr<QPrinter> printer_;  // made at the first print, kept with its settings
    bool firstFramePainted_ = false;
};

}  // namespace orvalia::ui
