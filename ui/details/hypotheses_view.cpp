#include "hypotheses_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "hypotheses_report.h"
#include "readable_colours.h"

namespace orvalia::ui {

namespace {

// The warning colour of a rejecting row; on a dark background it is lightened until
// it reads.
const QColor kRejectingText(170, 0, 0);

}  // namespace

HypothesesView::HypothesesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hypothesesView"));
    tableWidget_ = new QTableWidget(this);
    tableWidget_->setObjectName(QStringLiteral("hypothesesTable"));
    tableWidget_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The verdicts wrap in the last column, which takes the width the others leave;
    // the rows take the height of their text, and the table the height of its rows.
    tableWidget_->setWordWrap(true);
    tableWidget_->horizontalHeader()->setStretchLastSection(true);
    tableWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_->verticalHeader()->setVisible(false);
    // Once the verdicts' column has its new width: the rows are measured at it.
    connect(tableWidget_->horizontalHeader(), &QHeaderView::sectionResized, this,
            &HypothesesView::fitRows, Qt::QueuedConnection);
    tableWidget_->installEventFilter(this);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("hypothesesCaption"));
    caption_->setWordWrap(true);
    caption_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableWidget_, 1);
    layout->addWidget(caption_);
    clear();
}

void HypothesesView::show(const HypothesisChecks& checks, char decimalSeparator) {
    table_ = hypothesisTable(checks, decimalSeparator);
    rejecting_ = rejectingRows(checks);
    showInTable(table_, decimalSeparator, *tableWidget_);
    markRejecting();
    tableWidget_->resizeColumnsToContents();
    fitRows();

    QStringList lines{rejectionNote()};
    const QString order = fileOrderNote(checks);
    if (!order.isEmpty()) lines << order;
    caption_->setText(lines.join(QLatin1Char('\n')));
    caption_->setVisible(true);
}

void HypothesesView::clear() {
    table_ = DetailTable{};
    rejecting_.clear();
    tableWidget_->clear();
    tableWidget_->setRowCount(0);
    tableWidget_->setColumnCount(4);
    tableWidget_->setHorizontalHeaderLabels({QStringLiteral("Prueba"),
                                             QStringLiteral("Estadístico"), QStringLiteral("p"),
                                             QStringLiteral("Veredicto")});
    caption_->clear();
    caption_->setVisible(false);
}

bool HypothesesView::eventFilter(QObject* watched, QEvent* event) {
    // A new theme reaches the table after this widget: the warning colour is chosen
    // again once the table has its new background.
    if (watched == tableWidget_ && event->type() == QEvent::PaletteChange) markRejecting();
    return QWidget::eventFilter(watched, event);
}

void HypothesesView::fitRows() {
    tableWidget_->resizeRowsToContents();
    tableWidget_->setMinimumHeight(tableWidget_->horizontalHeader()->sizeHint().height() +
                                   tableWidget_->verticalHeader()->length() +
                                   2 * tableWidget_->frameWidth());
}

void HypothesesView::markRejecting() {
    const QColor background = tableWidget_->palette().color(QPalette::Base);
    const QColor warning = readableOn(kRejectingText, background);
    for (int r = 0; r < tableWidget_->rowCount(); ++r) {
        const bool rejects = static_cast<std::size_t>(r) < rejecting_.size() &&
                             rejecting_[static_cast<std::size_t>(r)];
        for (int c = 0; c < tableWidget_->columnCount(); ++c) {
            QTableWidgetItem* item = tableWidget_->item(r, c);
            if (item == nullptr) continue;
            QFont font = tableWidget_->font();
            font.setBold(rejects);
            item->setFont(font);
            // No colour of its own unless it rejects: the text then follows the theme.
            item->setData(Qt::ForegroundRole, rejects ? QVariant(warning) : QVariant());
        }
    }
}

}  // namespace orvalia::ui
