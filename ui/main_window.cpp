#include "main_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>

#include "artwork.h"
#include "chart_geometry.h"
#include "commands/commands.h"
#include "commands/dialogs.h"
#include "commands/file_names.h"
#include "fitted_label.h"
#include "frequency_chart.h"
#include "orvalia/numfmt.h"
#include "orvalia/version.h"
#include "readable_colours.h"
#include "turned_label.h"

namespace orvalia::ui {

namespace {

// Positions in the layout are in twips, 15 to the pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

constexpr QRect twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

constexpr QRect twips(const QRect& place) {
    return twips(place.x(), place.y(), place.width(), place.height());
}

// Top of Frame1 within the window; the controls inside it are given in window
// positions and placed relative to it.
constexpr int kFrameTopTwips = 1200;

// The SQRT-ET max column of the grid, whose 1000-year cell sets the chart's scale.
constexpr std::size_t kSqrtColumn = 3;

constexpr qreal kSmallPoints = 8.25;
constexpr qreal kLargePoints = 9.75;

// Statistics group Frame1; nothing of the chart group reaches into it.
constexpr QRect kFrameTwips(0, kFrameTopTwips, 6135, 5175);

// The y-axis value labels EQ0..EQ4, top down, right-aligned beside the chart.
constexpr std::array<int, 5> kAxisValueTops = {1440, 2520, 3615, 4695, 5775};
constexpr QRect axisValuePlace(std::size_t i) { return twips(6600, kAxisValueTops[i], 495, 255); }

// A value label too wide for its room is written smaller, down to this size.
constexpr qreal kSmallestAxisPoints = 6;

QFont layoutFont(const QString& family, qreal points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry,
                 const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* label = new Label(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    return label;
}

// A label that takes the size of its text. A centred caption keeps the centre of
// its place, any other its left edge; the top stays where it is.
enum class Anchor { Left, Centre };
void autoSize(QLabel* label, Anchor anchor) {
    const QRect place = label->geometry();
    label->adjustSize();
    if (anchor == Anchor::Centre)
        label->move(place.center().x() - (label->width() - 1) / 2, place.top());
    else
        label->move(place.topLeft());
}

void setBoxBorder(QLabel* label) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
}

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The one local file of a drop, by its bytes; a folder or anything else that is not
// a file is not taken.
std::optional<QByteArray> droppedDataFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return std::nullopt;
    const QByteArray path = localFileName(urls.constFirst());
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return path;
}

// Why the file at `path` is not read as a data file, when it is not a file at all:
// opening a FIFO with no writer would wait for one for ever, and a device may never
// end. Opened without blocking, so that looking cannot hang either. nullopt for a
// regular file, and where the core's own message says it better (a folder, a name
// that does not exist or cannot be opened).
std::optional<QString> notADataFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A FIFO or a device that refuses to open without blocking is still not a file.
        if (const std::optional<QString> kind = specialFileKind(path)) return kind;
        return std::nullopt;
    }
    struct stat st {};
    const bool special = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    ::close(fd);
    if (!special) return std::nullopt;
    return specialFileKind(path).value_or(QStringLiteral("un archivo especial"));
}

}  // namespace

// A toolbar button that can be painted as it looks at rest, whatever the pointer
// and the mouse buttons are doing, so that the window's printed picture shows no
// button in its hover or pressed look.
class ToolbarButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

    void setShownAtRest(bool atRest) { atRest_ = atRest; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!atRest_) {
            QToolButton::paintEvent(event);
            return;
        }
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On |
                          QStyle::State_HasFocus);
        option.state |= QStyle::State_Raised;
        option.activeSubControls = QStyle::SC_None;
        QStylePainter painter(this);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    bool atRest_ = false;
};

// One command of the toolbar: its key, the button's caption, the same with its
// mnemonic for the context menu, the tooltip, the picture, the keyboard shortcut and
// the member that runs it.
struct MainWindow::Command {
    const char* key;
    const char* caption;
    const char* menuText;
    const char* tooltip;
    const char* picture;
    QKeyCombination shortcut;
    void (MainWindow::*run)();
};

