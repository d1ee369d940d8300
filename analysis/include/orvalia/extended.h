// The extended analysis of a result: the observed data on the chart's scale, the
// confidence limits of every quantile, the goodness of fit of each method with its
// ranking, and the return period of given values.
//
// It runs on a finished AnalysisResult, partial ones included: a method that could
// not be fitted has no distribution, no limits, no fit and no return periods
// (empty optionals, not-a-number values), and the others are given in full.
//
// Everything is a pure function of the result and the options: the bootstrap draws
// its random numbers from std::mt19937_64 seeded with ExtendedOptions::seed, turned
// into uniforms in (0, 1) and into values by the inverse of each distribution's CDF
// in our own code, so the same options give the same figures on every platform and
// standard library. One stream serves all three methods: replicate b takes the
// draws b·(n + 1) to b·(n + 1) + n of the stream, n + 1 exponential spacings whose
// partial sums give its n sorted uniforms, and those uniforms are turned into a
// sample of every method and of every model. Each replicate works in its own
// workspace and leaves its figures under its own index; they are combined in the
// order of the indices. The replicates are shared out over ExtendedOptions::threads
// threads in blocks of consecutive ones, each block drawn from a copy of the stream
// at the block's first draw, so the figures are the same bits with any number of
// threads. In the replicates the Log-Pearson III and SQRT-ET max
// quantiles come from tables of the exact ones, interpolated within 1e-7 (far below
// the bootstrap's own noise); the statistics of the data themselves use the exact
// functions.
//
// Two parametric bootstraps share those uniforms. The goodness of fit draws from
// each method's own fitted distribution and refits by the method's own estimation.
// The confidence limits draw from each method's model (Gumbel: its fitted
// distribution; Log-Pearson III: the logs' mean and deviation with the skew
// corrected for its bias, correctedLogSkew; SQRT-ET max: the distribution with the
// data's mean and Cv, sqrtEtMaxByMoments) and refit each replicate the same way, the
// skew re-estimated every time; the limits are those of the model's quantile, by
// an interval that corrects the estimator's bias (BootstrapInterval).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvalia/analysis.h"
#include "orvalia/distributions.h"
#include "orvalia/lp3.h"

