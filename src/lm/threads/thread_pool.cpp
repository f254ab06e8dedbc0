#include "lm/thread_pool.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmora::lm {

namespace {

// A slot's word: the end of its range of tasks above, the next unclaimed task below. Claims past the end
// only grow the lower half, which has room for more of them than there are threads and jobs in between.
constexpr int kIndexBits = 32;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
constexpr std::size_t kMaxTasks = std::size_t{1} << 30;
constexpr int kSpinsBeforeYield = 1 << 11;   // the caller waiting for a job's last tasks
// A worker stays awake this long after its last task: the gaps inside a decoded token (the slowest
// thread's last task of a long product, picking the next token) are shorter, and waking a sleeper costs
// more than the gap.
constexpr auto kSpinTime = std::chrono::milliseconds(2);
constexpr unsigned kSpinsPerClockRead = 64;

thread_local const std::atomic<bool>* scopedStop = nullptr;

bool hasWork(std::uint64_t word) { return (word & kIndexMask) < word >> kIndexBits; }
std::uint64_t slotWord(std::size_t begin, std::size_t end) { return std::uint64_t{end} << kIndexBits | begin; }

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

std::size_t ThreadPool::defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

ThreadPool::ThreadPool(std::size_t threads) {
    const std::size_t total = threads == 0 ? defaultThreads() : threads;
    slots_ = std::make_unique<Slot[]>(total);
    startWorkers(total);
}

ThreadPool::~ThreadPool() { stopWorkers(); }

void ThreadPool::startWorkers(std::size_t total) {
    stopping_.store(false, std::memory_order_release);
    // The number the workers start from: a job or the pool's end may come before a worker first looks.
    const std::uint64_t seen = job_.load(std::memory_order_acquire);
    workers_.reserve(total - 1);
    for (std::size_t i = 1; i < total; ++i) workers_.emplace_back([this, i, seen] { workerLoop(i, seen); });
}

void ThreadPool::stopWorkers() {
    stopping_.store(true, std::memory_order_release);
    job_.fetch_add(1, std::memory_order_acq_rel);   // any change wakes the sleepers
    job_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
}

void ThreadPool::restart() {
    std::lock_guard lock(callMutex_);
    const std::size_t total = size();
    stopWorkers();
    startWorkers(total);
}

ThreadPool::CancellationScope::CancellationScope(const std::atomic<bool>* stop) : previous_(scopedStop) {
    scopedStop = stop;
}

ThreadPool::CancellationScope::~CancellationScope() { scopedStop = previous_; }

// Runs the tasks of the thread's own slot, then those left in the others', and reports them finished
// at once: one write to the shared count per thread and job, not one per task.
void ThreadPool::claimAndRunAll(std::size_t self) {
    const std::size_t threads = size();
    std::size_t ran = 0;
    for (std::size_t k = 0; k < threads; ++k) {
        std::atomic<std::uint64_t>& next = slots_[(self + k) % threads].next;
        // A spent slot is only read: no write to a line its owner may still be claiming from.
        if (!hasWork(next.load(std::memory_order_relaxed))) continue;
        for (;;) {
            const std::uint64_t word = next.fetch_add(1, std::memory_order_acq_rel);
            if (!hasWork(word)) break;
            if (stop_ == nullptr || !stop_->load(std::memory_order_relaxed)) function_(context_, word & kIndexMask);
            ++ran;
        }
    }
    if (ran > 0) finished_.fetch_add(ran, std::memory_order_acq_rel);
}

void ThreadPool::workerLoop(std::size_t self, std::uint64_t seen) {
    for (;;) {
        std::uint64_t job = job_.load(std::memory_order_acquire);
        const auto idleSince = std::chrono::steady_clock::now();
        for (unsigned spins = 1; job == seen; ++spins) {
            pause();
            if (spins % kSpinsPerClockRead == 0 && std::chrono::steady_clock::now() - idleSince > kSpinTime) {
                job_.wait(job, std::memory_order_acquire);
            }
            job = job_.load(std::memory_order_acquire);
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        seen = job;
        claimAndRunAll(self);
    }
}

void ThreadPool::run(std::size_t count, TaskFunction function, void* context) {
    if (count == 0) return;
    const std::atomic<bool>* stop = scopedStop;
    const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count && !stopped(); ++i) function(context, i);
        return;
    }
    std::lock_guard lock(callMutex_);
    stop_ = stop;
    const std::size_t threads = size();
    for (std::size_t begin = 0; begin < count; begin += kMaxTasks) {
        const std::size_t batch = count - begin < kMaxTasks ? count - begin : kMaxTasks;
        auto shifted = [&](std::size_t i) { function(context, begin + i); };
        function_ = [](void* c, std::size_t i) { (*static_cast<decltype(shifted)*>(c))(i); };
        context_ = &shifted;
        finished_.store(0, std::memory_order_relaxed);
        // Each thread starts on its own share of neighbouring tasks; the slots are published before the
        // job, so a claim that sees a slot's range also sees the function it runs.
        for (std::size_t t = 0; t < threads; ++t) {
            slots_[t].next.store(slotWord(batch * t / threads, batch * (t + 1) / threads), std::memory_order_release);
        }
        // On the line of the function just written, before the workers read it.
        handOffs_.fetch_add(1, std::memory_order_relaxed);
        job_.fetch_add(1, std::memory_order_acq_rel);
        job_.notify_all();
        claimAndRunAll(0);
        for (int spins = 0; finished_.load(std::memory_order_acquire) < batch; ++spins) {
            if (spins < kSpinsBeforeYield) pause(); else std::this_thread::yield();
        }
    }
}

}  // namespace velmora::lm