const std::array<MainWindow::Command, 5>& MainWindow::commands() {
    static const std::array<Command, 5> table = {{
        {"tabrir", "Abrir", "&Abrir", "Abrir el archivo de datos", "abrir", Qt::CTRL | Qt::Key_O,
         &MainWindow::analysisRun},
        {"tguardar", "Guardar", "&Guardar", "Guardar los resultados", "guardar",
         Qt::CTRL | Qt::Key_S, &MainWindow::saveCommand},
        {"timprimir", "Imprimir", "&Imprimir", "Imprimir la pantalla de resultados", "imprimir",
         Qt::CTRL | Qt::Key_P, &MainWindow::printCommand},
        {"tayuda", "Ayuda", "A&yuda", "Ayuda del programa", "ayuda", QKeyCombination(Qt::Key_F1),
         &MainWindow::helpCommand},
        {"tsalir", "Salir", "&Salir", "Salir del programa", "salir", Qt::CTRL | Qt::Key_Q,
         &MainWindow::exitProgram},
    }};
    return table;
}

void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
}

LayoutFamilies installedLayoutFamilies() {
    const QStringList installed = QFontDatabase::families();
    // The database's own spelling of a family, if it has it (substitutes are kept
    // in lower case).
    auto find = [&installed](const QString& family) -> std::optional<QString> {
        for (const QString& name : installed)
            if (name.compare(family, Qt::CaseInsensitive) == 0) return name;
        return std::nullopt;
    };
    auto resolve = [&find](const QString& family) {
        if (const std::optional<QString> name = find(family)) return *name;
        for (const QString& substitute : QFont::substitutes(family))
            if (const std::optional<QString> name = find(substitute)) return *name;
        return family;  // left to Qt's own matching
    };
    return {resolve(QStringLiteral("MS Sans Serif")), resolve(QStringLiteral("Arial")),
            resolve(QStringLiteral("Times New Roman"))};
}

