/*
 * Shows the detailed analysis of the main window's latest result, computed in the background and
 * redone when an option changes. A change goes to requested_ and startComputation, which runs
 * Job::extended in a worker; finished puts the three methods on show, then startCatalogue runs
 * Job::catalogue and catalogueFinished adds the other distributions. The pending members hold what
 * is to be analysed and the shown ones what the widgets display, and they may differ while a run
 * goes on. jobId_ tells the current run from overtaken ones, and cancel_ asks the workers to stop.
 * Widgets are touched by the window's thread alone; workers hand over finished, read-only results.
 */
#include "details_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "analysis_source.h"
#include "commands.h"
#include "details_chart.h"
#include "details_report.h"
#include "dialogs.h"
#include "distributions_table.h"
#include "hypotheses_report.h"
#include "hypotheses_view.h"
#include "lmoment_diagram.h"
#include "locale_separator.h"
#include "orvalia/numfmt.h"
#include "orvalia/sample.h"
#include "time_series_chart.h"

namespace orvalia::ui {

namespace {

// The combo box lists these in the same order, and its index is used straight into this array. A
// level added here appears in the box by itself.
constexpr std::array<double, 4> kConfidenceLevels = {0.80, 0.90, 0.95, 0.99};

// The return period the reverse query starts with.
const QString kDefaultQueryPeriod = QStringLiteral("100");

// The chart's picture in a PNG has at least this many pixels for each of the screen's.
constexpr qreal kExportPixelRatio = 2;

// One object name for each method, in the order of MethodNames; buildControls indexes both with
// the same number.
const char* const kCheckBoxNames[kMethodCount] = {"showGumbel", "showLpiii", "showSqrtEtMax"};

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// A number typed by the user, read by the data files' reader, so that what a data
// file may hold may be typed too ("1e3", "1,5D2", "&H3E8"), with the locale's
// decimal separator or with ".". The reader takes the number at the start of a
// line; here the whole text must be one, so "12 mm" or "1.234,5" are refused.
struct TypedNumber {
    // An empty field is a kind of its own because it is no mistake: the question is simply not
    // asked. The last two are refused, with different messages.
    enum class Kind { Empty, Number, NotANumber, OutOfRange };
    Kind kind = Kind::Empty;
    // Holds the figure only when `kind` is Number; in the other cases it stays 0.
    double value = 0;
};

// Brings the text to the reader's form, checks it as a whole and then lets parseLineValue read it.
// With ',' as separator, "1,5D2" becomes "1.5D2" and is read as 150. "1.234,5" already holds a
// point, so its comma is left in place and the pattern refuses it.
TypedNumber typedNumber(const QString& typed, char separator) {
    QString text = typed;
    // Blanks go wherever they stand, so digits typed in groups such as "1 000" are read as 1000.
    text.remove(QRegularExpression(QStringLiteral("[ \\t]")));
    if (text.isEmpty()) return {};
    if (separator != '.' && !text.contains(QLatin1Char('.')))
        text.replace(QLatin1Char(separator), QLatin1Char('.'));
    // Decimal with an exponent after E or D, hexadecimal or octal: the reader's forms.
    static const QRegularExpression whole(
        QStringLiteral("^(?:[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?"
                       "|&[hH][0-9a-fA-F]+|&[oO][0-7]+)$"));
    // The reader would accept a number followed by other text, so the pattern has to be tested
    // before it is called.
    if (!whole.match(text).hasMatch()) return {TypedNumber::Kind::NotANumber};
    const LineValue read = parseLineValue(text.toStdString());
    if (!read.hasNumber) return {TypedNumber::Kind::NotANumber};
    if (read.outOfRange) return {TypedNumber::Kind::OutOfRange};
    return {TypedNumber::Kind::Number, read.value};
}

// Made without a parent; the tab widget or the layout it is added to takes ownership. The user
// cannot edit the cells, but can select several to read across them.
QTableWidget* makeTable(const char* name) {
    auto* table = new QTableWidget;
    table->setObjectName(QString::fromLatin1(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setVisible(false);
    // The row height follows the font, with 6 pixels to spare, so larger system text is not cut.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

}  // namespace

// A run of the extended analysis and of the catalogue after it: what it analyses,
// and its cancel flag. Each part runs in a worker of its own and hands its result
// over in a shared pointer, which the window only reads.
struct DetailsWindow::Job {
    // Shared and read-only, so the worker keeps its input alive even when the window has moved on
    // to another result.
    std::shared_ptr<const AnalysisResult> result;
    ExtendedOptions options;
    // The same flag serves both parts of a run and the window. It is shared because a cancelled
    // worker may still read it after the window has taken a new one.
    std::shared_ptr<std::atomic<bool>> cancel;
    char separator = '.';  // the window's decimal separator

    template <typename T>
    ExtendedProgress progressInto(QPromise<T>& promise) const {
        // Holds a bare pointer to the flag and a reference to the promise. Both stay good only
        // while the worker's function runs, so the returned object must not be kept beyond that
        // call.
        ExtendedProgress progress;
        progress.cancel = cancel.get();
        progress.report = [&promise](int done, int total) {
            promise.setProgressRange(0, total);
            promise.setProgressValue(done);
        };
        return progress;
    }

    // What the window shows of it too, so that the window's thread only puts it on
    // show: above all the chart's curves and bands, on every core, which together
    // cost about as much as the bootstrap.
    static void extended(QPromise<std::shared_ptr<const Run>>& promise, const Job& job) {
        // Filled while this worker alone can see it; it becomes const when it is handed over at
        // the end, and after that nobody changes it.
        auto run = std::make_shared<Run>(
            analyzeExtended(*job.result, job.options, job.progressInto(promise)));
        // A cancel between the bootstrap and this point skips the curves. `finished` takes a good
        // outcome without curves as a cancelled run, so curves must be set whenever this block is
        // entered.
        if (run->extended.ok() && !job.cancel->load()) {
            const AnalysisResult& result = *job.result;
            const ExtendedResult& extended = run->extended.value();
            const char sep = job.separator;
            run->curves = fittedCurves(extended, /*threads=*/0);
            // The checks take the values in the file's order, which is time's.
            run->checks = checkHypotheses(result.sample.values, result.record.years,
                                          extended.options.confidenceLevel);
            // Both lists are joined here in the order they appear above the chart: the analysis
            // first, the checks after it.
            run->warnings = detailWarnings(extended, sep) + hypothesisWarnings(*run->checks, sep);
            run->fitReading = fitReading(extended, sep);
            run->quantiles = detailTable(quantileTable(extended, sep));
            run->fit = detailTable(fitTable(extended));
            run->observed = detailTable(observedTable(extended));
        }
        // Added after an error or a cancel as well: `watch` calls its handler only when there is a
        // result, and without the call the window would stay in its computing stage.
        promise.addResult(std::shared_ptr<const Run>(std::move(run)));
    }

    // The catalogue's own bootstrap on every core; its figures do not depend on the
    // number of threads.
    static void catalogue(QPromise<std::shared_ptr<const CatalogueOutcome>>& promise,
                          const Job& job, const std::shared_ptr<const Run>& run) {
        // The run must hold a value. `finished` keeps a run for the catalogue only after it has
        // checked that.
        const ExtendedResult& e = run->extended.value();
        promise.addResult(std::make_shared<const CatalogueOutcome>(analyzeCatalogue(
            e, catalogueOptions(e.options, /*threads=*/0), job.progressInto(promise))));
    }
};

namespace {

// The exports in the order of their actions.
enum ExportAction { kChartAction, kCsvAction, kCopyAction, kReportAction };

const QString kReportTip = QStringLiteral("Guardar un informe PDF con las tablas y el gráfico");

// A frame that never comes (a window that the system does not paint) holds back
// the catalogue no longer than this.
constexpr int kCatalogueStartFallbackMs = 200;

}  // namespace

QSize DetailsWindow::defaultSize() { return {1100, 700}; }

DetailsWindow::DetailsWindow(AnalysisSource& main, Dialogs& dialogs, QWidget* parent,
                             int replicates)
    : QMainWindow(parent, Qt::Window), main_(main), dialogs_(dialogs) {
    setObjectName(QStringLiteral("DetailsWindow"));
    // Kept within the allowed number of replicates whatever the caller asks for; setReplicates
    // applies the same bounds.
    requested_.replicates = std::clamp(replicates, kMinReplicates, kMaxReplicates);
    // Closing hides the window and keeps it with its figures, so it can be shown again without
    // computing anew if its run was complete.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A run, and one that was cancelled winding down meanwhile.
    workers_.setMaxThreadCount(2);

    // The bootstrap starts before the window is built, so both go on together.
    if (main_.lastResult()) {
        // startComputation calls setStage while the status bar does not exist yet. setStage then
        // records the stage and returns, and the call near the end of this constructor puts it on
        // the widgets.
        pendingResult_ = main_.lastResult();
        pendingFile_ = main_.currentFileName();
        startComputation();
    }

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(6);

    warnings_ = new QLabel(central);
    warnings_->setObjectName(QStringLiteral("warnings"));
    warnings_->setWordWrap(true);
    warnings_->setTextFormat(Qt::PlainText);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warnings_->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4d6; color: #4a3000; border: 1px solid #d9a400; "
                       "border-radius: 3px; padding: 4px 6px; }"));
    warnings_->hide();
    layout->addWidget(warnings_);

    // Adds its two rows to the layout of `central`, so that layout has to exist, and the rows land
    // below the warnings because those were added first.
    buildControls(central);

    // The chart beside the reading of the fit and the query, the tables below both.
    auto* top = new QSplitter(Qt::Horizontal);
    top->setObjectName(QStringLiteral("chartSplitter"));
    chart_ = new DetailsChart(top);
    chart_->setMinimumSize(360, 240);
    top->addWidget(chart_);
    top->addWidget(buildSidePanel());
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 0);
    top->setSizes({660, 420});
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("detailsSplitter"));
    splitter->addWidget(top);
    splitter->addWidget(buildTables());
    // Neither part may vanish: the tables keep every row and column in view.
    top->setChildrenCollapsible(false);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({360, 250});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // Has to wait until both charts are built: setting the two fields emits textChanged, whose
    // handlers pass station and units on to the charts.
    takeRecordLabels();

