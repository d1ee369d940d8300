// The whole frequency analysis of one data file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "orvalia/gumbel.h"
#include "orvalia/lp3.h"
#include "orvalia/report.h"
#include "orvalia/result.h"
#include "orvalia/sample.h"
#include "orvalia/sqrtet.h"
#include "orvalia/tables.h"

namespace orvalia {

enum Method { kGumbel = 0, kLogPearson3 = 1, kSqrtEtMax = 2 };
inline constexpr int kMethodCount = 3;

// quantile[method][row], row r for ReturnPeriods[r]. The average is not stored:
// it exists only as the text of the MEDIA column.
struct ResultsTable {
    std::array<std::array<double, kPeriodCount>, kMethodCount> quantile{};
};

inline constexpr int kStatisticCount = 5;

// Captions beside the statistics, top to bottom, in the order of DisplayTexts::statistics().
inline constexpr std::array<const char*, kStatisticCount> StatisticCaptions = {
    "Número de Datos =", "Media =", "Desviación Estándar =", "Coef.Skew LPIII =",
    "Coef. de Variación ="};

// Texts of the statistics labels and of the results grid, with the given decimal separator.
struct DisplayTexts {
    std::string count;
    std::string mean;
    std::string stdDev;
    std::string logSkew;
    std::string coefVariation;
    GridTexts grid;

    // The five statistic texts, in the order of StatisticCaptions.
    std::array<const std::string*, kStatisticCount> statistics() const {
        return {&count, &mean, &stdDev, &logSkew, &coefVariation};
    }
};

struct AnalysisResult {
    Sample sample;
    SampleStats stats;
    ReducedValues reduced;
    std::array<double, kPeriodCount> lp3Factors{};
    SqrtEtParameters sqrtEt;
    ResultsTable results;
    std::array<double, kPeriodCount> averages{};  // full precision, for machine output
    DisplayTexts texts;
};

// Below this coefficient of variation the SQRT-ET max estimation breaks down.
inline constexpr double kMinCoefVariation = 0.19;

// Runs everything on a data file's bytes: reading, statistics, the three fits,
// the SQRT-ET max quantiles and the averages, and the display texts.
Result<AnalysisResult> analyzeData(std::string_view bytes, char decimalSeparator);

// The same on a file by its path.
Result<AnalysisResult> analyzeFile(const std::string& path, char decimalSeparator);

}  // namespace orvalia