QSize MainWindow::clientSize() { return twips(0, 0, 14895, 8025).size(); }

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      families_(installedLayoutFamilies()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvalia ") + QLatin1String(kShortVersion));
    setWindowIcon(applicationIcon());
    setFixedSize(clientSize());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(sansSerif(kSmallPoints));
    setAutoFillBackground(true);

    buildActions();
    buildToolbar();
    buildHeadingAndCredits();
    buildStatisticsAndGrid();
    buildChartGroup();
    applyColours();

    setAcceptDrops(true);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

MainWindow::~MainWindow() = default;

QFont MainWindow::sansSerif(qreal points, bool bold) const {
    return layoutFont(families_.msSansSerif, points, bold);
}

void MainWindow::buildActions() {
    for (std::size_t i = 0; i < commands().size(); ++i) {
        const Command& command = commands()[i];
        const QString key = QString::fromLatin1(command.key);
        auto* action = new QAction(toolbarIcon(QString::fromLatin1(command.picture)),
                                   QString::fromUtf8(command.menuText), this);
        action->setObjectName(key + QStringLiteral("Action"));
        action->setIconText(QString::fromUtf8(command.caption));
        const QKeySequence shortcut(command.shortcut);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            QString::fromUtf8(command.tooltip), shortcut.toString(QKeySequence::PortableText)));
        connect(action, &QAction::triggered, this, command.run);
        addAction(action);
        commandActions_[i] = action;
    }
    // There is nothing to save before the first analysis.
    saveAction_ = commandActions_[1];
    saveAction_->setEnabled(false);

    auto resultCommand = [this](const char* name, const char* text, const QKeySequence& shortcut,
                                void (MainWindow::*run)()) {
        auto* action = new QAction(QString::fromUtf8(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    detailsAction_ = resultCommand("detailsAction", "Análisis &detallado…",
                                   QKeySequence(Qt::CTRL | Qt::Key_D), &MainWindow::detailsCommand);
    copyResultsAction_ =
        resultCommand("copyResultsAction", "&Copiar resultados", QKeySequence(Qt::CTRL | Qt::Key_C),
                      &MainWindow::copyResultsCommand);
    exportChartAction_ = resultCommand("exportChartAction", "&Exportar gráfico…", QKeySequence(),
                                       &MainWindow::exportChartCommand);
    readOptionsAction_ = resultCommand("readOptionsAction", "Opciones de &lectura…", QKeySequence(),
                                       &MainWindow::readOptionsCommand);
}

void MainWindow::buildToolbar() {
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setGeometry(twips(0, 0, 3375, 1080));

    // Five buttons share the toolbar's width; each shows its 48 x 48 picture above
    // its caption (the pictures keep a margin, so a button a little narrower than
    // the picture cuts nothing of it).
    const int buttonWidth = toolbar->width() / static_cast<int>(commands().size());
    for (std::size_t i = 0; i < commands().size(); ++i) {
        auto* button = new ToolbarButton(toolbar);
        button->setObjectName(QString::fromLatin1(commands()[i].key));
        button->setDefaultAction(commandActions_[i]);
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(static_cast<int>(i) * buttonWidth, 0, buttonWidth, toolbar->height());
        buttons_[i] = button;
    }
}

void MainWindow::buildHeadingAndCredits() {
    QFont headingFont = layoutFont(families_.arial, 12, true);
    headingFont.setItalic(true);
    headingFont.setUnderline(true);
    heading_ = makeLabel(
        this, QStringLiteral("Label1"),
        QStringLiteral("Análisis estadístico empleando las distribuciones Gumbel, Log-Pearson "
                       "Tipo III  y SQRT-ETmax"),
        twips(6360, 240, 8055, 735), headingFont, Qt::AlignHCenter | Qt::AlignTop);
    heading_->setWordWrap(true);  // red, set with the other colours

    auto* square = new PictureView(QStringLiteral("logo-square"), this);
    square->setObjectName(QStringLiteral("Image2"));
    square->setGeometry(twips(240, 6480, 1350, 1350));
    auto* wide = new PictureView(QStringLiteral("logo-wide"), this);
    wide->setObjectName(QStringLiteral("Image1"));
    wide->setGeometry(twips(1560, 6480, 5865, 1350));

    const QFont credit = sansSerif(kLargePoints, true);
    autoSize(makeLabel(this, QStringLiteral("Label30"),
                       QStringLiteral("Orvalia — análisis de frecuencia de extremos"),
                       twips(9720, 7200, 4890, 240), credit),
             Anchor::Left);
    autoSize(makeLabel(this, QStringLiteral("Label31"),
                       QStringLiteral("Versión ") + QLatin1String(kShortVersion),
                       twips(10680, 7440, 3795, 240), credit),
             Anchor::Left);
}

void MainWindow::buildStatisticsAndGrid() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::NoFrame);
    frame->setGeometry(twips(kFrameTwips));
    auto inFrame = [](int left, int top, int width, int height) {
        return twips(left, top - kFrameTopTwips, width, height);
    };

    const QFont large = sansSerif(kLargePoints);
    fileNameLabel_ = makeLabel(frame, QStringLiteral("Label12"), QString(),
                               inFrame(0, 1560, 6090, 255), large, Qt::AlignHCenter | Qt::AlignTop);

    // Caption and value label of each statistic, in the order of StatisticCaptions.
    struct Statistic {
        const char* captionName;
        const char* valueName;
        int top;
    };
    constexpr std::array<Statistic, kStatisticCount> statistics = {{
        {"Label4", "Label13", 2160},
        {"Label5", "Label14", 2400},
        {"Label6", "Label15", 2640},
        {"Label9", "Label16", 2880},
        {"Label8", "Label17", 3120},
    }};
    for (std::size_t i = 0; i < statistics.size(); ++i) {
        const Statistic& s = statistics[i];
        makeLabel(frame, QString::fromLatin1(s.captionName),
                  QString::fromUtf8(StatisticCaptions[i]), inFrame(240, s.top, 2655, 255), large,
                  Qt::AlignRight | Qt::AlignTop);
        statisticLabels_[i] =
            makeLabel<FittedLabel>(frame, QString::fromLatin1(s.valueName), QString(),
                                   inFrame(3000, s.top, 1650, 255), large);
    }

    // The results grid: cells of 975 x 255 on a pitch of 960 x 240, so that the
    // borders of neighbouring cells fall on the same pixels.
    // Column by column, in the order of GridHeads; the first holds the fixed periods.
    struct Column {
        const char* headName;
        const QString LayoutFamilies::*headFamily;
        const char* cellName;
    };
    constexpr std::array<Column, kGridColumns> columns = {{
        {"Label21", &LayoutFamilies::msSansSerif, "Tr"},
        {"Label22", &LayoutFamilies::msSansSerif, "Gumbel"},
        {"Label23", &LayoutFamilies::timesNewRoman, "LPIII"},
        {"Label24", &LayoutFamilies::msSansSerif, "SQRT"},
        {"Label25", &LayoutFamilies::msSansSerif, "MEDIA"},
    }};
    const QFont cellFont = sansSerif(kSmallPoints);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        const int left = 240 + 960 * static_cast<int>(c);
        const QFont headFont = layoutFont(families_.*column.headFamily, kSmallPoints, true);
        setBoxBorder(makeLabel(frame, QString::fromLatin1(column.headName),
                               QString::fromLatin1(GridHeads[c]), inFrame(left, 3840, 975, 255),
                               headFont, Qt::AlignCenter));
        const bool valueColumn = c > 0;
        for (int r = 0; r < kPeriodCount; ++r) {
            QLabel* cell = makeLabel<FittedLabel>(
                frame, QString::fromLatin1(column.cellName) + QString::number(r),
                valueColumn ? QString() : QString::fromLatin1(ReturnPeriodTexts[r]),
                inFrame(left, 4080 + 240 * r, 975, 255), cellFont, Qt::AlignCenter);
            setBoxBorder(cell);
            cell->setAutoFillBackground(valueColumn);  // coloured with the other colours
            cells_[c][r] = cell;
        }
    }
}

