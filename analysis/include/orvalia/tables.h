// Constant tables of the frequency analysis. They are typed in exactly as the
// hydrological references list them, odd-looking values included.
#pragma once

#include <array>

namespace orvalia {

inline constexpr int kPeriodCount = 9;

// Return periods in years; row r of the results grid belongs to ReturnPeriods[r].
inline constexpr std::array<double, kPeriodCount> ReturnPeriods = {2,   5,   10,  25,  50,
                                                                   100, 200, 500, 1000};

// Texts of the return-period column of the grid.
inline constexpr std::array<const char*, kPeriodCount> ReturnPeriodTexts = {
    "2", "5", "10", "25", "50", "100", "200", "500", "1000"};

// Mean (yn) and standard deviation (sigmaN) of the Gumbel reduced variate expected
// in a sample of n values. Index n holds the size n for n = 10..100; index 101
// holds the size 250 and index 102 the size 500. Other slots are 0 and unused.
struct GumbelReducedColumns {
    std::array<double, 111> yn;
    std::array<double, 111> sigmaN;
};
extern const GumbelReducedColumns GumbelReducedTable;
inline constexpr int kGumbelIndex250 = 101;
inline constexpr int kGumbelIndex500 = 102;

// Log-Pearson III frequency factors: 34 rows of {skew, K(2) .. K(1000)}.
// Row 0 is all zeros and serves the interpolation above the highest skew (3.0).
inline constexpr int kLp3Rows = 34;
extern const std::array<std::array<double, 10>, kLp3Rows> Lp3FrequencyTable;

// SQRT-ET max coefficient tables, [class 0..3][term 0..7]; term 0 and class 0 are zero.
// A gives ln kappa as a polynomial in ln Cv, B gives ln G as a polynomial in ln kappa.
struct SqrtEtCoefficientTables {
    std::array<std::array<double, 8>, 4> A;
    std::array<std::array<double, 8>, 4> B;
};
extern const SqrtEtCoefficientTables SqrtEtCoefficients;

}  // namespace orvalia
