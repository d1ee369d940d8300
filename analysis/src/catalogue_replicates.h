// The catalogue's parametric bootstrap, one replicate at a time and one entry at a
// time, written for speed.
//
// Every family in Hosking's form is a transform of a fixed variable (Gumbel,
// logistic, normal, exponential) of the probability, so a replicate's sorted
// uniforms are turned into those variables once and every entry draws its sample
// from them with one exponential per value; the plotting probabilities' variables,
// the same for every replicate, are computed once for all. Those draws are the bits
// of the entries' own quantile functions. The Pearson III entry draws through a
// table of its frequency factor by normal score and takes its probability-plot
// scores from a table of frequency factors by skew (both within 1e-7 of the exact
// factors); the published SQRT-ET form's through a table of its root by level (within
// 1e-9). A refit's quantiles at a few fixed probabilities (the return periods') take the
// same forms at those probabilities' variables, computed once: the entries' own formulas,
// Pearson III's factors from the same table by skew and the published SQRT-ET's roots
// from the same table by level. The fit statistics come from each family's CDF and both tails
// computed together in closed form, each step over the whole replicate at once (the elementary
// functions of arrays in vector_math.h), A²'s sums of their logarithms from running products
// (LogProducts) where the logarithm is not itself a step of the CDF. Entries with no family here go
// through their own quantile, CDF and survival functions.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "fast_quantiles.h"
#include "orvalia/catalogue.h"
#include "pearson3.h"

namespace orvalia::detail {

// The statistics of a sorted sample against a fitted entry: KS D, A² (+infinity
// where a value lies outside the range) and the correlation of the values with the
// fitted quantiles at the plotting probabilities.
struct CatalogueStatistics {
    double ks = 0;
    double ad = 0;
    double ppcc = 0;
};

// The statistics through the entry's own CDF, survival and quantile functions.
CatalogueStatistics exactStatistics(const CatalogueEntry& entry, const Parameters& p,
                                    const std::vector<double>& sorted,
                                    const std::vector<double>& probabilities,
                                    std::vector<double>& scores);

// Σ ln xᵢ and Σ (n − i)·ln xᵢ over x₀ … x_{n−1} in [0, 1] added in order, with two
// logarithms at the end in place of one a value: the running products Pᵢ = x₀⋯xᵢ and
// Q = P₀⋯P_{n−1} (ln Q is the weighted sum), each held as a factor in [2⁻⁵⁰⁰, 1] and a
// power of two. A 0 makes both sums −infinity and a not-a-number both not-a-number.
class LogProducts {
public:
    void add(double x) {
        if (!(x > 0)) {
            if (x == 0)
                zero_ = true;
            else
                nan_ = true;
            return;
        }
        while (x < kSmall) {  // exact: a scaling by a power of two
            x *= kLarge;
            logP2_ -= kShift;
        }
        p_ *= x;
        if (p_ < kSmall) {
            p_ *= kLarge;
            logP2_ -= kShift;
        }
        q_ *= p_;
        logQ2_ += logP2_;
        if (q_ < kSmall) {
            q_ *= kLarge;
            logQ2_ -= kShift;
        }
    }
    // Σ ln xᵢ.
    double sum() const { return finished(p_, logP2_); }
    // Σ (n − i)·ln xᵢ.
    double weightedSum() const { return finished(q_, logQ2_); }

private:
    static constexpr int kShift = 500;
    static constexpr double kSmall = 0x1p-500;
    static constexpr double kLarge = 0x1p+500;
    double finished(double factor, long long log2) const {
        if (nan_) return std::numeric_limits<double>::quiet_NaN();
        if (zero_) return -std::numeric_limits<double>::infinity();
        return std::log(factor) + static_cast<double>(log2) * 0.69314718055994530942;
    }
    double p_ = 1, q_ = 1;
    long long logP2_ = 0, logQ2_ = 0;
    bool zero_ = false, nan_ = false;
};

// The variables that the families are transforms of, at a set of probabilities p in
// (0, 1); only those asked for are filled.
struct Variates {
    bool gumbelWanted = false, logisticWanted = false, normalWanted = false,
         exponentialWanted = false;
    std::vector<double> gumbel;       // −ln(−ln p)
    std::vector<double> gumbelExp;    // −ln p = e^(−gumbel)
    std::vector<double> logistic;     // ln p − ln(1 − p)
    std::vector<double> normal;       // Φ⁻¹(p)
    std::vector<double> exponential;  // −ln(1 − p)
    void fill(const std::vector<double>& p);
};

// The published SQRT-ET quantile in the variable t = √(αx): the root t ≥ 0 of
// ln(1 + t) − t = level, with level = ln(−ln p) − ln κ; 0 for a level at or above 0
// (p at or below F(0) = e^(−κ)). The root is a smooth function of s = √(−level), so it
// is interpolated in s (cubic Hermite of exact roots and slopes at steps of 1/128) up to
// s = kReach, and found exactly beyond.
class SqrtEtPublishedRoot {
public:
    static constexpr double kReach = 8;
    SqrtEtPublishedRoot();
    double operator()(double level) const;
    static double exact(double level);

private:
    HermiteTable table_;
};

// Both tails of the standardised Pearson III at one skew (F and 1 − F at a frequency
// factor), each within some 1e-13 of itself in its own tail, for a replicate's values:
// the regularised incomplete gamma of shape a = 4/skew² by its series below a + 1 and by
// its continued fraction above, with ln Γ(a + 1) taken once for the skew. Where the
// shape is large (Temme's expansion) or the skew that of the normal, and at the edges of
// the support, the program's own Pearson III.
class Pearson3Tails {
public:
    explicit Pearson3Tails(double skew);
    void operator()(double k, double& f, double& s) const;
    // The same at every factor k[i] into f[i] and s[i], the prefactors' logarithms and
    // exponentials taken together (vector_math.h).
    void operator()(const std::vector<double>& k, std::vector<double>& f,
                    std::vector<double>& s) const;

private:
    // From x = a ± k·√a in the quick range and the prefactor x^a·e^(−x)/Γ(a + 1).
    void tails(double x, double prefix, double& f, double& s) const;
    Pearson3 exact_;
    bool quick_ = false;
    double a_ = 0, rootA_ = 0, sign_ = 1, logGammaA1_ = 0;
};

// The published SQRT-ET form's fit by its Cv polynomials from the mean and the
// (population) coefficient of variation: the estimate of the catalogue's Cv entry.
Result<CatalogueFit, FitUnavailable> sqrtEtCvFit(double mean, double coefVariation);

// One bootstrapped entry, at the parameters of the data's own fit, with the plotting
// probabilities of its statistics and the probabilities of its quantiles. Its functions
// may be called from several threads at once.
class EntryReplicates {
public:
    EntryReplicates(const CatalogueEntry& entry, const Parameters& fitted,
                    const std::vector<double>& probabilities,
                    std::vector<double> quantileProbabilities = {});
    EntryReplicates(const EntryReplicates&) = delete;
    EntryReplicates& operator=(const EntryReplicates&) = delete;
    EntryReplicates(EntryReplicates&&) = default;

