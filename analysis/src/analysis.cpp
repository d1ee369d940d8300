#include "orvalia/analysis.h"

#include <cmath>
#include <limits>

#include "orvalia/numfmt.h"

namespace orvalia {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool allFinite(const std::array<double, kPeriodCount>& q) {
    for (double v : q)
        if (!std::isfinite(v)) return false;
    return true;
}

int firstNotFinite(const std::array<double, kPeriodCount>& q) {
    for (int j = 0; j < kPeriodCount; ++j)
        if (!std::isfinite(q[j])) return j;
    return 0;
}

// The SQRT-ET max quantiles, each solved from the Gumbel quantile of its period.
Result<std::array<double, kPeriodCount>, MethodUnavailable> sqrtEtQuantiles(
    const SampleStats& stats, const std::array<double, kPeriodCount>& gumbel,
    SqrtEtParameters& parameters) {
    using Reason = MethodUnavailable::Reason;
    if (!sqrtEtFittableCv(stats.coefVariation))
        return MethodUnavailable{Reason::CoefVariationTooLow, stats.coefVariation, 0};
    parameters = SqrtEtFit(stats.mean, stats.coefVariation);
    if (!std::isfinite(parameters.kappa) || !std::isfinite(parameters.alpha) ||
        !(parameters.alpha > 0))
        return MethodUnavailable{Reason::SqrtEtParameters, 0, 0};
    std::array<double, kPeriodCount> q{};
    for (int j = 0; j < kPeriodCount; ++j) {
        const double p = 1 - 1 / ReturnPeriods[j];
        const auto x = SqrtEtQuantile(parameters, p, gumbel[j]);
        if (!x) return MethodUnavailable{Reason::NoQuantile, 0, j};
        if (!std::isfinite(x.value())) return MethodUnavailable{Reason::QuantileNotFinite, 0, j};
        q[j] = x.value();
    }
    return q;
}

std::vector<Warning> warningsOf(const AnalysisResult& r) {
    std::vector<Warning> warnings;
    if (r.available(kSqrtEtMax) && r.stats.coefVariation > kKappaFixedCoefVariation)
        warnings.push_back({Warning::Kind::SqrtEtKappaFixed, r.stats.coefVariation, {}});
    if (r.available(kLogPearson3) && r.stats.logSkew > kHighestTabulatedSkew)
        warnings.push_back({Warning::Kind::Lp3SkewAboveTable, r.stats.logSkew, {}});
    Warning low{Warning::Kind::LowOutlier, r.outliers.low, {}};
    Warning high{Warning::Kind::HighOutlier, r.outliers.high, {}};
    for (double x : r.sample.values) {
        if (x < r.outliers.low) low.values.push_back(x);
        if (x > r.outliers.high) high.values.push_back(x);
    }
    if (!low.values.empty()) warnings.push_back(std::move(low));
    if (!high.values.empty()) warnings.push_back(std::move(high));
    return warnings;
}

}  // namespace

OutlierThresholds grubbsBeckThresholds(const SampleStats& stats) {
    const double logN = std::log10(static_cast<double>(stats.count));
    const double kN = -0.9043 + 3.345 * std::sqrt(logN) - 0.4046 * logN;
    return {std::pow(10.0, stats.logMean - kN * stats.logStdDev),
            std::pow(10.0, stats.logMean + kN * stats.logStdDev)};
}

