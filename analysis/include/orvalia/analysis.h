// The whole frequency analysis of one data file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/gumbel.h"
#include "orvalia/lp3.h"
#include "orvalia/methods.h"
#include "orvalia/records.h"
#include "orvalia/report.h"
#include "orvalia/result.h"
#include "orvalia/sample.h"
#include "orvalia/sqrtet.h"
#include "orvalia/tables.h"

namespace orvalia {

// quantile[method][row], row r for ReturnPeriods[r]; not-a-number for a method
// that could not be fitted. The average is not stored: it exists only as the text
// of the MEDIA column.
struct ResultsTable {
    std::array<std::array<double, kPeriodCount>, kMethodCount> quantile{};
};

inline constexpr int kStatisticCount = 5;

// Captions beside the statistics, top to bottom, in the order of DisplayTexts::statistics().
inline constexpr std::array<const char*, kStatisticCount> StatisticCaptions = {
    "Número de Datos =", "Media =", "Desviación Estándar =", "Coef.Skew LPIII =",
    "Coef. de Variación ="};

// Texts of the statistics labels and of the results grid, with the given decimal
// separator. The cells of a method that could not be fitted are empty, and so is
// the whole MEDIA column then.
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

// Something a hydrologist should know about a result that is still given.
struct Warning {
    enum class Kind {
        SqrtEtKappaFixed,   // Cv above 0.9999: kappa is fixed at 1; value: the Cv
        Lp3SkewAboveTable,  // factors extrapolated from the skew-3 row; value: the skew
        LowOutlier,         // values: the low outliers; value: the threshold
        HighOutlier,        // values: the high outliers; value: the threshold
    };
    Kind kind = Kind::SqrtEtKappaFixed;
    double value = 0;
    std::vector<double> values;
};

// Machine name of a warning ("sqrtet-kappa-fixed", "lp3-skew-above-3", "low-outlier",
// "high-outlier") and its Spanish sentence, numbers with the given separator.
const char* warningCode(Warning::Kind kind);
std::string describe(const Warning& warning, char decimalSeparator);

// Limits of the one-sided 10 % Grubbs–Beck outlier test, in data units:
// 10^(mean of logs ∓ K_N · deviation of logs), K_N = −0.9043 + 3.345·√(log10 n) − 0.4046·log10 n.
struct OutlierThresholds {
    double low = 0;
    double high = 0;
};
OutlierThresholds grubbsBeckThresholds(const SampleStats& stats);

struct AnalysisResult {
    Sample sample;
    RecordInfo record;  // the kind of file, the years of the values, a series' reduction
    SampleStats stats;
    ReducedValues reduced;
    std::array<double, kPeriodCount> lp3Factors{};
    SqrtEtParameters sqrtEt;
    ResultsTable results;
    // Full precision, for machine output; not-a-number unless all three methods were fitted.
    std::array<double, kPeriodCount> averages{};
    // Why a method is missing; empty for the methods that were fitted.
    std::array<std::optional<MethodUnavailable>, kMethodCount> unavailable;
    OutlierThresholds outliers;
    std::vector<Warning> warnings;

    bool available(Method m) const { return !unavailable[m].has_value(); }
    bool complete() const {
        return available(kGumbel) && available(kLogPearson3) && available(kSqrtEtMax);
    }
};

// Runs everything on a data file's bytes: reading, statistics, the three fits,
// the SQRT-ET max quantiles and the averages. A fault of the data is an error; a
// method that cannot be fitted to valid data is marked unavailable, with its
// reason, and the other methods are still given. A year/value file is analysed on
// its values and a daily series on its annual maxima used (readRecord).
Result<AnalysisResult> analyzeData(std::string_view bytes, const ReadOptions& options = {});

// The same on a file by its path (readRecordFile).
Result<AnalysisResult> analyzeFile(const std::string& path, const ReadOptions& options = {});

// The window's texts of a result.
DisplayTexts displayTexts(const AnalysisResult& result, char decimalSeparator);

// What to tell the user once a result is on show: how the file was read (commas
// as decimal marks, a series' reduction: recordNotice), each method that could not
// be fitted, with its reason, then the warnings that concern the fitted curves
// (kappa fixed, skew above the table); empty when there is nothing to tell.
std::string resultNotice(const AnalysisResult& result, char decimalSeparator);

}  // namespace orvalia
