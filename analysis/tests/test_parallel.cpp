// The pool of threads: every item run exactly once, the same results with any number of
// threads, one item at a time per worker, errors and cancelling not lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvalia/parallel.h"

namespace {

using orvalia::ThreadPool;

// Some work whose result depends on the index alone.
std::uint64_t itemValue(std::size_t index) {
    std::mt19937_64 rng(index);
    std::uint64_t x = 0;
    for (int i = 0; i < 50; ++i) x ^= rng();
    return x;
}

TEST(ThreadPool, RunsEveryIndexOnceWithTheSameResultsForAnyNumberOfThreads) {
    for (const std::size_t count : {0u, 1u, 2u, 3u, 17u, 1000u}) {
        std::vector<std::uint64_t> expected(count);
        for (std::size_t i = 0; i < count; ++i) expected[i] = itemValue(i);
        for (const unsigned threads : {1u, 2u, 4u, 7u}) {
            SCOPED_TRACE(std::to_string(count) + " items, " + std::to_string(threads) + " threads");
            ThreadPool pool(threads);
            ASSERT_EQ(pool.threads(), threads);
            std::vector<std::atomic<int>> runs(count);
            std::vector<std::uint64_t> results(count);
            std::atomic<bool> badWorker{false};
            const bool all = pool.parallelFor(count, [&](std::size_t i, unsigned worker) {
                if (worker >= threads) badWorker = true;
                runs[i].fetch_add(1);
                results[i] = itemValue(i);
            });
            EXPECT_TRUE(all);
            EXPECT_FALSE(badWorker);
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
            EXPECT_EQ(results, expected);
        }
    }
}

TEST(ThreadPool, AWorkerRunsOneItemAtATimeSoItsWorkspaceNeedsNoLock) {
    constexpr unsigned kThreads = 4;
    ThreadPool pool(kThreads);
    std::vector<std::atomic<bool>> inUse(kThreads);
    std::vector<std::vector<double>> workspace(kThreads);  // one per worker, never locked
    std::atomic<int> overlaps{0};
    std::vector<double> sums(2000);
    for (int job = 0; job < 20; ++job) {  // the same pool, job after job
        pool.parallelFor(sums.size(), [&](std::size_t i, unsigned worker) {
            if (inUse[worker].exchange(true)) ++overlaps;
            auto& w = workspace[worker];
            w.assign(64, static_cast<double>(i));
            double sum = 0;
            for (const double x : w) sum += x;
            sums[i] = sum;
            inUse[worker] = false;
        });
        for (std::size_t i = 0; i < sums.size(); ++i) ASSERT_EQ(sums[i], 64.0 * i);
    }
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(ThreadPool, RethrowsTheErrorOfTheLowestFailedIndexAndSkipsTheRest) {
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ThreadPool pool(threads);
        std::vector<std::atomic<int>> runs(5000);
        try {
            pool.parallelFor(runs.size(), [&](std::size_t i, unsigned) {
                runs[i].fetch_add(1);
                if (i == 10 || i == 11 || i == 4000) throw std::runtime_error(std::to_string(i));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "10");
        }
        std::size_t ran = 0;
        for (auto& r : runs) {
            ASSERT_LE(r.load(), 1);
            ran += static_cast<std::size_t>(r.load());
        }
        EXPECT_LT(ran, runs.size());  // the items after the failure were not started
        // The pool still works after a failed job.
        std::atomic<int> total{0};
        EXPECT_TRUE(pool.parallelFor(100, [&](std::size_t, unsigned) { ++total; }));
        EXPECT_EQ(total.load(), 100);
    }
}

TEST(ThreadPool, AStopFlagSkipsTheItemsNotYetStarted) {
    ThreadPool pool(4);
    std::atomic<bool> stop{false};
    std::vector<std::atomic<int>> runs(100000);
    const bool all = pool.parallelFor(
        runs.size(),
        [&](std::size_t i, unsigned) {
            runs[i].fetch_add(1);
            if (i == 100) stop = true;
        },
        &stop);
    EXPECT_FALSE(all);
    std::size_t ran = 0;
    for (auto& r : runs) {
        ASSERT_LE(r.load(), 1);
        ran += static_cast<std::size_t>(r.load());
    }
    EXPECT_GE(ran, 101u);
    EXPECT_LT(ran, runs.size());
}

TEST(ThreadPool, AJobStartedFromOneOfItsItemsRunsOnThatThread) {
    ThreadPool pool(4);
    std::vector<std::vector<std::uint64_t>> results(8);
    pool.parallelFor(results.size(), [&](std::size_t i, unsigned) {
        results[i].resize(50);
        pool.parallelFor(50, [&](std::size_t j, unsigned worker) {
            EXPECT_EQ(worker, 0u);
            results[i][j] = itemValue(i * 50 + j);
        });
    });
    for (std::size_t i = 0; i < results.size(); ++i)
        for (std::size_t j = 0; j < 50; ++j) ASSERT_EQ(results[i][j], itemValue(i * 50 + j));
}

// A sequential random stream split in blocks, each worker skipping ahead to its
// block's first item: the draws are those of one stream on one thread.
TEST(ThreadPool, BlocksCoverTheItemsInOrderSoAStreamCanSkipAheadToEach) {
    constexpr std::size_t kItems = 1001;
    constexpr unsigned kDrawsPerItem = 7;
    std::vector<std::uint64_t> expected(kItems);
    std::mt19937_64 one(42);
    for (auto& x : expected) {
        x = 0;
        for (unsigned d = 0; d < kDrawsPerItem; ++d) x += one();
    }
    for (const unsigned threads : {1u, 3u, 4u}) {
        for (const unsigned perThread : {1u, 5u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(perThread));
            ThreadPool pool(threads);
            std::vector<std::uint64_t> results(kItems);
            std::vector<std::atomic<int>> runs(kItems);
            pool.parallelForBlocks(kItems, perThread,
                                   [&](std::size_t begin, std::size_t end, unsigned) {
                                       std::mt19937_64 rng(42);
                                       rng.discard(begin * kDrawsPerItem);
                                       for (std::size_t i = begin; i < end; ++i) {
                                           runs[i].fetch_add(1);
                                           results[i] = 0;
                                           for (unsigned d = 0; d < kDrawsPerItem; ++d)
                                               results[i] += rng();
                                       }
                                   });
            for (auto& r : runs) ASSERT_EQ(r.load(), 1);
            EXPECT_EQ(results, expected);
        }
    }
    EXPECT_EQ(ThreadPool::blockBegin(10, 3, 0), 0u);
    EXPECT_EQ(ThreadPool::blockBegin(10, 3, 1), 3u);
    EXPECT_EQ(ThreadPool::blockBegin(10, 3, 2), 6u);
    EXPECT_EQ(ThreadPool::blockBegin(10, 3, 3), 10u);
}

TEST(ThreadPool, TheFreeFunctionAndTheDefaultCountUseAtLeastOneThread) {
    EXPECT_GE(orvalia::defaultThreadCount(), 1u);
    EXPECT_GE(ThreadPool().threads(), 1u);
    std::vector<int> seen(300, 0);
    orvalia::parallelFor(seen.size(), 0, [&](std::size_t i, unsigned) { seen[i] += 1; });
    EXPECT_EQ(seen, std::vector<int>(300, 1));
    orvalia::parallelFor(0, 8, [&](std::size_t, unsigned) { ADD_FAILURE(); });
}

}  // namespace

namespace {

TEST(ParallelForOrdered, ConsumesEveryResultOnceInOrderWithABoundedNumberWaiting) {
    for (const unsigned threads : {1u, 4u}) {
        for (const std::size_t ahead : {1u, 3u, 64u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(ahead));
            ThreadPool pool(threads);
            std::vector<std::size_t> order;
            std::vector<std::uint64_t> values;
            std::atomic<long> waiting{0};
            std::atomic<long> mostWaiting{0};
            std::atomic<bool> twoAtOnce{false};
            std::atomic<bool> inConsume{false};
            orvalia::parallelForOrdered(
                pool, 500, ahead,
                [&](std::size_t i, unsigned) {
                    const long now = ++waiting;
                    long most = mostWaiting.load();
                    while (now > most && !mostWaiting.compare_exchange_weak(most, now)) {
                    }
                    return itemValue(i);
                },
                [&](std::size_t i, std::uint64_t v) {
                    if (inConsume.exchange(true)) twoAtOnce = true;
                    order.push_back(i);
                    values.push_back(v);
                    --waiting;
                    inConsume = false;
                });
            ASSERT_EQ(order.size(), 500u);
            for (std::size_t i = 0; i < order.size(); ++i) {
                ASSERT_EQ(order[i], i);
                ASSERT_EQ(values[i], itemValue(i));
            }
            EXPECT_FALSE(twoAtOnce);
            EXPECT_LE(mostWaiting.load(), static_cast<long>(ahead));
        }
    }
}

TEST(ParallelForOrdered, AFailureIsRethrownAndNothingAfterItIsConsumed) {
    // An item that fails to be produced, or whose result fails to be consumed.
    for (const bool inConsume : {false, true}) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(threads) +
                         (inConsume ? " threads, consuming" : " threads"));
            ThreadPool pool(threads);
            std::vector<std::size_t> consumed;
            EXPECT_THROW(orvalia::parallelForOrdered(
                             pool, 2000, 8,
                             [&](std::size_t i, unsigned) {
                                 if (i == 300 && !inConsume) throw std::runtime_error("300");
                                 return i;
                             },
                             [&](std::size_t, std::size_t i) {
                                 if (i == 300 && inConsume) throw std::runtime_error("300");
                                 consumed.push_back(i);
                             }),
                         std::runtime_error);
            ASSERT_EQ(consumed.size(), 300u);
            for (std::size_t i = 0; i < consumed.size(); ++i) ASSERT_EQ(consumed[i], i);
        }
    }
}

}  // namespace