    // A click in the legend goes through the check box and not straight to the chart, so the box,
    // the chart and the chooser of curves agree.
    connect(chart_, &DetailsChart::legendToggled, this,
            [this](int m) { shownMethods_[m]->toggle(); });

    // The actions and the status bar come before setStage, which shows, hides and enables them
    // according to the stage the early start has already set.
    buildActions();
    buildStatusBar();
    setStage(stage_);
    updateTitle();
    resize(defaultSize());
}

DetailsWindow::~DetailsWindow() {
    // The workers hold only their own copies; they stop at the next replicate, in
    // the extended analysis and in the catalogue alike.
    if (cancel_) cancel_->store(true);
    // Waits for each run still listed, the cancelled ones too, so that no worker is left running
    // while the members are destroyed. Earlier runs had their flags set when they were replaced.
    for (auto& future : running_) future.waitForFinished();
}

// Lays out the option boxes, the check boxes of the methods and the fields for station and units,
// and connects them. The first three boxes change requested_ and start a run; the others change
// only what is drawn or written.
void DetailsWindow::buildControls(QWidget* central) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);

    // Adds a label and its widget to the row. The buddy gives the letter after "&" in the label
    // its effect: it moves the focus to that widget.
    auto caption = [central, row](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, central);
        label->setBuddy(buddy);
        row->addWidget(label);
        row->addWidget(buddy);
        row->addSpacing(10);
    };

    plottingPosition_ = new QComboBox(central);
    plottingPosition_->setObjectName(QStringLiteral("plottingPosition"));
    // Entries are added in the order of the enumeration, so an index can be cast straight back to
    // a PlottingPosition when the choice changes.
    for (int i = 0; i < kPlottingPositionCount; ++i) {
        const auto position = static_cast<PlottingPosition>(i);
        plottingPosition_->addItem(QString::fromUtf8(PlottingPositionNames[i]));
        plottingPosition_->setItemData(
            i,
            QStringLiteral("q = (m − a) / (n + 1 − 2a), a = %1")
                .arg(QString::fromStdString(formatNumber(plottingPositionConstant(position), "0.00",
                                                         localeDecimalSeparator()))),
            Qt::ToolTipRole);
    }
    caption(QStringLiteral("&Posición de graficación:"), plottingPosition_);

    confidenceLevel_ = new QComboBox(central);
    confidenceLevel_->setObjectName(QStringLiteral("confidenceLevel"));
    for (double level : kConfidenceLevels)
        confidenceLevel_->addItem(levelText(level, localeDecimalSeparator()), level);
    caption(QStringLiteral("&Nivel de confianza:"), confidenceLevel_);

    axisScale_ = new QComboBox(central);
    axisScale_->setObjectName(QStringLiteral("axisScale"));
    for (int i = 0; i < kAxisScaleCount; ++i)
        axisScale_->addItem(axisScaleName(static_cast<AxisScale>(i)));
    caption(QStringLiteral("&Eje de periodos:"), axisScale_);

    row->addWidget(new QLabel(QStringLiteral("Mostrar:"), central));
    for (int m = 0; m < kMethodCount; ++m) {
        auto* box = new QCheckBox(QString::fromUtf8(MethodNames[m]), central);
        box->setObjectName(QString::fromLatin1(kCheckBoxNames[m]));
        box->setChecked(true);
        shownMethods_[m] = box;
        row->addWidget(box);
        // The chooser is tested because the boxes are built before the page of distributions.
        // Ticking here ticks the same curve there; curvesChosen does the reverse, and setting a
        // box to the state it already has emits nothing, which ends the exchange.
        connect(box, &QCheckBox::toggled, this, [this, m](bool shown) {
            chart_->setMethodShown(m, shown);
            if (curveChooser_ != nullptr)
                curveChooser_->setKeyChosen(QString::fromLatin1(MethodKeys[m]), shown);
        });
    }
    row->addStretch(1);
    static_cast<QVBoxLayout*>(central->layout())->addLayout(row);

    limitsMethod_ = new QComboBox(central);
    limitsMethod_->setObjectName(QStringLiteral("limitsMethod"));
    for (int i = 0; i < kLimitsMethodCount; ++i) {
        limitsMethod_->addItem(limitsMethodName(static_cast<LimitsMethod>(i)));
        // Default options with only the source of the limits changed, so the tooltip describes the
        // choice itself and not the options of the current run.
        ExtendedOptions choice;
        choice.limitsMethod = static_cast<LimitsMethod>(i);
        QString words = limitsMethodText(choice);
        // The text is made to stand inside a sentence; here it stands alone, so it gets a capital
        // and, below, a full stop. It must not be empty, since its first character is accessed.
        words[0] = words[0].toUpper();
        limitsMethod_->setItemData(i, words + QLatin1Char('.'), Qt::ToolTipRole);
    }
    limitsMethod_->setToolTip(
        QStringLiteral("De dónde salen los límites de confianza. SQRT-ET max no tiene fórmula "
                       "publicada: con «Fórmulas publicadas» conserva el bootstrap paramétrico."));
    // On a line of its own: its texts are long, and the line above is full.
    auto* limitsRow = new QHBoxLayout;
    auto* limitsLabel = new QLabel(QStringLiteral("&Límites de confianza:"), central);
    limitsLabel->setBuddy(limitsMethod_);
    limitsRow->addWidget(limitsLabel);
    limitsRow->addWidget(limitsMethod_);
    limitsRow->addStretch(1);
    // The record's station and units, as the file named them or the user types them.
    stationInput_ = new QLineEdit(central);
    stationInput_->setObjectName(QStringLiteral("stationInput"));
    stationInput_->setPlaceholderText(QStringLiteral("nombre de la estación"));
    stationInput_->setClearButtonEnabled(true);
    stationInput_->setMinimumWidth(180);
    unitsInput_ = new QLineEdit(central);
    unitsInput_->setObjectName(QStringLiteral("unitsInput"));
    unitsInput_->setPlaceholderText(QStringLiteral("m3/s, mm…"));
    unitsInput_->setClearButtonEnabled(true);
    unitsInput_->setMinimumWidth(90);
    auto* stationLabel = new QLabel(QStringLiteral("Es&tación:"), central);
    stationLabel->setBuddy(stationInput_);
    auto* unitsLabel = new QLabel(QStringLiteral("&Unidades:"), central);
    unitsLabel->setBuddy(unitsInput_);
    limitsRow->addWidget(stationLabel);
    limitsRow->addWidget(stationInput_);
    limitsRow->addWidget(unitsLabel);
    limitsRow->addWidget(unitsInput_);
    // The station is part of the window's title as well, so it needs both updates; the units
    // appear only on the charts and need one.
    connect(stationInput_, &QLineEdit::textChanged, this, [this] {
        updateTitle();
        applyRecordLabels();
    });
    connect(unitsInput_, &QLineEdit::textChanged, this, &DetailsWindow::applyRecordLabels);
    static_cast<QVBoxLayout*>(central->layout())->addLayout(limitsRow);
    // Sets the boxes to the options already in use. The handlers are connected below, so building
    // the window does not start a second run.
    showControls(requested_);

    // An index below zero means that nothing is selected, and then the options stay as they are.
    connect(plottingPosition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        requested_.plottingPosition = static_cast<PlottingPosition>(index);
        startComputation();
    });
    connect(confidenceLevel_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        requested_.confidenceLevel = kConfidenceLevels[static_cast<std::size_t>(index)];
        startComputation();
    });
    connect(limitsMethod_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        requested_.limitsMethod = static_cast<LimitsMethod>(index);
        startComputation();
    });
    // The scale changes how the curves are drawn, not the figures, so no run is started. Without a
    // selection the logarithmic scale is used.
    connect(axisScale_, &QComboBox::currentIndexChanged, this, [this](int index) {
        chart_->setAxisScale(index < 0 ? AxisScale::Logarithmic : static_cast<AxisScale>(index));
    });
}

