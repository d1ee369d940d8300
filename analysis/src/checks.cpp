#include "orvalia/checks.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>

#include "math_policy.h"
#include "orvalia/extended.h"
#include "orvalia/numfmt.h"

namespace orvalia {

namespace {

using detail::MathPolicy;
using detail::Normal;

// Two-sided normal p of z.
double normalP(double z) { return std::min(1.0, 2 * cdf(complement(Normal(), std::fabs(z)))); }

int sign(double v) { return (v > 0) - (v < 0); }

// Midranks (1-based) of the values and the sizes of their groups of equal values
// (groups of one left out).
struct Ranks {
    std::vector<double> rank;
    std::vector<int> ties;
};

Ranks midranks(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    Ranks r{std::vector<double>(n), {}};
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && x[order[j]] == x[order[i]]) ++j;
        const double mid = 0.5 * static_cast<double>(i + 1 + j);  // mean of ranks i+1 … j
        for (std::size_t k = i; k < j; ++k) r.rank[order[k]] = mid;
        if (j - i > 1) r.ties.push_back(static_cast<int>(j - i));
        i = j;
    }
    return r;
}

AnalysisError error(std::string message) { return AnalysisError{0, std::move(message)}; }

// The common conditions of every test; empty when the data can be tested.
std::optional<AnalysisError> checkInput(const std::vector<double>& values,
                                        const std::vector<int>& years) {
    if (values.size() < static_cast<std::size_t>(kMinCheckValues))
        return error("Hacen falta al menos " + std::to_string(kMinCheckValues) +
                     " valores para las pruebas de hipótesis; hay " +
                     std::to_string(values.size()) + ".");
    for (double v : values)
        if (!std::isfinite(v)) return error("Hay un valor que no es un número finito.");
    if (!years.empty()) {
        if (years.size() != values.size())
            return error("Hay " + std::to_string(years.size()) + " años para " +
                         std::to_string(values.size()) + " valores.");
        for (std::size_t i = 1; i < years.size(); ++i)
            if (years[i] <= years[i - 1])
                return error(
                    "Los años deben ser estrictamente crecientes: " + std::to_string(years[i]) +
                    " sigue a " + std::to_string(years[i - 1]) + ".");
    }
    return std::nullopt;
}

std::string noSpread(const char* test) {
    return std::string("Todos los valores son iguales: la prueba de ") + test +
           " no se puede calcular.";
}

CheckVerdict verdict(bool rejects, CheckWarning warning, std::string text, bool fileOrder) {
    CheckVerdict v;
    v.rejects = rejects;
    if (rejects) v.warning = warning;
    v.text = std::move(text);
    if (fileOrder) v.text += " (según el orden del archivo)";
    return v;
}

std::string trendText(bool rejects, double direction) {
    if (!rejects) return "no se detecta tendencia";
    return direction > 0 ? "posible tendencia creciente" : "posible tendencia decreciente";
}

// Time of each value: its year, or its position 1…n.
std::vector<double> timesOf(const std::vector<int>& years, std::size_t n) {
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = years.empty() ? static_cast<double>(i + 1) : static_cast<double>(years[i]);
    return t;
}

// S and its tie-corrected variance.
std::pair<double, double> kendallS(const std::vector<double>& x) {
    const std::size_t n = x.size();
    long long s = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) s += sign(x[j] - x[i]);
    const auto nn = static_cast<double>(n);
    double variance = nn * (nn - 1) * (2 * nn + 5);
    for (int t : midranks(x).ties) variance -= double(t) * (t - 1) * (2.0 * t + 5);
    return {static_cast<double>(s), variance / 18};
}

// The value at a 1-based rank of sorted values, the rank kept within 1…size.
double atRank(const std::vector<double>& sorted, long long rank) {
    const long long last = static_cast<long long>(sorted.size());
    return sorted[static_cast<std::size_t>(std::clamp(rank, 1LL, last) - 1)];
}

