// The catalogue analysis: the main methods as the extended analysis gives them, the
// same figures with any number of threads, and the ranking across the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "orvalia/analysis.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"
#include "orvalia/ml_fits.h"

namespace {

using namespace orvalia;

AnalysisResult example(const std::string& name) {
    auto r = analyzeFile(std::string(ORVALIA_EXAMPLES_DIR) + "/" + name);
    if (!r) throw std::runtime_error(r.error().message);
    return std::move(r).value();
}

ExtendedResult extendedOf(const AnalysisResult& r, const ExtendedOptions& o) {
    auto e = analyzeExtended(r, o);
    if (!e) throw std::runtime_error(e.error().message);
    return std::move(e).value();
}

CatalogueResult catalogueOf(const ExtendedResult& e, unsigned threads,
                            std::vector<std::string> keys = {}) {
    CatalogueOptions o = catalogueOptions(e.options, threads);
    o.keys = std::move(keys);
    auto c = analyzeCatalogue(e, o);
    if (!c) throw std::runtime_error(c.error());
    return std::move(c).value();
}

// The same bits, not-a-number included.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

ExtendedOptions fewReplicates() {
    ExtendedOptions o;
    o.replicates = 200;
    return o;
}

TEST(CatalogueAnalysis, MainMethodsAreTheExtendedAnalysisFigures) {
    for (const char* file : {"caudales-quebrada.txt", "lluvia-24h.txt"}) {
        const AnalysisResult r = example(file);
        const ExtendedResult e = extendedOf(r, fewReplicates());
        const CatalogueResult c = catalogueOf(e, 1);
        ASSERT_EQ(c.fits.size(), catalogue().size());
        for (int m = 0; m < kMethodCount; ++m) {
            SCOPED_TRACE(std::string(file) + " " + MethodKeys[m]);
            const CatalogueFitResult& fit = c.fits[m];
            EXPECT_STREQ(fit.entry->key, MethodKeys[m]);
            ASSERT_TRUE(fit.figures && e.methods[m]);
            const CatalogueFigures& f = *fit.figures;
            const MethodExtended& me = *e.methods[m];
            for (int j = 0; j < kPeriodCount; ++j) {
                EXPECT_TRUE(same(f.quantiles[j], r.results.quantile[m][j])) << j;
                EXPECT_TRUE(same(f.limits[j].lower, me.limits[j].lower)) << j;
                EXPECT_TRUE(same(f.limits[j].upper, me.limits[j].upper)) << j;
            }
            EXPECT_TRUE(same(f.fit.ks, me.fit.ks));
            EXPECT_TRUE(same(f.fit.ksP, me.fit.ksP));
            EXPECT_TRUE(same(f.fit.ad, me.fit.ad));
            EXPECT_TRUE(same(f.fit.adP, me.fit.adP));
            EXPECT_TRUE(same(f.fit.ppcc, me.fit.ppcc));
            EXPECT_TRUE(same(f.fit.ppccP, me.fit.ppccP));
        }
    }
}

TEST(CatalogueAnalysis, SameFiguresWithAnyNumberOfThreads) {
    const AnalysisResult r = example("caudales-rio.txt");
    const ExtendedResult e = extendedOf(r, fewReplicates());
    const CatalogueResult one = catalogueOf(e, 1);
    const CatalogueResult four = catalogueOf(e, 4);
    ASSERT_EQ(one.fits.size(), four.fits.size());
    for (std::size_t i = 0; i < one.fits.size(); ++i) {
        SCOPED_TRACE(one.fits[i].entry->key);
        ASSERT_EQ(one.fits[i].figures.has_value(), four.fits[i].figures.has_value());
        if (!one.fits[i].figures) continue;
        const CatalogueFigures& a = *one.fits[i].figures;
        const CatalogueFigures& b = *four.fits[i].figures;
        for (int j = 0; j < kPeriodCount; ++j) {
            EXPECT_TRUE(same(a.limits[j].lower, b.limits[j].lower)) << j;
            EXPECT_TRUE(same(a.limits[j].upper, b.limits[j].upper)) << j;
        }
        EXPECT_TRUE(same(a.fit.ksP, b.fit.ksP));
        EXPECT_TRUE(same(a.fit.adP, b.fit.adP));
        EXPECT_TRUE(same(a.fit.ppccP, b.fit.ppccP));
        EXPECT_EQ(a.fit.usedReplicates, b.fit.usedReplicates);
        EXPECT_EQ(a.rank, b.rank);
    }
}

// On four threads the progress counts the replicates one report at a time, never
// falling, to the total; a report does not change a figure. A cancel from a report
// or set before the start stops the run with no result.
TEST(CatalogueAnalysis, ProgressAndCancel) {
    const AnalysisResult r = example("caudales-rio.txt");
    const ExtendedResult e = extendedOf(r, fewReplicates());
    const CatalogueOptions o = catalogueOptions(e.options, 4);
    std::vector<int> done;
    std::atomic<int> inside{0};
    bool overlapped = false;
    ExtendedProgress progress;
    progress.report = [&](int d, int total) {
        overlapped = overlapped || inside.fetch_add(1) != 0;
        EXPECT_EQ(total, o.replicates);
        done.push_back(d);
        inside.fetch_sub(1);
    };
    const auto reported = analyzeCatalogue(e, o, progress);
    ASSERT_TRUE(reported.ok());
    EXPECT_FALSE(overlapped);
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), o.replicates);
    const CatalogueResult quiet = catalogueOf(e, 4);
    ASSERT_EQ(reported.value().fits.size(), quiet.fits.size());
    for (std::size_t i = 0; i < quiet.fits.size(); ++i) {
        if (!quiet.fits[i].figures) continue;
        ASSERT_TRUE(reported.value().fits[i].figures.has_value());
        for (int j = 0; j < kPeriodCount; ++j)
            EXPECT_TRUE(same(reported.value().fits[i].figures->limits[j].upper,
                             quiet.fits[i].figures->limits[j].upper));
    }

    std::atomic<bool> cancel{false};
    ExtendedProgress cancelling;
    cancelling.cancel = &cancel;
    cancelling.report = [&](int, int) { cancel = true; };
    const auto stopped = analyzeCatalogue(e, o, cancelling);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), "Cálculo cancelado.");

    std::atomic<bool> already{true};
    ExtendedProgress before;
    before.cancel = &already;
    int reports = 0;
    before.report = [&](int, int) { ++reports; };
    EXPECT_FALSE(analyzeCatalogue(e, o, before).ok());
    EXPECT_EQ(reports, 0);
}

