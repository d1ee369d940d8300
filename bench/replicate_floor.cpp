// The extended analysis of the three main methods against a plain loop of the same
// bootstrap, per replicate, on one thread.
//
// The floor (bootstrapFloor) does, replicate by replicate, the work the extended
// analysis does for Gumbel, Log-Pearson III and SQRT-ET max with the default
// options: the n + 1 draws of std::mt19937_64 at b·(n + 1) and the n sorted uniforms
// they give, ln(−ln u) and Φ⁻¹(u); for each method its fitted distribution's sample,
// the refit by the method's own estimation, KS, A², the PPCC and the chi-square
// against the refit and the tally of the p-values; for the limits the model's sample,
// its refit and the nine quantiles (and, for Log-Pearson III, the studentiser of its
// interval). It is written as one would write it for these three methods alone: one
// loop over the replicates, one over the values per sample, the tallies kept as it
// goes, every buffer allocated once. It turns uniforms into values with the same
// tables of quantiles as the program (the only way to the same samples), and takes
// every CDF and logarithm from the standard functions: the Pearson III CDF from the
// regularised incomplete gamma of its smaller tail.
//
// Before timing, the floor's figures are checked against the program's: the same
// used and rejected replicates and p-values, the same refitted models of the limits,
// and quantiles within 1e-7 of the program's kept replicates'.
//
// BM_ExtendedReplicates/n/B times analyzeExtended on one thread, BM_FloorReplicates/n/B
// the floor (its tables built within, as the program builds them); the time per
// replicate is the time over B, and the cost of one more replicate the difference of
// B = 1000 and B = 100 over 900, which leaves out what either does once per analysis
// (the observed statistics, the tables, and in the program the jackknife, the three
// maximum-likelihood fits of the ranking and the intervals from the replicates).
// With --once program|floor N B [RUNS] it runs one of them once (or RUNS times) after
// the check, for callgrind's count or perf's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "draws.h"
#include "fast_quantiles.h"
#include "math_policy.h"
#include "orvalia/analysis.h"
#include "orvalia/distributions.h"
#include "orvalia/extended.h"
#include "orvalia/lp3.h"
#include "orvalia/moment_fits.h"
#include "orvalia/sample.h"
#include "orvalia/sqrtet.h"
#include "pearson3.h"

namespace {

using namespace orvalia;

constexpr std::uint64_t kFileSeed = 20240501;

// The four statistics of one sample and how many replicates fit as badly or worse.
struct Stats {
    double ks = 0, ad = 0, ppcc = 0, chi2 = 0;
};
struct Counts {
    int used = 0, rejected = 0, ks = 0, ad = 0, ppcc = 0, chi2 = 0;
};

// What the floor computes: the tallies of each method and the limits' replicates.
struct FloorFigures {
    std::array<Counts, kMethodCount> counts{};
    std::vector<std::array<double, 2>> gumbel;                  // location, scale
    std::vector<std::array<double, 3>> lpiii;                   // mean, deviation, corrected skew
    std::vector<std::array<double, 2>> sqrtEt;                  // kappa, alpha
    std::vector<std::array<double, kPeriodCount>> lpiiiErrors;  // of log10 x_T
    // The nine quantiles of each method's refitted model, by replicate.
    std::array<std::vector<std::array<double, kPeriodCount>>, kMethodCount> quantiles;
};

// What the floor is given: the data's fits and observed statistics, read from the
// program's result once, outside the timing.
struct FloorInput {
    int n = 0;
    int replicates = 0;
    std::uint64_t seed = 0;
    double a = 0;  // plotting-position constant
    ReducedValues reduced;
    double gumbelLocation = 0, gumbelScale = 0;
    double lpMean = 0, lpSd = 0, lpSkew = 0;           // the method's fit of the logs
    double modelMean = 0, modelSd = 0, modelSkew = 0;  // the limits' model
    double kappa = 0, alpha = 0;                       // the method's SQRT-ET max
    double modelKappa = 0, modelAlpha = 0;
    std::array<Stats, kMethodCount> observed{};
};

double sq(double x) { return x * x; }

// KS, A² and the chi-square counts of one sorted sample from its F, ln F and ln(1 − F),
// and the correlation of the sample with its scores.
Stats statisticsOf(const std::vector<double>& x, const std::vector<double>& f,
                   const std::vector<double>& logF, const std::vector<double>& logS,
                   const std::vector<double>& scores, std::vector<int>& classCounts) {
    const int n = static_cast<int>(x.size());
    const double nn = n;
    const int k = static_cast<int>(classCounts.size());
    std::fill(classCounts.begin(), classCounts.end(), 0);
    Stats st;
    double adSum = 0;
    for (int i = 0; i < n; ++i) {
        st.ks = std::max({st.ks, (i + 1) / nn - f[i], f[i] - i / nn});
        adSum += (2 * i + 1) * logF[i] + (2 * (n - i) - 1) * logS[i];
        ++classCounts[f[i] > 0 ? static_cast<int>(std::min(f[i] * k, k - 1.0)) : 0];
    }
    st.ad = -nn - adSum / nn;
    if (std::isnan(st.ad)) st.ad = INFINITY;
    const double expected = nn / k;
    for (int c : classCounts) st.chi2 += (c - expected) * (c - expected) / expected;
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) mx += x[i];
    for (int i = 0; i < n; ++i) my += scores[i];
    mx /= nn;
    my /= nn;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (scores[i] - my);
        sxx += sq(x[i] - mx);
        syy += sq(scores[i] - my);
    }
    st.ppcc = sxy / std::sqrt(sxx * syy);
    return st;
}