void MainWindow::buildChartGroup() {
    graf_ = new FrequencyChart(this);
    graf_->setObjectName(QStringLiteral("Graf"));
    graf_->setGeometry(twips(7200, 1545, 7215, 4335));
    graf_->clear();
    // Until an analysis is on show a click on the chart does nothing.
    connect(graf_, &FrequencyChart::clicked, this, [this] {
        if (detailsAction_->isEnabled()) detailsAction_->trigger();
    });
    chartGroup_ << graf_;

    const QFont font = sansSerif(kSmallPoints);
    for (std::size_t i = 0; i < eq_.size(); ++i) {
        eq_[i] = makeLabel(this, QStringLiteral("EQ%1").arg(i), QString(), axisValuePlace(i), font,
                           Qt::AlignRight | Qt::AlignTop);
        chartGroup_ << eq_[i];
    }

    // The return periods under their grid lines; each keeps the centre of its place.
    struct Tick {
        const char* text;
        int left;
        int width;
    };
    constexpr std::array<Tick, 7> ticks = {{{"0", 7200, 90},
                                            {"2", 7920, 90},
                                            {"10", 9510, 180},
                                            {"50", 11190, 180},
                                            {"100", 11880, 270},
                                            {"500", 13560, 270},
                                            {"1000", 14235, 360}}};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        QLabel* tick =
            makeLabel(this, QStringLiteral("ETR%1").arg(i), QString::fromLatin1(ticks[i].text),
                      twips(ticks[i].left, 5985, ticks[i].width, 195), font);
        autoSize(tick, Anchor::Centre);
        chartGroup_ << tick;
    }

    QLabel* xTitle = makeLabel(this, QStringLiteral("Label3"),
                               QStringLiteral("Periodo de retorno (años) - Escala Logarítmica"),
                               twips(9150, 6465, 3315, 195), font, Qt::AlignHCenter | Qt::AlignTop);
    autoSize(xTitle, Anchor::Centre);
    chartGroup_ << xTitle;

    yTitle_ = new TurnedLabel(QStringLiteral("Caudal o precipitación según la información cargada"),
                              this);
    yTitle_->setObjectName(QStringLiteral("Image3"));
    yTitle_->setFont(font);
    yTitle_->setGeometry(twips(6120, 1320, 555, 4860));
    chartGroup_ << yTitle_;

    // Legend: swatches in their own colours (the SQRT-ET max swatch is a brighter red
    // than its curve) beside the names.
    struct Legend {
        int swatchLeft;
        QColor colour;
        const char* labelName;
        const char* text;
        int labelLeft;
        int labelWidth;
    };
    const std::array<Legend, 3> legend = {{
        {8880, QColor(0, 0, 0), "Label2", "Gumbel", 9240, 540},
        {10080, QColor(0, 128, 0), "Label26", " Log Person III", 10560, 1035},
        {11760, QColor(192, 0, 0), "Label27", "SQRT-ET max", 12240, 1035},
    }};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        const Legend& entry = legend[i];
        QLabel* swatch = makeLabel(this, QStringLiteral("Recley%1").arg(i), QString(),
                                   twips(entry.swatchLeft, 1200, 300, 195), font);
        setBoxBorder(swatch);
        setBackground(swatch, entry.colour);
        QLabel* name =
            makeLabel(this, QString::fromLatin1(entry.labelName), QString::fromLatin1(entry.text),
                      twips(entry.labelLeft, 1200, entry.labelWidth, 195), font);
        autoSize(name, Anchor::Left);
        chartGroup_ << swatch << name;
    }
}

