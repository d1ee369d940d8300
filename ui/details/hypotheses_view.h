// The "Hipótesis" page of the detailed window: every check of the annual maxima with
// its figures, p-value and verdict, the rejecting ones in bold and in a warning
// colour that reads on the table's own background (light or dark), and below it
// what the marking means and, for data without years, that the file order was used.
#pragma once

#include <QWidget>

#include "details_tables.h"
#include "orvalia/checks.h"

class QLabel;
class QTableWidget;

namespace orvalia::ui {

class HypothesesView final : public QWidget {
    Q_OBJECT
public:
    explicit HypothesesView(QWidget* parent = nullptr);

    using QWidget::show;
    // Fills the table from checkRows, numbers with the given decimal separator.
    void show(const HypothesisChecks& checks, char decimalSeparator);
    // An empty table and no caption.
    void clear();

    // The table as it is shown, for the exports (CSV wants it made with '.').
    const DetailTable& shownTable() const { return table_; }

    QTableWidget* table() const { return tableWidget_; }  // objectName "hypothesesTable"
    QLabel* caption() const { return caption_; }          // objectName "hypothesesCaption"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markRejecting();
    // Each row as high as its wrapped text, and the table as high as all of them.
    void fitRows();

    DetailTable table_;
    std::vector<bool> rejecting_;
    QTableWidget* tableWidget_ = nullptr;
    QLabel* caption_ = nullptr;
};

}  // namespace orvalia::ui