// The distribution of U for parts of m and n values without ties, as counts of the
// C(m + n, m) orderings: count[u] for u = 0…mn. Built over the ranks 1…m+n taken in
// turn: the k-th smallest rank r of the first part adds r − k to U.
std::vector<double> mannWhitneyCounts(int m, int n) {
    const int maxU = m * n;
    // c[k][u]: ways to choose k of the ranks seen so far with sum of (r − rank order) = u.
    std::vector<std::vector<double>> c(static_cast<std::size_t>(m) + 1,
                                       std::vector<double>(static_cast<std::size_t>(maxU) + 1));
    c[0][0] = 1;
    for (int r = 1; r <= m + n; ++r)
        for (int k = std::min(r, m); k >= 1; --k) {
            const int add = r - k;
            if (add > n) continue;
            auto& to = c[static_cast<std::size_t>(k)];
            const auto& from = c[static_cast<std::size_t>(k) - 1];
            for (int u = maxU - add; u >= 0; --u)
                to[static_cast<std::size_t>(u + add)] += from[static_cast<std::size_t>(u)];
        }
    return c[static_cast<std::size_t>(m)];
}

std::string rangeText(bool fileOrder, const std::vector<int>& years, std::size_t from,
                      std::size_t to) {  // 0-based, inclusive
    if (fileOrder) return "datos " + std::to_string(from + 1) + "–" + std::to_string(to + 1);
    return std::to_string(years[from]) + "–" + std::to_string(years[to]);
}

}  // namespace

const char* checkWarningCode(CheckWarning warning) {
    return CheckWarningCodes[static_cast<std::size_t>(warning)];
}

std::vector<CheckWarning> HypothesisChecks::warnings() const {
    std::array<bool, kCheckWarningCount> seen{};
    auto note = [&](const auto& result) {
        if (result && result.value().verdict.warning)
            seen[static_cast<std::size_t>(*result.value().verdict.warning)] = true;
    };
    note(mannKendall);
    note(senSlope);
    note(spearman);
    note(pettitt);
    note(waldWolfowitz);
    note(lag1);
    note(mannWhitney);
    std::vector<CheckWarning> out;
    for (int w = 0; w < kCheckWarningCount; ++w)
        if (seen[static_cast<std::size_t>(w)]) out.push_back(static_cast<CheckWarning>(w));
    return out;
}

Result<MannKendallTest> mannKendallTest(const std::vector<double>& x,
                                        const std::vector<int>& years) {
    if (auto e = checkInput(x, years)) return *e;
    MannKendallTest t;
    std::tie(t.s, t.variance) = kendallS(x);
    if (!(t.variance > 0)) return error(noSpread("Mann–Kendall"));
    t.z = (t.s - sign(t.s)) / std::sqrt(t.variance);
    t.p = normalP(t.z);
    const bool rejects = t.p < kCheckSignificance;
    t.verdict = verdict(rejects, CheckWarning::Trend, trendText(rejects, t.s), years.empty());
    return t;
}

Result<SenSlope> senSlope(const std::vector<double>& x, const std::vector<int>& years,
                          double level) {
    if (auto e = checkInput(x, years)) return *e;
    if (!(level > 0 && level < 1))
        return error(
            "El nivel de confianza de la pendiente de Sen debe ser mayor que 0 y menor "
            "que 1.");
    const std::size_t n = x.size();
    const std::vector<double> t = timesOf(years, n);
    std::vector<double> slopes;
    slopes.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) slopes.push_back((x[j] - x[i]) / (t[j] - t[i]));
    std::sort(slopes.begin(), slopes.end());
    const std::size_t count = slopes.size();
    SenSlope s;
    s.level = level;
    s.slope =
        count % 2 == 1 ? slopes[count / 2] : 0.5 * (slopes[count / 2 - 1] + slopes[count / 2]);
    const double c = quantile(Normal(), 0.5 * (1 + level)) * std::sqrt(kendallS(x).second);
    const auto big = static_cast<double>(count);
    s.lower = atRank(slopes, std::lround((big - c) / 2));
    s.upper = atRank(slopes, std::lround((big + c) / 2) + 1);
    const bool excludesZero = s.lower > 0 || s.upper < 0;
    std::string text = "el intervalo de confianza de la pendiente incluye el cero";
    if (excludesZero)
        text = std::string("el intervalo de confianza de la pendiente excluye el cero: ") +
               (s.lower > 0 ? "creciente" : "decreciente");
    s.verdict = verdict(false, CheckWarning::Trend, text, years.empty());
    return s;
}