// Builds the reading of the fit and the query beside the chart. The widget is made without a
// parent; the splitter it is added to becomes its owner.
QWidget* DetailsWindow::buildSidePanel() {
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(6, 0, 0, 0);

    fitReading_ = new QLabel(side);
    fitReading_->setObjectName(QStringLiteral("fitReading"));
    fitReading_->setWordWrap(true);
    fitReading_->setTextFormat(Qt::PlainText);
    fitReading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // font() gives the label's font to read only, so a copy is made bold and set back.
    QFont bold = fitReading_->font();
    bold.setBold(true);
    fitReading_->setFont(bold);
    layout->addWidget(fitReading_);

    auto* query = new QGroupBox(QStringLiteral("Periodo de retorno de un valor"), side);
    query->setObjectName(QStringLiteral("queryGroup"));
    auto* form = new QFormLayout;
    valueInput_ = new QLineEdit(query);
    valueInput_->setObjectName(QStringLiteral("valueInput"));
    valueInput_->setPlaceholderText(QStringLiteral("un caudal o una precipitación"));
    valueInput_->setClearButtonEnabled(true);
    // The default period is given at construction, before the field is connected, so it triggers
    // no query while the window is being built.
    periodInput_ = new QLineEdit(kDefaultQueryPeriod, query);
    periodInput_->setObjectName(QStringLiteral("periodInput"));
    periodInput_->setPlaceholderText(QStringLiteral("años, mayor que 1"));
    periodInput_->setClearButtonEnabled(true);
    form->addRow(QStringLiteral("&Valor:"), valueInput_);
    form->addRow(QStringLiteral("&Periodo de retorno T (años):"), periodInput_);
    queryMessage_ = new QLabel(query);
    queryMessage_->setObjectName(QStringLiteral("queryMessage"));
    // Text and background both set, so that it reads under a dark palette too.
    queryMessage_->setStyleSheet(
        QStringLiteral("QLabel { color: #8a0000; background: #fde8e8; border: 1px solid #e0a0a0; "
                       "padding: 2px 4px; }"));
    queryMessage_->setWordWrap(true);
    queryMessage_->hide();
    queryTable_ = makeTable("queryTable");
    // No scroll bar is needed because fitToContents gives this table a minimum height that holds
    // all its rows.
    queryTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    queryTable_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addLayout(form);
    queryLayout->addWidget(queryMessage_);
    queryLayout->addWidget(queryTable_);
    layout->addWidget(query);
    layout->addStretch(1);

    // Each keystroke asks again. The answer is worked out in the window's thread from the extended
    // analysis on show, without starting a run.
    connect(valueInput_, &QLineEdit::textChanged, this, &DetailsWindow::updateQuery);
    connect(periodInput_, &QLineEdit::textChanged, this, &DetailsWindow::updateQuery);
    return side;
}

// Builds the tabs below the chart. tableShown and exportChartCommand compare the current page with
// the pointers kept here, so a new tab with a table or picture of its own has to be added there
// too.
QWidget* DetailsWindow::buildTables() {
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tables"));
    quantilesTable_ = makeTable("quantilesTable");
    fitTable_ = makeTable("fitTable");
    observedTable_ = makeTable("observedTable");
    tabs_->addTab(quantilesTable_, QStringLiteral("&Cuantiles y límites"));
    tabs_->addTab(fitTable_, QStringLiteral("&Bondad de ajuste"));
    tabs_->addTab(observedTable_, QStringLiteral("&Datos observados"));
    hypothesesView_ = new HypothesesView;
    hypothesesView_->setObjectName(QStringLiteral("hypothesesView"));
    tabs_->addTab(hypothesesView_, QStringLiteral("&Hipótesis"));
    timeSeries_ = new TimeSeriesChart;
    timeSeries_->setMinimumSize(360, 200);
    tabs_->addTab(timeSeries_, QStringLiteral("&Serie temporal"));
    lmomentDiagram_ = new LMomentRatioDiagram;
    lmomentDiagram_->setMinimumSize(360, 200);
    tabs_->addTab(lmomentDiagram_, QStringLiteral("Diagrama de L-&momentos"));
    // Every fitted distribution, and beside it the choice of the curves drawn.
    distributionsPage_ = new QWidget;
    distributionsPage_->setObjectName(QStringLiteral("distributionsPage"));
    auto* distributionsLayout = new QHBoxLayout(distributionsPage_);
    distributionsLayout->setContentsMargins(0, 0, 0, 0);
    // In place of the table and the chooser while the fits are computed.
    catalogueState_ = new QLabel(distributionsPage_);
    catalogueState_->setObjectName(QStringLiteral("catalogueState"));
    catalogueState_->setAlignment(Qt::AlignCenter);
    catalogueState_->setWordWrap(true);
    catalogueState_->hide();
    // Takes the same stretch as the table it replaces; applyCatalogue shows either this text or
    // the table with its chooser.
    distributionsLayout->addWidget(catalogueState_, 1);
    distributionsTable_ = new DistributionsTable(distributionsPage_);
    distributionsTable_->setAlternatingRowColors(true);
    curveChooser_ = new CurveChooser(distributionsPage_);
    curveChooser_->setToolTip(QStringLiteral("Curvas que dibuja el gráfico de frecuencias"));
    curveChooser_->setMaximumWidth(260);
    distributionsLayout->addWidget(distributionsTable_, 1);
    distributionsLayout->addWidget(curveChooser_);
    tabs_->addTab(distributionsPage_, QStringLiteral("D&istribuciones"));
    connect(curveChooser_, &CurveChooser::curvesChosen, this, &DetailsWindow::curvesChosen);
    // The table of the catalogue's page can be exported once it is on show.
    connect(tabs_, &QTabWidget::currentChanged, this, &DetailsWindow::updateExportActions);
    reductionTable_ = makeTable("reductionTable");
    reductionTable_->setToolTip(
        QStringLiteral("Marque un año dejado fuera para usarlo de todos modos en el análisis"));
    tabs_->addTab(reductionTable_, QStringLiteral("&Reducción"));
    // Only a daily series has a reduction.
    tabs_->setTabVisible(tabs_->indexOf(reductionTable_), false);
    connect(reductionTable_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Other changes of items arrive here too, so the column and the check box flag are tested.
        // The code that fills or corrects this table blocks its signals, which leaves the user's
        // ticks to get through.
        if (item->column() == kReductionUseColumn && (item->flags() & Qt::ItemIsUserCheckable))
            reductionTicked(item->row(), item->checkState() == Qt::Checked);
    });
    return tabs_;
}