namespace {

Result<AnalysisResult> analyzeRecord(Record record) {
    using Reason = MethodUnavailable::Reason;
    AnalysisResult r;
    r.sample = std::move(record.sample);
    r.record = std::move(record.info);
    r.stats = computeSampleStats(r.sample);
    r.reduced = selectReducedValues(r.stats.count);
    auto& q = r.results.quantile;
    for (auto& column : q) column.fill(kNaN);

    const auto gumbel = computeGumbelQuantiles(r.stats, r.reduced);
    if (allFinite(gumbel))
        q[kGumbel] = gumbel;
    else
        r.unavailable[kGumbel] =
            MethodUnavailable{Reason::QuantileNotFinite, 0, firstNotFinite(gumbel)};

    r.stats.logSkew = lp3Skew(r.stats.count, r.stats.logStdDev, r.stats.logCubedDeviationSum);
    const auto lp3 = Lp3Fit(r.stats);
    if (!lp3) {
        r.unavailable[kLogPearson3] = lp3.error();
    } else if (!allFinite(lp3.value().quantiles)) {
        r.unavailable[kLogPearson3] =
            MethodUnavailable{Reason::QuantileNotFinite, 0, firstNotFinite(lp3.value().quantiles)};
    } else {
        r.lp3Factors = lp3.value().frequencyFactors;
        q[kLogPearson3] = lp3.value().quantiles;
    }

    // The solver starts from the Gumbel quantiles as they were computed, finite or not.
    const auto sqrtEt = sqrtEtQuantiles(r.stats, gumbel, r.sqrtEt);
    if (sqrtEt)
        q[kSqrtEtMax] = sqrtEt.value();
    else
        r.unavailable[kSqrtEtMax] = sqrtEt.error();

    for (int j = 0; j < kPeriodCount; ++j)
        r.averages[j] =
            r.complete() ? (q[kLogPearson3][j] + q[kGumbel][j] + q[kSqrtEtMax][j]) / 3 : kNaN;

    r.outliers = grubbsBeckThresholds(r.stats);
    r.warnings = warningsOf(r);
    return r;
}

}  // namespace

Result<AnalysisResult> analyzeData(std::string_view bytes, const ReadOptions& options) {
    auto read = readRecord(bytes, options);
    if (!read) return read.error();
    return analyzeRecord(std::move(read).value());
}

Result<AnalysisResult> analyzeFile(const std::string& path, const ReadOptions& options) {
    auto read = readRecordFile(path, options);
    if (!read) return read.error();
    return analyzeRecord(std::move(read).value());
}

DisplayTexts displayTexts(const AnalysisResult& r, char sep) {
    DisplayTexts t;
    t.count = std::to_string(r.stats.count);
    t.mean = formatNumber(r.stats.mean, kStatPattern, sep);
    t.stdDev = formatNumber(r.stats.stdDev, kStatPattern, sep);
    t.logSkew = std::isfinite(r.stats.logSkew) ? formatNumber(r.stats.logSkew, kStatPattern, sep)
                                               : std::string();
    t.coefVariation = formatNumber(r.stats.coefVariation, kStatPattern, sep);
    t.grid = emptyGridTexts();
    const auto& q = r.results.quantile;
    const bool gumbel = r.available(kGumbel);
    const bool lp3 = r.available(kLogPearson3);
    const bool sqrtEt = r.available(kSqrtEtMax);
    for (int j = 0; j < kPeriodCount; ++j) {
        if (gumbel) t.grid.gumbel[j] = formatNumber(q[kGumbel][j], kQuantilePattern, sep);
        if (lp3) t.grid.lpiii[j] = formatNumber(q[kLogPearson3][j], kQuantilePattern, sep);
        if (sqrtEt) t.grid.sqrt[j] = formatNumber(q[kSqrtEtMax][j], kSqrtEtPattern, sep);
        if (r.complete()) t.grid.media[j] = formatNumber(r.averages[j], kSqrtEtPattern, sep);
    }
    return t;
}

