#include "orvalia/ml_fits.h"

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>

#include "math_policy.h"
#include "orvalia/likelihood.h"
#include "solve.h"
#include "vector_math.h"

namespace orvalia {

namespace {

using Reason = FitUnavailable::Reason;

FitUnavailable unavailable(Reason reason, double value = 0) { return {reason, value, kGumbel, {}}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bounds of the standardised GEV search: location and log-scale in units of the start.
constexpr double kLocationBound = 50;
constexpr double kLogScaleBound = 10;
// An optimum this close to a bound lies at it.
constexpr double kAtBound = 1e-6;

struct GevProblem {
    std::vector<double> z;  // the values standardised by the start
};

double gevNegativeLogLikelihood(unsigned, const double* theta, double*, void* data) {
    const auto& z = static_cast<const GevProblem*>(data)->z;
    const auto d = GevDistribution::make(theta[0], std::exp(theta[1]), theta[2]);
    if (!d) return HUGE_VAL;
    double sum = 0;
    for (double v : z) {
        const double term = logPdf(*d, v);
        if (!std::isfinite(term)) return HUGE_VAL;
        sum -= term;
    }
    return sum;
}

// The same with its gradient, for a search from a nearby start: with t = (z − μ)/σ,
// u = 1 − k·t and y = −ln(u)/k (y = t at k = 0), each value adds ln σ + (1 − k)·y + e^(−y),
// whose derivatives follow from dy/dt = 1/u and dy/dk = (k·t/u + ln u)/k², the latter by
// its series t²·Σ (j + 1)/(j + 2)·(k·t)^j where k·t is small and the quotient would lose
// its digits.
double gevNegativeLogLikelihoodWithGradient(unsigned, const double* theta, double* gradient,
                                            void* data) {
    const auto& z = static_cast<const GevProblem*>(data)->z;
    const double mu = theta[0], logSigma = theta[1], k = theta[2];
    const double sigma = std::exp(logSigma);
    if (!std::isfinite(mu) || !std::isfinite(sigma) || !(sigma > 0) || !(k > -1) ||
        !std::isfinite(k))
        return HUGE_VAL;
    double sum = 0, gMu = 0, gLogSigma = 0, gK = 0;
    for (double v : z) {
        const double t = (v - mu) / sigma;
        const double a = k * t;
        if (!(a < 1)) return HUGE_VAL;
        const double u = 1 - a;
        const double logU = std::log1p(-a);
        const double y = k == 0 ? t : -logU / k;
        const double e = std::exp(-y);
        if (!std::isfinite(y) || !std::isfinite(e)) return HUGE_VAL;
        sum += logSigma + (1 - k) * y + e;
        const double dTerm = ((1 - k) - e) / u;  // d(term)/dt
        gMu -= dTerm / sigma;
        gLogSigma += 1 - dTerm * t;
        double dyDk = 0;
        if (std::fabs(a) < 1e-2) {
            double series = 0, power = 1;
            for (int j = 0; j < 8; ++j) {
                series += (j + 1.0) / (j + 2.0) * power;
                power *= a;
            }
            dyDk = t * t * series;
        } else {
            dyDk = (a / u + logU) / (k * k);
        }
        gK += ((1 - k) - e) * dyDk - y;
    }
    if (!std::isfinite(sum)) return HUGE_VAL;
    if (gradient) {
        gradient[0] = gMu;
        gradient[1] = gLogSigma;
        gradient[2] = gK;
    }
    return sum;
}

// The coefficients (j + 1)/(j + 2) and (j + 1)(j + 2)/(j + 3) of y_k's and y_kk's series.
constexpr std::array<double, 8> kYkSeries = {1.0 / 2, 2.0 / 3, 3.0 / 4, 4.0 / 5,
                                             5.0 / 6, 6.0 / 7, 7.0 / 8, 8.0 / 9};
constexpr std::array<double, 8> kYkkSeries = {2.0 / 3,  6.0 / 4,  12.0 / 5, 20.0 / 6,
                                              30.0 / 7, 42.0 / 8, 56.0 / 9, 72.0 / 10};

// The negative log-likelihood with its gradient g and Hessian h (row by row) in the
// same standardised parameters (μ, ln σ, k), for Newton's method from a nearby start.
// With y(t, k) as above, each value's term ℓ + g(y, k), g = (1 − k)·y + e^(−y), has
// g_y = (1 − k) − e^(−y), g_yy = e^(−y), g_yk = −1; the derivatives of y in the
// parameters are y_μ = −1/(uσ), y_ℓ = −t/u, y_μμ = k/(uσ)², y_μℓ = 1/(u²σ),
// y_ℓℓ = t/u², y_μk = −t/(u²σ), y_ℓk = −t²/u², and y_kk = (t²/u² − 2·y_k)/k, by its
// series t³·Σ (j + 1)(j + 2)/(j + 3)·(k·t)^j where k·t is small. The factors 1/σ and
// 1/σ² are taken out of the sums, and the terms that the sums share are formed once a
// value. terms(i, t, a, y, e, logU) gives y, e^(−y) and ln u of value i. Returns
// +infinity where a value lies outside the support.
template <typename Terms>
double gevHessianOf(const std::vector<double>& z, const std::array<double, 3>& theta,
                    std::array<double, 3>& g, std::array<double, 9>& h, Terms terms) {
    const double mu = theta[0], logSigma = theta[1], k = theta[2];
    const double sigma = std::exp(logSigma);
    if (!std::isfinite(mu) || !std::isfinite(sigma) || !(sigma > 0) || !(k > -1) ||
        !std::isfinite(k))
        return HUGE_VAL;
    // One division a value: the rest by the reciprocals of σ, k and k².
    const double invSigma = 1 / sigma, invSigma2 = invSigma * invSigma;
    const double invK = k == 0 ? 0 : 1 / k, invK2 = invK * invK;
    double sum = 0;
    double sMu = 0, sL = 0, sK = 0;
    double hMuMu = 0, hMuL = 0, hMuK = 0, hLL = 0, hLK = 0, hKK = 0;
    const std::size_t n = z.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (z[i] - mu) * invSigma;
        const double a = k * t;
        if (!(a < 1)) return HUGE_VAL;
        const double u = 1 - a;
        double y = 0, e = 0, logU = 0;
        terms(i, t, a, y, e, logU);
        const double invU = 1 / u, invU2 = invU * invU;
        sum += (1 - k) * y + e;
        double yK = 0, yKK = 0;
        if (std::fabs(a) < 1e-2) {
            double s1 = kYkSeries[7], s2 = kYkkSeries[7];
            for (int j = 6; j >= 0; --j) {
                s1 = s1 * a + kYkSeries[j];
                s2 = s2 * a + kYkkSeries[j];
            }
            const double t2 = t * t;
            yK = t2 * s1;
            yKK = t2 * t * s2;
        } else {
            yK = (a * invU + logU) * invK2;
            yKK = (t * t * invU2 - 2 * yK) * invK;
        }
        const double gy = (1 - k) - e;  // g_y; g_yy = e
        const double gyU = gy * invU;
        sMu += gyU;
        sL += gyU * t;
        sK += gy * yK - y;
        const double q = invU2 * (e * t + gy);
        hMuMu += invU2 * (e + gy * k);
        hMuL += q;
        hLL += t * q;
        const double r = invU * (e * yK + gyU * t - 1);
        hMuK += r;
        hLK += t * r;
        hKK += (e * yK - 2) * yK + gy * yKK;
    }
    sum += static_cast<double>(n) * logSigma;
    if (!std::isfinite(sum)) return HUGE_VAL;
    g = {-invSigma * sMu, static_cast<double>(n) - sL, sK};
    hMuMu *= invSigma2;
    hMuL *= invSigma;
    hMuK *= -invSigma;
    hLK = -hLK;
    h = {hMuMu, hMuL, hMuK, hMuL, hLL, hLK, hMuK, hLK, hKK};
    return sum;
}

// The same by the likelihood's own functions of each value, ln u and e^(−y) of all the
// values taken together (vector_math.h) before the sums.
double gevNegativeLogLikelihoodWithHessian(const std::vector<double>& z,
                                           const std::array<double, 3>& theta,
                                           std::array<double, 3>& g, std::array<double, 9>& h) {
    const double mu = theta[0], k = theta[2];
    const double sigma = std::exp(theta[1]);
    const double invK = k == 0 ? 0 : 1 / k;
    const std::size_t n = z.size();
    thread_local std::vector<double> logU, e;
    logU.resize(n);
    e.resize(n);
    if (std::isfinite(mu) && std::isfinite(sigma) && sigma > 0 && k > -1 && std::isfinite(k)) {
        const double invSigma = 1 / sigma;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = k * ((z[i] - mu) * invSigma);
            if (!(a < 1)) return HUGE_VAL;  // outside the support
            logU[i] = -a;
        }
        detail::log1pOf(logU.data(), logU.data(), n);
        for (std::size_t i = 0; i < n; ++i)
            e[i] = k == 0 ? -(z[i] - mu) * invSigma : logU[i] * invK;  // −y
        detail::expOf(e.data(), e.data(), n);
    }
    const double* logUs = logU.data();
    const double* es = e.data();
    return gevHessianOf(
        z, theta, g, h,
        [k, invK, logUs, es](std::size_t i, double t, double, double& y, double& ei, double& lu) {
            lu = logUs[i];
            y = k == 0 ? t : -lu * invK;
            ei = es[i];
        });
}

// The same at the start of a sample drawn from it, theta = (0, 0, k): there y is the
// value's Gumbel variable w, e^(−y) = −ln F and ln u = −k·w (to the rounding of the
// draws).
double gevNegativeLogLikelihoodWithHessianAtDraws(const std::vector<double>& z,
                                                  const std::array<double, 3>& theta,
                                                  const DrawnSample& drawn,
                                                  std::array<double, 3>& g,
                                                  std::array<double, 9>& h) {
    const double k = theta[2];
    const double* w = drawn.gumbel.data();
    const double* minusLogF = drawn.minusLogF.data();
    return gevHessianOf(
        z, theta, g, h,
        [k, w, minusLogF](std::size_t i, double, double, double& y, double& e, double& logU) {
            y = w[i];
            e = minusLogF[i];
            logU = -k * w[i];
        });
}

// The Newton step −H⁻¹·g by the Cholesky factors of H; false where H is not positive
// definite (no minimum nearby in the quadratic model) or the step is not finite.
bool newtonStep(const std::array<double, 9>& h, const std::array<double, 3>& g,
                std::array<double, 3>& step) {
    const double l00sq = h[0];
    if (!(l00sq > 0)) return false;
    const double l00 = std::sqrt(l00sq);
    const double l10 = h[3] / l00, l20 = h[6] / l00;
    const double l11sq = h[4] - l10 * l10;
    if (!(l11sq > 0)) return false;
    const double l11 = std::sqrt(l11sq);
    const double l21 = (h[7] - l20 * l10) / l11;
    const double l22sq = h[8] - l20 * l20 - l21 * l21;
    if (!(l22sq > 0)) return false;
    const double l22 = std::sqrt(l22sq);
    // L·w = −g, then Lᵀ·step = w.
    const double w0 = -g[0] / l00;
    const double w1 = (-g[1] - l10 * w0) / l11;
    const double w2 = (-g[2] - l20 * w0 - l21 * w1) / l22;
    step[2] = w2 / l22;
    step[1] = (w1 - l21 * step[2]) / l11;
    step[0] = (w0 - l10 * step[1] - l20 * step[2]) / l00;
    return std::isfinite(step[0]) && std::isfinite(step[1]) && std::isfinite(step[2]);
}

// Newton's method on the GEV likelihood from theta, each step halved until the
// likelihood does not fall and the point stays in the support and inside the bounds;
// true, with theta and best at the optimum, once the step to take is shorter than
// kLastStep in every parameter: the convergence being quadratic, the point after it lies
// within some kLastStep² of the optimum, and that step is taken without a further
// evaluation (best from the quadratic model, f + ½·g·step). False where the Hessian is
// not positive definite, a step cannot be taken or the steps do not settle: the caller
// then searches as before. Where the sample was drawn from the start (drawn), the first
// point's terms come from its draws, and the last step is taken only from a point whose
// terms are the likelihood's own.
bool gevNewton(const std::vector<double>& z, const std::array<double, 3>& lower,
               const std::array<double, 3>& upper, std::array<double, 3>& theta, double& best,
               const DrawnSample* drawn) {
    constexpr int kMaxSteps = 30;
    constexpr double kLastStep = 1e-6;
    std::array<double, 3> g{}, step{};
    std::array<double, 9> h{};
    double f = drawn ? gevNegativeLogLikelihoodWithHessianAtDraws(z, theta, *drawn, g, h)
                     : gevNegativeLogLikelihoodWithHessian(z, theta, g, h);
    if (!std::isfinite(f)) return false;
    bool own = drawn == nullptr;  // the terms at theta are the likelihood's own
    for (int iteration = 0; iteration < kMaxSteps; ++iteration) {
        if (!newtonStep(h, g, step)) return false;
        const double longest =
            std::max({std::fabs(step[0]), std::fabs(step[1]), std::fabs(step[2])});
        if (longest < kLastStep) {
            if (!own) {  // the point again, by the likelihood's own terms
                f = gevNegativeLogLikelihoodWithHessian(z, theta, g, h);
                own = true;
                if (!std::isfinite(f)) return false;
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                theta[i] += step[i];
                if (!(theta[i] > lower[i] && theta[i] < upper[i])) return false;
            }
            best = f + 0.5 * (g[0] * step[0] + g[1] * step[1] + g[2] * step[2]);
            return true;
        }
        bool taken = false;
        double factor = 1;
        for (int halving = 0; halving < 20 && !taken; ++halving, factor /= 2) {
            std::array<double, 3> next{};
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                next[i] = theta[i] + factor * step[i];
                inside = inside && next[i] > lower[i] && next[i] < upper[i];
            }
            if (!inside) continue;
            std::array<double, 3> gNext{};
            std::array<double, 9> hNext{};
            const double fNext = gevNegativeLogLikelihoodWithHessian(z, next, gNext, hNext);
            // Near the optimum a step's change of the likelihood is below its rounding.
            if (!(fNext <= f + 1e-13 * std::fabs(f))) continue;
            theta = next;
            f = fNext;
            g = gNext;
            h = hNext;
            own = true;
            taken = true;
        }
        if (!taken) return false;
    }
    return false;
}