void DetailsWindow::buildActions() {
    // The window owns the action. Adding it to the window makes its shortcut work there and not
    // just through the menu and the toolbar.
    auto make = [this](const char* name, const QString& text, const QKeySequence& shortcut,
                       void (DetailsWindow::*run)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    QAction* chart = make("exportChartAction", QStringLiteral("Exportar &gráfico…"),
                          QKeySequence(Qt::CTRL | Qt::Key_E), &DetailsWindow::exportChartCommand);
    chart->setToolTip(QStringLiteral("Guardar el gráfico como imagen PNG, SVG o documento PDF"));
    QAction* csv =
        make("exportCsvAction", QStringLiteral("Exportar &tabla (CSV)…"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &DetailsWindow::exportCsvCommand);
    csv->setToolTip(QStringLiteral("Guardar la tabla a la vista en un archivo CSV"));
    QAction* copy = make("copyTableAction", QStringLiteral("&Copiar tabla"), QKeySequence::Copy,
                         &DetailsWindow::copyTableCommand);
    copy->setToolTip(QStringLiteral("Copiar la tabla a la vista, lista para una hoja de cálculo"));
    QAction* report = make("reportPdfAction", QStringLiteral("&Informe PDF…"),
                           QKeySequence(Qt::CTRL | Qt::Key_P), &DetailsWindow::reportPdfCommand);
    report->setToolTip(kReportTip);
    // The order has to match the enumeration ExportAction, whose values index this list; swapping
    // two entries would enable the wrong command.
    exportActions_ = {chart, csv, copy, report};
    auto* closing = new QAction(QStringLiteral("C&errar"), this);
    closing->setObjectName(QStringLiteral("closeAction"));
    closing->setShortcut(QKeySequence::Close);
    // Goes through closeEvent like the window's own button, so a run in progress is stopped in the
    // same way.
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    for (QAction* action : exportActions_) file->addAction(action);
    file->addSeparator();
    file->addAction(closing);

    QToolBar* toolbar = addToolBar(QStringLiteral("Exportar"));
    toolbar->setObjectName(QStringLiteral("detailsToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : exportActions_) toolbar->addAction(action);
}

void DetailsWindow::buildStatusBar() {
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setFormat(QStringLiteral("Bootstrap: %p %"));
    progress_->setMaximumWidth(240);
    // A range from 0 to 0 makes Qt show a busy bar, which stands until the worker reports its
    // first total.
    progress_->setRange(0, 0);
    cancelButton_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    computeButton_ = new QPushButton(QStringLiteral("Calcular"), this);
    computeButton_->setObjectName(QStringLiteral("computeButton"));
    computeButton_->setToolTip(QStringLiteral("Volver a calcular con las opciones elegidas"));
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(cancelButton_);
    statusBar()->addPermanentWidget(computeButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &DetailsWindow::cancelComputation);
    connect(computeButton_, &QPushButton::clicked, this, &DetailsWindow::startComputation);
}

// Starts a run at once with the new number; without a result to analyse the number is kept for the
// run that comes later.
void DetailsWindow::setReplicates(int replicates) {
    requested_.replicates = std::clamp(replicates, kMinReplicates, kMaxReplicates);
    startComputation();
}

// Null while nothing is on show. The pointer looks into the window's own copy, so it must not be
// kept across a new result or a call of clearShown; the three functions below follow the same
// rule.
const AnalysisResult* DetailsWindow::shownResult() const {
    return shownResult_ ? &*shownResult_ : nullptr;
}

const ExtendedResult* DetailsWindow::shownExtended() const {
    return shownExtended_ ? &*shownExtended_ : nullptr;
}

const HypothesisChecks* DetailsWindow::shownChecks() const {
    return shownChecks_ ? &*shownChecks_ : nullptr;
}

const CatalogueResult* DetailsWindow::shownCatalogue() const {
    return shownCatalogue_ ? &*shownCatalogue_ : nullptr;
}

// The choice made beside the table of distributions. The three methods are switched through their
// check boxes, which also tell the chart; the remaining curves are drawn directly.
void DetailsWindow::curvesChosen(const QStringList& keys) {
    for (int m = 0; m < kMethodCount; ++m)
        shownMethods_[m]->setChecked(keys.contains(QString::fromLatin1(MethodKeys[m])));
    drawCatalogueCurves();
}

void DetailsWindow::drawCatalogueCurves() {
    // Stays empty without a catalogue, and the call at the end then takes the earlier curves off
    // the chart.
    std::vector<DetailsChart::CatalogueCurve> curves;
    if (shownCatalogue_) {
        const QStringList keys = curveChooser_->chosenKeys();
        for (const CatalogueFitResult& fit : shownCatalogue_->fits) {
            const QString key = QString::fromLatin1(fit.entry->key);
            // The three methods are drawn with their bands, through their boxes.
            const bool main =
                std::any_of(MethodKeys.begin(), MethodKeys.end(),
                            [&key](const char* k) { return key == QLatin1String(k); });
            // A distribution without figures has no parameters to draw. One of the three methods
            // is left out, or its curve would be drawn twice.
            if (fit.figures && !main && keys.contains(key))
                curves.push_back({fit.entry, fit.figures->parameters});
        }
    }
    chart_->setCatalogueCurves(curves);
}

// Blanks at the ends do not count, so a field with nothing but spaces is an unknown station and
// appears neither in the title nor in the facts of an export.
QString DetailsWindow::station() const { return stationInput_->text().trimmed(); }
QString DetailsWindow::units() const { return unitsInput_->text().trimmed(); }

// Replaces whatever was typed with the labels of the new record, even by empty ones, since the old
// names belong to another record.
void DetailsWindow::takeRecordLabels() {
    if (!pendingResult_) return;
    stationInput_->setText(QString::fromStdString(pendingResult_->record.station));
    unitsInput_->setText(QString::fromStdString(pendingResult_->record.units));
    // A name longer than its field shows from its start.
    stationInput_->setCursorPosition(0);
    unitsInput_->setCursorPosition(0);
}

// Sends the trimmed texts to both charts. It runs on each edit of the two fields and again after a
// new analysis is put on show.
void DetailsWindow::applyRecordLabels() {
    chart_->setValueUnits(units());
    timeSeries_->setValueUnits(units());
    chart_->setStation(station());
    timeSeries_->setStation(station());
}

void DetailsWindow::reductionTicked(int row, bool keep) {
    if (!shownResult_) return;
    const auto& years = shownResult_->record.annualMaxima;
    // The row is the position in annualMaxima, because reductionTable fills its rows in that
    // order.
    if (row < 0 || static_cast<std::size_t>(row) >= years.size()) return;
    // The table is filled again by the new analysis: not from inside its own signal.
    QTimer::singleShot(0, this, [this, year = years[static_cast<std::size_t>(row)].year, keep] {
        rereadKeeping(year, keep);
    });
}

// Asks the main window to read the file again with one year added to or taken from the years kept
// by hand. If this gives a new analysis it comes back through followResult; if not, the ticks are
// put back.
void DetailsWindow::rereadKeeping(int year, bool keep) {
    if (!shownResult_) return;
    // The main window's reading options (columns, codes) with this year kept or not.
    ReadOptions options = main_.readOptions();
    // Reading options come from the main window, but the reduction comes from the record on show,
    // so that years kept earlier are not lost.
    options.reduction = shownResult_->record.reduction;
    std::vector<int>& kept = options.reduction.keepYears;
    // The year is removed before it may be added, so it never stands in the list twice. From
    // {1987, 1995}, ticking 1990 gives {1987, 1990, 1995}, and unticking 1995 then gives {1987,
    // 1990}.
    kept.erase(std::remove(kept.begin(), kept.end(), year), kept.end());
    if (keep) kept.push_back(year);
    std::sort(kept.begin(), kept.end());
    // The main window reads the file again and shows the annual maxima now used;
    // this window follows it as it follows every analysis there.
    rereading_ = true;
    const bool read = main_.setReadOptions(options);
    rereading_ = false;
    // shownResult_ is tested again because followResult clears it, and the call above may have led
    // there.
    if (!read && shownResult_) {
        // Nothing changed: the tick goes back to what is used.
        const QSignalBlocker blocker(reductionTable_);
        const auto& years = shownResult_->record.annualMaxima;
        for (int r = 0; r < reductionTable_->rowCount(); ++r) {
            QTableWidgetItem* item = reductionTable_->item(r, kReductionUseColumn);
            if (item != nullptr && (item->flags() & Qt::ItemIsUserCheckable))
                item->setCheckState(years[static_cast<std::size_t>(r)].used() ? Qt::Checked
                                                                              : Qt::Unchecked);
        }
    }
}

// Called to take over the main window's latest analysis. The old figures are cleared at once, so
// they are not seen under the new file's name while the run goes on.
void DetailsWindow::followResult() {
    // With no result in the main window, this one keeps what it has.
    if (!main_.lastResult()) return;
    pendingResult_ = main_.lastResult();
    pendingFile_ = main_.currentFileName();
    if (!rereading_) takeRecordLabels();
    // What is on show belongs to the earlier analysis.
    clearShown();
    updateTitle();
    if (isVisible()) {
        startComputation();
    } else {
        // A window out of sight waits until it is shown again.
        if (cancel_) cancel_->store(true);
        // The new number makes the stopped run a stranger: when its result arrives, `finished` and
        // catalogueFinished see another number and drop it.
        ++jobId_;
        // Remembered for showEvent, which starts the run that was put off.
        stale_ = true;
        setStage(Stage::Idle);
    }
}

void DetailsWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Starts the run put off by followResult or broken off by closeEvent. Otherwise the window
    // appears with the figures it had.
    if (stale_) startComputation();
}

void DetailsWindow::closeEvent(QCloseEvent* event) {
    // Nothing is computed for a window out of sight; what is on show stays, and the
    // run starts again when the window is shown.
    if (isComputing()) {
        if (cancel_) cancel_->store(true);
        // Unlike the Cancel button, closing gives the run up for good: its result is ignored and
        // no message about a cancelled run is shown.
        ++jobId_;
        stale_ = true;
        setStage(Stage::Idle);
    }
    QMainWindow::closeEvent(event);
}

// Follows a worker from the window's thread: progress goes to the bar, and the result to the
// member function `done` with the number of its run. Both parts of a run use it, each with its own
// type of result.
template <typename T>
void DetailsWindow::watch(int id, const QFuture<T>& future,
                          void (DetailsWindow::*done)(int, const T&)) {
    // Kept for the destructor, which has to wait for each worker whether or not its result still
    // matters.
    running_ << QFuture<void>(future);
    auto* watcher = new QFutureWatcher<T>(this);
    // `id` is the number of the run at its start. A cancelled run may go on reporting for a
    // moment, and the comparison keeps it from moving the new run's bar.
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, this, [this, id](int lo, int hi) {
        if (id == jobId_ && progress_ != nullptr) progress_->setRange(lo, hi);
    });
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, id](int value) {
        if (id == jobId_ && progress_ != nullptr) progress_->setValue(value);
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, id, watcher, done] {
        // Deletion is put off until control is back in the event loop, because the watcher is
        // still sending this very signal.
        watcher->deleteLater();
        const QFuture<T> finished = watcher->future();
        // A worker that ended without adding a result has nothing to hand over, and asking for its
        // result would not be valid.
        if (finished.resultCount() > 0) (this->*done)(id, finished.result());
    });
    // Set after the connections, so that a worker that has already finished is not missed.
    watcher->setFuture(future);
}