namespace orvalia {

// Plotting positions of the observed data: exceedance q = (m − a) / (n + 1 − 2a)
// for the value of rank m (1 = largest) among n.
enum class PlottingPosition { Weibull, Gringorten, Cunnane, Hazen };
inline constexpr int kPlottingPositionCount = 4;
// Names in machine output and on the command line, in the order of PlottingPosition.
inline constexpr std::array<const char*, kPlottingPositionCount> PlottingPositionKeys = {
    "weibull", "gringorten", "cunnane", "hazen"};
// Names for people, in the same order.
inline constexpr std::array<const char*, kPlottingPositionCount> PlottingPositionNames = {
    "Weibull", "Gringorten", "Cunnane", "Hazen"};
// The constant a: 0 (Weibull), 0.44 (Gringorten), 0.40 (Cunnane), 0.5 (Hazen).
double plottingPositionConstant(PlottingPosition position);
// The plotting position of a name in PlottingPositionKeys; empty for any other text.
std::optional<PlottingPosition> plottingPositionNamed(const std::string& key);

inline constexpr double kDefaultConfidenceLevel = 0.90;
inline constexpr int kDefaultReplicates = 1000;
inline constexpr int kMinReplicates = 100;
inline constexpr int kMaxReplicates = 100000;  // about 20 s for 500 values
inline constexpr std::uint64_t kDefaultSeed = 20240917;

// Where the confidence limits come from: the parametric bootstrap of the models, or
// the published formulas (Gumbel's standard error, the non-central t of the logs
// with the skew taken as known); SQRT-ET max has no formula and keeps the bootstrap.
enum class LimitsMethod { Bootstrap, Formula };
inline constexpr int kLimitsMethodCount = 2;
inline constexpr std::array<const char*, kLimitsMethodCount> LimitsMethodKeys = {"bootstrap",
                                                                                 "formula"};
std::optional<LimitsMethod> limitsMethodNamed(const std::string& key);

// The bootstrap interval from the replicates' quantiles θ*_b and the model's θ̂:
// ByMethod (the default): one rule per method, the one that holds its level on
//   samples of the method's own model: LogStudentized for Log-Pearson III,
//   BiasCorrected for Gumbel and SQRT-ET max;
// BiasCorrected: the percentiles Φ(2z₀ ∓ z) with z₀ = Φ⁻¹(share of θ*_b below θ̂,
//   ties counted half); Basic: 2θ̂ − the (1 ± c)/2 percentiles (of the logarithms
//   for Log-Pearson III and SQRT-ET max); Percentile: the (1 ∓ c)/2 percentiles;
// Studentized (percentile-t): θ̂ − t_(1±c)/2 · se(θ̂), t_b = (θ*_b − θ̂)/se_b, with the
//   standard error of each fit from the formula of its family (Gumbel: the one of
//   the formula limits; Log-Pearson III: the moment estimators' variance of the
//   logarithm's quantile with the skew estimated); SQRT-ET max, which has none,
//   takes BiasCorrected;
// Accelerated (BCa): the percentiles Φ(z₀ + (z₀ ∓ z)/(1 − a·(z₀ ∓ z))), with the
//   acceleration a = Σd³/(6·(Σd²)^1.5), d the jackknife's deviations θ̄ − θ_(i) of the
//   model's estimator refitted to the data without value i (for Log-Pearson III of
//   the quantile's base-10 logarithm, the scale the model is fitted in);
// LogStudentized (Log-Pearson III; the others take BiasCorrected): percentile-t on
//   the base-10 logarithms y_T = ȳ + K·s, each replicate studentised by
//   s_b·√(1 + K_b²/2), the large-sample standard error (times √n) of a quantile of
//   normal logs: it follows the spread's growth with the replicate's deviation and
//   factor, while the skew's own sampling error is left to the replicates. (The
//   spread of the upper quantiles grows with the skew: a sample whose skew came out
//   low draws replicates too narrow above, and the percentile intervals, BC and BCa
//   among them, miss the true flood above far more often than below.)
enum class BootstrapInterval {
    ByMethod,
    BiasCorrected,
    Basic,
    Percentile,
    Studentized,
    Accelerated,
    LogStudentized
};
inline constexpr int kBootstrapIntervalCount = 7;
inline constexpr std::array<const char*, kBootstrapIntervalCount> BootstrapIntervalKeys = {
    "method", "bc", "basic", "percentile", "studentized", "bca", "log-t"};
// The interval a method takes: kind itself, or for ByMethod the method's own rule.
BootstrapInterval intervalOf(BootstrapInterval kind, Method m);

struct ExtendedOptions {
    PlottingPosition plottingPosition = PlottingPosition::Weibull;
    double confidenceLevel = kDefaultConfidenceLevel;  // two-sided, 0 < c < 1
    int replicates = kDefaultReplicates;  // bootstrap replicates B, kMinReplicates..kMaxReplicates
    std::uint64_t seed = kDefaultSeed;
    std::vector<double> values;  // values whose return periods are wanted
    LimitsMethod limitsMethod = LimitsMethod::Bootstrap;
    BootstrapInterval interval = BootstrapInterval::ByMethod;
    // The threads the bootstrap's replicates are shared out over; 0 means every
    // processor this process may use (defaultThreadCount()). It changes no figure.
    unsigned threads = 0;
};

// A Spanish sentence on what is wrong with the options, or empty when they are usable.
std::optional<std::string> checkExtendedOptions(const ExtendedOptions& options);

// Two-sided confidence limits; not-a-number when they cannot be formed.
struct ConfidenceLimits {
    double lower = std::numeric_limits<double>::quiet_NaN();
    double upper = std::numeric_limits<double>::quiet_NaN();
};

// One observed value on the plotting-position scale.
struct ObservedValue {
    double value = 0;
    int rank = 0;  // 1 = largest; equal values get distinct consecutive ranks, in file order
    double exceedance = 0;    // q
    double returnPeriod = 0;  // 1 / q, years
};

// Goodness of fit of one method to the data. The p-values come from a parametric
// bootstrap with refit: B samples of the data's size are drawn from the fitted
// distribution, each is fitted again by the method's own estimation, and a p-value
// is (1 + the number of replicates whose statistic fits as badly or worse) / (1 +
// the number of replicates used). Replicates that cannot be fitted are left out.
struct FitStatistics {
    double ks = 0;  // Kolmogorov–Smirnov D
    double ksP = 0;
    double ad = 0;        // Anderson–Darling A²; +infinity when a value lies outside the
    double adP = 0;       //   distribution's range (possible for Log-Pearson III), p then 0
    double ppcc = 0;      // correlation of the sorted values (log10 for Log-Pearson III) with
    double ppccP = 0;     //   the fitted quantiles at the plotting positions' 1 − q
    double chi2 = 0;      // chi-square over chi2Classes classes of equal probability
    int chi2Classes = 0;  // k = max(5, ⌊2·n^0.4⌋)
    int chi2DegreesOfFreedom = 0;  // k − 1 − the method's number of parameters
    double chi2P = 0;              // by the bootstrap
    double chi2AsymptoticP = 0;    // from the chi-square distribution: approximate
    double rankValue = 0;          // the ranking criterion (kRankCriterionKey)
    int rank = 0;                  // 1 = smallest rankValue among the fitted methods
};

// The ranking criterion: Akaike's information criterion of the maximum-likelihood
// fit of each method's family (fitEv1Ml, likelihood_fits.h), AIC = 2k − 2·Σ ln f(x_i), k its
// number of parameters (2, 3, 2); smaller is better, +infinity when a value lies
// outside the fit's range. Each family is judged at its own best parameters, and the
// term 2k weighs a third parameter against the fit it buys, which A² does not.
inline constexpr const char* kRankCriterionKey = "aic";
inline constexpr const char* kRankCriterionName = "AIC";

// Ranks 1.. of the values taking part (ranked[i]), smallest first, not-a-number
// last; equal values keep their order. 0 for a value not taking part.
std::vector<int> ranksSmallestFirst(const std::vector<double>& values,
                                    const std::vector<bool>& ranked);

// Ranks 1.. of the fitted methods by a criterion, as ranksSmallestFirst. 0 for a
// method not fitted.
std::array<int, kMethodCount> rankByCriterion(const std::array<double, kMethodCount>& values,
                                              const std::array<bool, kMethodCount>& fitted);

// What the extended analysis gives for one fitted method.
struct MethodExtended {
    // Limits at the nine return periods, row r for ReturnPeriods[r].
    // Bootstrap: those of the model's quantile, by options.interval over the used
    // replicates (percentiles by linear interpolation between order statistics).
    // Formula: Gumbel x_T ∓ z·s·√(1 + 1.1396K + 1.1K²)/√n, K = (x_T − x̄)/s, around
    // the table's quantile; Log-Pearson III the normal approximation of the
    // non-central t with the table factor K, not-a-number where
    // a = 1 − z²/(2(n − 1)) ≤ 0; SQRT-ET max the bootstrap.
    // A lower limit below 0 is given as 0 (the data are all positive), with a warning.
    std::array<ConfidenceLimits, kPeriodCount> limits{};
    FitStatistics fit;
    int usedReplicates = 0;
    // Bootstrap samples that could not be fitted by the method (Log-Pearson III: skew
    // of the logs below −3 or no spread; SQRT-ET max: Cv at or below 0.19 or
    // parameters that are not finite); they are left out of the p-values.
    int rejectedReplicates = 0;
    // The same for the limits' replicates (SQRT-ET max: a Cv beyond the moment table).
    int usedLimitReplicates = 0;
};

// What the extended analysis tells about figures that cannot be taken at face value.
struct ExtendedWarning {
    enum class Kind {
        ValueOutsideRange,      // values: the data outside the fitted distribution's range
        LowerLimitClipped,      // rows: the periods whose lower limit was below 0
        LimitsWithheld,         // no limits; reason: why
        EstimateOutsideLimits,  // rows, values: the table's estimates; excess: by how much
    };
    Kind kind = Kind::ValueOutsideRange;
    Method method = kGumbel;
    std::vector<double> values;
    std::vector<int> rows;  // indices into ReturnPeriods
    // EstimateOutsideLimits, per row: (estimate − the nearer limit) / that limit,
    // negative below the lower limit, positive above the upper one.
    std::vector<double> excess;
    std::string reason;  // LimitsWithheld, Spanish
};
// "value-outside-range", "lower-limit-clipped", "limits-withheld",
// "estimate-outside-limits", and the Spanish sentence.
const char* warningCode(ExtendedWarning::Kind kind);
std::string describe(const ExtendedWarning& warning, char decimalSeparator);

// Return periods of one value, by method: the T whose quantile on the method's curve
// is the value (1 / (1 − F(x)) for Gumbel and SQRT-ET max, the inverse of
// Lp3FactorCurve for Log-Pearson III); +infinity where the value lies at or beyond a
// bounded distribution's upper end or the period is beyond the range of a double,
// not-a-number for a missing method.
struct ValueReturnPeriods {
    double value = 0;
    std::array<double, kMethodCount> returnPeriod{};
};

struct ExtendedResult {
    // The analysis these figures were made from, kept whole so that whoever shows
    // them needs nothing beside them.
    AnalysisResult analysis;
    ExtendedOptions options;
    double z = 0;  // standard normal quantile at (1 + c)/2

