// The checks a frequency analysis assumes of its annual maxima: no trend, no change
// point, independence and homogeneity.
//
// Every check is a pure function of the values in time order and, when known, their
// years (strictly increasing, gaps allowed). Without years the values are taken in
// file order at positions 1, 2, …, n: the tests that need only the order are the
// same, a slope is then per position, a change is named by its position, and the
// result and its verdicts say so. Each test gives a one-line Spanish verdict at the
// kCheckSignificance level and, when it rejects, a warning code; a test that cannot
// be made on the data (too few values, no spread, a split that leaves a side empty)
// is an error value with a Spanish message.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "orvalia/result.h"

namespace orvalia {

// The level of every verdict (two-sided).
inline constexpr double kCheckSignificance = 0.05;
// Fewer values leave no test: with four, the serial-correlation statistic still varies
// between orderings (with three it is the same for all of them).
inline constexpr int kMinCheckValues = 4;
// Anderson's limits of the lag-1 autocorrelation are at 95 %: ±1.96 standard deviations.
inline constexpr double kAndersonZ = 1.96;

// What a rejecting test warns of.
enum class CheckWarning { Trend, ChangePoint, Dependence, Inhomogeneity };
inline constexpr int kCheckWarningCount = 4;
// Machine names, in the order of CheckWarning: "trend", "change-point", "dependence",
// "inhomogeneity".
inline constexpr std::array<const char*, kCheckWarningCount> CheckWarningCodes = {
    "trend", "change-point", "dependence", "inhomogeneity"};
const char* checkWarningCode(CheckWarning warning);

// The reading of a test at kCheckSignificance.
struct CheckVerdict {
    bool rejects = false;
    std::optional<CheckWarning> warning;  // set exactly when it rejects
    std::string text;                     // one Spanish line, no figures but years and positions
};

// Mann–Kendall: S = Σ_{i<j} sgn(x_j − x_i) in time order; its variance under no trend,
// corrected for ties, [n(n−1)(2n+5) − Σ t(t−1)(2t+5)]/18 over the groups of t equal
// values; Z = (S − sgn S)/√variance (continuity correction); p two-sided, normal.
struct MannKendallTest {
    double s = 0;
    double variance = 0;
    double z = 0;
    double p = 1;
    CheckVerdict verdict;
};

// Sen's slope: the median of the slopes (x_j − x_i)/(t_j − t_i) over all pairs i < j,
// t the years (so gaps count) or the positions. Its confidence interval by Gilbert's
// ranks: with N pairs and C = z_{(1+level)/2}·√(Mann–Kendall variance), the limits are
// the slopes of ranks round((N − C)/2) and round((N + C)/2) + 1 from the smallest,
// kept within 1…N. No test at 5 %: the verdict says whether the interval holds 0,
// and there is no warning.
struct SenSlope {
    double slope = 0;  // per year (per position without years)
    double lower = 0;
    double upper = 0;
    double level = 0;  // of the interval
    CheckVerdict verdict;
};

// Spearman's rho between the values and time (midranks for equal values), with the
// two-sided p of t = rho·√((n − 2)/(1 − rho²)) on Student's t with n − 2 degrees of
// freedom. That is R's cor.test(method = "spearman", exact = FALSE) and scipy's
// spearmanr; it is not the exact distribution R uses by default for small n without ties.
struct SpearmanTest {
    double rho = 0;
    double p = 1;
    CheckVerdict verdict;
};

// Pettitt: U_t = Σ_{i≤t} Σ_{j>t} sgn(x_i − x_j) for t = 1…n−1, K = max |U_t| at the first
// t that reaches it, p ≈ 2·exp(−6K²/(n³ + n²)) capped at 1. The change is after the
// t-th value: year is the last year before it (1898 for the Nile).
struct PettittTest {
    double k = 0;
    int position = 0;         // t, 1-based
    std::optional<int> year;  // the year of value t; empty without years
    bool decrease = false;    // U_t > 0: the values after the change are lower
    double p = 1;
    CheckVerdict verdict;
};

// Wald–Wolfowitz serial correlation on the deviations d from the mean:
// R = Σ d_i d_{i+1} + d_1 d_n, with s_k = Σ d^k its mean over the orderings −s₂/(n − 1)
// and its variance (s₂² − s₄)/(n − 1) + (s₂² − 2s₄)/((n − 1)(n − 2)) − s₂²/(n − 1)²;
// z = (R − mean)/√variance, p two-sided, normal. R, its mean and variance are in the
// square of the data's units (infinite past the range of a double for huge values;
// z and p are formed on scaled deviations and stay exact).
struct WaldWolfowitzTest {
    double r = 0;
    double mean = 0;
    double variance = 0;
    double z = 0;
    double p = 1;
    CheckVerdict verdict;
};

// Lag-1 autocorrelation r₁ = Σ d_i d_{i+1} / Σ d_i² (as R's acf), with Anderson's 95 %
// limits (−1 ± 1.96·√(n − 2))/(n − 1); it rejects outside them.
struct Lag1Autocorrelation {
    double r = 0;
    double lower = 0;
    double upper = 0;
    CheckVerdict verdict;
};

// Wilcoxon–Mann–Whitney between the first part (to the split, inclusive) and the
// rest: U = the first part's rank sum in the whole series (midranks) − m(m + 1)/2, m
// its size. z = (U − mn/2 ∓ 0.5)/σ with σ² = mn/12·[(N + 1) − Σ(t³ − t)/(N(N − 1))]
// (continuity and ties), always given. p: exact from the distribution of U when both
// parts have fewer than 50 values and there are no equal values (as R's wilcox.test),
// otherwise two-sided normal from z.
struct MannWhitneyTest {
    double u = 0;
    double z = 0;
    double p = 1;
    bool exact = false;
    int firstCount = 0;            // m
    int secondCount = 0;           // n
    int splitPosition = 0;         // the last position of the first part, 1-based
    std::optional<int> splitYear;  // its year; empty without years
    bool splitFromPettitt = true;  // false when the user gave the year
    CheckVerdict verdict;
};

// Every check, each a result or the reason it could not be made. Until set, each
// holds an error with an empty message.
struct HypothesisChecks {
    int count = 0;
    bool fileOrder = false;  // no years: time is the file order
    Result<MannKendallTest> mannKendall = AnalysisError{};
    Result<SenSlope> senSlope = AnalysisError{};
    Result<SpearmanTest> spearman = AnalysisError{};
    Result<PettittTest> pettitt = AnalysisError{};
    Result<WaldWolfowitzTest> waldWolfowitz = AnalysisError{};
    Result<Lag1Autocorrelation> lag1 = AnalysisError{};
    Result<MannWhitneyTest> mannWhitney = AnalysisError{};

