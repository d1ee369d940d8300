#include "orvalia/analysis.h"

#include <cmath>

#include "orvalia/numfmt.h"

namespace orvalia {

Result<AnalysisResult> analyzeData(std::string_view bytes, char sep) {
    auto read = readSample(bytes);
    if (!read) return read.error();

    AnalysisResult r;
    r.sample = std::move(read).value();
    r.stats = computeSampleStats(r.sample);
    r.reduced = selectReducedValues(r.stats.count);
    r.results.quantile[kGumbel] = computeGumbelQuantiles(r.stats, r.reduced);

    const auto lp3 = Lp3Fit(r.stats, sep);
    if (!lp3) return lp3.error();
    r.stats.logSkew = lp3.value().logSkew;
    r.lp3Factors = lp3.value().frequencyFactors;
    r.results.quantile[kLogPearson3] = lp3.value().quantiles;

    // At and below this Cv the SQRT-ET max parameters overflow or squash every
    // quantile towards zero, and no root can be found.
    if (!(r.stats.coefVariation > kMinCoefVariation))
        return AnalysisError{
            0, "El coeficiente de variación (" +
                   formatNumber(r.stats.coefVariation, kStatPattern, sep) + ") no es mayor que " +
                   formatNumber(kMinCoefVariation, "0.00", sep) +
                   ": con tan poca variación la distribución SQRT-ET max no puede ajustarse."};
    r.sqrtEt = SqrtEtFit(r.stats.mean, r.stats.coefVariation);
    if (!std::isfinite(r.sqrtEt.kappa) || !std::isfinite(r.sqrtEt.alpha) || !(r.sqrtEt.alpha > 0))
        return AnalysisError{0,
                             "Los parámetros de la distribución SQRT-ET max no pueden "
                             "calcularse para estos datos."};

    auto& q = r.results.quantile;
    for (int j = 0; j < kPeriodCount; ++j) {
        const double p = 1 - 1 / ReturnPeriods[j];
        const auto x = SqrtEtQuantile(r.sqrtEt, p, q[kGumbel][j]);
        if (!x)
            return AnalysisError{0,
                                 "No se pudo hallar el cuantil SQRT-ET max para el periodo "
                                 "de retorno de " +
                                     std::string(ReturnPeriodTexts[j]) + " años."};
        q[kSqrtEtMax][j] = x.value();
        r.averages[j] = (q[kLogPearson3][j] + q[kGumbel][j] + q[kSqrtEtMax][j]) / 3;
    }

    DisplayTexts& t = r.texts;
    t.count = std::to_string(r.stats.count);
    t.mean = formatNumber(r.stats.mean, kStatPattern, sep);
    t.stdDev = formatNumber(r.stats.stdDev, kStatPattern, sep);
    t.logSkew = formatNumber(r.stats.logSkew, kStatPattern, sep);
    t.coefVariation = formatNumber(r.stats.coefVariation, kStatPattern, sep);
    t.grid = emptyGridTexts();
    for (int j = 0; j < kPeriodCount; ++j) {
        t.grid.gumbel[j] = formatNumber(q[kGumbel][j], kQuantilePattern, sep);
        t.grid.lpiii[j] = formatNumber(q[kLogPearson3][j], kQuantilePattern, sep);
        t.grid.sqrt[j] = formatNumber(q[kSqrtEtMax][j], kSqrtEtPattern, sep);
        t.grid.media[j] = formatNumber(r.averages[j], kSqrtEtPattern, sep);
    }
    return r;
}

Result<AnalysisResult> analyzeFile(const std::string& path, char sep) {
    const auto bytes = readFileBytes(path);
    if (!bytes) return bytes.error();
    return analyzeData(bytes.value(), sep);
}

}  // namespace orvalia