Result<SpearmanTest> spearmanTest(const std::vector<double>& x, const std::vector<int>& years) {
    if (auto e = checkInput(x, years)) return *e;
    const Ranks r = midranks(x);
    if (r.ties.size() == 1 && r.ties[0] == static_cast<int>(x.size()))
        return error(noSpread("Spearman"));
    // Pearson's correlation of the ranks with the positions (the ranks of time).
    const std::size_t n = x.size();
    const double mean = 0.5 * static_cast<double>(n + 1);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = r.rank[i] - mean, b = static_cast<double>(i + 1) - mean;
        sxy += a * b;
        sxx += a * a;
        syy += b * b;
    }
    SpearmanTest s;
    s.rho = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
    const auto df = static_cast<double>(n - 2);
    if (std::fabs(s.rho) == 1) {
        s.p = 0;
    } else {
        const double tStat = s.rho * std::sqrt(df / (1 - s.rho * s.rho));
        const boost::math::students_t_distribution<double, MathPolicy> student(df);
        s.p = std::min(1.0, 2 * cdf(complement(student, std::fabs(tStat))));
    }
    const bool rejects = s.p < kCheckSignificance;
    s.verdict = verdict(rejects, CheckWarning::Trend, trendText(rejects, s.rho), years.empty());
    return s;
}

Result<PettittTest> pettittTest(const std::vector<double>& x, const std::vector<int>& years) {
    if (auto e = checkInput(x, years)) return *e;
    const std::size_t n = x.size();
    PettittTest p;
    long long u = 0, best = -1;
    for (std::size_t t = 0; t + 1 < n; ++t) {
        // Moving value t to the first part adds Σ_j sgn(x_t − x_j) over all others.
        for (std::size_t j = 0; j < n; ++j) u += sign(x[t] - x[j]);
        if (std::llabs(u) > best) {
            best = std::llabs(u);
            p.position = static_cast<int>(t + 1);
            p.decrease = u > 0;
        }
    }
    p.k = static_cast<double>(best);
    if (!years.empty()) p.year = years[static_cast<std::size_t>(p.position) - 1];
    const auto nn = static_cast<double>(n);
    p.p = std::min(1.0, 2 * std::exp(-6 * p.k * p.k / (nn * nn * nn + nn * nn)));
    const bool rejects = p.p < kCheckSignificance;
    std::string text = "no se detecta cambio";
    if (rejects)
        text = "posible cambio después " + (p.year ? "de " + std::to_string(*p.year)
                                                   : "del dato " + std::to_string(p.position));
    p.verdict = verdict(rejects, CheckWarning::ChangePoint, text, years.empty());
    return p;
}

Result<WaldWolfowitzTest> waldWolfowitzTest(const std::vector<double>& x,
                                            const std::vector<int>& years) {
    if (auto e = checkInput(x, years)) return *e;
    const std::size_t n = x.size();
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
    std::vector<double> d(n);
    double scale = 0;
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = x[i] - mean;
        scale = std::max(scale, std::fabs(d[i]));
    }
    if (!(scale > 0)) return error(noSpread("Wald–Wolfowitz"));
    // On deviations scaled to at most 1, so that s₂² and s₄ neither overflow nor vanish.
    double s2 = 0, s4 = 0, r = d[0] / scale * (d[n - 1] / scale);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = d[i] / scale;
        s2 += a * a;
        s4 += a * a * a * a;
        if (i + 1 < n) r += a * (d[i + 1] / scale);
    }
    const auto n1 = static_cast<double>(n - 1), n2 = static_cast<double>(n - 2);
    const double er = -s2 / n1;
    const double vr = (s2 * s2 - s4) / n1 + (s2 * s2 - 2 * s4) / (n1 * n2) - s2 * s2 / (n1 * n1);
    if (!(vr > 0)) return error(noSpread("Wald–Wolfowitz"));
    WaldWolfowitzTest w;
    w.z = (r - er) / std::sqrt(vr);
    w.p = normalP(w.z);
    w.r = r * scale * scale;
    w.mean = er * scale * scale;
    w.variance = vr * scale * scale * scale * scale;
    const bool rejects = w.p < kCheckSignificance;
    w.verdict = verdict(rejects, CheckWarning::Dependence,
                        rejects ? "posible dependencia serial" : "no se detecta dependencia serial",
                        years.empty());
    return w;
}

