#include "orvalia/study_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "orvalia/fit_errors.h"
#include "orvalia/methods.h"
#include "orvalia/tables.h"

namespace orvalia {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Significant digits of a parameter in the "Parámetros" text.
constexpr int kParameterDigits = 5;

// Five significant digits in the %g form, with the table's decimal separator; a
// zero without a sign.
std::string parameterText(double value, char sep) {
    if (value == 0) value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", kParameterDigits, value);
    std::string out = text;
    if (sep != '.') std::replace(out.begin(), out.end(), '.', sep);
    return out;
}

std::string parametersText(const CatalogueEntry& entry, const Parameters& parameters, char sep) {
    std::string out;
    for (int i = 0; i < entry.parameterCount; ++i) {
        if (i > 0) out += "; ";
        out += std::string(entry.parameterSymbols[i]) + " = " +
               parameterText(parameters[static_cast<std::size_t>(i)], sep);
    }
    return out;
}

}  // namespace

void appendEstimate(std::vector<TableCell>& row, const QuantileEstimate& estimate) {
    for (double v : {estimate.quantile, estimate.limits.lower, estimate.limits.upper})
        row.push_back(TableCell::of(v, kQuantilePattern));
}

std::string StudyTable::description(std::size_t column) const {
    if (column < descriptions.size() && !descriptions[column].empty()) return descriptions[column];
    return column < headers.size() ? headers[column] : std::string();
}

std::optional<std::size_t> StudyTable::column(std::string_view header) const {
    const auto at = std::find(headers.begin(), headers.end(), header);
    if (at == headers.end()) return std::nullopt;
    return static_cast<std::size_t>(at - headers.begin());
}

std::string cellText(const TableCell& cell, char sep, std::string_view missing) {
    if (!cell.number) return cell.text;
    const double v = *cell.number;
    if (std::isnan(v)) return std::string(missing);
    if (cell.display != nullptr) {
        std::string shown = cell.display(v, sep);
        if (!shown.empty()) return shown;
    }
    if (std::isinf(v)) return v > 0 ? "∞" : "−∞";
    if (cell.pattern.empty()) return shortestNumber(v, sep);
    return formatNumber(v, cell.pattern, sep);
}

std::string levelText(double level, char sep) { return levelPercentText(level, sep) + " %"; }

std::string periodHeader(double period) {
    return "T = " + formatNumber(period, kWholePattern, '.');
}

StudyTable quantileTable(const ExtendedResult& extended, char sep) {
    StudyTable table;
    table.key = "cuantiles";
    table.title =
        "Cuantiles y límites de confianza al " + levelText(extended.options.confidenceLevel, sep);
    table.headers.push_back("TR (años)");
    for (const char* name : MethodNames) {
        table.headers.push_back(name);
        table.headers.push_back(std::string(name) + " inf.");
        table.headers.push_back(std::string(name) + " sup.");
    }
    for (double period : ReturnPeriods) {
        // At the nine periods these are the results table's quantiles and limits.
        const auto estimates = quantilesAt(extended, period);
        std::vector<TableCell> row = {TableCell::of(period, kWholePattern)};
        for (const QuantileEstimate& estimate : estimates) appendEstimate(row, estimate);
        table.rows.push_back(std::move(row));
    }
    return table;
}

