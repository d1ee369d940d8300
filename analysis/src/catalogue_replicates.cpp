#include "catalogue_replicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bootstrap.h"
#include "hosking.h"
#include "math_policy.h"
#include "orvalia/lmoment_fits.h"
#include "orvalia/lmoments.h"
#include "orvalia/ml_fits.h"
#include "pearson3.h"
#include "solve.h"
#include "vector_math.h"

namespace orvalia::detail {

namespace {

using Family = EntryReplicates::Family;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The skews over which the Pearson III tables are checked against the exact factors;
// beyond them the exact quantile is used.
constexpr double kLowestTableSkew = -3;
constexpr double kHighestTableSkew = 6;
bool inTables(double skew) { return skew >= kLowestTableSkew && skew <= kHighestTableSkew; }

Family familyOf(const CatalogueEntry& entry) {
    const char* d = entry.distribution;
    if (std::strcmp(d, "gev") == 0) return Family::Gev;
    if (std::strcmp(d, "ev1") == 0) return Family::Ev1;
    if (std::strcmp(d, "glo") == 0) return Family::Glo;
    if (std::strcmp(d, "gno") == 0) return Family::Gno;
    if (std::strcmp(d, "pe3") == 0) return Family::Pe3;
    if (std::strcmp(d, "gpa") == 0) return Family::Gpa;
    if (std::strcmp(d, "wei") == 0) return Family::Wei;
    if (std::strcmp(d, "sqrtet") == 0) return Family::SqrtEt;
    return Family::Other;
}

// KS D and A² of a sorted sample from its CDF and the logarithms of both tails at
// each value: tails(x, f, logF, logS).
template <typename Tails>
CatalogueStatistics fromTails(const std::vector<double>& sorted, Tails tails) {
    const int n = static_cast<int>(sorted.size());
    const double nn = n;
    CatalogueStatistics st;
    double adSum = 0;
    for (int i = 0; i < n; ++i) {
        double f = 0, logF = 0, logS = 0;
        tails(sorted[i], f, logF, logS);
        st.ks = std::max({st.ks, (i + 1) / nn - f, f - i / nn});
        adSum += (2 * i + 1) * logF + (2 * (n - i) - 1) * logS;
    }
    st.ad = -nn - adSum / nn;
    if (std::isnan(st.ad)) st.ad = kInf;
    return st;
}

// What a family's tails give at a value: each tail as its probability, whose logarithm
// A² takes from running products, or as its logarithm where that is a step of the CDF.
enum class TailForm { Probability, Logarithm };

// KS D and A² as fromTails does, from each value's F and its tails in their forms:
// lower[i] ln F or F and upper[i] ln(1 − F) or 1 − F. With the weights 2i + 1 and
// 2(n − i) − 1, Σ(2i + 1)·ln Fᵢ = (2n + 1)·Σ ln Fᵢ − 2·Σ(n − i)·ln Fᵢ and
// Σ(2(n − i) − 1)·ln Sᵢ = 2·Σ(n − i)·ln Sᵢ − Σ ln Sᵢ.
template <TailForm Lower, TailForm Upper>
CatalogueStatistics fromTailForms(const std::vector<double>& f, const std::vector<double>& lower,
                                  const std::vector<double>& upper) {
    const int n = static_cast<int>(f.size());
    const double nn = n;
    CatalogueStatistics st;
    double lowerSum = 0, upperSum = 0;  // the weighted sums of the logarithms given
    LogProducts lowerProducts, upperProducts;
    for (int i = 0; i < n; ++i) {
        st.ks = std::max({st.ks, (i + 1) / nn - f[i], f[i] - i / nn});
        if constexpr (Lower == TailForm::Logarithm)
            lowerSum += (2 * i + 1) * lower[i];
        else
            lowerProducts.add(lower[i]);
        if constexpr (Upper == TailForm::Logarithm)
            upperSum += (2 * (n - i) - 1) * upper[i];
        else
            upperProducts.add(upper[i]);
    }
    if constexpr (Lower == TailForm::Probability)
        lowerSum = (2 * nn + 1) * lowerProducts.sum() - 2 * lowerProducts.weightedSum();
    if constexpr (Upper == TailForm::Probability)
        upperSum = 2 * upperProducts.weightedSum() - upperProducts.sum();
    st.ad = -nn - (lowerSum + upperSum) / nn;
    if (std::isnan(st.ad)) st.ad = kInf;
    return st;
}

// The working arrays of one thread's statistics, each of the replicate's length.
struct StatisticsArrays {
    std::vector<double> f, lower, upper, work;
};

StatisticsArrays& statisticsArrays(std::size_t n) {
    thread_local StatisticsArrays a;
    a.f.resize(n);
    a.lower.resize(n);
    a.upper.resize(n);
    a.work.resize(n);
    return a;
}

// Hosking's y((x − ξ)/α, k) = −ln(1 − k·z)/k of every value into y, as hoskingY gives it
// (±infinity beyond a bound), the logarithms taken together.
void hoskingYs(const std::vector<double>& x, double xi, double alpha, double k,
               std::vector<double>& y) {
    const std::size_t n = x.size();
    if (k == 0) {
        for (std::size_t i = 0; i < n; ++i) y[i] = (x[i] - xi) / alpha;
        return;
    }
    // At and beyond a bound 1 − k·z ≤ 0: ln 0 = −infinity makes y +infinity above an
    // upper bound (k > 0) and −infinity below a lower one (k < 0).
    for (std::size_t i = 0; i < n; ++i) y[i] = std::max(-k * ((x[i] - xi) / alpha), -1.0);
    log1pOf(y.data(), y.data(), n);
    for (std::size_t i = 0; i < n; ++i) y[i] = -y[i] / k;
}

constexpr TailForm kProbability = TailForm::Probability;
constexpr TailForm kLogarithm = TailForm::Logarithm;

// The quantiles ξ + α·g(w, k) of a family in Hosking's form at its variables w.
// The same quantiles for the probability-plot scores, the exponentials taken together.
void hoskingScores(const Parameters& p, const std::vector<double>& w, std::vector<double>& out) {
    const std::size_t n = w.size();
    out.resize(n);
    const double xi = p[0], alpha = p[1], k = p[2];
    if (k == 0) {
        for (std::size_t i = 0; i < n; ++i) out[i] = xi + alpha * w[i];
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = -k * w[i];
    expm1Of(out.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i) out[i] = xi + alpha * (-out[i] / k);
}

template <typename D>
Result<CatalogueFit, FitUnavailable> hoskingFit(const Result<D, FitUnavailable>& r) {
    if (!r) return r.error();
    const D& d = r.value();
    return CatalogueFit{{d.location(), d.scale(), d.shape()}, {}};
}

constexpr double kRootStep = 1.0 / 128;

// The shapes below which the replicates' Pearson III tails come from the incomplete
// gamma's series and continued fraction (both need some √a·9 terms near x = a).
constexpr double kQuickGammaShape = 200;

// The SQRT-ET published quantiles t²/α at Gumbel variates w (level −w − ln κ).
void sqrtEtQuantiles(const SqrtEtPublishedRoot& root, const Parameters& p, const double* w,
                     std::size_t n, double* out) {
    const double logKappa = std::log(p[0]);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = root(-w[i] - logKappa);
        out[i] = t * t / p[1];
    }
}

void sqrtEtQuantiles(const SqrtEtPublishedRoot& root, const Parameters& p,
                     const std::vector<double>& w, std::vector<double>& out) {
    out.resize(w.size());
    sqrtEtQuantiles(root, p, w.data(), w.size(), out.data());
}

}  // namespace

double SqrtEtPublishedRoot::exact(double level) {
    if (!(level < 0)) return std::isnan(level) ? level : 0;
    // ln(1 + t) − t falls from 0 with slope −t/(1 + t); near 0 it is −t²/2 + t³/3 − …,
    // summed as a series there, where the difference would lose its digits.
    auto h = [level](double t) {
        double value = 0;
        if (t < 0.1) {
            double power = t * t;
            for (int j = 2; j <= 17; ++j) {
                value += (j % 2 == 0 ? -power : power) / j;
                power *= t;
            }
        } else {
            value = std::log1p(t) - t;
        }
        return std::make_pair(value - level, -t / (1 + t));
    };
    const double s = std::sqrt(-level);
    double high = 2 * s + 2 * s * s;
    while (!(h(high).first < 0)) high *= 2;
    const double guess = s < 1 ? std::sqrt(2.0) * s : -level + std::log1p(-level);
    return newtonInBracket(h, std::clamp(guess, 0.0, high), 0.0, high);
}

SqrtEtPublishedRoot::SqrtEtPublishedRoot()
    : table_([] {
          const int steps = static_cast<int>(kReach / kRootStep);
          std::vector<double> t(steps + 1), slope(steps + 1);
          t[0] = 0;
          slope[0] = std::sqrt(2.0);  // t ≈ √2·s near 0
          for (int i = 1; i <= steps; ++i) {
              const double s = i * kRootStep;
              t[i] = exact(-s * s);
              // From ln(1 + t) − t = −s²: dt/ds = 2s(1 + t)/t.
              slope[i] = 2 * s * (1 + t[i]) / t[i];
          }
          return HermiteTable(std::move(t), std::move(slope), 0.0, kRootStep);
      }()) {}

double SqrtEtPublishedRoot::operator()(double level) const {
    if (!(level < 0)) return std::isnan(level) ? level : 0;
    const double s = std::sqrt(-level);
    return s < kReach ? table_(s) : exact(level);
}

Pearson3Tails::Pearson3Tails(double skew) : exact_(skew) {
    if (exact_.isNormal()) return;
    a_ = 4 / (skew * skew);
    if (!(a_ < kQuickGammaShape)) return;
    quick_ = true;
    rootA_ = 2 / std::fabs(skew);
    sign_ = skew > 0 ? 1 : -1;
    logGammaA1_ = boost::math::lgamma(a_ + 1, MathPolicy());
}

void Pearson3Tails::operator()(double k, double& f, double& s) const {
    const double x = a_ + sign_ * k * rootA_;
    if (!quick_ || !(x > 0) || !std::isfinite(x)) {
        exact_.cdfAndSurvival(k, f, s);
        return;
    }
    // x^a·e^(−x)/Γ(a + 1).
    tails(x, std::exp(a_ * std::log(x) - x - logGammaA1_), f, s);
}

void Pearson3Tails::operator()(const std::vector<double>& k, std::vector<double>& f,
                               std::vector<double>& s) const {
    const std::size_t n = k.size();
    f.resize(n);
    s.resize(n);
    if (!quick_) {
        for (std::size_t i = 0; i < n; ++i) exact_.cdfAndSurvival(k[i], f[i], s[i]);
        return;
    }
    // x = a ± k·√a of every value into f, the prefactor x^a·e^(−x)/Γ(a + 1) into s (from
    // x = 1 for the values out of reach, which go through the program's own Pearson III).
    for (std::size_t i = 0; i < n; ++i) {
        f[i] = a_ + sign_ * k[i] * rootA_;
        s[i] = f[i] > 0 && std::isfinite(f[i]) ? f[i] : 1;
    }
    logOf(s.data(), s.data(), n);
    for (std::size_t i = 0; i < n; ++i) s[i] = a_ * s[i] - f[i] - logGammaA1_;
    expOf(s.data(), s.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = f[i];
        if (x > 0 && std::isfinite(x))
            tails(x, s[i], f[i], s[i]);
        else
            exact_.cdfAndSurvival(k[i], f[i], s[i]);
    }
}

void Pearson3Tails::tails(double x, double prefix, double& f, double& s) const {
    double lower = 0, upper = 0;  // P(a, x), Q(a, x)
    if (x < a_ + 1) {
        // P = prefix·Σ xⁿ/((a + 1)…(a + n)); its terms fall once n passes x − a.
        double term = 1, sum = 1;
        for (int n = 1; n < 2000; ++n) {
            term *= x / (a_ + n);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        lower = prefix * sum;
        upper = 1 - lower;
    } else {
        // Q = a·prefix / (x + 1 − a − 1·(1 − a)/(x + 3 − a − 2·(2 − a)/(x + 5 − a − …))),
        // by Lentz's method.
        constexpr double kTiny = 1e-300;
        double b = x + 1 - a_;
        double c = 1 / kTiny, d = 1 / b, h = d;
        for (int i = 1; i < 2000; ++i) {
            const double an = -i * (i - a_);
            b += 2;
            d = an * d + b;
            if (std::fabs(d) < kTiny) d = kTiny;
            c = b + an / c;
            if (std::fabs(c) < kTiny) c = kTiny;
            d = 1 / d;
            const double delta = d * c;
            h *= delta;
            if (std::fabs(delta - 1) < 1e-16) break;
        }
        upper = a_ * prefix * h;
        lower = 1 - upper;
    }
    f = sign_ > 0 ? lower : upper;
    s = sign_ > 0 ? upper : lower;
}

CatalogueStatistics exactStatistics(const CatalogueEntry& entry, const Parameters& p,
                                    const std::vector<double>& sorted,
                                    const std::vector<double>& probabilities,
                                    std::vector<double>& scores) {
    CatalogueStatistics st =
        fromTails(sorted, [&](double x, double& f, double& logF, double& logS) {
            // 1 − F keeps its digits below the median; above it the entry's own survival.
            f = entry.cdf(p, x);
            const double s = f < 0.5 ? 1 - f : entry.survival(p, x);
            logF = std::log(f);
            logS = std::log(s);
        });
    const int n = static_cast<int>(sorted.size());
    scores.resize(n);
    for (int i = 0; i < n; ++i) scores[i] = entry.quantile(p, probabilities[i]);
    st.ppcc = correlation(sorted, scores);
    return st;
}

void Variates::fill(const std::vector<double>& p) {
    const std::size_t n = p.size();
    // ln p and ln(1 − p), each taken once for the variables that share them.
    if (gumbelWanted) {
        gumbel.resize(n);
        gumbelExp.resize(n);
    }
    if (logisticWanted) logistic.resize(n);
    if (exponentialWanted) exponential.resize(n);
    if (gumbelWanted || logisticWanted || exponentialWanted) {
        for (std::size_t i = 0; i < n; ++i) {
            const double logP = gumbelWanted || logisticWanted ? std::log(p[i]) : 0;
            const double logQ = logisticWanted || exponentialWanted ? std::log1p(-p[i]) : 0;
            if (gumbelWanted) {
                gumbel[i] = -std::log(-logP);
                gumbelExp[i] = -logP;
            }
            if (logisticWanted) logistic[i] = logP - logQ;
            if (exponentialWanted) exponential[i] = -logQ;
        }
    }
    if (normalWanted) {
        normal.resize(n);
        for (std::size_t i = 0; i < n; ++i) normal[i] = boost::math::quantile(Normal(), p[i]);
    }
}

EntryReplicates::EntryReplicates(const CatalogueEntry& entry, const Parameters& fitted,
                                 const std::vector<double>& probabilities,
                                 std::vector<double> quantileProbabilities)
    : entry_(&entry),
      family_(familyOf(entry)),
      lmoments_(std::strcmp(entry.estimator, "lmoments") == 0),
      fitted_(fitted),
      probabilities_(&probabilities),
      quantileProbabilities_(std::move(quantileProbabilities)) {
    if (family_ == Family::SqrtEt) sqrtEtRoot_.emplace();
    if (family_ == Family::Pe3) {
        if (inTables(fitted[2])) pe3Draws_.emplace(fitted[2]);
        // One table for both: a grid skew's factors are computed together.
        std::vector<double> all = probabilities;
        all.insert(all.end(), quantileProbabilities_.begin(), quantileProbabilities_.end());
        pe3Factors_ = std::make_unique<FrequencyFactorsBySkew>(std::move(all));
    }
    want(quantileVariates_);
    quantileVariates_.fill(quantileProbabilities_);
}

const std::vector<double>* EntryReplicates::variableIn(const Variates& v) const {
    switch (family_) {
        case Family::Gev:
        case Family::Ev1:
        case Family::SqrtEt:
            return &v.gumbel;
        case Family::Glo:
            return &v.logistic;
        case Family::Gno:
        case Family::Pe3:
            return &v.normal;
        case Family::Gpa:
        case Family::Wei:
            return &v.exponential;
        case Family::Other:
            break;
    }
    return nullptr;
}

void EntryReplicates::want(Variates& v) const {
    const std::vector<double>* variable = variableIn(v);
    if (variable == &v.gumbel) v.gumbelWanted = true;
    if (variable == &v.logistic) v.logisticWanted = true;
    if (variable == &v.normal) v.normalWanted = true;
    if (variable == &v.exponential) v.exponentialWanted = true;
}

bool EntryReplicates::closedFormQuantiles(const Parameters& p, const double* w, std::size_t n,
                                          double* out) const {
    const double xi = p[0], alpha = p[1], k = p[2];
    switch (family_) {
        case Family::Gev:
        case Family::Glo:
        case Family::Gno:
        case Family::Gpa:
            for (std::size_t i = 0; i < n; ++i) out[i] = xi + alpha * hoskingG(w[i], k);
            return true;
        case Family::Ev1:
            for (std::size_t i = 0; i < n; ++i) out[i] = xi + w[i] * alpha;
            return true;
        case Family::Wei:
            for (std::size_t i = 0; i < n; ++i) out[i] = xi + alpha * std::pow(w[i], 1 / k);
            return true;
        case Family::SqrtEt:
            sqrtEtQuantiles(*sqrtEtRoot_, p, w, n, out);
            return true;
        case Family::Pe3:
        case Family::Other:
            break;
    }
    return false;
}

bool EntryReplicates::draw(const std::vector<double>& u, const Variates& v,
                           std::vector<double>& values) const {
    const Parameters& p = fitted_;
    const std::size_t n = u.size();
    values.resize(n);
    const std::vector<double>* w = variableIn(v);
    if (w == nullptr || !closedFormQuantiles(p, w->data(), n, values.data())) {
        if (family_ == Family::Pe3 && pe3Draws_) {
            for (std::size_t i = 0; i < n; ++i) values[i] = p[0] + p[1] * (*pe3Draws_)((*w)[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) values[i] = entry_->quantile(p, u[i]);
        }
    }
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

Result<CatalogueFit, FitUnavailable> EntryReplicates::refit(std::vector<double>& values,
                                                            const Variates* drawnAt) const {
    // Values drawn in the order of their sorted uniforms keep that order, and with it
    // their variables.
    const bool inOrder = std::is_sorted(values.begin(), values.end());
    if (!inOrder) std::sort(values.begin(), values.end());
    if (entry_->refit) {
        const bool drawn =
            inOrder && drawnAt != nullptr && variableIn(*drawnAt) == &drawnAt->gumbel &&
            drawnAt->gumbel.size() == values.size() && drawnAt->gumbelExp.size() == values.size();
        if (!drawn) return entry_->refit(values, fitted_, nullptr);
        const DrawnSample sample{drawnAt->gumbel, drawnAt->gumbelExp};
        return entry_->refit(values, fitted_, &sample);
    }
    if (family_ == Family::SqrtEt && !lmoments_) {
        // The Cv fit reads the values' mean and Cv alone.
        const MeanAndCv m = meanAndCoefVariation(values);
        return sqrtEtCvFit(m.mean, m.coefVariation);
    }
    if (!lmoments_ || family_ == Family::Other) return entry_->fit(sampleOf(values));
    if (values.size() < 4)
        return FitUnavailable{
            FitUnavailable::Reason::TooFewValues, static_cast<double>(values.size()), kGumbel, {}};
    const LMoments m = sampleLMomentsOfSorted(values);
    switch (family_) {
        // The shapes solved for from the data's own.
        case Family::Gev:
            return hoskingFit(fitGevLMomentsNear(m, fitted_[2]));
        case Family::Glo:
            return hoskingFit(fitGloLMoments(m));
        case Family::Gno:
            return hoskingFit(fitGnoLMomentsNear(m, fitted_[2]));
        case Family::Pe3:
            return hoskingFit(fitPe3LMomentsNear(m, fitted_[2]));
        case Family::Gpa:
            return hoskingFit(fitGpaLMoments(m));
        case Family::Wei:
            return hoskingFit(fitWeiLMoments(m));
        case Family::Ev1: {
            const auto d = fitEv1LMoments(m);
            if (!d) return d.error();
            return CatalogueFit{
                {d.value().location(), d.value().scale(), std::numeric_limits<double>::quiet_NaN()},
                {}};
        }
        case Family::SqrtEt:
        case Family::Other:
            break;
    }
    return entry_->fit(sampleOf(values));
}

void EntryReplicates::quantiles(const Parameters& q, double* out) const {
    const std::size_t m = quantileProbabilities_.size();
    // A refit's parameters are those of a distribution; any others go the entry's way.
    const bool valid = std::isfinite(q[0]) && std::isfinite(q[1]) && q[1] > 0;
    if (valid) {
        // The same forms as the entries' quantile functions, at the variables of the
        // probabilities.
        const std::vector<double>* w = variableIn(quantileVariates_);
        if (w != nullptr && closedFormQuantiles(q, w->data(), m, out)) return;
        if (family_ == Family::Pe3 && inTables(q[2])) {
            pe3Factors_->factors(q[2], probabilities_->size(), m, out);
            for (std::size_t t = 0; t < m; ++t) out[t] = q[0] + q[1] * out[t];
            return;
        }
    }
    for (std::size_t t = 0; t < m; ++t) out[t] = entry_->quantile(q, quantileProbabilities_[t]);
}

CatalogueStatistics EntryReplicates::statistics(const Parameters& q,
                                                const std::vector<double>& sorted,
                                                const Variates& plotting,
                                                std::vector<double>& scores) const {
    const double xi = q[0], alpha = q[1], k = q[2];
    const std::size_t n = sorted.size();
    // Each step of the CDF is taken over all the values together (the elementary
    // functions by vector_math.h), the tails of value i left in f[i], lower[i], upper[i].
    StatisticsArrays& a = statisticsArrays(n);
    std::vector<double>& f = a.f;
    std::vector<double>& lower = a.lower;
    std::vector<double>& upper = a.upper;
    std::vector<double>& work = a.work;
    CatalogueStatistics st;
    switch (family_) {
        case Family::Gev:
        case Family::Ev1: {
            // F = e^(−e), e = e^(−y); 1 − F = −expm1(−e) keeps its digits in both tails,
            // and F from it its absolute ones (ln F is −e itself).
            const bool ev1 = family_ == Family::Ev1;
            hoskingYs(sorted, xi, alpha, ev1 ? 0.0 : k, work);
            for (std::size_t i = 0; i < n; ++i) work[i] = -work[i];
            expOf(work.data(), work.data(), n);  // e
            for (std::size_t i = 0; i < n; ++i) {
                lower[i] = -work[i];  // ln F
                upper[i] = -work[i];
            }
            expm1Of(upper.data(), upper.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                f[i] = 1 + upper[i];
                upper[i] = -upper[i];
            }
            st = fromTailForms<kLogarithm, kProbability>(f, lower, upper);
            if (ev1) {
                scores.resize(n);
                for (std::size_t i = 0; i < n; ++i) scores[i] = xi + plotting.gumbel[i] * alpha;
            } else {
                hoskingScores(q, plotting.gumbel, scores);
            }
            break;
        }
        case Family::Glo:
            hoskingYs(sorted, xi, alpha, k, work);
            for (std::size_t i = 0; i < n; ++i) work[i] = -work[i];
            expOf(work.data(), work.data(), n);  // e = e^(−y)
            for (std::size_t i = 0; i < n; ++i) {
                // 1 − F = e/(1 + e) = e·F where e is finite (beyond, F is 0).
                const double e = work[i];
                f[i] = 1 / (1 + e);
                lower[i] = f[i];
                upper[i] = std::isfinite(e) ? e * f[i] : 1;
            }
            st = fromTailForms<kProbability, kProbability>(f, lower, upper);
            hoskingScores(q, plotting.logistic, scores);
            break;
        case Family::Gno: {
            hoskingYs(sorted, xi, alpha, k, work);
            // The smaller tail Φ(−|y|) = erfc(|y|/√2)/2, the other as its complement.
            constexpr double kRootHalf = 0.70710678118654752440;
            for (std::size_t i = 0; i < n; ++i) upper[i] = std::fabs(work[i]) * kRootHalf;
            erfcOf(upper.data(), upper.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const double smaller = upper[i] / 2;
                const bool below = work[i] < 0;
                f[i] = below ? smaller : 1 - smaller;
                upper[i] = below ? 1 - smaller : smaller;
                lower[i] = f[i];
            }
            st = fromTailForms<kProbability, kProbability>(f, lower, upper);
            hoskingScores(q, plotting.normal, scores);
            break;
        }
        case Family::Gpa:
            hoskingYs(sorted, xi, alpha, k, work);
            for (std::size_t i = 0; i < n; ++i) {
                upper[i] = -work[i];  // ln(1 − F) = −y
                f[i] = -work[i];
            }
            expm1Of(f.data(), f.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                if (sorted[i] < xi) {  // below the support's lower end
                    f[i] = 0;
                    upper[i] = 0;
                } else {
                    f[i] = -f[i];
                }
                lower[i] = f[i];
            }
            st = fromTailForms<kProbability, kLogarithm>(f, lower, upper);
            hoskingScores(q, plotting.exponential, scores);
            break;
        case Family::Wei: {
            // F = 1 − e^(−z^δ), z^δ = e^(δ·ln z) for the values above ζ.
            const double delta = k;
            for (std::size_t i = 0; i < n; ++i)
                work[i] = sorted[i] > xi ? (sorted[i] - xi) / alpha : 1.0;
            logOf(work.data(), work.data(), n);
            for (std::size_t i = 0; i < n; ++i) work[i] *= delta;
            expOf(work.data(), work.data(), n);  // z^δ
            for (std::size_t i = 0; i < n; ++i) f[i] = -work[i];
            expm1Of(f.data(), f.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const bool inside = sorted[i] > xi;
                f[i] = inside ? -f[i] : 0;
                lower[i] = f[i];
                upper[i] = inside ? -work[i] : 0;  // ln(1 − F) = −z^δ
            }
            st = fromTailForms<kProbability, kLogarithm>(f, lower, upper);
            // ζ + β·w^(1/δ) at the exponential variables w.
            scores.resize(n);
            logOf(plotting.exponential.data(), scores.data(), n);
            for (std::size_t i = 0; i < n; ++i) scores[i] /= delta;
            expOf(scores.data(), scores.data(), n);
            for (std::size_t i = 0; i < n; ++i) scores[i] = xi + alpha * scores[i];
            break;
        }
        case Family::SqrtEt: {
            // −ln F = κ(1 + t)e^(−t), t = √(αx), for the values at or above 0.
            const double kappa = q[0];
            for (std::size_t i = 0; i < n; ++i) {
                f[i] = sorted[i] < 0 ? 0.0 : std::sqrt(alpha * sorted[i]);  // t
                work[i] = -f[i];
            }
            expOf(work.data(), work.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                lower[i] = -kappa * (1 + f[i]) * work[i];  // ln F
                upper[i] = lower[i];
            }
            expm1Of(upper.data(), upper.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                if (sorted[i] < 0) {
                    f[i] = 0;
                    lower[i] = -kInf;
                    upper[i] = 1;
                } else {
                    f[i] = 1 + upper[i];
                    upper[i] = -upper[i];
                }
            }
            st = fromTailForms<kLogarithm, kProbability>(f, lower, upper);
            sqrtEtQuantiles(*sqrtEtRoot_, q, plotting.gumbel, scores);
            break;
        }
        case Family::Pe3: {
            for (std::size_t i = 0; i < n; ++i) work[i] = (sorted[i] - xi) / alpha;
            const Pearson3Tails tails(k);
            tails(work, f, upper);
            lower = f;
            st = fromTailForms<kProbability, kProbability>(f, lower, upper);
            if (inTables(k)) {
                scores.resize(n);
                pe3Factors_->factors(k, 0, n, scores.data());
                for (double& score : scores) score = xi + alpha * score;
            } else {
                scores.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    scores[i] = entry_->quantile(q, (*probabilities_)[i]);
            }
            break;
        }
        case Family::Other:
            return exactStatistics(*entry_, q, sorted, *probabilities_, scores);
    }
    st.ppcc = correlation(sorted, scores);
    return st;
}

}  // namespace orvalia::detail