// Newton's method on f (value and slope at x) from x inside (low, high): true, with x
// the last point evaluated and step the step from it, once that step is shorter than
// tolerance: the convergence being quadratic, x + step lies within some tolerance² of
// the root, and is taken without a further evaluation. False where the slope is not
// positive, a step leaves the interval or the steps do not settle.
template <typename F>
bool newtonToLastStep(F f, double& x, double low, double high, double tolerance, double& step) {
    for (int iteration = 0; iteration < 40; ++iteration) {
        const auto [value, slope] = f(x);
        step = -value / slope;
        if (!(slope > 0) || !std::isfinite(step)) return false;
        const double next = x + step;
        if (!(next > low && next < high)) return false;
        if (std::fabs(step) < tolerance) return true;
        x = next;
    }
    return false;
}

struct OptDeleter {
    void operator()(nlopt_opt o) const { nlopt_destroy(o); }
};

bool converged(nlopt_result r) {
    return r == NLOPT_SUCCESS || r == NLOPT_FTOL_REACHED || r == NLOPT_XTOL_REACHED;
}

void addShapeWarning(std::vector<FitWarning>& warnings, double k, std::size_t n) {
    if (std::fabs(k) > kLargeShape && n < static_cast<std::size_t>(kShortRecord))
        warnings.push_back({FitWarning::Kind::LargeShape, k});
}

}  // namespace

