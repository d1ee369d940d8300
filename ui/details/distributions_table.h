// Every fitted distribution of the catalogue side by side: its estimate, its
// quantiles with their limits at the nine return periods, its information criteria,
// its fit and its rank; and the chooser of the curves the frequency chart draws.
// The table is the core's; the chooser takes the plain rows below, filled from the
// core's analysis of the catalogue.
#pragma once

#include <QListWidget>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <vector>

#include "details_tables.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"

namespace orvalia::ui {

// One entry of the catalogue as the chooser lists it; its figures are in the core's
// table (distributionsTable).
struct DistributionRow {
    QString key;   // the catalogue's key: "gumbel", "gev-lmom", "gev-ml", …
    QString name;  // Spanish, for people
    // Non-empty when the fit failed: the reason, in Spanish.
    QString unavailable;
};

// The rows of the core's analysis of the catalogue, in its order: the reasons in
// Spanish (the core's describe), numbers in texts with `decimalSeparator`.
std::vector<DistributionRow> distributionRows(const CatalogueResult& catalogue,
                                              char decimalSeparator);

// The core's table of the catalogue's fits (distributionsTable, study_tables.h).
DetailTable distributionsDetailTable(const CatalogueResult& catalogue, double confidenceLevel,
                                     char decimalSeparator);

class DistributionsTable final : public QTableWidget {
    Q_OBJECT
public:
    explicit DistributionsTable(QWidget* parent = nullptr);

    // The core's table of the catalogue (distributionsTable, study_tables.h).
    void setDistributions(const CatalogueResult& catalogue, double confidenceLevel,
                          char decimalSeparator);
    // The table last shown, for the exports.
    const DetailTable& table() const { return table_; }

private:
    DetailTable table_;
};

// A checkable list of the fitted distributions: which curves the frequency chart
// draws. At first the three main methods are ticked; a new analysis keeps what the
// user ticked, by key. A distribution that could not be fitted is listed but
// cannot be ticked.
class CurveChooser final : public QListWidget {
    Q_OBJECT
public:
    explicit CurveChooser(QWidget* parent = nullptr);

    void setDistributions(const std::vector<DistributionRow>& rows);
    // The ticked keys of fitted distributions, in the order of the rows.
    QStringList chosenKeys() const;
    // Ticks or unticks the curve of `key` as another control asks, without
    // curvesChosen.
    void setKeyChosen(const QString& key, bool chosen);

signals:
    // Each time the user ticks or unticks a curve: the keys to draw now.
    void curvesChosen(const QStringList& keys);

private:
    QSet<QString> chosen_;
    bool filling_ = false;
};

}  // namespace orvalia::ui