std::string describe(Method method, const MethodUnavailable& why, char sep) {
    using Reason = MethodUnavailable::Reason;
    const std::string period = ReturnPeriodTexts[why.row];
    switch (why.reason) {
        case Reason::FlatLogs:
            return "Los logaritmos de los valores no varían; no se puede calcular el coeficiente "
                   "de asimetría de Log-Pearson III.";
        case Reason::LogSkewBelowTable:
            return "El coeficiente de asimetría de los logaritmos (" +
                   formatNumber(why.value, kStatPattern, sep) + ") es menor que " +
                   formatNumber(kLowestTabulatedSkew, "0.0", sep) +
                   ", el límite de la tabla de factores de frecuencia de Log-Pearson III.";
        case Reason::CoefVariationTooLow:
            return "El coeficiente de variación (" + formatNumber(why.value, kStatPattern, sep) +
                   ") no es mayor que " + formatNumber(kMinCoefVariation, "0.00", sep) +
                   ": con tan poca variación la distribución SQRT-ET max no puede ajustarse.";
        case Reason::SqrtEtParameters:
            return "Los parámetros de la distribución SQRT-ET max no pueden calcularse para "
                   "estos datos.";
        case Reason::NoQuantile:
            return "No se pudo hallar el cuantil SQRT-ET max para el periodo de retorno de " +
                   period + " años.";
        case Reason::QuantileNotFinite:
            return std::string("El cuantil ") + MethodNames[method] +
                   " para el periodo de retorno de " + period +
                   " años no es un número finito; los valores son demasiado grandes o "
                   "demasiado pequeños para este método.";
    }
    return {};
}

std::string resultNotice(const AnalysisResult& r, char sep) {
    std::string out;
    auto add = [&out](const std::string& paragraph) {
        out += (out.empty() ? "" : "\n\n") + paragraph;
    };
    if (const std::string reading = recordNotice(r.record, sep); !reading.empty()) add(reading);
    for (int m = 0; m < kMethodCount; ++m)
        if (!r.available(Method(m)))
            add(std::string("No se pudo ajustar ") + MethodNames[m] + ": " +
                describe(Method(m), *r.unavailable[m], sep));
    for (const Warning& w : r.warnings)
        if (w.kind == Warning::Kind::SqrtEtKappaFixed || w.kind == Warning::Kind::Lp3SkewAboveTable)
            add(describe(w, sep));
    return out;
}

const char* warningCode(Warning::Kind kind) {
    switch (kind) {
        case Warning::Kind::SqrtEtKappaFixed:
            return "sqrtet-kappa-fixed";
        case Warning::Kind::Lp3SkewAboveTable:
            return "lp3-skew-above-3";
        case Warning::Kind::LowOutlier:
            return "low-outlier";
        case Warning::Kind::HighOutlier:
            return "high-outlier";
    }
    return "";
}

std::string describe(const Warning& w, char sep) {
    auto listed = [&] {
        std::string out;
        for (std::size_t i = 0; i < w.values.size(); ++i)
            out += (i == 0 ? "" : "; ") + shortestNumber(w.values[i], sep);
        return out;
    };
    switch (w.kind) {
        case Warning::Kind::SqrtEtKappaFixed:
            return "El coeficiente de variación (" + formatFigure(w.value, kStatPattern, sep) +
                   ") es mayor que " + formatNumber(kKappaFixedCoefVariation, "0.0000", sep) +
                   ": el parámetro kappa de SQRT-ET max queda fijo en 1 y sus cuantiles pueden "
                   "ser muchas veces mayores que los de los otros métodos.";
        case Warning::Kind::Lp3SkewAboveTable:
            return "El coeficiente de asimetría de los logaritmos (" +
                   formatFigure(w.value, kStatPattern, sep) + ") es mayor que " +
                   formatNumber(kHighestTabulatedSkew, "0.0", sep) +
                   ": los factores de frecuencia de Log-Pearson III se extrapolan de la fila de "
                   "mayor asimetría de la tabla.";
        case Warning::Kind::LowOutlier:
            return std::string(w.values.size() == 1 ? "Valor atípico bajo"
                                                    : "Valores atípicos bajos") +
                   " (prueba de Grubbs–Beck al 10 %, por debajo de " +
                   formatFigure(w.value, kStatPattern, sep) + "): " + listed() + ".";
        case Warning::Kind::HighOutlier:
            return std::string(w.values.size() == 1 ? "Valor atípico alto"
                                                    : "Valores atípicos altos") +
                   " (prueba de Grubbs–Beck al 10 %, por encima de " +
                   formatFigure(w.value, kStatPattern, sep) + "): " + listed() + ".";
    }
    return {};
}

}  // namespace orvalia
