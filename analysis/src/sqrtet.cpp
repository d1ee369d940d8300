#include "orvalia/sqrtet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "orvalia/tables.h"

namespace orvalia {

namespace {

constexpr double kProbeStep = 10;  // data units, whatever the size of the values
constexpr int kMaxProbes = 500;
constexpr double kTolerance = 1e-7;  // on |F(x) - p|
constexpr double kRestartFactor = 1.2;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Σ terms[i] x^(i-1), i = 1 to 7, term by term; the powers are running products, the
// same bits in every build (pow(x, 2) is x * x only where the compiler optimises).
double polynomial(const std::array<double, 8>& terms, double x) {
    double sum = 0;
    double power = 1;
    for (int i = 1; i <= 7; ++i) {
        sum += terms[i] * power;
        power *= x;
    }
    return sum;
}

AnalysisError noRoot() {
    return {0, "No se pudo hallar el cuantil de la distribución SQRT-ET max."};
}

// The solver below gives the results of the walk and the bisection exactly as
// they are defined, probe by probe and midpoint by midpoint, but evaluates F only
// where its value decides something. F rises strictly with x; a computed residual
// lies within a known bound of the exact one; so one evaluated point tells the sign
// of every residual on its far side from the root (with a margin of twice the
// bound). The exact root, from a closed-form equation in √(alpha x), tells where to
// evaluate: at the two ends of the band |F - p| < 1e-7, a little outside it.
class Solver {
public:
    Solver(const SqrtEtParameters& parameters, double p) : parameters_(parameters), p_(p) {
        // The reasoning holds for these parameters; with p at least 1/4 a residual
        // that is not 0 is at least 2^-55, so that the products of two cannot
        // underflow, and only their signs matter.
        reasoned_ = std::isfinite(parameters.kappa) && parameters.kappa > 0 &&
                    std::isfinite(parameters.alpha) && parameters.alpha > 0 && p >= 0.25 && p < 1;
        // Bound on |computed F - exact F| for any x with alpha x finite: the two
        // square roots and the two exponentials are each within one unit in the last
        // place, which leaves at most 7.5 kappa + 2 units of 2^-53 on F; sixteen
        // times that (and one unit more per kappa) is the margin used. It also covers
        // the rounding of F - p.
        errorBound_ = 16 * (11 * parameters.kappa + 3) * 0x1p-53;
    }

    Result<double> solve(double seed);

private:
    double residual(double x) const { return SqrtEtCdf(x, parameters_) - p_; }
    double probe(double x0, int d, int i) const { return x0 + d * kProbeStep * i; }

    // Whether the computed residual is certainly at most -margin (or at least
    // +margin) at every point on the far side of one whose residual is f.
    bool certainlyBelow(double f, double margin) const { return f <= -(margin + 2 * errorBound_); }
    bool certainlyAbove(double f, double margin) const { return f >= margin + 2 * errorBound_; }
    bool inDomain(double x) const {
        const double t = parameters_.alpha * x;
        return t >= 0 && t <= 1e300;
    }
    // Every x in [0, below] has a computed residual of at most -1e-7, every x from
    // `above` on (with alpha x far from overflow) one of at least 1e-7.
    bool knownBelow(double x) const { return x <= below_ && inDomain(x); }
    bool knownAbove(double x) const { return x >= above_ && inDomain(x); }
    double evaluate(double x) {
        const double f = residual(x);
        if (reasoned_ && inDomain(x)) {
            if (certainlyBelow(f, kTolerance)) below_ = std::max(below_, x);
            if (certainlyAbove(f, kTolerance)) above_ = std::min(above_, x);
        }
        return f;
    }

    void evaluateAroundTheRoot();
    bool walkByEstimate(double x0, double f0, int d, int limit, int& found, double& fFound);
    bool walkByHalving(double x0, double f0, int d, int limit, int& found, double& fFound);
    void walkOneByOne(double x0, double f0, int d, int& limit, int& found, double& fFound);
    double bisect(double x0, double f0, double x1, double f1) const;
    double bisect(double x0, double x1) const { return bisect(x0, residual(x0), x1, residual(x1)); }

