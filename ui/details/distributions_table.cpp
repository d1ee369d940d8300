#include "distributions_table.h"

#include <QHeaderView>

#include "orvalia/methods.h"

namespace orvalia::ui {

namespace {

// The log-likelihood and the criteria: sums over the record, two decimals tell
// two fits apart.
constexpr std::string_view kCriterionPattern = "#0.00";
// Significant digits of a parameter in the "Parámetros" text.
constexpr int kParameterDigits = 5;

// Five significant digits, with the sign and the decimal separator of the table's
// other numbers.
QString parameterText(double value, char separator) {
    QString text = QString::number(value, 'g', kParameterDigits);
    if (separator != '.') text.replace(QLatin1Char('.'), QLatin1Char(separator));
    return text;
}

QString parametersText(const std::vector<DistributionRow::Parameter>& parameters, char sep) {
    QStringList parts;
    for (const auto& p : parameters)
        parts << QStringLiteral("%1 = %2").arg(p.symbol, parameterText(p.value, sep));
    return parts.join(QStringLiteral("; "));
}

QString periodHeader(double period) {
    return QStringLiteral("T = %1").arg(QString::fromStdString(formatNumber(period, "#0", '.')));
}

}  // namespace

std::vector<DistributionRow> distributionRows(const CatalogueResult& catalogue, char sep) {
    auto text = [](const std::string& s) { return QString::fromStdString(s); };
    std::vector<DistributionRow> rows;
    rows.reserve(catalogue.fits.size());
    for (const CatalogueFitResult& fit : catalogue.fits) {
        const CatalogueEntry& entry = *fit.entry;
        DistributionRow row;
        row.key = QString::fromLatin1(entry.key);
        row.name = QString::fromUtf8(entry.name);
        row.estimator = QString::fromLatin1(entry.estimator);
        if (!fit.figures) {
            row.unavailable = fit.unavailable ? text(describe(*fit.unavailable, sep))
                                              : QStringLiteral("el ajuste no dio resultado");
            rows.push_back(std::move(row));
            continue;
        }
        const CatalogueFigures& f = *fit.figures;
        for (int i = 0; i < entry.parameterCount; ++i)
            row.parameters.push_back({QString::fromUtf8(entry.parameterSymbols[i]),
                                      f.parameters[static_cast<std::size_t>(i)]});
        row.quantiles = f.quantiles;
        row.limits = f.limits;
        if (f.criteria) {
            row.logLikelihood = f.criteria->logLikelihood;
            row.aic = f.criteria->aic;
            row.bic = f.criteria->bic;
        }
        if (f.criteriaUnavailable)
            row.criteriaUnavailable = text(describe(*f.criteriaUnavailable, sep));
        row.ks = f.fit.ks;
        row.ksP = f.fit.ksP;
        row.ad = f.fit.ad;
        row.adP = f.fit.adP;
        row.rank = f.rank;
        for (const FitWarning& w : f.fitWarnings) row.warnings << text(describe(w, sep));
        for (const ExtendedWarning& w : f.extendedWarnings) row.warnings << text(describe(w, sep));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString estimatorName(const QString& estimator) {
    if (estimator == QLatin1String("lmoments")) return QStringLiteral("L-momentos");
    if (estimator == QLatin1String("ml")) return QStringLiteral("Máxima verosimilitud");
    if (estimator == QLatin1String("moments")) return QStringLiteral("Momentos");
    return estimator;
}

DetailTable distributionsDetailTable(const std::vector<DistributionRow>& rows,
                                     double confidenceLevel, char sep) {
    DetailTable table;
    table.key = QStringLiteral("distribuciones");
    table.title = QStringLiteral("Distribuciones ajustadas, cuantiles y límites al %1")
                      .arg(levelText(confidenceLevel, sep));
    table.headers << QStringLiteral("Clave") << QStringLiteral("Distribución")
                  << QStringLiteral("Estimador") << QStringLiteral("Parámetros");
    table.descriptions << QString() << QString() << QString() << QString();
    for (double period : ReturnPeriods) {
        const QString years = QString::fromStdString(formatNumber(period, "#0", sep));
        table.headers << periodHeader(period) << periodHeader(period) + QStringLiteral(" inf.")
                      << periodHeader(period) + QStringLiteral(" sup.");
        table.descriptions << QStringLiteral("Cuantil de %1 años").arg(years)
                           << QStringLiteral("Límite inferior del cuantil de %1 años").arg(years)
                           << QStringLiteral("Límite superior del cuantil de %1 años").arg(years);
    }
    table.headers << QStringLiteral("ln L") << QStringLiteral("AIC") << QStringLiteral("BIC")
                  << QStringLiteral("D") << QStringLiteral("p D") << QStringLiteral("A²")
                  << QStringLiteral("p A²") << QStringLiteral("Puesto") << QStringLiteral("Avisos");
    table.descriptions << QStringLiteral(
                              "Logaritmo de la verosimilitud en los parámetros ajustados")
                       << QStringLiteral("Criterio de información de Akaike, 2p − 2 ln L")
                       << QStringLiteral("Criterio de información bayesiano, p ln n − 2 ln L")
                       << QStringLiteral("D de Kolmogorov–Smirnov") << QStringLiteral("p de D")
                       << QStringLiteral("A² de Anderson–Darling") << QStringLiteral("p de A²")
                       << QStringLiteral("Puesto entre todas las distribuciones ajustadas")
                       << QString();

    for (const DistributionRow& d : rows) {
        std::vector<TableCell> row = {TableCell::of(d.key), TableCell::of(d.name),
                                      TableCell::of(estimatorName(d.estimator))};
        if (!d.unavailable.isEmpty()) {
            row.push_back(TableCell::of(QStringLiteral("no disponible: %1").arg(d.unavailable)));
            // The figures' columns stay empty, the warnings' column too.
            while (row.size() < static_cast<std::size_t>(table.headers.size()))
                row.push_back(TableCell::of(QString()));
            table.rows.push_back(std::move(row));
            continue;
        }
        row.push_back(TableCell::of(parametersText(d.parameters, sep)));
        for (int r = 0; r < kPeriodCount; ++r) {
            const auto i = static_cast<std::size_t>(r);
            row.push_back(TableCell::of(d.quantiles[i], kQuantilePattern));
            row.push_back(TableCell::of(d.limits[i].lower, kQuantilePattern));
            row.push_back(TableCell::of(d.limits[i].upper, kQuantilePattern));
        }
        row.push_back(TableCell::of(d.logLikelihood, kCriterionPattern));
        row.push_back(TableCell::of(d.aic, kCriterionPattern));
        row.push_back(TableCell::of(d.bic, kCriterionPattern));
        row.push_back(TableCell::of(d.ks, kShownFitStatisticPattern));
        row.push_back(TableCell::of(d.ksP, kPValuePattern));
        row.push_back(TableCell::of(d.ad, kShownFitStatisticPattern));
        row.push_back(TableCell::of(d.adP, kPValuePattern));
        row.push_back(d.rank > 0 ? TableCell::of(d.rank, kWholePattern) : TableCell::of(QString()));
        QStringList notes = d.warnings;
        if (!d.criteriaUnavailable.isEmpty())
            notes.prepend(
                QStringLiteral("AIC y BIC no disponibles: %1").arg(d.criteriaUnavailable));
        row.push_back(TableCell::of(notes.join(QStringLiteral("; "))));
        table.rows.push_back(std::move(row));
    }
    return table;
}

DistributionsTable::DistributionsTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("distributionsTable"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
}

void DistributionsTable::setDistributions(const std::vector<DistributionRow>& rows,
                                          double confidenceLevel, char decimalSeparator) {
    table_ = distributionsDetailTable(rows, confidenceLevel, decimalSeparator);
    showInTable(table_, decimalSeparator, *this);
}

CurveChooser::CurveChooser(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("curveChooser"));
    // The main window's three methods, the catalogue's first entries.
    for (const char* key : MethodKeys) chosen_.insert(QString::fromLatin1(key));
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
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
    filling_ = true;
    clear();
    for (const DistributionRow& d : rows) {
        auto* item = new QListWidgetItem(d.name, this);
        item->setData(Qt::UserRole, d.key);
        const bool fitted = d.unavailable.isEmpty();
        item->setFlags(fitted ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        item->setCheckState(fitted && chosen_.contains(d.key) ? Qt::Checked : Qt::Unchecked);
        if (!fitted) item->setToolTip(QStringLiteral("No disponible: %1").arg(d.unavailable));
    }
    filling_ = false;
}

void CurveChooser::setKeyChosen(const QString& key, bool chosen) {
    if (chosen)
        chosen_.insert(key);
    else
        chosen_.remove(key);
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
    QStringList keys;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* it = item(i);
        if (it->checkState() == Qt::Checked && (it->flags() & Qt::ItemIsUserCheckable))
            keys << it->data(Qt::UserRole).toString();
    }
    return keys;
}

}  // namespace orvalia::ui
