#include "orvalia/parallel.h"

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace orvalia {

namespace {

// The pool whose job the current thread is running an item of, if any.
thread_local const ThreadPool* runningPool = nullptr;

class RunningMark {
public:
    explicit RunningMark(const ThreadPool* pool) : previous_(runningPool) { runningPool = pool; }
    ~RunningMark() { runningPool = previous_; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    const ThreadPool* previous_;
};

}  // namespace

unsigned defaultThreadCount() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0) return static_cast<unsigned>(allowed);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

struct ThreadPool::Job {
    std::size_t count = 0;
    Call call = nullptr;
    void* fn = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;  // of the lowest index that threw
    std::size_t errorIndex = 0;
};

ThreadPool::ThreadPool(unsigned threads)
    : threadCount_(threads == 0 ? defaultThreadCount() : threads) {
    workers_.reserve(threadCount_ - 1);
    try {
        for (unsigned w = 1; w < threadCount_; ++w)
            workers_.emplace_back([this, w] { workerLoop(w); });
    } catch (const std::system_error&) {
        // The system gives no more threads: the pool works with those it has (the
        // results are the same with any number).
        threadCount_ = static_cast<unsigned>(workers_.size()) + 1;
    }
}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::size_t ThreadPool::blockBegin(std::size_t count, std::size_t blocks, std::size_t k) {
    if (blocks == 0) return 0;
    // k·count/blocks without overflow: count = q·blocks + r.
    const std::size_t q = count / blocks;
    const std::size_t r = count % blocks;
    return k * q + (k * r) / blocks;
}

std::size_t ThreadPool::blockCount(std::size_t count, unsigned blocksPerThread) const {
    const std::size_t wanted =
        static_cast<std::size_t>(threadCount_) * std::max(1u, blocksPerThread);
    return std::min(count, wanted);
}

void ThreadPool::work(Job& job, unsigned worker) {
    for (;;) {
        if (job.failed.load(std::memory_order_relaxed)) return;
        if (job.stop && job.stop->load(std::memory_order_relaxed)) return;
        const std::size_t index = job.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= job.count) return;
        try {
            job.call(job.fn, index, worker);
            job.finished.fetch_add(1, std::memory_order_relaxed);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(job.errorMutex);
            if (!job.error || index < job.errorIndex) {
                job.error = std::current_exception();
                job.errorIndex = index;
            }
            job.failed.store(true, std::memory_order_relaxed);
        }
    }
}

bool ThreadPool::run(std::size_t count, Call call, void* fn, const std::atomic<bool>* stop) {
    Job job;
    job.count = count;
    job.call = call;
    job.fn = fn;
    job.stop = stop;

    if (workers_.empty() || count <= 1 || runningPool == this) {
        // On the calling thread alone: no pool thread to wake, or this very pool is
        // busy with the job this call comes from.
        const RunningMark mark(this);
        work(job, 0);
    } else {
        const std::lock_guard<std::mutex> one(jobMutex_);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            ++generation_;
            busy_ = static_cast<unsigned>(workers_.size());
        }
        wake_.notify_all();
        {
            const RunningMark mark(this);
            work(job, 0);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }
    if (job.error) std::rethrow_exception(job.error);
    return job.finished.load() == count;
}

void ThreadPool::workerLoop(unsigned worker) {
    unsigned long seen = 0;
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            job = job_;
        }
        {
            const RunningMark mark(this);
            work(*job, worker);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
    }
}

}  // namespace orvalia
