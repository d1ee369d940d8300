// The pieces of a parametric bootstrap that the extended analysis and the catalogue
// share: the sorted uniforms of one replicate from the seeded stream, the stream at
// the start of each block of replicates, and the
// interval of a quantile from its replicates, the plotting positions and the
// correlation of the probability plot.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "orvalia/extended.h"
#include "orvalia/parallel.h"

namespace orvalia::detail {

// A uniform in (0, 1) from the top 53 bits of one draw: never 0 nor 1.
double uniform(std::mt19937_64& rng);

// n = u.size() uniforms in rising order, distributed as the order statistics of n
// independent uniforms: the partial sums of n + 1 standard exponentials, −ln of a
// uniform each, over their total. Takes n + 1 draws; one logarithm per value and no
// sort.
void sortedUniforms(std::mt19937_64& rng, std::vector<double>& u);

// Pearson's correlation of two series of equal length.
double correlation(const std::vector<double>& x, const std::vector<double>& y);

// The plotting position's exceedance q = (m − a)/(n + 1 − 2a) of the value of rank m
// (1 = largest) among n, and the non-exceedance probabilities 1 − q of all n,
// smallest value first.
double exceedance(int rank, int n, double a);
std::vector<double> plottingProbabilities(int n, double a);

// Percentile of sorted values by linear interpolation between order statistics
// (the definition most statistics packages use by default); not-a-number when empty.
double percentile(const std::vector<double>& sorted, double p);

// The replicates of one quantile: the values and, where the family has a formula
// for it, their standard errors (of the base-10 logarithm for Log-Pearson III).
struct QuantileReplicates {
    std::vector<double> values;
    std::vector<double> standardErrors;  // empty without a formula
};

// The bootstrap interval of a quantile from its replicates and the model's value
// and standard error (see BootstrapInterval); logs: the basic interval on the
// logarithms, and for the studentized one the errors are of log10. An acceleration
// or error that is not finite is not used.
ConfidenceLimits bootstrapLimits(QuantileReplicates reps, double centre, double centreError,
                                 double acceleration, double confidence, BootstrapInterval kind,
                                 bool logs);

// The progress reports of a run: about this many, and the last.
constexpr int kProgressReports = 100;

// The progress of replicates that run on several threads: counted in one atomic and
// reported by the thread that completes a step (every total/kProgressReports
// replicates, and the last one), never by two threads at once and never backwards.
// A step reached while another thread reports is skipped, but for the last one.
class ReplicateProgress {
public:
    ReplicateProgress(const std::function<void(int, int)>& report, int total)
        : report_(report), total_(total), step_(std::max(1, total / kProgressReports)) {}

    void replicateDone() {
        const int done = done_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (!report_ || (done % step_ != 0 && done != total_)) return;
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        if (done == total_)
            lock.lock();
        else if (!lock.try_lock())
            return;
        if (done <= reported_) return;
        reported_ = done;
        report_(done, total_);
    }

private:
    const std::function<void(int, int)>& report_;
    const int total_;
    const int step_;
    std::atomic<int> done_{0};
    std::mutex mutex_;
    int reported_ = 0;  // guarded by mutex_
};

// The seeded stream at the first draw of each block of consecutive replicates. The
// state at block k is the one at block k − 1 moved on by that block's draws, formed
// once: by the thread that drew block k − 1 to its end (handOn), or, when another
// thread needs it first, from block k − 1's state by discard. Blocks are taken in
// rising order, so the discards walk the stream about once beside the draws (on one
// thread not at all), and each state depends on the seed and the blocks alone.
class BlockStreams {
public:
    BlockStreams(std::uint64_t seed, std::size_t items, std::size_t blocks,
                 std::uint64_t drawsPerItem)
        : seed_(seed),
          items_(items),
          blocks_(blocks),
          drawsPerItem_(drawsPerItem),
          states_(blocks),
          formed_(blocks) {}

    // The stream at the first draw of block k; to be copied, not drawn from.
    const std::mt19937_64& at(std::size_t k) {
        std::call_once(formed_[k], [&] {
            if (k == 0) {
                states_[0].seed(seed_);
                return;
            }
            states_[k] = at(k - 1);
            const std::size_t length = ThreadPool::blockBegin(items_, blocks_, k) -
                                       ThreadPool::blockBegin(items_, blocks_, k - 1);
            states_[k].discard(length * drawsPerItem_);
        });
        return states_[k];
    }

    // The stream just past the last draw of block k − 1 is the one at the first draw
    // of block k: kept, unless formed already, so that a thread that goes on to the
    // next block (one thread always does) needs no discard.
    void handOn(std::size_t k, const std::mt19937_64& state) {
        if (k < blocks_) std::call_once(formed_[k], [&] { states_[k] = state; });
    }

private:
    const std::uint64_t seed_;
    const std::size_t items_;
    const std::size_t blocks_;
    const std::uint64_t drawsPerItem_;
    std::vector<std::mt19937_64> states_;
    std::vector<std::once_flag> formed_;
};

}  // namespace orvalia::detail