TEST(CatalogueAnalysis, RankedByAicAcrossTheWholeCatalogue) {
    const AnalysisResult r = example("caudales-quebrada.txt");
    const ExtendedResult e = extendedOf(r, fewReplicates());
    const CatalogueResult all = catalogueOf(e, 1);
    // Smallest AIC first; a fit without AIC (an observation outside its range) after.
    std::vector<const CatalogueFigures*> byRank(all.fits.size() + 1, nullptr);
    for (const CatalogueFitResult& f : all.fits) {
        ASSERT_TRUE(f.figures) << f.entry->key;
        const int rank = f.figures->rank;
        ASSERT_TRUE(rank >= 1 && rank <= static_cast<int>(all.fits.size()));
        EXPECT_EQ(byRank[rank], nullptr) << "rank " << rank << " twice";
        byRank[rank] = &*f.figures;
        // AIC = 2p − 2 ln L, BIC = p ln n − 2 ln L.
        if (!f.figures->criteria) {
            EXPECT_TRUE(f.figures->criteriaUnavailable);
            EXPECT_FALSE(f.figures->outsideRange.empty());
            continue;
        }
        const InformationCriteria& ic = *f.figures->criteria;
        const int p = f.entry->parameterCount;
        EXPECT_DOUBLE_EQ(ic.aic, 2 * p - 2 * ic.logLikelihood);
        EXPECT_DOUBLE_EQ(ic.bic, p * std::log(r.stats.count) - 2 * ic.logLikelihood);
    }
    for (std::size_t k = 2; k < byRank.size(); ++k) {
        const auto& before = byRank[k - 1]->criteria;
        const auto& after = byRank[k]->criteria;
        if (after) {
            EXPECT_TRUE(before && before->aic <= after->aic) << k;
        }
    }
    // This record has observations below the lower bounds of GPA and Weibull fitted
    // by L-moments: they come last.
    EXPECT_EQ(all.fits[10].figures->rank, 13);  // gpa-lmom
    EXPECT_EQ(all.fits[11].figures->rank, 14);  // wei-lmom

    // A choice of entries keeps the catalogue's order and the ranks of the whole.
    const CatalogueResult some = catalogueOf(e, 1, {"sqrtet-ml", "gumbel", "gev-ml"});
    ASSERT_EQ(some.fits.size(), 3u);
    EXPECT_STREQ(some.fits[0].entry->key, "gumbel");
    EXPECT_STREQ(some.fits[1].entry->key, "gev-ml");
    EXPECT_STREQ(some.fits[2].entry->key, "sqrtet-ml");
    EXPECT_EQ(some.fits[1].figures->rank, all.fits[4].figures->rank);
    for (int j = 0; j < kPeriodCount; ++j)
        EXPECT_TRUE(
            same(some.fits[1].figures->limits[j].upper, all.fits[4].figures->limits[j].upper));
}

