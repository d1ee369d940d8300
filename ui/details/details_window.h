// "Análisis detallado": the window in which a hydrologist judges the fit of the
// analysis on show in the main window. It holds the chart of the fitted curves
// with their confidence bands and the observed data, the tables of quantiles and
// limits, of goodness of fit and of the observed data, the checks of the
// hypotheses of the analysis, the record in time, a daily series' reduction to
// annual maxima (where a year left out may be kept by hand), the return period of
// any value and the quantiles of any return period, the station and the units, and
// the exports.
//
// It reads the analysis on show through an AnalysisSource (the main window); the
// program makes one window for each main window at the first request, and from
// then on shows it every analysis there through followResult(). The extended analysis
// (its bootstrap above all) runs in a worker thread: the window stays responsive,
// shows the progress, can cancel it, and a new analysis or a changed control
// cancels the run that is under way. The three main methods' figures are shown as
// soon as the extended analysis ends; the catalogue's other fits, each with a
// bootstrap of its own and many times the work, follow on every core, and their
// parts of the window (the distributions' page, the curves of the chooser, the PDF
// report) say that they are being computed until they come.
#pragma once

#include <QFuture>
#include <QHash>
#include <QMainWindow>
#include <QThreadPool>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "details_tables.h"
#include "fitted_curves.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/checks.h"
#include "orvalia/extended.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace orvalia::ui {

class AnalysisSource;
class CurveChooser;
class DetailsChart;
class Dialogs;
class DistributionsTable;
class HypothesesView;
class LMomentRatioDiagram;
class TimeSeriesChart;

// Object names: DetailsWindow; the controls plottingPosition, confidenceLevel,
// limitsMethod, axisScale, showGumbel, showLpiii, showSqrtEtMax; the chart detailsChart; the
// tables (in the tab widget tables) quantilesTable, fitTable, observedTable, the
// catalogue's page distributionsPage (its distributionsTable and curveChooser, and
// catalogueState, which says while its fits are computed or that they were cancelled), the
// hypotheses' page hypothesesView (its table hypothesesTable), the charts
// timeSeriesChart and lmomentDiagram and, for a daily series, reductionTable; the
// labels warnings and fitReading; the record's stationInput and unitsInput; the query valueInput,
// periodInput, queryMessage and queryTable; the worker's progressBar, cancelButton, computeButton
// and statusLabel; the actions exportChartAction, exportCsvAction, copyTableAction, reportPdfAction
// and closeAction.
class DetailsWindow final : public QMainWindow {
    Q_OBJECT
public:
    using Outcome = Result<ExtendedResult, ExtendedStop>;

    // Starts the analysis of the source's result at once, before the window is laid
    // out, with `replicates` bootstrap replicates (kMinReplicates to kMaxReplicates).
    // The window is a top-level window of its own, owned by `parent`.
    DetailsWindow(AnalysisSource& main, Dialogs& dialogs, QWidget* parent,
                  int replicates = kDefaultReplicates);
    ~DetailsWindow() override;

    static QSize defaultSize();

    // Bootstrap replicates of the runs from now on (kMinReplicates to kMaxReplicates).
    // Starts a new run.
    void setReplicates(int replicates);

    // The options that the controls ask for.
    const ExtendedOptions& requestedOptions() const { return requested_; }

    // A run is under way: the extended analysis, or the catalogue's fits after it.
    bool isComputing() const { return stage_ != Stage::Idle; }
    // The three main methods' figures are on show and the catalogue's fits are being
    // computed.
    bool isComputingCatalogue() const { return stage_ == Stage::Catalogue; }

    // What is on show: nullptr before the first finished run, and from a new
    // analysis of the main window until its run finishes.
    const AnalysisResult* shownResult() const;
    const ExtendedResult* shownExtended() const;
    // The checks of the annual maxima on show, Sen's interval at the shown level.
    const HypothesisChecks* shownChecks() const;
    // The catalogue's fits of the sample on show; nullptr as shownExtended(), and
    // while they are computed after it.
    const CatalogueResult* shownCatalogue() const;

    // The station and the units as typed in the window (the file's at first).
    QString station() const;
    QString units() const;

    // The table of the tab on show, as the exports write it.
    DetailTable currentTable() const;

    // The commands of the window's menu and toolbar.
    void exportChartCommand();
    void exportCsvCommand();
    void copyTableCommand();
    void reportPdfCommand();

    // Cancels the run under way; what was on show before it stays. In the catalogue's
    // part of a run, the three methods' figures stay on show without the catalogue.
    void cancelComputation();

public slots:
    // Takes the source's new result: analyses it at once when the window is on
    // show, and otherwise when it is shown again.
    void followResult();

signals:
    // A run ended, catalogue included: its result is on show, or it was cancelled
    // or refused.
    void computationFinished();
    // The window has painted a frame showing the three main methods' figures of a
    // finished extended analysis (the catalogue's may still be coming).
    void resultFrameShown();
    // The window has painted a frame showing the catalogue's fits of the run.
    void catalogueFrameShown();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A window closed mid-run stops it, and starts it again when shown.
    void closeEvent(QCloseEvent* event) override;

private:
    struct Job;
    // The extended analysis of a run (or why it stopped) and, when it ended, what
    // the window shows of it, formed in the worker too: the chart's curves and bands,
    // the checks of the hypotheses, the warnings, the reading of the fit and the
    // three tables of the main methods, numbers with the window's decimal separator.
    struct Run {
        explicit Run(Outcome e) : extended(std::move(e)) {}
        Outcome extended;
        std::optional<FittedCurves> curves;  // empty when cancelled before them
        std::optional<HypothesisChecks> checks;
        QStringList warnings;
        QString fitReading;
        DetailTable quantiles;
        DetailTable fit;
        DetailTable observed;
    };
    using CatalogueOutcome = Result<CatalogueResult, std::string>;
    enum class Stage { Idle, Extended, Catalogue };