Result<Lag1Autocorrelation> lag1Autocorrelation(const std::vector<double>& x,
                                                const std::vector<int>& years) {
    if (auto e = checkInput(x, years)) return *e;
    const std::size_t n = x.size();
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
    double scale = 0;
    for (double v : x) scale = std::max(scale, std::fabs(v - mean));
    if (!(scale > 0)) return error(noSpread("autocorrelación"));
    double num = 0, den = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = (x[i] - mean) / scale;
        den += a * a;
        if (i + 1 < n) num += a * ((x[i + 1] - mean) / scale);
    }
    Lag1Autocorrelation l;
    l.r = num / den;
    const auto nn = static_cast<double>(n);
    l.lower = (-1 - kAndersonZ * std::sqrt(nn - 2)) / (nn - 1);
    l.upper = (-1 + kAndersonZ * std::sqrt(nn - 2)) / (nn - 1);
    const bool rejects = l.r < l.lower || l.r > l.upper;
    l.verdict = verdict(rejects, CheckWarning::Dependence,
                        rejects ? "autocorrelación fuera de los límites de Anderson: posible "
                                  "dependencia"
                                : "autocorrelación dentro de los límites de Anderson",
                        years.empty());
    return l;
}

Result<MannWhitneyTest> mannWhitneyTest(const std::vector<double>& x, const std::vector<int>& years,
                                        std::optional<int> splitYear) {
    if (auto e = checkInput(x, years)) return *e;
    const std::size_t n = x.size();
    MannWhitneyTest w;
    if (splitYear) {
        if (years.empty())
            return error("Los datos no tienen años: la serie no se puede dividir en el año " +
                         std::to_string(*splitYear) + ".");
        if (*splitYear < years.front() || *splitYear >= years.back())
            return error("El año de división (" + std::to_string(*splitYear) +
                         ") debe dejar datos a ambos lados: entre " +
                         std::to_string(years.front()) + " y " + std::to_string(years[n - 2]) +
                         ".");
        w.splitPosition = static_cast<int>(
            std::upper_bound(years.begin(), years.end(), *splitYear) - years.begin());
        w.splitFromPettitt = false;
    } else {
        auto p = pettittTest(x, years);
        if (!p) return p.error();
        w.splitPosition = p.value().position;
    }
    const auto m = static_cast<std::size_t>(w.splitPosition);
    if (!years.empty()) w.splitYear = splitYear ? *splitYear : years[m - 1];
    w.firstCount = static_cast<int>(m);
    w.secondCount = static_cast<int>(n - m);

    const Ranks r = midranks(x);
    if (r.ties.size() == 1 && r.ties[0] == static_cast<int>(n))
        return error(noSpread("Mann–Whitney"));
    const double rankSum = std::accumulate(r.rank.begin(), r.rank.begin() + w.splitPosition, 0.0);
    const auto mm = static_cast<double>(m), nn = static_cast<double>(n - m);
    const auto big = static_cast<double>(n);
    w.u = rankSum - mm * (mm + 1) / 2;
    double tieSum = 0;
    for (int t : r.ties) tieSum += double(t) * t * t - t;
    const double sigma = std::sqrt(mm * nn / 12 * ((big + 1) - tieSum / (big * (big - 1))));
    const double centred = w.u - mm * nn / 2;
    w.z = (centred - 0.5 * sign(centred)) / sigma;
    w.exact = r.ties.empty() && m < 50 && n - m < 50;
    if (w.exact) {
        const std::vector<double> counts = mannWhitneyCounts(w.firstCount, w.secondCount);
        const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
        const auto u = static_cast<std::size_t>(std::lround(w.u));
        // The tail on the side of U, doubled.
        const double tail =
            centred > 0
                ? std::accumulate(counts.begin() + static_cast<long>(u), counts.end(), 0.0)
                : std::accumulate(counts.begin(), counts.begin() + static_cast<long>(u) + 1, 0.0);
        w.p = std::min(1.0, 2 * tail / total);
    } else {
        w.p = normalP(w.z);
    }
    const bool rejects = w.p < kCheckSignificance;
    const std::string parts = rangeText(years.empty(), years, 0, m - 1) + " y " +
                              rangeText(years.empty(), years, m, n - 1);
    w.verdict = verdict(rejects, CheckWarning::Inhomogeneity,
                        rejects ? "posible falta de homogeneidad: difieren " + parts
                                : "no se detecta diferencia entre " + parts,
                        years.empty());
    return w;
}