    // The methods' own distributions, as the results table forms them.
    std::optional<GumbelDistribution> gumbel;
    std::optional<LogPearson3Distribution> lpiii;
    std::optional<SqrtEtMaxDistribution> sqrtEtMax;
    // The Log-Pearson III curve of the results table at any return period.
    std::optional<Lp3FactorCurve> lpiiiCurve;
    // The models of the limits and of the ranking (Gumbel's is gumbel); empty where
    // the model cannot be formed (SQRT-ET max: a Cv beyond the moment table).
    std::optional<LogPearson3Distribution> lpiiiModel;
    std::optional<SqrtEtMaxDistribution> sqrtEtMaxModel;

    std::vector<ObservedValue> observed;  // by rank, largest first
    std::array<std::optional<MethodExtended>, kMethodCount> methods;
    std::vector<ValueReturnPeriods> values;  // in the order of options.values

    // The refitted models of the limits' replicates that were used, in the order of
    // the replicates, kept so that the limits at any other return period need no
    // new sampling.
    std::vector<GumbelDistribution> gumbelReplicates;
    std::vector<LogPearson3Distribution> lpiiiReplicates;
    std::vector<SqrtEtParameters> sqrtEtReplicates;
    // The models refitted to the data without one value each (the jackknife), in the
    // order of the sorted values, for the accelerated interval.
    std::vector<GumbelDistribution> gumbelJackknife;
    std::vector<LogPearson3Distribution> lpiiiJackknife;
    std::vector<SqrtEtMaxDistribution> sqrtEtJackknife;