Result<MlFit<GevDistribution>, FitUnavailable> fitGevMl(const std::vector<double>& values,
                                                        const GevDistribution& start, bool nearby,
                                                        const DrawnSample* drawn) {
    if (values.size() < 4)
        return unavailable(Reason::TooFewValues, static_cast<double>(values.size()));
    const double c = start.location();
    const double s = start.scale();
    GevProblem problem;
    problem.z.reserve(values.size());
    for (double x : values) problem.z.push_back((x - c) / s);

    const std::array<double, 3> lower = {-kLocationBound, -kLogScaleBound, -kGevMlShapeBound};
    const std::array<double, 3> upper = {kLocationBound, kLogScaleBound, kGevMlShapeBound};
    std::array<double, 3> theta = {0, 0, std::clamp(start.shape(), lower[2], upper[2])};

    // BOBYQA's quadratic models reach a smooth optimum in few steps but can stall where
    // the support's edge cuts the likelihood off; Subplex, started from BOBYQA's point
    // with small steps, then confirms the optimum or walks on to it.
    auto search = [&](nlopt_algorithm algorithm, const std::array<double, 3>& steps, double& best,
                      double xtol = 1e-10, double ftol = 1e-15) {
        std::unique_ptr<nlopt_opt_s, OptDeleter> opt(nlopt_create(algorithm, 3));
        if (!opt) return NLOPT_OUT_OF_MEMORY;
        nlopt_set_min_objective(opt.get(),
                                algorithm == NLOPT_LD_LBFGS ? gevNegativeLogLikelihoodWithGradient
                                                            : gevNegativeLogLikelihood,
                                &problem);
        nlopt_set_lower_bounds(opt.get(), lower.data());
        nlopt_set_upper_bounds(opt.get(), upper.data());
        nlopt_set_initial_step(opt.get(), steps.data());
        nlopt_set_xtol_abs1(opt.get(), xtol);
        nlopt_set_ftol_rel(opt.get(), ftol);
        nlopt_set_maxeval(opt.get(), 20000);
        // L-BFGS keeps as many past steps as there are parameters (its default sizes
        // and clears a work array far larger than three parameters need).
        if (algorithm == NLOPT_LD_LBFGS) nlopt_set_vector_storage(opt.get(), 3);
        return nlopt_optimize(opt.get(), theta.data(), &best);
    };
    double best = HUGE_VAL;
    std::array<double, 3> first = theta;
    auto atBound = [&] {
        for (int i = 0; i < 3; ++i)
            if (theta[i] - lower[i] < kAtBound || upper[i] - theta[i] < kAtBound) return true;
        return false;
    };
    const bool newtonFirst = nearby && values.size() >= static_cast<std::size_t>(kShortRecord);
    // The draws tell the terms at the start itself (not at a clamped shape).
    const bool drawnHere = drawn != nullptr && drawn->gumbel.size() == values.size() &&
                           drawn->minusLogF.size() == values.size() && theta[2] == start.shape();
    auto newton = [&](const DrawnSample* from) {
        const bool found = gevNewton(problem.z, lower, upper, theta, best, from) && !atBound();
        if (!found) theta = first;
        return found;
    };
    // From a nearby start, on a record of kShortRecord values or more, Newton's method
    // with the likelihood's Hessian (some five evaluations), else L-BFGS with its
    // gradient, where it converges inside the bounds, to 1e-7 in the standardised
    // parameters: far below a replicate's sampling error. A shorter
    // record's likelihood can have several maxima, one of them at the support's edge,
    // and a replicate's optimum lies far from the data's: there, and where L-BFGS
    // stops at a bound, BOBYQA alone, as far (or to 1e-12 of the likelihood); the full
    // search where that fails too.
    // A start whose support leaves out an observation goes from the Gumbel limit
    // instead; Newton's method, whose first evaluation is at the start, has then not
    // found the optimum, and the start is checked only after it.
    bool searched = newtonFirst && newton(drawnHere ? drawn : nullptr);
    if (!searched && !std::isfinite(gevNegativeLogLikelihood(3, theta.data(), nullptr, &problem))) {
        theta[2] = 0;
        first = theta;
        searched = newtonFirst && newton(nullptr);
    }
    if (!searched && newtonFirst) {
        const nlopt_result r = search(NLOPT_LD_LBFGS, {0.02, 0.02, 0.02}, best, 1e-7, 0);
        searched = converged(r) && std::isfinite(best) && !atBound();
        if (!searched) theta = first;
    }
    if (nearby && !searched) {
        const nlopt_result r = search(NLOPT_LN_BOBYQA, {0.02, 0.02, 0.02}, best, 1e-7, 1e-12);
        searched = converged(r) && std::isfinite(best);
        if (!searched) theta = first;
    }
    if (!searched) {
        if (search(NLOPT_LN_BOBYQA, {0.1, 0.1, 0.05}, best) < 0 || !std::isfinite(best))
            theta = first;
        const bool fromStart = theta == first;
        const nlopt_result r = search(NLOPT_LN_SBPLX,
                                      fromStart ? std::array<double, 3>{0.1, 0.1, 0.05}
                                                : std::array<double, 3>{1e-3, 1e-3, 1e-3},
                                      best);
        if (!converged(r)) return unavailable(Reason::NoConvergence);
        if (!std::isfinite(best)) return unavailable(Reason::NoConvergence);
    }

    const auto d = GevDistribution::make(c + s * theta[0], s * std::exp(theta[1]), theta[2]);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    MlFit<GevDistribution> fit{*d, -best - static_cast<double>(values.size()) * std::log(s), {}};
    for (int i = 0; i < 3; ++i)
        if (theta[i] - lower[i] < kAtBound || upper[i] - theta[i] < kAtBound)
            fit.warnings.push_back({FitWarning::Kind::AtParameterBound, static_cast<double>(i)});
    addShapeWarning(fit.warnings, d->shape(), values.size());
    return fit;
}