void MainWindow::onToolbarButton(const QString& key) {
    for (const Command& command : commands()) {
        if (key == QLatin1String(command.key)) {
            (this->*command.run)();
            return;
        }
    }
}

void MainWindow::analysisRun() {
    const std::optional<QString> path = dialogs_.chooseDataFile(this);
    if (!path) return;
    runAnalysisOn(*path);
}

bool MainWindow::runAnalysisOn(const QString& path) {
    return runAnalysisOnLocalFile(localFileName(path));
}

bool MainWindow::runAnalysisOnLocalFile(const QByteArray& path) {
    return analyse(absoluteLocalFileName(path), ReadOptions{}, true);
}

bool MainWindow::setReadOptions(const ReadOptions& options) {
    if (currentLocalFileName_.isEmpty()) return false;
    return analyse(currentLocalFileName_, options, false);
}

bool MainWindow::analyse(const QByteArray& absolute, const ReadOptions& options, bool askColumns) {
    // The core gives every value before anything is written into the window, so a
    // failure leaves the previous run on show, whole.
    if (const std::optional<QString> kind = notADataFile(absolute)) {
        dialogs_.showMessage(this,
                             QStringLiteral("No se puede leer «%1»: es %2, no un archivo normal. "
                                            "Elija un archivo de texto con un valor por línea.")
                                 .arg(QDir::toNativeSeparators(shownFileName(absolute)), *kind),
                             QMessageBox::Warning);
        return false;
    }
    Result<AnalysisResult> outcome = analyzeFile(absolute.toStdString(), options);
    if (!outcome) {
        const QString message = QString::fromStdString(describe(outcome.error()));
        // A series whose columns the reader could not tell: the user names them.
        if (askColumns && options.dateColumn.empty() && options.valueColumn.empty()) {
            const std::optional<FileColumns> columns = fileColumns(absolute);
            if (columns && columnsUntold(*columns, outcome.error())) {
                const std::optional<ReadOptions> chosen =
                    dialogs_.chooseReadOptions(this, ImportRequest{*columns, options, message});
                return chosen && analyse(absolute, *chosen, false);
            }
        }
        dialogs_.showMessage(this, message, QMessageBox::Warning);
        return false;
    }
    result_ = std::move(outcome).value();
    currentFileName_ = shownFileName(absolute);
    currentLocalFileName_ = absolute;
    readOptions_ = options;
    showResult();
    frequencyChart();
    emit resultShown();
    // Once the results are on show: which method is missing and why, and what to
    // keep in mind about the others.
    const QString notice = QString::fromStdString(resultNotice(*result_, localeDecimalSeparator()));
    if (!notice.isEmpty()) dialogs_.showMessage(this, notice, QMessageBox::Information);
    return true;
}