    // Asks for the variables this entry draws from.
    void want(Variates& v) const;

    // The replicate's sample of the fitted distribution at its sorted uniforms u, whose
    // variables are v; false where a value is not finite.
    bool draw(const std::vector<double>& u, const Variates& v, std::vector<double>& values) const;

    // The entry's estimate from a replicate's sample (sorted here if it is not). Where
    // drawnAt holds the variables that draw gave the sample from, a likelihood search
    // takes its first step from them (the sample then being drawn from the data's fit
    // itself).
    Result<CatalogueFit, FitUnavailable> refit(std::vector<double>& values,
                                               const Variates* drawnAt = nullptr) const;

    // The statistics of the sorted replicate at its refitted parameters q; plotting
    // holds the variables of the plotting probabilities given at construction.
    CatalogueStatistics statistics(const Parameters& q, const std::vector<double>& sorted,
                                   const Variates& plotting, std::vector<double>& scores) const;

    // The quantiles of a refit's parameters q at the quantile probabilities, in their
    // order, into out.
    void quantiles(const Parameters& q, double* out) const;

    enum class Family { Gev, Ev1, Glo, Gno, Pe3, Gpa, Wei, SqrtEt, Other };

private:
    // The variable of v that this entry's quantile function is a transform of (none for
    // the entries without one).
    const std::vector<double>* variableIn(const Variates& v) const;
    // The quantiles at parameters p of the variables w[0..n), by the closed forms of the
    // families that have one (the bits of the entries' own quantile functions); false for
    // Pearson III and the others, which each caller takes its own way.
    bool closedFormQuantiles(const Parameters& p, const double* w, std::size_t n,
                             double* out) const;

    const CatalogueEntry* entry_;
    Family family_;
    bool lmoments_;  // refitted by L-moments
    Parameters fitted_;
    const std::vector<double>* probabilities_;
    std::vector<double> quantileProbabilities_;
    Variates quantileVariates_;  // the variables at the quantile probabilities
    std::optional<Pearson3ByNormalScore> pe3Draws_;
    std::optional<SqrtEtPublishedRoot> sqrtEtRoot_;
    // Pearson III's factors at the plotting probabilities, then at the quantile ones.
    std::unique_ptr<FrequencyFactorsBySkew> pe3Factors_;
};

}  // namespace orvalia::detail