// Begins a run for the pending result with the requested options and breaks off the one before it.
// It may be called at any time, from the constructor before the widgets exist to the middle of
// another run.
void DetailsWindow::startComputation() {
    if (!pendingResult_) return;
    stale_ = false;
    if (cancel_) cancel_->store(true);
    // Finished runs are dropped from the list so that it does not grow with each change of an
    // option.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const auto& future) { return future.isFinished(); }),
                   running_.end());

    // From here on, results and progress that carry an earlier number are ignored.
    const int id = ++jobId_;
    // A new flag and not the old one set back to false: the earlier worker may still be running
    // and must go on seeing its cancel.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    // The worker gets a copy of its own, so pendingResult_ may be replaced while it runs.
    runResult_ = std::make_shared<const AnalysisResult>(*pendingResult_);
    // Drops what the earlier run had kept for its catalogue, and the line after it calls off a
    // catalogue that was waiting for a frame.
    runExtended_.reset();
    catalogueDue_ = false;
    Job job{runResult_, requested_, cancel_, localeDecimalSeparator()};
    watch(id, QtConcurrent::run(&workers_, &Job::extended, std::move(job)),
          &DetailsWindow::finished);
    setStage(Stage::Extended);
}

// Sets the flag and leaves jobId_ as it is. The worker still delivers its outcome under the
// current number, and that is how the handlers come to restore the controls and change the
// message.
void DetailsWindow::cancelComputation() {
    if (!isComputing() || !cancel_) return;
    cancel_->store(true);
    status_->setText(QStringLiteral("Cancelando…"));
}

// Takes the outcome of the first part. With curves it goes on show and the catalogue follows; a
// good outcome without curves or a cancelled one restores the earlier state; another error is
// shown as text.
void DetailsWindow::finished(int id, const std::shared_ptr<const Run>& run) {
    if (id != jobId_) return;  // an earlier run, overtaken by a newer one
    const Outcome* outcome = &run->extended;
    if (outcome->ok() && run->curves) {
        // pendingResult_ is still the one this run analysed: followResult, which replaces it, also
        // changes jobId_, and the test above would have stopped here.
        shownResult_ = pendingResult_;
        shownExtended_ = outcome->value();
        shownCatalogue_.reset();  // the earlier one belongs to other figures
        catalogueCancelled_ = false;
        shownFile_ = pendingFile_;
        // Kept for the catalogue, which works from these figures in another worker.
        runExtended_ = run;
        // The stage changes before the figures are put on show, because the exports stay disabled
        // as long as the stage is Extended.
        setStage(Stage::Catalogue);
        applyShown(*run);
        status_->setText(QStringLiteral("Bootstrap de %1 réplicas terminado. Calculando las "
                                        "distribuciones…")
                             .arg(requested_.replicates));
        // Tells `event` to announce the first frame that holds these figures.
        awaitingFrame_ = true;
        if (isVisible()) {
            // The catalogue's threads start once the three methods are painted, so that
            // the first frame has the processor to itself.
            catalogueDue_ = true;
            // Asks for a frame. `event` starts the catalogue after it; if none comes, the timer
            // does. Whichever is first clears catalogueDue_, so after a frame at 30 ms the timer
            // at 200 ms finds nothing to do.
            update();
            QTimer::singleShot(kCatalogueStartFallbackMs, this, [this, id] {
                if (id == jobId_ && catalogueDue_) startCatalogue();
            });
        } else {
            startCatalogue();
        }
        return;
    }
    // Has to come before the button is shown below, since setStage hides it for each stage.
    setStage(Stage::Idle);
    // Cancelled in the bootstrap, or after it before the chart's curves.
    if (outcome->ok() || outcome->error().kind == ExtendedStop::Kind::Cancelled) {
        // The controls go back to what is on show, so they never claim more.
        if (shownExtended_) showControls(shownExtended_->options);
        status_->setText(
            shownExtended_
                ? QStringLiteral("Cálculo cancelado: se muestran los resultados anteriores.")
                : QStringLiteral("Cálculo cancelado. Pulse «Calcular» para empezar de nuevo."));
        // With earlier results on show the controls have just gone back to them, so there is
        // nothing to compute; without any, the button is the way to begin again.
        computeButton_->setVisible(!shownExtended_);
    } else {
        // Here the controls keep the options that failed, and the button lets the user try again
        // after changing something or nothing.
        status_->setText(QString::fromStdString(outcome->error().message));
        computeButton_->setVisible(true);
    }
    emit computationFinished();
}

void DetailsWindow::startCatalogue() {
    // Cleared before the test, so that the frame and the timer cannot both start a catalogue.
    catalogueDue_ = false;
    // The run may have been closed or replaced since the start was planned; then the stage is no
    // longer Catalogue, or there is no run to work from.
    if (stage_ != Stage::Catalogue || !runExtended_) return;
    // Takes the options the analysis was made with, so both parts agree, and the run's own cancel
    // flag, so one button stops either part.
    Job job{runResult_, runExtended_->extended.value().options, cancel_, localeDecimalSeparator()};
    watch(jobId_, QtConcurrent::run(&workers_, &Job::catalogue, std::move(job), runExtended_),
          &DetailsWindow::catalogueFinished);
}