    void buildActions();
    void buildControls(QWidget* central);
    QWidget* buildSidePanel();
    QWidget* buildTables();
    void buildStatusBar();

    void startComputation();
    // Watches a worker's future of run `id`: its progress onto the bar while the run
    // is the current one, its result to `done`.
    template <typename T>
    void watch(int id, const QFuture<T>& future, void (DetailsWindow::*done)(int, const T&));
    void finished(int id, const std::shared_ptr<const Run>& run);
    // The catalogue's fits of the extended analysis on show, on the thread pool.
    void startCatalogue();
    void catalogueFinished(int id, const std::shared_ptr<const CatalogueOutcome>& outcome);
    // The chooser's ticks onto the main methods' boxes, which draw their curves.
    void curvesChosen(const QStringList& keys);
    // The chosen curves of the catalogue's other fits onto the chart.
    void drawCatalogueCurves();
    void setStage(Stage stage);
    // The exports that what is on show allows: none during an extended analysis;
    // the report, and the table of the catalogue's page, once the catalogue is on show.
    void updateExportActions();
    void showControls(const ExtendedOptions& options);
    void applyShown(const Run& run);
    // The catalogue's parts: its fits, or the state of their computation.
    void applyCatalogue();
    void clearShown();
    void updateQuery();
    // The typed value and return period when they can be asked; otherwise empty,
    // and what is wrong with them appended to `problems`.
    std::optional<double> queriedValue(QStringList* problems) const;
    std::optional<double> queriedPeriod(QStringList* problems) const;
    // Sizes the table's columns and its least size to what it holds, so that the
    // layout never cuts a row or a column of it.
    void fitToContents(QTableWidget& table);
    void updateTitle();
    // The station and the units that the file of the next run names, into their inputs.
    void takeRecordLabels();
    // The typed station onto the charts' titles, the units onto their value axes.
    void applyRecordLabels();
    // The table of the tab on show with numbers in texts carrying `decimalSeparator`.
    DetailTable tableShown(char decimalSeparator) const;
    // A tick in the reduction table: the series is read again with that year kept
    // (or no longer kept) by hand, in the main window and so here.
    void reductionTicked(int row, bool keep);
    void rereadKeeping(int year, bool keep);
    QString suggestedName(const QString& what, const char* suffix) const;

    AnalysisSource& main_;  // the main window
    Dialogs& dialogs_;

    // The main window's result that the next or running run analyses, and its file.
    std::optional<AnalysisResult> pendingResult_;
    QString pendingFile_;
    bool stale_ = false;  // the main window analysed again while this window was hidden
    ExtendedOptions requested_;

    // What is on show.
    std::optional<AnalysisResult> shownResult_;
    std::optional<ExtendedResult> shownExtended_;
    std::optional<HypothesisChecks> shownChecks_;
    std::optional<CatalogueResult> shownCatalogue_;
    // The next analysis of the main window reads again the file on show: the typed
    // station and units stay.
    bool rereading_ = false;
    QString shownFile_;

    // The runs' workers: threads of the window's own, not of Qt's shared pool, which
    // Qt's painting also uses (it waits for a thread of it to draw some lines), so
    // that a long run never holds up a frame, on one core too.
    QThreadPool workers_;
    int jobId_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QList<QFuture<void>> running_;  // waited for on destruction
    Stage stage_ = Stage::Idle;
    // The run's sample and its finished extended analysis, which its catalogue reads.
    std::shared_ptr<const AnalysisResult> runResult_;
    std::shared_ptr<const Run> runExtended_;
    bool catalogueDue_ = false;        // the catalogue starts after the next frame
    bool catalogueCancelled_ = false;  // the catalogue of what is on show was cancelled
    bool awaitingFrame_ = false;
    bool awaitingCatalogueFrame_ = false;

    QHash<QString, QString> lastChartNames_;  // by what the picture shows
    QString lastCsvName_;
    QString lastReportName_;

    QComboBox* plottingPosition_ = nullptr;
    QComboBox* confidenceLevel_ = nullptr;
    QComboBox* limitsMethod_ = nullptr;
    QComboBox* axisScale_ = nullptr;
    std::array<QCheckBox*, kMethodCount> shownMethods_{};
    DetailsChart* chart_ = nullptr;
    QLabel* warnings_ = nullptr;
    QLabel* fitReading_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* quantilesTable_ = nullptr;
    QTableWidget* fitTable_ = nullptr;
    QTableWidget* observedTable_ = nullptr;
    QWidget* distributionsPage_ = nullptr;
    QLabel* catalogueState_ = nullptr;
    DistributionsTable* distributionsTable_ = nullptr;
    CurveChooser* curveChooser_ = nullptr;
    HypothesesView* hypothesesView_ = nullptr;
    TimeSeriesChart* timeSeries_ = nullptr;
    LMomentRatioDiagram* lmomentDiagram_ = nullptr;
    QTableWidget* reductionTable_ = nullptr;
    QLineEdit* stationInput_ = nullptr;
    QLineEdit* unitsInput_ = nullptr;
    QLineEdit* valueInput_ = nullptr;
    QLineEdit* periodInput_ = nullptr;
    QLabel* queryMessage_ = nullptr;
    QTableWidget* queryTable_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* computeButton_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QAction*> exportActions_;
};

}  // namespace orvalia::ui