Result<MlFit<GumbelDistribution>, FitUnavailable> fitEv1Ml(const std::vector<double>& values,
                                                           const GumbelDistribution& start,
                                                           bool nearby, const DrawnSample* drawn) {
    if (values.size() < 2)
        return unavailable(Reason::TooFewValues, static_cast<double>(values.size()));
    const double n = static_cast<double>(values.size());
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double low = *lo;
    if (!(*hi > low)) return unavailable(Reason::NoVariation);
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    // Σ x·e^(−x/α) / Σ e^(−x/α) with the values measured from the smallest, so that
    // no weight overflows.
    auto weighted = [&](double alpha, double& sumE) {
        double sumXE = 0;
        sumE = 0;
        for (double x : values) {
            const double e = std::exp(-(x - low) / alpha);
            sumE += e;
            sumXE += (x - low) * e;
        }
        return sumXE / sumE + low;
    };
    auto score = [&](double alpha) {
        double sumE = 0;
        return alpha - mean + weighted(alpha, sumE);
    };
    // The root lies between a millionth and ten times the span whatever the values; the
    // searches in that bracket check that the equation changes sign over it. Newton's
    // method from a nearby start, which ends only where a step shorter than 1e-9 of the
    // span leads to a root inside it with a rising score, needs no such check.
    const double span = *hi - low;
    auto bracketed = [&] { return score(span * 1e-6) < 0 && score(span * 10) > 0; };
    double a = 0;
    double logSumE = kNaN;  // ln Σe^(−x/α) at the root, where the search gives it
    if (nearby) {
        // The score and its derivative 1 + (Σx²e/Σe − (Σxe/Σe)²)/α², x from the smallest.
        double lastSumE = 0, lastMean = 0;
        // The exponentials of all the values taken together (vector_math.h).
        thread_local std::vector<double> weights;
        weights.resize(values.size());
        auto scoreAndSlope = [&](double alpha) {
            for (std::size_t i = 0; i < values.size(); ++i) weights[i] = -(values[i] - low) / alpha;
            detail::expOf(weights.data(), weights.data(), weights.size());
            double sumE = 0, sumXE = 0, sumXXE = 0;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double d = values[i] - low;
                const double e = weights[i];
                sumE += e;
                sumXE += d * e;
                sumXXE += d * d * e;
            }
            const double m = sumXE / sumE;
            lastSumE = sumE;
            lastMean = m;
            return std::make_pair(alpha - mean + m + low,
                                  1 + (sumXXE / sumE - m * m) / (alpha * alpha));
        };
        const double guess = std::clamp(start.scale(), span * 1e-6, span * 10);
        double x = guess, step = 0;
        // From a sample drawn from the start, e^(−(x − x_min)/α) at α = the start's scale
        // is e^(−(w − w_min)) = (−ln F)/(−ln F_min): the equation and its first two
        // derivatives there cost no exponential, and Halley's step from them (the second
        // derivative κ₃/α⁴ − 2V/α³, κ₃ and V the weighted third central moment and
        // variance) leaves an error of the third order in the start's distance from the
        // root, where Newton's leaves one of the second.
        const std::size_t lowest = static_cast<std::size_t>(lo - values.begin());
        if (drawn != nullptr && drawn->minusLogF.size() == values.size() &&
            guess == start.scale() && drawn->minusLogF[lowest] > 0) {
            const double inv = 1 / drawn->minusLogF[lowest];
            double sumE = 0, sumXE = 0, sumXXE = 0, sumXXXE = 0;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double d = values[i] - low;
                const double e = drawn->minusLogF[i] * inv;
                const double de = d * e;
                sumE += e;
                sumXE += de;
                sumXXE += d * de;
                sumXXXE += d * d * de;
            }
            const double m = sumXE / sumE, m2 = sumXXE / sumE, m3 = sumXXXE / sumE;
            const double variance = m2 - m * m;
            const double third = m3 - 3 * m * m2 + 2 * m * m * m;
            const double a2 = guess * guess;
            const double value = guess - mean + m + low;
            const double slope = 1 + variance / a2;
            const double curvature = third / (a2 * a2) - 2 * variance / (a2 * guess);
            const double halley = -2 * value * slope / (2 * slope * slope - value * curvature);
            const double next = guess + halley;
            if (std::isfinite(next) && next > span * 1e-6 && next < span * 10) x = next;
        }
        if (newtonToLastStep(scoreAndSlope, x, span * 1e-6, span * 10, span * 1e-9, step)) {
            // d ln Σe^(−x/α)/dα = (Σxe/Σe)/α², to first order over the last step.
            a = x + step;
            logSumE = std::log(lastSumE) + step * lastMean / (x * x);
        } else {
            if (!bracketed()) return unavailable(Reason::NoConvergence);
            a = detail::newtonInBracket(scoreAndSlope, guess, span * 1e-6, span * 10);
        }
    } else {
        if (!bracketed()) return unavailable(Reason::NoConvergence);
        std::uintmax_t iterations = 200;
        const auto root = boost::math::tools::toms748_solve(
            score, span * 1e-6, span * 10, boost::math::tools::eps_tolerance<double>(50),
            iterations);
        if (iterations >= 200) return unavailable(Reason::NoConvergence);
        a = (root.first + root.second) / 2;
    }
    double location = 0;
    if (std::isnan(logSumE)) {
        double sumE = 0;
        weighted(a, sumE);
        location = low - a * std::log(sumE / n);
    } else {
        location = low - a * (logSumE - std::log(n));
    }
    const auto d = GumbelDistribution::make(location, a);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    // A replicate needs only the parameters; its likelihood is finite at them (every
    // e^(−z) is at most n where Σe^(−z) = n).
    if (nearby) return MlFit<GumbelDistribution>{*d, kNaN, {}};
    const auto l = logLikelihood(*d, values);
    if (!l) return l.error();
    return MlFit<GumbelDistribution>{*d, l.value(), {}};
}

