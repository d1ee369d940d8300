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

// Texts of the statistics labels and of the results grid, with the given decimal separator.
struct DisplayTexts {
    std::string count;          // "Número de Datos ="
    std::string mean;           // "Media ="
    std::string stdDev;         // "Desviación Estándar ="
    std::string logSkew;        // "Coef.Skew LPIII ="
    std::string coefVariation;  // "Coef. de Variación ="
    GridTexts grid;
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