// Takes the outcome of the second part and ends the run. Whatever happened to the catalogue, the
// three methods stay on show.
void DetailsWindow::catalogueFinished(int id,
                                      const std::shared_ptr<const CatalogueOutcome>& outcome) {
    if (id != jobId_) return;  // a run overtaken by a newer one, or closed
    // The flag counts besides the outcome: when the user cancelled just as the last fit was done,
    // the window still treats the catalogue as cancelled.
    const bool cancelled = cancel_->load();
    // The run has served both its parts; letting go of it here frees its curves and tables, of
    // which the window has its own copies on show.
    runExtended_.reset();
    runResult_.reset();
    // Before the branches, because it hides the button that the second of them shows.
    setStage(Stage::Idle);
    if (outcome->ok() && !cancelled) {
        shownCatalogue_ = outcome->value();
        applyCatalogue();
        status_->setText(
            QStringLiteral("Bootstrap de %1 réplicas terminado.").arg(requested_.replicates));
        // Makes `event` announce the first frame with the distributions, and the update below asks
        // for that frame.
        awaitingCatalogueFrame_ = true;
        update();
    } else {
        catalogueCancelled_ = true;
        applyCatalogue();
        status_->setText(cancelled ? QStringLiteral("Distribuciones canceladas: se muestran los "
                                                    "tres métodos. Pulse «Calcular» para "
                                                    "calcularlas.")
                                   : QString::fromStdString(outcome->error()));
        computeButton_->setVisible(true);
    }
    emit computationFinished();
}

// Sets the stage and brings the bar, the buttons, the status text and the exports into line with
// it. Going idle leaves the status text alone, so a caller writes its own message after this call.
void DetailsWindow::setStage(Stage stage) {
    stage_ = stage;
    if (progress_ == nullptr) return;  // not built yet
    const bool running = stage != Stage::Idle;
    progress_->setVisible(running);
    cancelButton_->setVisible(running);
    // Hidden in each stage, idle included; a caller that wants to offer it shows it afterwards.
    computeButton_->setVisible(false);
    // Back to the busy bar, so that the second part does not begin with the full bar of the first.
    if (running) progress_->setRange(0, 0);
    if (stage == Stage::Extended) {
        progress_->setFormat(QStringLiteral("Bootstrap: %p %"));
        status_->setText(QStringLiteral("Calculando límites de confianza y bondad de ajuste…"));
    } else if (stage == Stage::Catalogue) {
        progress_->setFormat(QStringLiteral("Distribuciones: %p %"));
    }
    updateExportActions();
}

void DetailsWindow::updateExportActions() {
    if (exportActions_.isEmpty()) return;  // not built yet
    // While the first part runs again, earlier figures may still be on show, yet they do not match
    // the options just chosen, so nothing is exported until the run ends.
    const bool shown = stage_ != Stage::Extended && shownExtended_.has_value();
    const bool catalogue = shown && shownCatalogue_.has_value();
    const bool catalogueTab = tabs_->currentWidget() == distributionsPage_;
    exportActions_[kChartAction]->setEnabled(shown);
    // During the second part the tables of the three methods can already be exported. On the page
    // of distributions this waits for the catalogue.
    exportActions_[kCsvAction]->setEnabled(shown && (catalogue || !catalogueTab));
    exportActions_[kCopyAction]->setEnabled(shown && (catalogue || !catalogueTab));
    exportActions_[kReportAction]->setEnabled(catalogue);
    exportActions_[kReportAction]->setToolTip(
        shown && !catalogue
            ? kReportTip + QStringLiteral(" (cuando estén calculadas las distribuciones)")
            : kReportTip);
}

// Makes the boxes and requested_ agree with the given options without starting a run: setting an
// index would otherwise call the handlers that do so.
void DetailsWindow::showControls(const ExtendedOptions& options) {
    requested_ = options;
    const QSignalBlocker a(plottingPosition_);
    const QSignalBlocker b(confidenceLevel_);
    const QSignalBlocker c(limitsMethod_);
    plottingPosition_->setCurrentIndex(static_cast<int>(options.plottingPosition));
    limitsMethod_->setCurrentIndex(static_cast<int>(options.limitsMethod));
    // The level is looked up with a tolerance, as it is a fraction in floating point. One that is
    // not in the list leaves the box as it was, while requested_ still holds it.
    for (std::size_t i = 0; i < kConfidenceLevels.size(); ++i)
        if (std::abs(kConfidenceLevels[i] - options.confidenceLevel) < 1e-9)
            confidenceLevel_->setCurrentIndex(static_cast<int>(i));
}

// Puts a finished first part on show. shownResult_ and shownExtended_ must be set before the call;
// the tables and texts were made by the worker, so little is computed here.
void DetailsWindow::applyShown(const Run& run) {
    const char sep = localeDecimalSeparator();
    const AnalysisResult& result = *shownResult_;
    const ExtendedResult& extended = *shownExtended_;

    shownChecks_ = run.checks;
    warnings_->setText(run.warnings.join(QLatin1Char('\n')));
    warnings_->setVisible(!run.warnings.isEmpty());
    fitReading_->setText(run.fitReading);

    showInTable(run.quantiles, sep, *quantilesTable_);
    showInTable(run.fit, sep, *fitTable_);
    showInTable(run.observed, sep, *observedTable_);
    for (QTableWidget* table : {quantilesTable_, fitTable_, observedTable_}) fitToContents(*table);
    // The tab at position 0 is the table of quantiles.
    tabs_->setTabToolTip(0, run.quantiles.title);

    // A method that could not be fitted has its box disabled but not unticked, so the user's
    // choice is still there when a later record can be fitted.
    for (int m = 0; m < kMethodCount; ++m) {
        const bool available = extended.available(Method(m));
        shownMethods_[m]->setEnabled(available);
        shownMethods_[m]->setToolTip(available ? QString()
                                               : QStringLiteral("Método no disponible"));
    }
    // The new curves are set first and the unticked methods hidden after that, because the choice
    // is kept in the boxes.
    chart_->setAnalysis(extended, *run.curves, sep);
    for (int m = 0; m < kMethodCount; ++m)
        if (!shownMethods_[m]->isChecked()) chart_->setMethodShown(m, false);
    // There is no catalogue at this point: this clears the earlier distributions and shows the
    // text that they are being computed.
    applyCatalogue();

    hypothesesView_->show(*shownChecks_, sep);
    timeSeries_->show(result.sample.values, result.record.years, *shownChecks_, sep);
    lmomentDiagram_->show(result.sample.values, sep);
    applyRecordLabels();

    const bool daily = !result.record.annualMaxima.empty();
    tabs_->setTabVisible(tabs_->indexOf(reductionTable_), daily);
    {
        // Filling the table and setting the ticks would emit itemChanged and be taken for ticks by
        // the user, each asking for the file to be read again.
        const QSignalBlocker blocker(reductionTable_);
        showInTable(reductionTable(result.record, sep), sep, *reductionTable_);
        for (int r = 0; r < reductionTable_->rowCount(); ++r) {
            // Row and entry share their position because reductionTable adds one row for each
            // year, in order.
            const AnnualMaximum& year = result.record.annualMaxima[static_cast<std::size_t>(r)];
            if (!keepableByHand(year)) continue;
            QTableWidgetItem* item = reductionTable_->item(r, kReductionUseColumn);
            // showInTable makes plain cells, so the box is added after it, and only for years
            // whose use the user may decide.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(year.used() ? Qt::Checked : Qt::Unchecked);
        }
        fitToContents(*reductionTable_);
    }
    // The value and period left in the fields are asked again of the new figures.
    updateQuery();
    updateTitle();
    updateExportActions();
}