// A replicate's search from the data's own fit (GEV by Newton's method on long records,
// EV1 and SQRT-ET by Newton's method) ends where the full search from the replicate's own
// start does, on a record of 52 values and on one of 100: without the variables the
// replicate was drawn at, with them (the first step taken from them), and with the
// variables of another replicate, whose first step leads astray and which must still
// end at the optimum.
TEST(CatalogueAnalysis, LikelihoodRefitsFromANearbyStartFindTheSameOptimum) {
    const std::string nile = std::string(ORVALIA_EXAMPLES_DIR) + "/../cli/tests/data/nile.txt";
    enum class Variables { None, Own, Another };
    const struct {
        const char* name;
        Variables variables;
    } cases[] = {
        {"no variables", Variables::None},
        {"its own variables", Variables::Own},
        {"another replicate's variables", Variables::Another},
    };
    for (const std::string& path :
         {std::string(ORVALIA_EXAMPLES_DIR) + "/caudales-rio.txt", nile}) {
        const auto analysed = analyzeFile(path);
        ASSERT_TRUE(analysed) << path;
        const AnalysisResult& r = analysed.value();
        for (const char* key : {"gev-ml", "ev1-ml", "sqrtet-ml"}) {
            const CatalogueEntry& entry = *findCatalogueEntry(key);
            ASSERT_NE(entry.refit, nullptr) << key;
            const Parameters p = entry.fit(r.sample).value().parameters;
            std::mt19937_64 rng(7);
            std::uniform_real_distribution<double> uniform(0.001, 0.999);
            std::vector<double> gumbel, minusLogF, otherGumbel, otherMinusLogF;
            for (int replicate = 0; replicate < 100; ++replicate) {
                std::vector<double> values;
                otherGumbel = gumbel;
                otherMinusLogF = minusLogF;
                gumbel.clear();
                minusLogF.clear();
                for (int i = 0; i < r.stats.count; ++i) {
                    const double f = uniform(rng);
                    values.push_back(entry.quantile(p, f));
                    gumbel.push_back(-std::log(-std::log(f)));
                    minusLogF.push_back(-std::log(f));
                }
                if (replicate == 0) continue;  // no other replicate's variables yet
                const Sample s = sampleOf(values);
                const auto full = entry.fit(s);
                ASSERT_TRUE(full) << path << " " << key << " " << replicate;
                const Parameters& b = full.value().parameters;
                for (const auto& c : cases) {
                    const std::string at =
                        path + " " + key + " " + std::to_string(replicate) + " " + c.name;
                    const DrawnSample own{gumbel, minusLogF};
                    const DrawnSample another{otherGumbel, otherMinusLogF};
                    const DrawnSample* drawn = c.variables == Variables::Own       ? &own
                                               : c.variables == Variables::Another ? &another
                                                                                   : nullptr;
                    const auto nearby = entry.refit(values, p, drawn);
                    ASSERT_TRUE(nearby) << at;
                    const Parameters& a = nearby.value().parameters;
                    EXPECT_NEAR(informationCriteria(entry, a, values).value().logLikelihood,
                                informationCriteria(entry, b, values).value().logLikelihood, 1e-7)
                        << at;
                    for (int j = 0; j < entry.parameterCount; ++j) {
                        // Location and scale against the scale, shape as it is, SQRT-ET's
                        // κ and α relative to themselves; EV1's likelihood equation is
                        // solved to its last digits by both searches.
                        const bool sqrtEt = std::string(key) == "sqrtet-ml";
                        const double scale = sqrtEt ? std::fabs(b[j]) : j < 2 ? b[1] : 1;
                        const double tolerance = std::string(key) == "ev1-ml" ? 1e-12 : 1e-5;
                        EXPECT_NEAR(a[j], b[j], tolerance * scale) << at << " parameter " << j;
                    }
                }
            }
        }
    }
}

TEST(CatalogueAnalysis, KeysOfAList) {
    EXPECT_EQ(catalogueKeys("all").value().size(), catalogue().size());
    EXPECT_EQ(catalogueKeys("gev-ml,lpiii").value(), (std::vector<std::string>{"gev-ml", "lpiii"}));
    for (const char* bad : {"gev", "gev-ml,", "", "GEV-ML", "all,gumbel"}) {
        const auto keys = catalogueKeys(bad);
        ASSERT_FALSE(keys) << bad;
        EXPECT_NE(keys.error().find("distribución desconocida"), std::string::npos);
    }
}

}  // namespace
