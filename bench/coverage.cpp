// How often the confidence limits hold the true quantile, and how often the ranking
// puts the true method first, on samples drawn from each method's own model.
//
//   orvalia-bench-coverage [--samples N] [--replicates B] [--sizes 30,80] [--threads T]
//                          [--seed S] [--models TEXT]
//
// Models: Gumbel (location 300, scale 100); Log-Pearson III (log-mean 2.5, log-sd
// 0.25, log-skew −0.3, +0.3, +0.8); SQRT-ET max in the program's CDF with the kappa
// and alpha its estimation gives to mean 300 and Cv 0.5 and 0.75. For every model and
// size N samples (default 200), each with its own seed, are analysed as the tool
// analyses a file (the values written with 17 digits, then analyzeData and
// analyzeExtended with B replicates, default 1000, and the sample's seed). Printed:
// per model, size and return period (2, 10, 100, 500, 1000) the share of samples
// whose limits hold the true quantile, and the shares wholly below it (true above)
// and wholly above it, for the default limits and for the other bootstrap intervals
// and the formula limits, all from the same replicates; then the share of samples
// whose true method is ranked first by the program's criterion, by raw A² and by
// the bootstrap p of A², and the largest share ranked first of another method.
// --models keeps only the models whose name contains TEXT (e.g. "Log-Pearson").
// The samples run on T threads (default: every core), each sample on one thread;
// the figures do not depend on T.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "orvalia/analysis.h"
#include "orvalia/distributions.h"
#include "orvalia/extended.h"
#include "orvalia/likelihood_fits.h"
#include "orvalia/ml_fits.h"

namespace {

using namespace orvalia;

constexpr std::array<double, 5> kPeriods = {2, 10, 100, 500, 1000};
constexpr std::array<int, 5> kRows = {0, 2, 5, 7, 8};  // their rows in ReturnPeriods

struct Model {
    std::string name;
    Method method;
    std::optional<GumbelDistribution> gumbel;
    std::optional<LogPearson3Distribution> lpiii;
    std::optional<SqrtEtMaxDistribution> sqrtEt;