    std::vector<ExtendedWarning> warnings;

    bool available(Method m) const { return methods[m].has_value(); }
};

// Progress and cancelling, for a run in a worker thread. report(done, total) is
// called after blocks of replicates (at most about a hundred times, and once at the
// end with done = total) from whichever of the run's threads finished the block:
// never from two threads at once, and with done never falling. cancel is read
// before each replicate, by every thread of the run.
struct ExtendedProgress {
    std::function<void(int done, int total)> report;
    const std::atomic<bool>* cancel = nullptr;
};

// Why analyzeExtended gave no result.
struct ExtendedStop {
    enum class Kind { Cancelled, BadOptions };
    Kind kind = Kind::Cancelled;
    std::string message;  // Spanish
};

// The whole extended analysis of a result.
Result<ExtendedResult, ExtendedStop> analyzeExtended(const AnalysisResult& result,
                                                     const ExtendedOptions& options,
                                                     const ExtendedProgress& progress = {});

// The reverse query: the quantile of each method at any return period T > 1 with its
// limits at the same level. At one of the nine return periods it gives exactly the
// results table's quantile and limits; elsewhere the Gumbel formula, the
// Log-Pearson III curve (Lp3FactorCurve) and the exact SQRT-ET max quantile, with the
// limits formed the same way (the bootstrap's from the kept replicates, a lower limit
// below 0 given as 0). Not-a-number for a missing method or a T not above 1.
struct QuantileEstimate {
    double quantile = std::numeric_limits<double>::quiet_NaN();
    ConfidenceLimits limits;
};
std::array<QuantileEstimate, kMethodCount> quantilesAt(const ExtendedResult& extended,
                                                       double returnPeriod);

// quantilesAt at many return periods at once, for drawing the curves and bands: the
// same quantiles, and the same limits at the nine return periods and wherever they
// come from a formula; elsewhere the bootstrap's limits take the replicates'
// Log-Pearson III factors interpolated between exact ones on a grid of skews and their
// SQRT-ET max roots from a table by level, as the bootstrap itself does (within about
// 1e-7 of the exact limits: far below a pixel). Never for a figure shown as a number.
// The work is shared out over `threads` threads (0: every core), with the same figures
// for any number.
std::vector<std::array<QuantileEstimate, kMethodCount>> drawnQuantilesAt(
    const ExtendedResult& extended, const std::vector<double>& returnPeriods, unsigned threads = 1);

// Return periods of any value by each method, as in ExtendedResult::values: the
// inverse of the curve whose quantiles are shown (Log-Pearson III: of lpiiiCurve).
ValueReturnPeriods returnPeriodsOf(const ExtendedResult& extended, double value);

// Display of the extended figures, shared by the window and the command line: the
// limits and the values in the pattern of the quantiles (kQuantilePattern), the
// statistics, p-values and exceedances in these:
inline constexpr std::string_view kFitStatisticPattern = "0.0000";  // D, A², PPCC, chi²
inline constexpr std::string_view kPValuePattern = "0.000";
inline constexpr std::string_view kExceedancePattern = "0.0000";
// Where the limits come from, in Spanish words for a sentence: the published
// formulas or the parametric bootstrap with the interval of each method.
std::string limitsOrigin(const ExtendedOptions& options);

// A return period in years: "#0.00" up to a million years, "> 1000000" beyond it,
// +infinity included, and empty for not-a-number (a missing method).
std::string returnPeriodText(double years, char decimalSeparator);

}  // namespace orvalia