// Shows the catalogue, or its absence, on the page of distributions and on the chart. Called once
// when the three methods appear and again when the catalogue ends; shownExtended_ must be set,
// since its confidence level is read.
void DetailsWindow::applyCatalogue() {
    const char sep = localeDecimalSeparator();
    const std::vector<DistributionRow> distributions =
        shownCatalogue_ ? distributionRows(*shownCatalogue_, sep) : std::vector<DistributionRow>{};
    distributionsTable_->setDistributions(shownCatalogue_ ? *shownCatalogue_ : CatalogueResult{},
                                          shownExtended_->options.confidenceLevel, sep);
    // The chooser gets its list before the curves are drawn, because drawing asks it which keys
    // are chosen.
    curveChooser_->setDistributions(distributions);
    distributionsTable_->resizeColumnsToContents();
    drawCatalogueCurves();
    const bool shown = shownCatalogue_.has_value();
    distributionsTable_->setVisible(shown);
    curveChooser_->setVisible(shown);
    // Set in any case, though it is seen only without a catalogue: still on its way, or given up.
    catalogueState_->setText(
        shown || !catalogueCancelled_
            ? QStringLiteral("Calculando las distribuciones…")
            : QStringLiteral("Cálculo de las distribuciones cancelado. Pulse «Calcular» para "
                             "calcularlas."));
    catalogueState_->setVisible(!shown);
    updateExportActions();
}

// Gives a table a minimum size at which its columns are in view without scrolling, and for the
// short tables its rows too. With columns of 300 pixels in all and a frame of 1, the width is 300
// + 2 = 302.
void DetailsWindow::fitToContents(QTableWidget& table) {
    table.resizeColumnsToContents();
    const int frame = 2 * table.frameWidth();
    const int width = table.horizontalHeader()->length() + frame;
    const int height =
        table.horizontalHeader()->sizeHint().height() + table.verticalHeader()->length() + frame;
    if (&table == observedTable_ || &table == reductionTable_) {
        // Its rows are as many as the data: they scroll, its columns do not.
        table.setMinimumWidth(width + table.verticalScrollBar()->sizeHint().width());
        return;
    }
    table.setMinimumSize(width, height);
}

// Empties the window of an earlier analysis. The pending result, the requested options and the
// texts in the fields are not touched, so the next run can start from them.
void DetailsWindow::clearShown() {
    shownResult_.reset();
    shownExtended_.reset();
    shownFile_.clear();
    shownChecks_.reset();
    shownCatalogue_.reset();
    warnings_->hide();
    fitReading_->clear();
    for (QTableWidget* table : {quantilesTable_, fitTable_, observedTable_, queryTable_,
                                reductionTable_, static_cast<QTableWidget*>(distributionsTable_)}) {
        // Clears the cells and then the rows; the column headers stay, so the tabs keep their look
        // until new figures come.
        table->clearContents();
        table->setRowCount(0);
    }
    queryMessage_->hide();
    chart_->clearAnalysis();
    hypothesesView_->clear();
    timeSeries_->clearSeries();
    lmomentDiagram_->show({});  // no sample point
    // The page goes back to its empty table. The waiting text returns with applyCatalogue when a
    // new run has something to show.
    catalogueState_->hide();
    distributionsTable_->show();
    curveChooser_->show();
    updateExportActions();
}

namespace {

// A figure typed in the query, read as the data files are; nothing for an empty field.
// `problem` tells why a number is refused, empty when it is taken.
std::optional<double> typedFigure(const QLineEdit& input,
                                  QString (*problem)(const TypedNumber& read, const QString& typed),
                                  QStringList* problems) {
    const QString typed = input.text().trimmed();
    // Read with the locale's separator, the one the tables are shown with, so a figure can be
    // typed as it is seen.
    const TypedNumber read = typedNumber(typed, localeDecimalSeparator());
    // An empty field and a refused one both give nothing; only the refused one leaves a message in
    // `problems`.
    if (read.kind == TypedNumber::Kind::Empty) return std::nullopt;
    // Text that is no number is dealt with here for both fields, so `problem` sees just the kinds
    // Number and OutOfRange.
    const QString refused = read.kind == TypedNumber::Kind::NotANumber
                                ? QStringLiteral("«%1» no es un número.").arg(typed)
                                : problem(read, typed);
    // An empty message means the number is taken. For OutOfRange `problem` must therefore give a
    // message, because `value` would then be a meaningless 0.
    if (refused.isEmpty()) return read.value;
    if (problems != nullptr) *problems << refused;
    return std::nullopt;
}

// The values a data file may hold, and no others.
QString valueProblem(const TypedNumber& read, const QString& typed) {
    const bool number = read.kind == TypedNumber::Kind::Number;
    // Zero and negative numbers get a message of their own: "0" is told that values must be
    // positive, while "1e-120", which is positive, gets the one about the range.
    if (number && !(read.value > 0))
        return QStringLiteral("El valor «%1» no es mayor que 0; los valores deben ser positivos.")
            .arg(typed);
    // Both ends of the range are accepted. A number out of range has `number` false, passes this
    // line and gets the message below.
    if (number && read.value >= kSmallestValue && read.value <= kLargestValue) return {};
    return QStringLiteral(
               "El valor «%1» está fuera del rango admitido: los valores deben estar "
               "entre 1e-100 y 1e100.")
        .arg(typed);
}

QString periodProblem(const TypedNumber& read, const QString&) {
    const bool number = read.kind == TypedNumber::Kind::Number;
    // A period of exactly 1 is refused too. Written as a negation, the test would also catch
    // not-a-number.
    if (number && !(read.value > 1))
        return QStringLiteral("El periodo de retorno debe ser mayor que 1 año.");
    // Only the upper end is left to test here. A number too large for the reader falls through to
    // the last message as well.
    if (number && read.value <= kLargestValue) return {};
    return QStringLiteral("El periodo de retorno no puede pasar de 1e100 años.");
}

}  // namespace

// Used by the query on show and by the report, so both read and refuse the field in the same way;
// `problems` may be null when no message is wanted.
std::optional<double> DetailsWindow::queriedValue(QStringList* problems) const {
    return typedFigure(*valueInput_, valueProblem, problems);
}

std::optional<double> DetailsWindow::queriedPeriod(QStringList* problems) const {
    return typedFigure(*periodInput_, periodProblem, problems);
}

// Answers the two questions from the figures on show; without any there is nothing to ask. It runs
// on each edit and after each new analysis.
void DetailsWindow::updateQuery() {
    if (!shownExtended_) return;
    const char sep = localeDecimalSeparator();
    QStringList problems;
    // Both fields are read before anything is shown, so that two mistakes appear in one message. A
    // refused field leaves its columns empty and does not hold back the answer to the other.
    const std::optional<double> value = queriedValue(&problems);
    const std::optional<double> period = queriedPeriod(&problems);
    queryMessage_->setText(problems.join(QLatin1Char(' ')));
    queryMessage_->setVisible(!problems.isEmpty());
    showInTable(queryTable(*shownExtended_, value, period), sep, *queryTable_);
    // The widths change with the answer, so the minimum size is worked out again.
    fitToContents(*queryTable_);
}

void DetailsWindow::updateTitle() {
    // The file on show comes first; the pending one stands in while there are no figures yet.
    const QString file = shownFile_.isEmpty() ? pendingFile_ : shownFile_;
    QString title = QStringLiteral("Análisis detallado — %1").arg(fileNameOf(file));
    if (stationInput_ != nullptr && !station().isEmpty())
        title += QStringLiteral(" — %1").arg(station());
    setWindowTitle(title);
}

DetailTable DetailsWindow::currentTable() const { return tableShown(localeDecimalSeparator()); }

// Builds the table of the current tab again from the figures on show, not from the widget's texts.
// That keeps the full precision and lets the caller choose the separator: '.' for CSV, the
// locale's for the clipboard.
DetailTable DetailsWindow::tableShown(char sep) const {
    if (!shownExtended_) return {};
    const QWidget* tab = tabs_->currentWidget();
    if (tab == fitTable_) return detailTable(fitTable(*shownExtended_));
    if (tab == observedTable_) return detailTable(observedTable(*shownExtended_));
    if (tab == distributionsPage_)
        return distributionsDetailTable(shownCatalogue_ ? *shownCatalogue_ : CatalogueResult{},
                                        shownExtended_->options.confidenceLevel, sep);
    if (tab == hypothesesView_ && shownChecks_) return hypothesisTable(*shownChecks_, sep);
    if (tab == timeSeries_) return seriesTable(*shownResult_);
    if (tab == lmomentDiagram_) return lmomentTable(*shownResult_);
    if (tab == reductionTable_) return reductionTable(shownResult_->record, sep);
    // The table of quantiles, and also what remains when no test above applies.
    return detailTable(quantileTable(*shownExtended_, sep));
}