StudyTable fitTable(const ExtendedResult& extended) {
    StudyTable table;
    table.key = "ajuste";
    table.title = "Bondad de ajuste";
    // Short headers, so that the fifteen columns fit a window or a terminal; the
    // words are in the descriptions.
    const std::string criterion = kRankCriterionName;
    table.headers = {"Método", "Puesto", criterion, "A²", "p A²", "D",
                     "p D",    "PPCC",   "p PPCC",  "χ²", "p χ²", "p χ² asint. (aprox.)",
                     "Clases", "G. l.",  "Réplicas"};
    table.descriptions = {
        "",
        "Puesto por " + criterion + " (menor es mejor)",
        criterion +
            " (criterio de información de Akaike del ajuste de máxima verosimilitud de la "
            "familia; menor es mejor)",
        "A² de Anderson–Darling",
        "p de A²",
        "D de Kolmogorov–Smirnov",
        "p de D",
        "PPCC (correlación del gráfico de probabilidad)",
        "p del PPCC",
        "χ² de Pearson",
        "p de χ² (bootstrap)",
        "p de χ² asintótico (aproximado)",
        "Clases de χ²",
        "Grados de libertad de χ²",
        "Réplicas del bootstrap usadas",
    };

    std::vector<int> order;
    for (int m = 0; m < kMethodCount; ++m)
        if (extended.methods[m]) order.push_back(m);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return extended.methods[a]->fit.rank < extended.methods[b]->fit.rank;
    });
    for (int m : order) {
        const MethodExtended& method = *extended.methods[m];
        const FitStatistics& f = method.fit;
        table.rows.push_back({
            TableCell::of(MethodNames[m]),
            TableCell::of(f.rank, kWholePattern),
            TableCell::of(f.rankValue, kQuantilePattern),  // "∞" outside the fit's range
            TableCell::of(f.ad, kShownFitStatisticPattern),
            TableCell::of(f.adP, kPValuePattern),
            TableCell::of(f.ks, kShownFitStatisticPattern),
            TableCell::of(f.ksP, kPValuePattern),
            TableCell::of(f.ppcc, kFitStatisticPattern),
            TableCell::of(f.ppccP, kPValuePattern),
            TableCell::of(f.chi2, kShownFitStatisticPattern),
            TableCell::of(f.chi2P, kPValuePattern),
            TableCell::of(f.chi2AsymptoticP, kPValuePattern),
            TableCell::of(f.chi2Classes, kWholePattern),
            TableCell::of(f.chi2DegreesOfFreedom, kWholePattern),
            TableCell::of(method.usedReplicates, kWholePattern),
        });
    }
    for (int m = 0; m < kMethodCount; ++m) {
        if (extended.methods[m]) continue;
        std::vector<TableCell> row = {TableCell::of(MethodNames[m]),
                                      TableCell::of("no disponible")};
        while (row.size() < table.headers.size())
            row.push_back(TableCell::of(kNaN, kPValuePattern));
        table.rows.push_back(std::move(row));
    }
    return table;
}

StudyTable observedTable(const ExtendedResult& extended) {
    StudyTable table;
    table.key = "observados";
    table.title =
        std::string("Datos observados (posición de graficación de ") +
        PlottingPositionNames[static_cast<std::size_t>(extended.options.plottingPosition)] + ")";
    table.headers = {"Puesto", "Valor", "Probabilidad de excedencia", "Periodo de retorno (años)"};
    for (const ObservedValue& o : extended.observed)
        table.rows.push_back({TableCell::of(o.rank, kWholePattern), TableCell::of(o.value, {}),
                              TableCell::of(o.exceedance, kExceedancePattern),
                              TableCell::ofPeriod(o.returnPeriod)});
    return table;
}

StudyTable lmomentTable(const LMoments& m) {
    StudyTable table;
    table.key = "lmomentos";
    table.title = "Momentos L de la muestra";
    table.headers = {"l1", "l2", "t3", "t4"};
    table.descriptions = {"Media (primer momento L)", "L-escala (segundo momento L)",
                          "L-asimetría, t3 = l3 / l2", "L-curtosis, t4 = l4 / l2"};
    table.rows.push_back(
        {TableCell::of(m.l1, kQuantilePattern), TableCell::of(m.l2, kQuantilePattern),
         TableCell::of(m.t3, kLMomentRatioPattern), TableCell::of(m.t4, kLMomentRatioPattern)});
    return table;
}

std::string unavailableText(const CatalogueFitResult& fit, char sep) {
    if (fit.figures) return {};
    return fit.unavailable ? describe(*fit.unavailable, sep) : "el ajuste no dio resultado";
}

std::string estimatorName(std::string_view estimator) {
    if (estimator == "lmoments") return "L-momentos";
    if (estimator == "ml") return "Máxima verosimilitud";
    if (estimator == "moments") return "Momentos";
    return std::string(estimator);
}

