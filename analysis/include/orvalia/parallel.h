// A small pool of threads for work made of independent, numbered items: the files of a
// batch, the replicates of a bootstrap.
//
// Results are deterministic when each item writes only its own slot (results[index]),
// whatever the number of threads and whichever thread runs an item. The worker number
// given beside the index (0 for the calling thread, 1 to threads() - 1 for the pool's
// own) is there to choose a scratch workspace: a worker runs one item at a time, so
// per-worker buffers need no locking. Sums over items are to be formed afterwards, in
// the order of the items, not per worker, for the same bits with any number of
// threads.
//
// A pool runs one job at a time; a job started from inside one of its own items runs
// on the calling thread alone (no deadlock, same results).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvalia {

// The threads that "every core" means: the processors this process may run on (its
// affinity mask, where the system tells it), else std::thread::hardware_concurrency();
// at least 1.
unsigned defaultThreadCount();

class ThreadPool {
public:
    // threads: the workers of a job, the calling thread among them (so threads - 1 are
    // started); 0 means defaultThreadCount().
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned threads() const { return threadCount_; }

    // Runs fn(index, worker) for every index from 0 to count - 1, each exactly once,
    // and returns when all have finished. Items are handed out in increasing order to
    // whichever worker is free.
    //
    // An exception thrown by an item is not lost: the items not yet started are then
    // skipped, the running ones finish, and the exception of the lowest index that
    // threw is rethrown here. `stop` (optional), when it becomes true, skips the items
    // not yet started in the same way (a cancel button); returns whether every item ran.
    template <typename Fn>
    bool parallelFor(std::size_t count, Fn&& fn, const std::atomic<bool>* stop = nullptr) {
        using F = std::remove_reference_t<Fn>;
        return run(
            count,
            [](void* f, std::size_t index, unsigned worker) {
                (*static_cast<F*>(f))(index, worker);
            },
            const_cast<void*>(static_cast<const void*>(&fn)), stop);
    }

    // Runs fn(begin, end, worker) over contiguous blocks that cover 0 to count - 1 in
    // order, each index in exactly one block: block k is [k·count/B, (k+1)·count/B) with
    // B = min(count, threads()·blocksPerThread). The blocks depend on count, threads()
    // and blocksPerThread only, never on timing: a worker can start a sequential
    // stream (a random generator skipped ahead to `begin`) and run through its block.
    // Errors and `stop` as for parallelFor.
    template <typename Fn>
    bool parallelForBlocks(std::size_t count, unsigned blocksPerThread, Fn&& fn,
                           const std::atomic<bool>* stop = nullptr) {
        const std::size_t blocks = blockCount(count, blocksPerThread);
        return parallelFor(
            blocks,
            [&](std::size_t k, unsigned worker) {
                fn(blockBegin(count, blocks, k), blockBegin(count, blocks, k + 1), worker);
            },
            stop);
    }

    // The first index of block k of `blocks` over `count` items (k = blocks gives count).
    static std::size_t blockBegin(std::size_t count, std::size_t blocks, std::size_t k);
    std::size_t blockCount(std::size_t count, unsigned blocksPerThread) const;

private:
    using Call = void (*)(void*, std::size_t, unsigned);
    struct Job;

    bool run(std::size_t count, Call call, void* fn, const std::atomic<bool>* stop);
    void workerLoop(unsigned worker);
    static void work(Job& job, unsigned worker);

    unsigned threadCount_;
    std::vector<std::thread> workers_;
    std::mutex jobMutex_;  // one job at a time
    std::mutex mutex_;     // guards job_, generation_, busy_, quit_
    std::condition_variable wake_;
    std::condition_variable done_;
    Job* job_ = nullptr;
    unsigned long generation_ = 0;
    unsigned busy_ = 0;
    bool quit_ = false;
};