std::vector<CheckRow> checkRows(const HypothesisChecks& c, char sep) {
    auto stat = [&](double v) { return formatNumber(v, kStatPattern, sep); };
    auto shortest = [&](double v) { return shortestNumber(v, sep); };
    // Below 0.0005 the pattern would round to a bare zero: "< 0,001" says what is known.
    auto pText = [&](double v) {
        return v < kSmallestShownP / 2 ? "< " + formatNumber(kSmallestShownP, kPValuePattern, sep)
                                       : formatNumber(v, kPValuePattern, sep);
    };
    const char* perStep = c.fileOrder ? " por dato" : " por año";
    std::vector<CheckRow> rows;
    auto add = [&](Check check, const auto& result, auto describe) {
        CheckRow row;
        row.check = check;
        row.available = result.ok();
        if (result) {
            row.verdict = result.value().verdict.text;
            row.warning = result.value().verdict.warning;
            describe(result.value(), row);
        } else {
            row.verdict = result.error().message;
        }
        rows.push_back(std::move(row));
    };
    add(Check::MannKendall, c.mannKendall, [&](const MannKendallTest& t, CheckRow& row) {
        row.figures =
            "S = " + shortest(t.s) + "; Var(S) = " + stat(t.variance) + "; Z = " + stat(t.z);
        row.p = pText(t.p);
    });
    add(Check::SenSlope, c.senSlope, [&](const SenSlope& t, CheckRow& row) {
        row.figures = "pendiente = " + stat(t.slope) + perStep + "; intervalo al " +
                      levelPercentText(t.level, sep) + " %: " + stat(t.lower) + " a " +
                      stat(t.upper);
    });
    add(Check::Spearman, c.spearman, [&](const SpearmanTest& t, CheckRow& row) {
        row.figures = "rho = " + stat(t.rho);
        row.p = pText(t.p);
    });
    add(Check::Pettitt, c.pettitt, [&](const PettittTest& t, CheckRow& row) {
        row.figures = "K = " + shortest(t.k) + "; último " +
                      (t.year ? "año antes del cambio = " + std::to_string(*t.year)
                              : "dato antes del cambio = " + std::to_string(t.position));
        row.p = pText(t.p);
    });
    add(Check::WaldWolfowitz, c.waldWolfowitz, [&](const WaldWolfowitzTest& t, CheckRow& row) {
        row.figures = "R = " + stat(t.r) + "; Z = " + stat(t.z);
        row.p = pText(t.p);
    });
    add(Check::Lag1, c.lag1, [&](const Lag1Autocorrelation& t, CheckRow& row) {
        row.figures = "r1 = " + stat(t.r) + "; límites de Anderson al 95 %: " + stat(t.lower) +
                      " a " + stat(t.upper);
    });
    add(Check::MannWhitney, c.mannWhitney, [&](const MannWhitneyTest& t, CheckRow& row) {
        row.figures = "U = " + shortest(t.u) + "; Z = " + stat(t.z) + "; partes de " +
                      std::to_string(t.firstCount) + " y " + std::to_string(t.secondCount) +
                      " datos" + (t.exact ? "; p exacto" : "");
        row.p = pText(t.p);
    });
    return rows;
}

HypothesisChecks checkHypotheses(const std::vector<double>& values, const std::vector<int>& years,
                                 double level, std::optional<int> splitYear) {
    HypothesisChecks c;
    c.count = static_cast<int>(values.size());
    c.fileOrder = years.empty();
    c.mannKendall = mannKendallTest(values, years);
    c.senSlope = senSlope(values, years, level);
    c.spearman = spearmanTest(values, years);
    c.pettitt = pettittTest(values, years);
    c.waldWolfowitz = waldWolfowitzTest(values, years);
    c.lag1 = lag1Autocorrelation(values, years);
    c.mannWhitney = mannWhitneyTest(values, years, splitYear);
    return c;
}

}  // namespace orvalia