    const SqrtEtParameters& parameters_;
    double p_;
    bool reasoned_ = false;
    double errorBound_ = 0;
    double below_ = -kInfinity;
    double above_ = kInfinity;
    double root_ = std::numeric_limits<double>::quiet_NaN();  // the exact root, if found
};

// ln p and ln(-ln p), taken from a table for the non-exceedance probabilities of the
// tabulated return periods (the same bits: the logarithms are formed alike).
void logsOf(double p, double& lnP, double& lnMinusLnP) {
    struct Logs {
        double p, lnP, lnMinusLnP;
    };
    static const std::array<Logs, kPeriodCount> kTable = [] {
        std::array<Logs, kPeriodCount> table{};
        for (int j = 0; j < kPeriodCount; ++j) {
            // Through a volatile, so that these are the C library's logarithms taken at
            // run time, as below, and never ones the compiler worked out itself.
            const volatile double period = ReturnPeriods[static_cast<std::size_t>(j)];
            const double q = 1 - 1 / period;
            const double lnQ = std::log(q);
            table[static_cast<std::size_t>(j)] = {q, lnQ, std::log(-lnQ)};
        }
        return table;
    }();
    for (const Logs& logs : kTable) {
        if (logs.p != p) continue;
        lnP = logs.lnP;
        lnMinusLnP = logs.lnMinusLnP;
        return;
    }
    lnP = std::log(p);
    lnMinusLnP = std::log(-lnP);
}

// The exact F = p means ln(-ln p) - ln kappa = ½ ln(1 + s²) - s, s = √(alpha x): a
// falling function of s with a slope of at most -1/2, solved by Newton's method.
// The band |F - p| < 1e-7 is then about 1e-7 / F'(root) wide on either side; F is
// evaluated 1/32 of that beyond each end, which leaves a residual of at least
// 1e-7 (1 + 1/32) minus the curvature's small share.
void Solver::evaluateAroundTheRoot() {
    double lnP = 0;
    double lnMinusLnP = 0;
    logsOf(p_, lnP, lnMinusLnP);
    const double c = lnMinusLnP - std::log(parameters_.kappa);
    if (!(c < 0)) return;  // F(0) is not below p
    double s = -c + 0.5 * std::log1p(c * c);
    for (int i = 0; i < 20; ++i) {
        const double phi = 0.5 * std::log1p(s * s) - s - c;
        const double next = std::max(0.0, s - phi / (s / (1 + s * s) - 1));
        // Newton's error squares at each step (|φ''| <= 1 <= 2 |φ'|): after a step of
        // 1e-6 s the error is below 1e-12 s², far inside the 1/32 of the band.
        const bool done = std::fabs(next - s) <= 1e-6 * s;
        s = next;
        if (done) break;
    }
    const double t = s * s;
    const double slope = parameters_.alpha * p_ * -lnP * (0.5 / s - 0.5 / (1 + t));
    const double halfBand = kTolerance / slope * (1 + 1.0 / 32);
    root_ = t / parameters_.alpha;
    if (!std::isfinite(root_) || !(halfBand > 0) || !std::isfinite(halfBand)) return;
    if (root_ - halfBand >= 0) evaluate(root_ - halfBand);
    evaluate(root_ + halfBand);
}

// The walk settled from the root: the probes on either side of it, known or
// evaluated. Returns false when they do not settle it.
bool Solver::walkByEstimate(double x0, double f0, int d, int limit, int& found, double& fFound) {
    if (!std::isfinite(root_)) return false;
    const double steps = (d > 0 ? root_ - x0 : x0 - root_) / kProbeStep;
    if (!(steps > -1)) return false;
    const int k = steps < limit ? std::max(1, static_cast<int>(std::ceil(steps))) : limit + 1;

    // Every probe before k keeps the seed's sign.
    if (k > 1) {
        const double x = probe(x0, d, k - 1);
        if (!(d > 0 ? knownBelow(x) : knownAbove(x))) {
            const double f = evaluate(x);
            if (!(f0 < 0 ? certainlyBelow(f, 0) : certainlyAbove(f, 0))) return false;
        }
    }
    // Probe k changes it.
    found = 0;
    if (k <= limit) {
        const double x = probe(x0, d, k);
        if (d > 0 ? knownAbove(x) : knownBelow(x)) {
            fFound = d > 0 ? 1 : -1;  // only its sign is used
        } else {
            fFound = evaluate(x);
            if (!(f0 * fFound < 0)) return false;
        }
        found = k;
    }
    return true;
}

// The walk settled by doubling and halving the probe number: the first probe whose
// residual has the sign opposite to f0's, if the probes before it certainly keep
// f0's sign. Returns false when they do not.
bool Solver::walkByHalving(double x0, double f0, int d, int limit, int& found, double& fFound) {
    int low = 0;  // the last probe known to keep the seed's sign (0: the seed itself)
    double fLow = f0;
    int high = 0;
    double fHigh = 0;
    for (int i = std::min(1, limit); i > 0; i = i == limit ? 0 : std::min(2 * i, limit)) {
        const double f = evaluate(probe(x0, d, i));
        if (f0 * f < 0) {
            high = i;
            fHigh = f;
            break;
        }
        low = i;
        fLow = f;
    }
    if (high > 0) {
        while (high - low > 1) {
            const int mid = low + (high - low) / 2;
            const double f = evaluate(probe(x0, d, mid));
            if (f0 * f < 0) {
                high = mid;
                fHigh = f;
            } else {
                low = mid;
                fLow = f;
            }
        }
    }
    if (low > 0 && !(f0 < 0 ? certainlyBelow(fLow, 0) : certainlyAbove(fLow, 0))) return false;
    found = high;
    fFound = fHigh;
    return true;
}

// The walk as it is defined, one probe after the other; a probe below zero ends it
// (limit: the probes that may be taken).
void Solver::walkOneByOne(double x0, double f0, int d, int& limit, int& found, double& fFound) {
    found = 0;
    limit = kMaxProbes;
    for (int i = 1; i <= kMaxProbes; ++i) {
        const double x1 = probe(x0, d, i);
        if (parameters_.alpha * x1 < 0) {
            limit = i - 1;
            return;
        }
        const double f1 = residual(x1);
        if (f0 * f1 < 0) {
            found = i;
            fFound = f1;
            return;
        }
    }
}

// Bisection of a span whose ends lie on either side of the root, until a midpoint's
// residual meets the tolerance; that midpoint is the result (or the last one, when
// the span cannot shrink any further). A midpoint of known sign is not evaluated:
// only its sign is used.
double Solver::bisect(double x0, double f0, double x1, double f1) const {
    // A midpoint lies between the ends, and alpha x rises with x: when both ends are
    // in the domain (and their sum is finite), so is every midpoint, and its known
    // side is told by two comparisons.
    const bool within = inDomain(x0) && inDomain(x1) && std::isfinite(x0 + x1);
    const double below = within ? below_ : -kInfinity;
    const double above = within ? above_ : kInfinity;
    auto known = [&](double x) {
        if (within) return x <= below ? -1.0 : x >= above ? 1.0 : 0.0;
        return knownBelow(x) ? -1.0 : knownAbove(x) ? 1.0 : 0.0;
    };
    double xm = x0;
    // Each step that moves an end halves the span, so a span of doubles comes down
    // to a midpoint equal to one of its ends within some 2100 steps at most.
    for (;;) {
        xm = (x1 + x0) / 2;
        const double side = known(xm);
        const double fm = side != 0 ? side : residual(xm);
        if (std::fabs(fm) < kTolerance) break;
        bool moved = false;
        if (f1 * fm > 0) {
            moved = moved || x1 != xm;
            x1 = xm;
            f1 = fm;
        }
        if (f0 * fm > 0) {
            moved = moved || x0 != xm;
            x0 = xm;
            f0 = fm;
        }
        if (!moved) break;  // every further step would be this one again
    }
    return xm;
}

Result<double> Solver::solve(double seed) {
    if (reasoned_) evaluateAroundTheRoot();
    // A negative seed (a negative Gumbel quantile) would take the square root of a
    // negative number; the walk then starts from 0, where F lies below every p.
    double x0 = std::max(seed, 0.0);
    for (;;) {
        if (!std::isfinite(x0)) return noRoot();
        // Only the sign of f0 is used, so a seed of known side needs no evaluation.
        const double f0 = knownBelow(x0) ? -1 : knownAbove(x0) ? 1 : residual(x0);
        const int d = f0 > 0 ? -1 : 1;

        // Probes below zero end the walk with a restart, before F is evaluated there.
        int limit = kMaxProbes;
        if (d < 0 && reasoned_) {
            int lo = 0;  // alpha x is not negative at probe lo
            int hi = kMaxProbes + 1;
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                (parameters_.alpha * probe(x0, d, mid) < 0 ? hi : lo) = mid;
            }
            limit = lo;
        }

        int found = 0;
        double fFound = 0;
        const bool signed0 = f0 < 0 || f0 > 0;
        if (!(reasoned_ && signed0 &&
              (walkByEstimate(x0, f0, d, limit, found, fFound) ||
               walkByHalving(x0, f0, d, limit, found, fFound))))
            walkOneByOne(x0, f0, d, limit, found, fFound);
        if (found > 0) return bisect(x0, f0, probe(x0, d, found), fFound);
        if (limit < kMaxProbes) {
            x0 = kRestartFactor * x0;
            continue;
        }

        // No change of sign within reach of the walk: bracket the root instead.
        if (d < 0) return bisect(0.0, x0);  // F(0) < p < F(x0)
        double low = x0;
        double distance = kProbeStep * kMaxProbes;
        if (residual(x0 + distance) <= 0) {
            low = x0 + distance;
            for (;;) {
                const double high = x0 + 2 * distance;
                if (!std::isfinite(high)) return noRoot();
                if (residual(high) > 0) return bisect(low, high);
                low = high;
                distance *= 2;
            }
        }
        return bisect(low, x0 + distance);
    }
}

}  // namespace

