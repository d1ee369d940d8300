// The pieces of a parametric bootstrap that the extended analysis and the catalogue
// share: the sorted uniforms of one replicate from the seeded stream, and the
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

}  // namespace orvalia::detail
