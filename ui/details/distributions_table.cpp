/*
 * Turns the catalogue's fits into a table and a tickable list of curves. The list keeps two
 * records of a choice: the set of chosen keys, which outlives each refill, and the check states of
 * the rows now listed. Refilling reads the set to tick the rows, and a user's tick updates the set
 * and then emits the keys read back from the rows.
 */
#include "distributions_table.h"

#include <QHeaderView>

#include "orvalia/methods.h"

namespace orvalia::ui {

std::vector<DistributionRow> distributionRows(const CatalogueResult& catalogue, char sep) {
    std::vector<DistributionRow> rows;
    rows.reserve(catalogue.fits.size());
    for (const CatalogueFitResult& fit : catalogue.fits) {
        // The entry is dereferenced unchecked, so each fit must point to one.
        const CatalogueEntry& entry = *fit.entry;
        DistributionRow row;
        row.key = QString::fromLatin1(entry.key);
        row.name = QString::fromUtf8(entry.name);
        row.unavailable = QString::fromStdString(unavailableText(fit, sep));
        rows.push_back(std::move(row));
    }
    return rows;
}

DetailTable distributionsDetailTable(const CatalogueResult& catalogue, double confidenceLevel,
                                     char sep) {
    return detailTable(distributionsTable(catalogue, confidenceLevel, sep));
}

DistributionsTable::DistributionsTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("distributionsTable"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
}

void DistributionsTable::setDistributions(const CatalogueResult& catalogue, double confidenceLevel,
                                          char decimalSeparator) {
    table_ = distributionsDetailTable(catalogue, confidenceLevel, decimalSeparator);
    showInTable(table_, decimalSeparator, *this);
}

CurveChooser::CurveChooser(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("curveChooser"));
    // The main window's three methods, the catalogue's first entries.
    for (const char* key : MethodKeys) chosen_.insert(QString::fromLatin1(key));
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Changes made by code also raise itemChanged; only the user's may alter the set or emit.
        if (filling_) return;
        const QString key = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            chosen_.insert(key);
        else
            chosen_.remove(key);
        emit curvesChosen(chosenKeys());
    });
}

void CurveChooser::setDistributions(const std::vector<DistributionRow>& rows) {
    // Each item joins the list on construction, so setting its data, flags and state raises
    // itemChanged. Unguarded, unticking a failed fit would drop its key from the set.
    filling_ = true;
    clear();
    for (const DistributionRow& d : rows) {
        auto* item = new QListWidgetItem(d.name, this);
        item->setData(Qt::UserRole, d.key);
        const bool fitted = d.unavailable.isEmpty();
        item->setFlags(fitted ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        // A chosen key whose fit failed shows unticked but stays in the set: if "gev-ml" fails in
        // one analysis, it is ticked again in the next that fits it.
        item->setCheckState(fitted && chosen_.contains(d.key) ? Qt::Checked : Qt::Unchecked);
        if (!fitted) item->setToolTip(QStringLiteral("No disponible: %1").arg(d.unavailable));
    }
    filling_ = false;
}

void CurveChooser::setKeyChosen(const QString& key, bool chosen) {
    // The set changes even when no row has the key or its fit failed, so a later refill honours
    // the choice.
    if (chosen)
        chosen_.insert(key);
    else
        chosen_.remove(key);
    // Restoring the previous value, not false, keeps an enclosing guard in force.
    const bool filling = filling_;
    filling_ = true;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        if (it->data(Qt::UserRole).toString() == key && (it->flags() & Qt::ItemIsUserCheckable))
            it->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = filling;
}

QStringList CurveChooser::chosenKeys() const {
    // Read from the rows, since the set is unordered and may hold keys that are unlisted or
    // failed.
    QStringList keys;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* it = item(i);
        if (it->checkState() == Qt::Checked && (it->flags() & Qt::ItemIsUserCheckable))
            keys << it->data(Qt::UserRole).toString();
    }
    return keys;
}

}  // namespace orvalia::ui