StudyTable distributionsTable(const CatalogueResult& catalogue, double confidenceLevel, char sep) {
    StudyTable table;
    table.key = "distribuciones";
    table.title =
        "Distribuciones ajustadas, cuantiles y límites al " + levelText(confidenceLevel, sep);
    table.headers = {"Clave", "Distribución", "Estimador", "Parámetros"};
    table.descriptions = {"", "", "", ""};
    for (double period : ReturnPeriods) {
        const std::string years = formatNumber(period, kWholePattern, sep);
        table.headers.push_back(periodHeader(period));
        table.headers.push_back(periodHeader(period) + " inf.");
        table.headers.push_back(periodHeader(period) + " sup.");
        table.descriptions.push_back("Cuantil de " + years + " años");
        table.descriptions.push_back("Límite inferior del cuantil de " + years + " años");
        table.descriptions.push_back("Límite superior del cuantil de " + years + " años");
    }
    for (const char* head : {"ln L", "AIC", "BIC", "D", "p D", "A²", "p A²", "Puesto", "Avisos"})
        table.headers.push_back(head);
    for (const char* words : {"Logaritmo de la verosimilitud en los parámetros ajustados",
                              "Criterio de información de Akaike, 2p − 2 ln L",
                              "Criterio de información bayesiano, p ln n − 2 ln L",
                              "D de Kolmogorov–Smirnov", "p de D", "A² de Anderson–Darling",
                              "p de A²", "Puesto entre todas las distribuciones ajustadas", ""})
        table.descriptions.push_back(words);

    for (const CatalogueFitResult& fit : catalogue.fits) {
        const CatalogueEntry& entry = *fit.entry;
        std::vector<TableCell> row = {TableCell::of(entry.key), TableCell::of(entry.name),
                                      TableCell::of(estimatorName(entry.estimator))};
        if (!fit.figures) {
            row.push_back(TableCell::of("no disponible: " + unavailableText(fit, sep)));
            // The figures' columns stay empty, the warnings' column too.
            while (row.size() < table.headers.size()) row.push_back(TableCell::of(std::string()));
            table.rows.push_back(std::move(row));
            continue;
        }
        const CatalogueFigures& f = *fit.figures;
        row.push_back(TableCell::of(parametersText(entry, f.parameters, sep)));
        for (int t = 0; t < kPeriodCount; ++t) {
            const auto r = static_cast<std::size_t>(t);
            row.push_back(TableCell::of(f.quantiles[r], kQuantilePattern));
            row.push_back(TableCell::of(f.limits[r].lower, kQuantilePattern));
            row.push_back(TableCell::of(f.limits[r].upper, kQuantilePattern));
        }
        row.push_back(
            TableCell::of(f.criteria ? f.criteria->logLikelihood : kNaN, kCriterionPattern));
        row.push_back(TableCell::of(f.criteria ? f.criteria->aic : kNaN, kCriterionPattern));
        row.push_back(TableCell::of(f.criteria ? f.criteria->bic : kNaN, kCriterionPattern));
        row.push_back(TableCell::of(f.fit.ks, kShownFitStatisticPattern));
        row.push_back(TableCell::of(f.fit.ksP, kPValuePattern));
        row.push_back(TableCell::of(f.fit.ad, kShownFitStatisticPattern));
        row.push_back(TableCell::of(f.fit.adP, kPValuePattern));
        row.push_back(f.rank > 0 ? TableCell::of(f.rank, kWholePattern)
                                 : TableCell::of(std::string()));
        std::string notes;
        auto note = [&notes](const std::string& text) {
            notes += (notes.empty() ? "" : "; ") + text;
        };
        if (f.criteriaUnavailable)
            note("AIC y BIC no disponibles: " + describe(*f.criteriaUnavailable, sep));
        for (const FitWarning& w : f.fitWarnings) note(describe(w, sep));
        for (const ExtendedWarning& w : f.extendedWarnings) note(describe(w, sep));
        row.push_back(TableCell::of(notes));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace orvalia