int sqrtEtClass(double cv) {
    int h = 0;
    if (cv <= kKappaFixedCoefVariation) h = 1;
    if (cv <= 0.7) h = 2;
    if (cv > kMinCoefVariation && cv < 0.3) h = 3;
    return h;
}

SqrtEtEstimate estimateSqrtEt(double mean, double coefVariation) {
    SqrtEtEstimate e;
    e.coefficientClass = sqrtEtClass(coefVariation);
    const double lnKappa =
        polynomial(SqrtEtCoefficients.A[e.coefficientClass], std::log(coefVariation));
    e.kappa = std::exp(lnKappa);
    const double lnG = polynomial(SqrtEtCoefficients.B[e.coefficientClass], std::log(e.kappa));
    e.g = std::exp(lnG);
    e.alpha = ((e.kappa * e.g) / (1 - std::exp(-e.kappa))) / 2 / mean;
    return e;
}

SqrtEtParameters SqrtEtFit(double mean, double coefVariation) {
    return estimateSqrtEt(mean, coefVariation).parameters();
}

double powHalf(double x) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    // The C library's pow is within 0.54 units in the last place of the exact power
    // (its own error bound), so it gives the correctly rounded square root s unless
    // the exact root lies within 0.05 units of the midpoint between s and a
    // neighbour. x - s² is exact with one fused multiply-add, and the exact root is
    // s + (x - s²) / (√x + s). Near a midpoint, at a power of two (where the units
    // change size) and for the very small, the large and the special values, pow is
    // called.
    if (x >= 0x1p-960 && x <= 0x1p960) {
        const double s = std::sqrt(x);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        if ((bits & 0x000FFFFFFFFFFFFFull) != 0) {
            const std::uint64_t ulpBits = (bits & 0x7FF0000000000000ull) - (52ull << 52);
            double ulp = 0;
            std::memcpy(&ulp, &ulpBits, sizeof ulp);
            const double residual = std::fma(-s, s, x);
            // |exact root - s| <= 0.445 ulp, with room for the rounding of the test.
            if (std::fabs(residual) <= 0.89 * ulp * s) return s;
        }
    }
#endif
    return std::pow(x, 0.5);
}

double SqrtEtMinusLogCdf(double x, const SqrtEtParameters& p) {
    const double ax = p.alpha * x;
    return p.kappa * powHalf(1 + ax) * std::exp(-powHalf(ax));
}

double SqrtEtCdf(double x, const SqrtEtParameters& p) { return std::exp(-SqrtEtMinusLogCdf(x, p)); }

Result<double> SqrtEtQuantile(const SqrtEtParameters& parameters, double p, double seed) {
    return Solver(parameters, p).solve(seed);
}

}  // namespace orvalia