    double quantileAt(double p) const {
        if (gumbel) return quantile(*gumbel, p);
        if (lpiii) return quantile(*lpiii, p);
        return quantile(*sqrtEt, p);
    }
};

std::vector<Model> models() {
    std::vector<Model> out;
    out.push_back({"Gumbel", kGumbel, GumbelDistribution::make(300, 100), {}, {}});
    for (double g : {-0.3, 0.3, 0.8}) {
        char name[64];
        std::snprintf(name, sizeof name, "Log-Pearson III, asimetría %+.1f", g);
        out.push_back({name, kLogPearson3, {}, LogPearson3Distribution::make(2.5, 0.25, g), {}});
    }
    for (double cv : {0.5, 0.75}) {
        char name[64];
        std::snprintf(name, sizeof name, "SQRT-ET max, Cv %.2f", cv);
        out.push_back({name, kSqrtEtMax, {}, {}, SqrtEtMaxDistribution::make(SqrtEtFit(300, cv))});
    }
    return out;
}

// The limit kinds compared: the three bootstrap intervals and the formulas.
constexpr int kKinds = 6;
constexpr std::array<const char*, kKinds> kKindNames = {"por omisión", "BC", "BCa",
                                                        "básico",      "t",  "fórmula"};
constexpr std::array<BootstrapInterval, kKinds - 1> kIntervals = {
    BootstrapInterval::ByMethod, BootstrapInterval::BiasCorrected, BootstrapInterval::Accelerated,
    BootstrapInterval::Basic, BootstrapInterval::Studentized};

struct Hits {
    int held = 0, trueAbove = 0, trueBelow = 0, none = 0;
};

// What one sample gives: per limit kind and period, held (0), true above (1), true
// below (2), no limits (3); the method ranked first by each ranking (−1: none).
struct SampleOutcome {
    bool analysed = false;
    std::array<std::array<int, kPeriods.size()>, kKinds> outcome{};
    // criterion, raw A², bootstrap p of A², AIC of maximum-likelihood fits
    std::array<int, 4> first{-1, -1, -1, -1};
};

int judge(const ConfidenceLimits& l, double truth) {
    if (!(l.lower <= l.upper)) return 3;
    if (truth > l.upper) return 1;
    if (truth < l.lower) return 2;
    return 0;
}

SampleOutcome runSample(const Model& model, int n, int replicates, std::uint64_t seed) {
    SampleOutcome out;
    std::mt19937_64 rng(seed);
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        const double u = (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53;
        char line[40];
        std::snprintf(line, sizeof line, "%.17g\n", model.quantileAt(u));
        bytes += line;
    }
    const auto r = analyzeData(bytes);
    if (!r) return out;
    ExtendedOptions options;
    options.replicates = replicates;
    options.seed = seed;
    const auto run = analyzeExtended(r.value(), options);
    if (!run) return out;
    const ExtendedResult& e = run.value();
    if (!e.methods[model.method]) return out;
    out.analysed = true;
    for (std::size_t k = 0; k < kPeriods.size(); ++k) {
        const double truth = model.quantileAt(1 - 1 / kPeriods[k]);
        out.outcome[0][k] = judge(e.methods[model.method]->limits[kRows[k]], truth);
        // The other kinds from the same replicates: the reverse query a hair off the
        // tabulated period forms them afresh.
        for (int kind = 1; kind < kKinds; ++kind) {
            ExtendedResult other = e;
            if (kind == kKinds - 1)
                other.options.limitsMethod = LimitsMethod::Formula;
            else
                other.options.interval = kIntervals[kind];
            const auto at = quantilesAt(other, kPeriods[k] * (1 + 1e-12));
            out.outcome[kind][k] = judge(at[model.method].limits, truth);
        }
    }
    double bestAd = INFINITY, bestP = -1;
    for (int m = 0; m < kMethodCount; ++m) {
        if (!e.methods[m]) continue;
        const FitStatistics& f = e.methods[m]->fit;
        if (f.rank == 1) out.first[0] = m;
        if (f.ad < bestAd) bestAd = f.ad, out.first[1] = m;
        if (f.adP > bestP) bestP = f.adP, out.first[2] = m;
    }
    // AIC of maximum-likelihood fits of the three families on the same sample.
    const std::vector<double>& x = r.value().sample.values;
    std::array<double, kMethodCount> aic{NAN, NAN, NAN};
    auto aicOf = [&](const auto& d) {
        const auto c = informationCriteria(d, x);
        return c ? c.value().aic : HUGE_VAL;
    };
    if (e.gumbel)
        if (const auto g = fitEv1Ml(x, *e.gumbel)) aic[kGumbel] = aicOf(g.value().distribution);
    if (e.lpiiiModel)
        if (const auto l = logPearson3ByLikelihood(x, *e.lpiiiModel)) aic[kLogPearson3] = aicOf(*l);
    if (e.sqrtEtMaxModel || e.sqrtEtMax)
        if (const auto q =
                sqrtEtMaxByLikelihood(x, e.sqrtEtMaxModel ? *e.sqrtEtMaxModel : *e.sqrtEtMax))
            aic[kSqrtEtMax] = aicOf(*q);
    const auto ranks = rankByCriterion(aic, {true, true, true});
    for (int m = 0; m < kMethodCount; ++m)
        if (ranks[m] == 1) out.first[3] = m;
    return out;
}

std::vector<int> sizesFrom(const char* text) {
    std::vector<int> sizes;
    std::string s(text);
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t comma = s.find(',', start);
        sizes.push_back(std::atoi(s.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 200;
    int replicates = 1000;
    std::vector<int> sizes = {30, 80};
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t seed = 1;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--samples")
            samples = std::atoi(argv[i + 1]);
        else if (flag == "--replicates")
            replicates = std::atoi(argv[i + 1]);
        else if (flag == "--sizes")
            sizes = sizesFrom(argv[i + 1]);
        else if (flag == "--threads")
            threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (flag == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (flag == "--models")
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "opción desconocida: %s\n", argv[i]);
            return 2;
        }
    }
    const std::vector<Model> all = models();
    std::printf("Cobertura de los límites al 90 %% (%d muestras por celda, B = %d)\n\n", samples,
                replicates);
    std::printf("| modelo | n | límites | T = 2 | T = 10 | T = 100 | T = 500 | T = 1000 |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    struct RankRow {
        std::string name;
        int n;
        std::array<double, 4> share;
        std::array<double, 4> other;
    };
    std::vector<RankRow> rankRows;
    for (std::size_t mi = 0; mi < all.size(); ++mi) {
        if (all[mi].name.find(only) == std::string::npos) continue;
        for (int n : sizes) {
            std::vector<SampleOutcome> outcomes(samples);
            std::atomic<int> next{0};
            std::vector<std::thread> pool;
            for (unsigned t = 0; t < threads; ++t)
                pool.emplace_back([&] {
                    for (int s = next++; s < samples; s = next++)
                        outcomes[s] = runSample(all[mi], n, replicates,
                                                seed + 1000003ull * mi + 7919ull * n + s);
                });
            for (auto& t : pool) t.join();

            std::array<std::array<Hits, kPeriods.size()>, kKinds> hits{};
            std::array<std::array<int, kMethodCount>, 4> firsts{};
            int analysed = 0;
            for (const SampleOutcome& o : outcomes) {
                if (!o.analysed) continue;
                ++analysed;
                for (int kind = 0; kind < kKinds; ++kind)
                    for (std::size_t k = 0; k < kPeriods.size(); ++k) {
                        Hits& h = hits[kind][k];
                        const int v = o.outcome[kind][k];
                        h.held += v == 0;
                        h.trueAbove += v == 1;
                        h.trueBelow += v == 2;
                        h.none += v == 3;
                    }
                for (int r = 0; r < 4; ++r)
                    if (o.first[r] >= 0) ++firsts[r][o.first[r]];
            }
            const double a = std::max(1, analysed);
            for (int kind = 0; kind < kKinds; ++kind) {
                std::printf("| %s | %d | %s |", all[mi].name.c_str(), n, kKindNames[kind]);
                for (const Hits& h : hits[kind])
                    std::printf(" %.3f (%.3f↑ %.3f↓%s) |", h.held / a, h.trueAbove / a,
                                h.trueBelow / a, h.none > 0 ? " sin límites" : "");
                std::printf("\n");
            }
            RankRow row{all[mi].name, n, {}, {}};
            for (int r = 0; r < 4; ++r) {
                row.share[r] = firsts[r][all[mi].method] / a;
                int other = 0;
                for (int m = 0; m < kMethodCount; ++m)
                    if (m != all[mi].method) other = std::max(other, firsts[r][m]);
                row.other[r] = other / a;
            }
            rankRows.push_back(row);
            if (analysed < samples)
                std::printf(
                    "| %s | %d | (%d muestras sin análisis: el archivo no se pudo leer o el método "
                    "no se ajustó) | | | | | |\n",
                    all[mi].name.c_str(), n, samples - analysed);
            std::fflush(stdout);
        }
    }
    std::printf(
        "\n↑: el valor verdadero queda por encima del límite superior; ↓: por debajo del "
        "inferior.\n\nPuesto 1 del método verdadero (y la mayor parte de otro método en el "
        "puesto 1)\n\n");
    std::printf(
        "| modelo | n | el programa | A² | p de A² por bootstrap | AIC de máxima verosimilitud "
        "|\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const RankRow& r : rankRows)
        std::printf("| %s | %d | %.3f (%.3f) | %.3f (%.3f) | %.3f (%.3f) | %.3f (%.3f) |\n",
                    r.name.c_str(), r.n, r.share[0], r.other[0], r.share[1], r.other[1], r.share[2],
                    r.other[2], r.share[3], r.other[3]);
    return 0;
}