// Proposes a name beside the data file: for /datos/rio.2020.txt, "serie" and "png" it gives
// /datos/rio.2020-serie.png, since only the last suffix is dropped.
QString DetailsWindow::suggestedName(const QString& what, const char* suffix) const {
    const QFileInfo data(shownFile_);
    return data.dir().filePath(
        QStringLiteral("%1-%2.%3").arg(data.completeBaseName(), what, QLatin1String(suffix)));
}

void DetailsWindow::exportChartCommand() {
    // Tested here as well as in the menu, because a command can be called without its action.
    if (!exportActions_[kChartAction]->isEnabled()) return;
    // The record in time or the ratio diagram when its tab is on show, else the
    // fitted curves; each picture proposes the name it was last saved under.
    const QWidget* tab = tabs_->currentWidget();
    const bool series = tab == timeSeries_;
    const bool diagram = tab == lmomentDiagram_;
    const QString what = series    ? QStringLiteral("serie")
                         : diagram ? QStringLiteral("lmomentos")
                                   : QStringLiteral("grafico");
    // One name for each kind of picture, so saving the series does not change what is proposed for
    // the frequency curves.
    QString& lastName = lastChartNames_[what];
    if (lastName.isEmpty()) lastName = suggestedName(what, "png");
    QCustomPlot* plot = series    ? static_cast<QCustomPlot*>(timeSeries_)
                        : diagram ? static_cast<QCustomPlot*>(lmomentDiagram_)
                                  : chart_;
    ChartPicture picture;
    // The picture takes the size the plot has on screen, so it keeps the proportions the user
    // sees.
    picture.size = plot->size();
    // At least twice the screen's pixels, so that the picture stays sharp in a
    // document or on a projector.
    picture.pixelRatio = std::max<qreal>(kExportPixelRatio, plot->devicePixelRatioF());
    // Which plot to draw is fixed now, by value, so changing the tab afterwards does not alter the
    // export under way.
    picture.paint = [this, series, diagram, size = picture.size](QPainter& painter) {
        if (series)
            timeSeries_->paintAsVectors(painter, size);
        else if (diagram)
            lmomentDiagram_->paintAsVectors(painter, size);
        else
            chart_->paintAsVectors(painter, size);
    };
    exportChart(dialogs_, this, picture, lastName, main_.currentLocalFileName());
}

void DetailsWindow::exportCsvCommand() {
    if (!exportActions_[kCsvAction]->isEnabled()) return;
    // The texts inside a table's cells (the checks' figures) are written with '.' too.
    const DetailTable table = tableShown('.');
    SaveFileRequest request;
    request.objectName = QStringLiteral("TableExportDialog");
    request.title = QStringLiteral("Exportar tabla");
    request.filter = QStringLiteral("Valores separados por comas (*.csv)");
    request.suffix = QStringLiteral("csv");
    // The first time the name comes from the table's key, such as "serie"; later on, from the last
    // file chosen, whichever table is exported.
    request.lastName = lastCsvName_.isEmpty() ? suggestedName(table.key, "csv") : lastCsvName_;
    const std::optional<QString> chosen = dialogs_.chooseSaveFile(this, request);
    if (!chosen) return;
    // Remembered once chosen, before the file is written, so a failed attempt proposes the same
    // name again.
    lastCsvName_ = *chosen;
    // The facts use '.' like the table, and the station and units are those in the fields now, not
    // those the file brought.
    const QByteArray bytes =
        toCsv(table, studyFacts(QDir::toNativeSeparators(shownFile_), shownExtended_->options, '.',
                                station(), units()));
    // Writing counts as done only if all the bytes were taken; a shorter count returns false and
    // is treated as a failure.
    writeFileAtomically(
        dialogs_, this, *chosen,
        QStringLiteral("No se pudo guardar la tabla en «%1».")
            .arg(QDir::toNativeSeparators(*chosen)),
        [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); },
        main_.currentLocalFileName());
}

void DetailsWindow::copyTableCommand() {
    if (!exportActions_[kCopyAction]->isEnabled()) return;
    // Numbers go out with the locale's separator, unlike the CSV, because they are meant to be
    // pasted into a spreadsheet on the same desktop. The message below stays for 4 seconds.
    const DetailTable table = currentTable();
    QGuiApplication::clipboard()->setText(toTabText(table, localeDecimalSeparator()));
    statusBar()->showMessage(QStringLiteral("Tabla copiada: %1.").arg(table.title), 4000);
}

void DetailsWindow::reportPdfCommand() {
    // The report holds the catalogue's table: not before it is on show.
    if (!exportActions_[kReportAction]->isEnabled()) return;
    SaveFileRequest request;
    request.objectName = QStringLiteral("ReportExportDialog");
    request.title = QStringLiteral("Informe PDF");
    request.filter = QStringLiteral("Documento PDF (*.pdf)");
    request.suffix = QStringLiteral("pdf");
    request.lastName = lastReportName_.isEmpty() ? suggestedName(QStringLiteral("informe"), "pdf")
                                                 : lastReportName_;
    const std::optional<QString> chosen = dialogs_.chooseSaveFile(this, request);
    if (!chosen) return;
    lastReportName_ = *chosen;

    DetailsReport report;
    report.dataFile = QDir::toNativeSeparators(shownFile_);
    report.made = QDateTime::currentDateTime();
    // The report points at the window's figures and does not copy them. It is a local object, used
    // before this function returns.
    report.extended = &*shownExtended_;
    report.checks = shownChecks();
    report.catalogue = shownCatalogue();
    report.station = station();
    report.units = units();
    report.decimalSeparator = localeDecimalSeparator();
    report.resolution = chart_->logicalDpiY();
    // Without a list for messages, a field that is empty or refused simply leaves its part of the
    // query out of the report.
    report.value = queriedValue(nullptr);
    report.returnPeriod = queriedPeriod(nullptr);
    // The charts are drawn by callbacks at the size the report asks for, so the window's own plots
    // serve the report and need no second set.
    report.paintChart = [this](QPainter& painter, const QSize& size) {
        chart_->paintAsVectors(painter, size);
    };
    report.paintTimeSeries = [this](QPainter& painter, const QSize& size) {
        timeSeries_->paintAsVectors(painter, size);
    };
    report.axisScale = chart_->axisScale();
    report.paintLMomentDiagram = [this](QPainter& painter, const QSize& size) {
        lmomentDiagram_->paintAsVectors(painter, size);
    };
    // The report is made while the file is being written; the result of writeDetailsReport tells
    // whether the file counts as written.
    writeFileAtomically(
        dialogs_, this, *chosen,
        QStringLiteral("No se pudo guardar el informe en «%1».")
            .arg(QDir::toNativeSeparators(*chosen)),
        [&report](QIODevice& out) { return writeDetailsReport(out, report); },
        main_.currentLocalFileName());
}

// Watches for the moment a frame has been painted. It announces the frames that `finished` and
// catalogueFinished are waiting for, and starts a catalogue that was held back.
bool DetailsWindow::event(QEvent* event) {
    // The base class goes first, because the painting takes place inside it; what follows can
    // count on the frame being done.
    const bool handled = QMainWindow::event(event);
    // The window's pending paints are done and flushed at an update request.
    if (event->type() == QEvent::UpdateRequest) {
        if (awaitingFrame_) {
            // Cleared before the signal is planned, so each result is announced for one frame and
            // not for those after it.
            awaitingFrame_ = false;
            // Emitted from the event loop and not from here, so that whoever listens does not run
            // inside the handling of this event.
            QTimer::singleShot(0, this, &DetailsWindow::resultFrameShown);
        }
        if (awaitingCatalogueFrame_) {
            awaitingCatalogueFrame_ = false;
            QTimer::singleShot(0, this, &DetailsWindow::catalogueFrameShown);
        }
        // The three methods are now painted, so the catalogue's threads may take the processor.
        if (catalogueDue_) startCatalogue();
    }
    return handled;
}

}  // namespace orvalia::ui