void MainWindow::showResult() {
    const DisplayTexts texts = displayTexts(*result_, localeDecimalSeparator());
    const QString shownName = QDir::toNativeSeparators(currentFileName_);
    fileNameLabel_->setText(shownName);
    fileNameLabel_->setToolTip(shownName);
    const auto statistics = texts.statistics();
    for (std::size_t i = 0; i < statistics.size(); ++i)
        statisticLabels_[i]->setText(QString::fromStdString(*statistics[i]));
    for (std::size_t c = 0; c < cells_.size(); ++c)
        for (int r = 0; r < kPeriodCount; ++r)
            cells_[c][r]->setText(QString::fromStdString((texts.grid.*GridColumns[c])[r]));
}

void MainWindow::frequencyChart() {
    // The scale follows the 1000-year SQRT-ET max value as the grid shows it; when
    // that method could not be fitted its cell is blank, and the largest 1000-year
    // value shown in the grid sets the scale by the same rule.
    const char separator = localeDecimalSeparator();
    auto topOf = [&](std::size_t column) {
        return chartTopFromText(cells_[column][kPeriodCount - 1]->text().toStdString(), separator);
    };
    std::optional<double> yMax = topOf(kSqrtColumn);
    if (!yMax)
        for (std::size_t c = 1; c < kSqrtColumn; ++c)  // the Gumbel and LPIII columns
            if (const auto top = topOf(c); top && (!yMax || *top > *yMax)) yMax = top;
    const double top = yMax.value_or(chartTop(0));
    graf_->draw(result_->results, top);
    fitAxisLabels(axisLabelForms(top, separator));
    chartShown();
}

void MainWindow::chartShown() {
    saveAction_->setEnabled(true);
    for (QAction* action :
         {detailsAction_, copyResultsAction_, exportChartAction_, readOptionsAction_})
        action->setEnabled(true);
    graf_->setCursor(Qt::PointingHandCursor);
    graf_->setToolTip(QStringLiteral("Haga clic para abrir el análisis detallado (Ctrl+D)"));
}