// Runs produce(index, worker) for every index from 0 to count - 1 on the pool, and
// hands each result to consume(index, result) in the order of the indices: consume is
// called for index 0, then 1, and so on, never two at once, on whichever thread
// finished the result that was due (so it may write to a stream that the caller
// owns). At most `ahead` results (at least one) wait to be consumed: a worker that
// would get further ahead of the consumed ones waits. Errors as for
// ThreadPool::parallelFor; every result before the failed index is consumed, none
// after it.
template <typename Produce, typename Consume>
void parallelForOrdered(ThreadPool& pool, std::size_t count, std::size_t ahead, Produce&& produce,
                        Consume&& consume) {
    using Result = std::decay_t<decltype(produce(std::size_t{}, 0u))>;
    if (ahead == 0) ahead = 1;
    const std::size_t n = std::max<std::size_t>(1, std::min(ahead, count));
    // Slot index % n holds the result of `index` alone: an item starts only when the
    // one n before it was consumed. The usual item takes no lock: it finds room, marks
    // its result ready and, when no thread is consuming, consumes what is due; a lock
    // is taken only to wait for room and to record a failure.
    std::vector<Result> pending(n);
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[n]);
    for (std::size_t i = 0; i < n; ++i) ready[i] = false;
    std::atomic<std::size_t> consumed{0};  // the indices below it were consumed
    std::atomic<bool> consuming{false};    // a thread is consuming
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> failedAt{kNone};  // the lowest index that failed
    std::atomic<int> waiting{0};               // items waiting for room
    std::mutex mutex;
    std::condition_variable room;
    auto hasRoom = [&](std::size_t index) {
        return index > failedAt.load() || index < consumed.load() + n;
    };
    auto fail = [&](std::size_t index) {
        const std::lock_guard<std::mutex> lock(mutex);
        std::size_t failed = failedAt.load();
        while (index < failed && !failedAt.compare_exchange_weak(failed, index)) {
        }
        room.notify_all();
    };
    // Consumes the due results while this thread holds `consuming`. Every atomic
    // operation here is sequentially consistent: a result marked ready after the last
    // look is either seen by the look after `consuming` is released, or its producer
    // then takes `consuming` itself.
    auto drain = [&] {
        for (;;) {
            bool expected = false;
            if (!consuming.compare_exchange_strong(expected, true)) return;
            std::size_t current = consumed.load();
            try {
                for (; current < count && current < failedAt.load() && ready[current % n].load();
                     ++current) {
                    const std::size_t due = current % n;
                    consume(current, pending[due]);
                    pending[due] = Result();
                    ready[due] = false;
                    consumed = current + 1;
                    if (waiting.load() > 0) {
                        const std::lock_guard<std::mutex> lock(mutex);
                        room.notify_all();
                    }
                }
            } catch (...) {
                consuming = false;
                fail(current);
                throw;
            }
            consuming = false;
            if (current >= count || current >= failedAt.load() || !ready[current % n].load())
                return;
        }
    };
    pool.parallelFor(count, [&](std::size_t index, unsigned worker) {
        // The items before a failed one still run, so that every result before it is
        // consumed; those after it are dropped.
        if (!hasRoom(index)) {
            std::unique_lock<std::mutex> lock(mutex);
            ++waiting;
            room.wait(lock, [&] { return hasRoom(index); });
            --waiting;
        }
        if (index > failedAt.load()) return;
        try {
            pending[index % n] = produce(index, worker);
        } catch (...) {
            fail(index);
            throw;
        }
        ready[index % n] = true;
        drain();
    });
}

// One job on a pool of its own: fn(index, worker) for every index from 0 to count - 1;
// threads = 0 means defaultThreadCount(), and no more threads than items are started.
// Errors as for ThreadPool::parallelFor.
template <typename Fn>
void parallelFor(std::size_t count, unsigned threads, Fn&& fn) {
    if (threads == 0) threads = defaultThreadCount();
    if (count < threads) threads = static_cast<unsigned>(count > 0 ? count : 1);
    ThreadPool pool(threads);
    pool.parallelFor(count, std::forward<Fn>(fn));
}

}  // namespace orvalia