void tally(Counts& c, const Stats& st, const Stats& observed) {
    ++c.used;
    c.ks += st.ks >= observed.ks;
    c.ad += st.ad >= observed.ad;
    c.ppcc += st.ppcc <= observed.ppcc;
    c.chi2 += st.chi2 >= observed.chi2;
}

// Mean and deviation (divisor n − 1), two passes.
void meanSd(const std::vector<double>& v, double& mean, double& sd) {
    double sum = 0;
    for (double x : v) sum += x;
    mean = sum / v.size();
    double squares = 0;
    for (double x : v) squares += sq(x - mean);
    sd = std::sqrt(squares / (v.size() - 1.0));
}

FloorFigures bootstrapFloor(const FloorInput& in) {
    const int n = in.n;
    const int classes = std::max(5, static_cast<int>(std::floor(2 * std::pow(n, 0.4))));

    // Plotting positions and the scores that do not depend on the replicate.
    std::vector<double> p(n), gumbelScores(n), sqrtLevels(n);
    for (int i = 0; i < n; ++i) {
        p[i] = 1 - (n - i - in.a) / (n + 1 - 2 * in.a);
        gumbelScores[i] = -std::log(-std::log(p[i]));
        sqrtLevels[i] = std::log(-std::log(p[i]));
    }
    std::array<double, kPeriodCount> periodLevel{};
    std::vector<double> periodP(kPeriodCount);
    for (int j = 0; j < kPeriodCount; ++j) {
        periodP[j] = 1 - 1 / ReturnPeriods[j];
        periodLevel[j] = std::log(-std::log(periodP[j]));
    }
    const detail::Pearson3ByNormalScore lpSampler(in.lpSkew), modelSampler(in.modelSkew);
    detail::FrequencyFactorsBySkew scoreFactors(p), periodFactors(periodP);
    const detail::SqrtEtRootByLevel root;

    FloorFigures out;
    out.gumbel.reserve(in.replicates);
    out.lpiii.reserve(in.replicates);
    out.sqrtEt.reserve(in.replicates);
    out.lpiiiErrors.reserve(in.replicates);
    for (auto& q : out.quantiles) q.reserve(in.replicates);
    std::vector<double> u(n), ll(n), z(n), x(n), f(n), logF(n), logS(n), scores(n), k(kPeriodCount);
    std::vector<int> classCounts(classes);
    std::mt19937_64 rng(in.seed);
    const double belowOne = std::nextafter(1.0, 0.0);
    const double lnKappa = std::log(in.kappa), lnModelKappa = std::log(in.modelKappa);

    for (int b = 0; b < in.replicates; ++b) {
        // n sorted uniforms from the partial sums of n + 1 exponentials.
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum -= std::log((static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53);
            u[i] = sum;
        }
        sum -= std::log((static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53);
        for (int i = 0; i < n; ++i) {
            u[i] = std::min(u[i] / sum, belowOne);
            ll[i] = std::log(-std::log(u[i]));
            z[i] = boost::math::quantile(detail::Normal(), u[i]);
        }

        // Gumbel: one sample serves the fit and the limits.
        for (int i = 0; i < n; ++i) x[i] = in.gumbelLocation - in.gumbelScale * ll[i];
        double mean = 0, sd = 0;
        meanSd(x, mean, sd);
        const double scale = sd / in.reduced.sigmaN;
        const double location = mean - in.reduced.yn * scale;
        if (!(scale > 0) || !std::isfinite(location)) {
            ++out.counts[kGumbel].rejected;
        } else {
            for (int i = 0; i < n; ++i) {
                const double e = std::exp(-(x[i] - location) / scale);
                f[i] = std::exp(-e);
                logF[i] = -e;
                logS[i] = std::log(f[i] < 0.5 ? 1 - f[i] : -std::expm1(-e));
            }
            tally(out.counts[kGumbel], statisticsOf(x, f, logF, logS, gumbelScores, classCounts),
                  in.observed[kGumbel]);
            std::array<double, kPeriodCount> q{};
            for (int j = 0; j < kPeriodCount; ++j) q[j] = location - scale * periodLevel[j];
            out.gumbel.push_back({location, scale});
            out.quantiles[kGumbel].push_back(q);
        }

        // Log-Pearson III, the fit: the logs drawn from the method's distribution.
        auto drawLogs = [&](const detail::Pearson3ByNormalScore& k3, double m, double s) {
            for (int i = 0; i < n; ++i) x[i] = m + s * k3(z[i]);
            if (!std::is_sorted(x.begin(), x.end())) std::sort(x.begin(), x.end());
            meanSd(x, mean, sd);
            double cubes = 0;
            for (double y : x) cubes += (y - mean) * (y - mean) * (y - mean);
            return lp3Skew(n, sd, cubes);
        };
        const double skew = drawLogs(lpSampler, in.lpMean, in.lpSd);
        if (skew >= kLowestTabulatedSkew && sd > 0) {
            const detail::Pearson3 p3(skew);
            for (int i = 0; i < n; ++i) {
                double s = 0;
                p3.cdfAndSurvival((x[i] - mean) / sd, f[i], s);
                logF[i] = std::log(f[i]);
                logS[i] = std::log(s);
            }
            scoreFactors.factors(skew, scores);
            tally(out.counts[kLogPearson3], statisticsOf(x, f, logF, logS, scores, classCounts),
                  in.observed[kLogPearson3]);
        } else {
            ++out.counts[kLogPearson3].rejected;
        }
        // The limits: the model's sample, its skew corrected, the nine quantiles.
        const double g = correctedLogSkew(drawLogs(modelSampler, in.modelMean, in.modelSd), n);
        if (sd > 0 && std::isfinite(g) && std::isfinite(mean) && std::isfinite(sd)) {
            periodFactors.factors(g, k);
            std::array<double, kPeriodCount> q{}, se{};
            for (int j = 0; j < kPeriodCount; ++j) {
                q[j] = std::pow(10.0, mean + k[j] * sd);
                se[j] = std::sqrt((sd * sd + sq(k[j] * sd) / 2) / n);
            }
            out.lpiii.push_back({mean, sd, g});
            out.quantiles[kLogPearson3].push_back(q);
            out.lpiiiErrors.push_back(se);
        }

        // SQRT-ET max, the fit: mean and Cv (divisor n) through the method's estimation.
        double sum1 = 0, squares = 0;
        for (int i = 0; i < n; ++i) {
            const double t = root(ll[i] - lnKappa);
            x[i] = t * t / in.alpha;
            sum1 += x[i];
            squares += x[i] * x[i];
        }
        const double m1 = sum1 / n;
        const double cv = coefVariation(m1, squares / n);
        std::optional<SqrtEtMaxDistribution> d;
        if (cv > kMinCoefVariation) d = SqrtEtMaxDistribution::make(SqrtEtFit(m1, cv));
        if (d) {
            const double ka = d->kappa(), al = d->alpha(), lnK = std::log(ka);
            for (int i = 0; i < n; ++i) {
                const double ax = al * x[i];
                const double mm = ka * std::sqrt(1 + ax) * std::exp(-std::sqrt(ax));
                f[i] = std::exp(-mm);
                logF[i] = -mm;
                logS[i] = std::log(f[i] < 0.5 ? 1 - f[i] : -std::expm1(-mm));
                const double t = root(sqrtLevels[i] - lnK);
                scores[i] = t * t;
            }
            tally(out.counts[kSqrtEtMax], statisticsOf(x, f, logF, logS, scores, classCounts),
                  in.observed[kSqrtEtMax]);
        } else {
            ++out.counts[kSqrtEtMax].rejected;
        }
        // The limits: the model's sample, its mean and Cv (divisor n − 1) matched again.
        for (int i = 0; i < n; ++i) {
            const double t = root(ll[i] - lnModelKappa);
            x[i] = t * t / in.modelAlpha;
        }
        meanSd(x, mean, sd);
        if (const auto dm = sqrtEtMaxByMoments(mean, sd / mean)) {
            std::array<double, kPeriodCount> q{};
            const double lnK = std::log(dm->kappa());
            for (int j = 0; j < kPeriodCount; ++j) {
                const double t = root(periodLevel[j] - lnK);
                q[j] = t * t / dm->alpha();
            }
            out.sqrtEt.push_back({dm->kappa(), dm->alpha()});
            out.quantiles[kSqrtEtMax].push_back(q);
        }
    }
    return out;
}

struct Case {
    AnalysisResult analysed;
    ExtendedOptions options;
    FloorInput input;
};

// The analysed file of n Gumbel values, the options of B replicates on one thread,
// and the floor's input read from one extended analysis.
std::optional<Case> caseOf(int n, int replicates) {
    auto analysed = analyzeData(bench::gumbelFile(n, kFileSeed));
    if (!analysed.ok() || !analysed.value().complete()) return std::nullopt;
    Case c{analysed.value(), {}, {}};
    c.options.replicates = replicates;
    c.options.threads = 1;
    const auto e = analyzeExtended(c.analysed, c.options);
    if (!e.ok() || !e.value().lpiiiModel || !e.value().sqrtEtMaxModel) return std::nullopt;
    const ExtendedResult& x = e.value();
    FloorInput& in = c.input;
    in.n = n;
    in.replicates = replicates;
    in.seed = c.options.seed;
    in.a = plottingPositionConstant(c.options.plottingPosition);
    in.reduced = c.analysed.reduced;
    in.gumbelLocation = x.gumbel->location();
    in.gumbelScale = x.gumbel->scale();
    in.lpMean = x.lpiii->logMean();
    in.lpSd = x.lpiii->logStdDev();
    in.lpSkew = x.lpiii->logSkew();
    in.modelMean = x.lpiiiModel->logMean();
    in.modelSd = x.lpiiiModel->logStdDev();
    in.modelSkew = x.lpiiiModel->logSkew();
    in.kappa = x.sqrtEtMax->kappa();
    in.alpha = x.sqrtEtMax->alpha();
    in.modelKappa = x.sqrtEtMaxModel->kappa();
    in.modelAlpha = x.sqrtEtMaxModel->alpha();
    for (int m = 0; m < kMethodCount; ++m) {
        const FitStatistics& fit = x.methods[m]->fit;
        in.observed[m] = {fit.ks, fit.ad, fit.ppcc, fit.chi2};
    }
    return c;
}

// The floor's figures against the program's; empty when they agree, else what differs.
std::string disagreement(const Case& c) {
    const auto e = analyzeExtended(c.analysed, c.options);
    const FloorFigures f = bootstrapFloor(c.input);
    const ExtendedResult& x = e.value();
    char line[200];
    for (int m = 0; m < kMethodCount; ++m) {
        const Counts& k = f.counts[m];
        const MethodExtended& me = *x.methods[m];
        const auto pOf = [&](int count) { return (1.0 + count) / (1.0 + k.used); };
        const double adP = std::isinf(c.input.observed[m].ad) ? 0 : pOf(k.ad);
        if (k.used != me.usedReplicates || k.rejected != me.rejectedReplicates ||
            pOf(k.ks) != me.fit.ksP || adP != me.fit.adP || pOf(k.ppcc) != me.fit.ppccP ||
            pOf(k.chi2) != me.fit.chi2P) {
            std::snprintf(line, sizeof line,
                          "method %d: used %d/%d, p KS %g/%g, A2 %g/%g, PPCC %g/%g, chi2 %g/%g", m,
                          k.used, me.usedReplicates, pOf(k.ks), me.fit.ksP, adP, me.fit.adP,
                          pOf(k.ppcc), me.fit.ppccP, pOf(k.chi2), me.fit.chi2P);
            return line;
        }
    }
    if (f.gumbel.size() != x.gumbelReplicates.size() ||
        f.lpiii.size() != x.lpiiiReplicates.size() || f.sqrtEt.size() != x.sqrtEtReplicates.size())
        return "the number of the limits' replicates differs";
    double worst = 0;
    const auto rel = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
    for (std::size_t i = 0; i < f.gumbel.size(); ++i) {
        const auto& d = x.gumbelReplicates[i];
        if (f.gumbel[i][0] != d.location() || f.gumbel[i][1] != d.scale())
            return "a Gumbel replicate differs";
        for (int j = 0; j < kPeriodCount; ++j)
            worst = std::max(
                worst, rel(f.quantiles[kGumbel][i][j], quantile(d, 1 - 1 / ReturnPeriods[j])));
    }
    for (std::size_t i = 0; i < f.lpiii.size(); ++i) {
        const auto& d = x.lpiiiReplicates[i];
        if (f.lpiii[i][0] != d.logMean() || f.lpiii[i][1] != d.logStdDev() ||
            f.lpiii[i][2] != d.logSkew())
            return "a Log-Pearson III replicate differs";
        for (int j = 0; j < kPeriodCount; ++j)
            worst = std::max(
                worst, rel(f.quantiles[kLogPearson3][i][j], quantile(d, 1 - 1 / ReturnPeriods[j])));
    }
    for (std::size_t i = 0; i < f.sqrtEt.size(); ++i) {
        const auto& par = x.sqrtEtReplicates[i];
        if (f.sqrtEt[i][0] != par.kappa || f.sqrtEt[i][1] != par.alpha)
            return "a SQRT-ET max replicate differs";
        const auto d = SqrtEtMaxDistribution::make(par);
        for (int j = 0; j < kPeriodCount; ++j)
            worst = std::max(
                worst, rel(f.quantiles[kSqrtEtMax][i][j], quantile(*d, 1 - 1 / ReturnPeriods[j])));
    }
    if (!(worst < 1e-7)) {
        std::snprintf(line, sizeof line, "quantiles differ by up to %g (relative)", worst);
        return line;
    }
    return {};
}

void run(benchmark::State& state, bool floor) {
    const int n = static_cast<int>(state.range(0));
    const int replicates = static_cast<int>(state.range(1));
    const auto c = caseOf(n, replicates);
    if (!c) {
        state.SkipWithError("the generated file does not give all three methods and models");
        return;
    }
    if (const std::string why = disagreement(*c); !why.empty()) {
        state.SkipWithError(("the floor does not compute the program's figures: " + why).c_str());
        return;
    }
    for (auto _ : state) {
        if (floor) {
            auto figures = bootstrapFloor(c->input);
            benchmark::DoNotOptimize(figures);
        } else {
            auto extended = analyzeExtended(c->analysed, c->options);
            benchmark::DoNotOptimize(extended);
        }
    }
    state.SetItemsProcessed(state.iterations() * replicates);
}

void BM_ExtendedReplicates(benchmark::State& state) { run(state, false); }
void BM_FloorReplicates(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_ExtendedReplicates)
    ->Args({500, 1000})
    ->Args({500, 100})
    ->Args({100, 1000})
    ->Args({100, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReplicates)
    ->Args({500, 1000})
    ->Args({500, 100})
    ->Args({100, 1000})
    ->Args({100, 100})
    ->Unit(benchmark::kMillisecond);

// One run of the program or of the floor, alone, for an instruction count:
// valgrind --tool=callgrind --toggle-collect='*countedRun*' orvalia-bench-replicate
// --once program|floor N B [RUNS].
[[gnu::noinline]] void countedRun(const Case& c, bool floor) {
    if (floor) {
        auto figures = bootstrapFloor(c.input);
        benchmark::DoNotOptimize(figures);
    } else {
        auto extended = analyzeExtended(c.analysed, c.options);
        benchmark::DoNotOptimize(extended);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--once") {
        const std::string which = argv[2];
        const auto c = caseOf(std::stoi(argv[3]), std::stoi(argv[4]));
        if (!c || (which != "program" && which != "floor")) {
            std::fprintf(stderr, "uso: %s --once program|floor N B [VECES]\n", argv[0]);
            return 2;
        }
        if (const std::string why = disagreement(*c); !why.empty()) {
            std::fprintf(stderr, "el suelo no calcula las cifras del programa: %s\n", why.c_str());
            return 1;
        }
        // A count of runs after the check (1 by default, 0 for the cost of the check).
        const int runs = argc == 6 ? std::stoi(argv[5]) : 1;
        for (int r = 0; r < runs; ++r) countedRun(*c, which == "floor");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