void MainWindow::fitAxisLabels(const std::vector<std::array<std::string, 5>>& forms) {
    // Each value label keeps its right edge beside the chart and grows leftwards
    // into the free space when its text needs it: up to the y-axis title's text
    // where it stands beside that text, up to the statistics group elsewhere. A value
    // too wide even for that is written smaller, at one size in all five labels.
    // Where the values cannot be written whole even at the smallest size, the next
    // of the forms (exponents) that fits is written, the whole value in its tooltip;
    // should none fit, the last takes what its text needs.
    constexpr int kGap = 2;
    const QRect titleText(yTitle_->mapTo(this, yTitle_->textRect().topLeft()),
                          yTitle_->textRect().size());
    const int groupRight = twips(kFrameTwips).right();
    std::array<int, 5> room{};
    for (std::size_t i = 0; i < eq_.size(); ++i) {
        const QRect place = axisValuePlace(i);
        int leftmost = groupRight + 1 + kGap;
        if (place.top() <= titleText.bottom() && place.bottom() >= titleText.top())
            leftmost = std::max(leftmost, titleText.right() + 1 + kGap);
        room[i] = place.right() - leftmost + 1;
    }
    // One pixel to spare, so that no anti-aliased edge of the first digit is cut.
    auto needed = [this](const QFont& font, std::size_t i) {
        return QFontMetrics(font).horizontalAdvance(eq_[i]->text()) + 1;
    };
    auto fits = [&](const QFont& font) {
        for (std::size_t i = 0; i < eq_.size(); ++i)
            if (needed(font, i) > room[i]) return false;
        return true;
    };
    QFont font;
    for (std::size_t form = 0; form < forms.size(); ++form) {
        for (std::size_t i = 0; i < eq_.size(); ++i) {
            eq_[i]->setText(QString::fromStdString(forms[form][i]));
            eq_[i]->setToolTip(form == 0 ? QString() : QString::fromStdString(forms[0][i]));
        }
        font = sansSerif(kSmallPoints);
        while (!fits(font) && font.pointSizeF() > kSmallestAxisPoints)
            font.setPointSizeF(std::max(kSmallestAxisPoints, font.pointSizeF() - 0.25));
        if (fits(font)) break;
    }
    for (std::size_t i = 0; i < eq_.size(); ++i) {
        const QRect place = axisValuePlace(i);
        const int width = std::max(place.width(), needed(font, i));
        eq_[i]->setFont(font);
        eq_[i]->setGeometry(place.right() - width + 1, place.top(), width, place.height());
        // Over the title, should it come to that, the value stays readable.
        eq_[i]->setAutoFillBackground(width > room[i]);
        if (width > room[i]) eq_[i]->raise();
    }
}

void MainWindow::applyColours() {
    // The layout's system colours: 15 (button face) behind everything, 18 (button
    // text) for the captions and 14 (highlighted text) behind the value cells.
    // Where the desktop's palette gives a text colour that does not stand out from
    // its background (a dark palette's light button text on its light
    // highlighted-text colour), the text is drawn in black or white instead,
    // whichever reads better. A light palette keeps every colour as it is.
    const QPalette system = QApplication::palette(this);
    const QColor face = system.color(QPalette::Button);
    const QColor systemText = system.color(QPalette::ButtonText);
    const QColor text = readableOn(systemText, face, kFullContrast);
    QPalette own = palette();
    own.setColor(QPalette::Window, face);
    own.setColor(QPalette::WindowText, text);
    // The buttons' captions; a disabled caption keeps its faded colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        own.setColor(group, QPalette::ButtonText, text);
    setPalette(own);

    const QColor cellBackground = system.color(QPalette::HighlightedText);
    const QColor cellText = readableOn(text, cellBackground, kFullContrast);
    for (std::size_t c = 1; c < cells_.size(); ++c) {
        for (QLabel* cell : cells_[c]) {
            QPalette colours = cell->palette();
            colours.setColor(QPalette::Window, cellBackground);
            colours.setColor(QPalette::WindowText, cellText);
            cell->setPalette(colours);
        }
    }

    // The heading's red is the layout's own; on a face darker than the red it is
    // lightened until it reads.
    const QColor red(255, 0, 0);
    QPalette heading = heading_->palette();
    heading.setColor(QPalette::WindowText, relativeLuminance(face) > relativeLuminance(red)
                                               ? red
                                               : readableOn(red, face));
    heading_->setPalette(heading);
}

GridTexts MainWindow::currentGridTexts() const {
    GridTexts grid;
    for (std::size_t c = 0; c < cells_.size(); ++c)
        for (int r = 0; r < kPeriodCount; ++r)
            (grid.*GridColumns[c])[r] = cells_[c][r]->text().toStdString();
    return grid;
}

QImage MainWindow::windowImage() {
    for (ToolbarButton* button : buttons_) button->setShownAtRest(true);
    QImage image = grab().toImage();
    for (ToolbarButton* button : buttons_) button->setShownAtRest(false);
    return image;
}

QRect MainWindow::chartRegion() const {
    QRect region;
    for (const QWidget* widget : chartGroup_) region |= widget->geometry();
    // A small margin, but nothing of the statistics group beside the y-axis title.
    int leftmost = yTitle_->x();
    for (const QLabel* label : eq_) leftmost = std::min(leftmost, label->x());
    region.adjust(-4, -4, 4, 4);
    region.setLeft(std::max(region.left(), leftmost));
    return region & rect();
}