    // The warnings of the rejecting tests, each once, in the order of CheckWarning.
    std::vector<CheckWarning> warnings() const;
};

// The smallest p a display row writes as a figure; smaller ones read "< 0,001".
inline constexpr double kSmallestShownP = 0.001;

// The checks in the order they are shown.
enum class Check { MannKendall, SenSlope, Spearman, Pettitt, WaldWolfowitz, Lag1, MannWhitney };
inline constexpr int kCheckCount = 7;
// Names in machine output, in the order of Check.
inline constexpr std::array<const char*, kCheckCount> CheckKeys = {
    "mannKendall", "senSlope", "spearman", "pettitt", "waldWolfowitz", "lag1", "mannWhitney"};
// Names for people, with what each looks for, in the same order.
inline constexpr std::array<const char*, kCheckCount> CheckNames = {
    "Mann–Kendall (tendencia)",       "Pendiente de Sen (tendencia)",
    "Spearman (tendencia)",           "Pettitt (cambio)",
    "Wald–Wolfowitz (independencia)", "Autocorrelación de orden 1 (independencia)",
    "Mann–Whitney (homogeneidad)"};

// One check for display, shared by the window's table, the tool's text and the report.
struct CheckRow {
    Check check = Check::MannKendall;
    bool available = false;  // false: verdict holds the reason it could not be made
    std::string figures;     // "S = -1387; Var(S) = 112728,333; Z = -4,128"
    std::string p;           // kPValuePattern ("0,006"), "< 0,001" below 0.0005; empty for
                             // Sen and lag 1
    std::string verdict;
    std::optional<CheckWarning> warning;
};
// The seven rows, in the order of Check: statistics in kStatPattern, counts and U in
// their shortest form, with the given decimal separator.
std::vector<CheckRow> checkRows(const HypothesisChecks& checks, char decimalSeparator);

// The single tests. years: empty for file order, else one per value, strictly increasing.
Result<MannKendallTest> mannKendallTest(const std::vector<double>& values,
                                        const std::vector<int>& years);
Result<SenSlope> senSlope(const std::vector<double>& values, const std::vector<int>& years,
                          double level);
Result<SpearmanTest> spearmanTest(const std::vector<double>& values, const std::vector<int>& years);
Result<PettittTest> pettittTest(const std::vector<double>& values, const std::vector<int>& years);
Result<WaldWolfowitzTest> waldWolfowitzTest(const std::vector<double>& values,
                                            const std::vector<int>& years);
Result<Lag1Autocorrelation> lag1Autocorrelation(const std::vector<double>& values,
                                                const std::vector<int>& years);
// splitYear: the first part's last year (it needs years, and must leave values on both
// sides); empty: the Pettitt change point.
Result<MannWhitneyTest> mannWhitneyTest(const std::vector<double>& values,
                                        const std::vector<int>& years,
                                        std::optional<int> splitYear = std::nullopt);

// All of them; level: of Sen's interval, 0 < level < 1.
HypothesisChecks checkHypotheses(const std::vector<double>& values, const std::vector<int>& years,
                                 double level, std::optional<int> splitYear = std::nullopt);

}  // namespace orvalia