Result<MlFit<SqrtEtPublishedDistribution>, FitUnavailable> fitSqrtEtPublishedMl(
    const std::vector<double>& values, const SqrtEtPublishedDistribution& start, bool nearby,
    const DrawnSample* drawn) {
    if (values.size() < 2)
        return unavailable(Reason::TooFewValues, static_cast<double>(values.size()));
    for (double x : values)
        if (!(x > 0)) return unavailable(Reason::NonPositiveValue, x);
    const double n = static_cast<double>(values.size());
    // The negative profile log-likelihood of ln α, less constants:
    // −(n ln(n / Σ(1 + t)e^(−t)) + n ln(α/2) − Σt − n).
    auto profile = [&](double logAlpha) {
        const double alpha = std::exp(logAlpha);
        double h = 0, t = 0;
        for (double x : values) {
            const double ti = std::sqrt(alpha * x);
            h += (1 + ti) * std::exp(-ti);
            t += ti;
        }
        return -(n * std::log(n / h) + n * std::log(alpha / 2) - t - n);
    };
    // A coarse scan over e^±8 around the start for the best basin (from a nearby start
    // over e^±1 first), then Brent's method in it.
    const double centre = std::log(start.alpha());
    int steps = 0;
    double reach = 0;
    int bestStep = 0;
    auto scan = [&](int count, double over) {
        steps = count;
        reach = over;
        bestStep = 0;
        double bestValue = HUGE_VAL;
        for (int i = 0; i <= count; ++i) {
            // At a large α the sum Σ(1 + t)e^(−t) underflows to 0 and the profile to −∞:
            // no basin, only the end of what a double can hold.
            const double v = profile(centre - over + i * (2 * over / count));
            if (std::isfinite(v) && v < bestValue) {
                bestValue = v;
                bestStep = i;
            }
        }
        return std::isfinite(bestValue) && bestStep > 0 && bestStep < count;
    };
    // From a nearby start, where the profile's slope rises through 0 within e^±1 of its
    // α and the minimum it leads to lies below the profile at both ends, the root of the
    // slope by Newton's method; with λ = ln α, dt/dλ = t/2, H = Σ(1 + t)e^(−t),
    // A = ½Σt²e^(−t), T = Σt and B = ¼Σ(2t² − t³)e^(−t), the slope is −(n·A/H + n − T/2)
    // and its derivative −(n·(B·H + A²)/H² − T/4). Elsewhere the scan and Brent's method.
    struct Profile {
        double value, slope, curvature, h, a;
    };
    // The exponentials of all the values taken together (vector_math.h).
    thread_local std::vector<double> roots, exponentials;
    auto profileAndSlope = [&](double logAlpha) {
        const double alpha = std::exp(logAlpha);
        const std::size_t count = values.size();
        roots.resize(count);
        exponentials.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            roots[i] = std::sqrt(alpha * values[i]);
            exponentials[i] = -roots[i];
        }
        detail::expOf(exponentials.data(), exponentials.data(), count);
        double h = 0, a = 0, t = 0, b = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double ti = roots[i];
            const double e = exponentials[i];
            h += (1 + ti) * e;
            a += ti * ti * e;
            b += (2 - ti) * ti * ti * e;
            t += ti;
        }
        a /= 2;
        b /= 4;
        return Profile{-(n * std::log(n / h) + n * std::log(alpha / 2) - t - n),
                       -(n * a / h + n - t / 2), -(n * (b * h + a * a) / (h * h) - t / 4), h, a};
    };
    double logAlpha = kNaN;
    double h = kNaN;  // Σ(1 + t)e^(−t) at the optimum, where the search gives it
    if (nearby) {
        const double low = centre - 1, high = centre + 1;
        const Profile atLow = profileAndSlope(low);
        const Profile atHigh = profileAndSlope(high);
        if (atLow.slope < 0 && atHigh.slope > 0 && std::isfinite(atLow.value) &&
            std::isfinite(atHigh.value)) {
            Profile last{};
            auto slopeAndCurvature = [&](double l) {
                last = profileAndSlope(l);
                return std::make_pair(last.slope, last.curvature);
            };
            double x = centre, step = 0;
            // From a sample drawn from the start, (1 + t)e^(−t) at the start's α is
            // (−ln F)/κ: the slope, its derivative and the next one, −(n·((B'·H + A·B)/H²
            // + 2A·(B·H + A²)/H³) − T/8) with B' = ⅛Σ(4t² − 5t³ + t⁴)e^(−t), cost no
            // exponential there, and Halley's step from them starts Newton's method.
            if (drawn != nullptr && drawn->minusLogF.size() == values.size()) {
                const double alpha = start.alpha();
                const double perKappa = 1 / start.kappa();
                double sh = 0, sa = 0, sb = 0, sb1 = 0, st = 0;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const double ti = std::sqrt(alpha * values[i]);
                    const double he = drawn->minusLogF[i] * perKappa;  // (1 + t)e^(−t)
                    const double e = he / (1 + ti);
                    const double t2e = ti * ti * e;
                    sh += he;
                    sa += t2e;
                    sb += (2 - ti) * t2e;
                    sb1 += (4 - (5 - ti) * ti) * t2e;
                    st += ti;
                }
                const double a = sa / 2, b = sb / 4, b1 = sb1 / 8;
                const double slope = -(n * a / sh + n - st / 2);
                const double curvature = -(n * (b * sh + a * a) / (sh * sh) - st / 4);
                const double third = -(n * ((b1 * sh + a * b) / (sh * sh) +
                                            2 * a * (b * sh + a * a) / (sh * sh * sh)) -
                                       st / 8);
                const double next =
                    centre - 2 * slope * curvature / (2 * curvature * curvature - slope * third);
                if (std::isfinite(next) && next > low && next < high) x = next;
            }
            double root = kNaN;
            Profile at{};
            if (newtonToLastStep(slopeAndCurvature, x, low, high, 1e-8, step)) {
                // dH/dλ = −A, to first order over the last step; the profile's value
                // at the root differs from the last point's by some curvature·step²,
                // below its rounding.
                root = x + step;
                at = last;
                at.h = last.h - step * last.a;
            }
            if (std::isnan(root)) {
                root = detail::newtonInBracket(slopeAndCurvature, centre, low, high);
                at = profileAndSlope(root);
            }
            if (at.value < atLow.value && at.value < atHigh.value) {
                logAlpha = root;
                h = at.h;
            }
        }
    }
    if (std::isnan(logAlpha)) {
        if (!(nearby && scan(8, 1)) && !scan(64, 8)) return unavailable(Reason::NoConvergence);
        const double step = 2 * reach / steps;
        const double from = centre - reach + (bestStep - 1) * step;
        std::uintmax_t iterations = 200;
        const auto found = boost::math::tools::brent_find_minima(
            profile, from, from + 2 * step, std::numeric_limits<double>::digits / 2, iterations);
        if (iterations >= 200) return unavailable(Reason::NoConvergence);
        logAlpha = found.first;
    }
    const double alpha = std::exp(logAlpha);
    if (std::isnan(h)) {
        h = 0;
        for (double x : values) {
            const double ti = std::sqrt(alpha * x);
            h += (1 + ti) * std::exp(-ti);
        }
    }
    const auto d = SqrtEtPublishedDistribution::make(n / h, alpha);
    if (!d) return unavailable(Reason::ParametersNotFinite);
    // A replicate needs only the parameters; with positive values and finite κ and α
    // every term of the likelihood is finite.
    if (nearby) return MlFit<SqrtEtPublishedDistribution>{*d, kNaN, {}};
    const auto l = logLikelihood(*d, values);
    if (!l) return l.error();
    return MlFit<SqrtEtPublishedDistribution>{*d, l.value(), {}};
}

}  // namespace orvalia