QString MainWindow::resultsText() const {
    const QChar tab(QLatin1Char('\t'));
    QStringList lines;
    lines << QStringLiteral("Archivo de datos") + tab + fileNameLabel_->text();
    for (std::size_t i = 0; i < statisticLabels_.size(); ++i) {
        // "Media =" reads "Media" in a spreadsheet's cell.
        QString caption = QString::fromUtf8(StatisticCaptions[i]);
        while (caption.endsWith(QLatin1Char('=')) || caption.endsWith(QLatin1Char(' ')))
            caption.chop(1);
        lines << caption + tab + statisticLabels_[i]->text();
    }
    lines << QString();
    QStringList heads;
    for (const char* head : GridHeads) heads << QString::fromLatin1(head);
    lines << heads.join(tab);
    for (int r = 0; r < kPeriodCount; ++r) {
        QStringList row;
        for (const auto& column : cells_) row << column[r]->text();
        lines << row.join(tab);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QPrinter& MainWindow::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void MainWindow::saveCommand() {
    saveReport(dialogs_, this, currentGridTexts(), localeDecimalSeparator(), lastReportName_,
               currentLocalFileName_);
}

void MainWindow::printCommand() { printWindow(dialogs_, this, printer(), windowImage()); }

void MainWindow::helpCommand() { openHelpPage(dialogs_, this); }

void MainWindow::detailsCommand() { emit detailsRequested(); }

void MainWindow::copyResultsCommand() { QGuiApplication::clipboard()->setText(resultsText()); }

void MainWindow::exportChartCommand() {
    // The chart's controls on the window's face, and nothing of what lies near.
    const QRect region = chartRegion();
    ChartPicture picture;
    picture.size = region.size();
    picture.pixelRatio = devicePixelRatioF();
    picture.paint = [this, region](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), region.size()), palette().color(QPalette::Window));
        for (QWidget* widget : chartGroup_)
            widget->render(&painter, widget->pos() - region.topLeft(), QRegion(),
                           QWidget::DrawChildren);
    };
    exportChart(dialogs_, this, picture, lastChartName_, currentLocalFileName_);
}

void MainWindow::readOptionsCommand() {
    ImportRequest request;
    request.columns = fileColumns(currentLocalFileName_).value_or(FileColumns{});
    request.options = readOptions_;
    if (const std::optional<ReadOptions> chosen = dialogs_.chooseReadOptions(this, request))
        setReadOptions(*chosen);
}

QMenu* MainWindow::contextMenu() {
    if (contextMenu_ == nullptr) {
        contextMenu_ = new QMenu(this);
        contextMenu_->setObjectName(QStringLiteral("ContextMenu"));
        for (QAction* action : commandActions_) contextMenu_->addAction(action);
        contextMenu_->addSeparator();
        for (QAction* action : {detailsAction_, copyResultsAction_, exportChartAction_})
            contextMenu_->addAction(action);
        contextMenu_->addSeparator();
        contextMenu_->addAction(readOptionsAction_);
    }
    return contextMenu_;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    contextMenu()->popup(event->globalPos());
    event->accept();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The desktop changed its palette (a dark theme turned on, say).
    if (event->type() == QEvent::ApplicationPaletteChange) applyColours();
    return handled;
}

void MainWindow::exitProgram() {
    close();
    QCoreApplication::quit();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!firstFramePainted_) {
        firstFramePainted_ = true;
        // Queued, so that the frame is finished and flushed before anyone hears of it.
        QTimer::singleShot(0, this, &MainWindow::firstFrameShown);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedDataFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::optional<QByteArray> path = droppedDataFile(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    // Once the drop is over: the source is not kept waiting while a message shows.
    QTimer::singleShot(0, this, [this, file = *path] { runAnalysisOnLocalFile(file); });
}

}  // namespace orvalia::ui
