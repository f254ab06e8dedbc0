#include "lm/thread_pool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velmora::lm {

namespace {

constexpr int kIndexBits = 20, kCountBits = 20;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
constexpr std::size_t kMaxTasks = std::size_t{1} << (kCountBits - 1);   // leaves room for late claims
constexpr int kSpinsBeforeSleep = 1 << 11;   // tens of microseconds: the gap between two products

std::uint64_t indexOf(std::uint64_t word) { return word & kIndexMask; }
std::uint64_t countOf(std::uint64_t word) { return (word >> kIndexBits) & kIndexMask; }
bool hasWork(std::uint64_t word) { return indexOf(word) < countOf(word); }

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
    workers_.reserve(total - 1);
    for (std::size_t i = 1; i < total; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    stopping_.store(true, std::memory_order_release);
    claim_.fetch_add(std::uint64_t{1} << 63, std::memory_order_acq_rel);   // any change wakes the sleepers
    claim_.notify_all();
    for (auto& worker : workers_) worker.join();
}

bool ThreadPool::claimAndRun() {
    const std::uint64_t word = claim_.fetch_add(1, std::memory_order_acq_rel);
    if (!hasWork(word)) return false;
    function_(context_, indexOf(word));
    finished_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void ThreadPool::workerLoop() {
    for (;;) {
        std::uint64_t word = claim_.load(std::memory_order_acquire);
        for (int spins = 0; !hasWork(word); ++spins) {
            if (stopping_.load(std::memory_order_acquire)) return;
            if (spins < kSpinsBeforeSleep) {
                pause();
            } else {
                claim_.wait(word, std::memory_order_acquire);
            }
            word = claim_.load(std::memory_order_acquire);
        }
        while (claimAndRun()) {
        }
    }
}

void ThreadPool::run(std::size_t count, TaskFunction function, void* context) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count; ++i) function(context, i);
        return;
    }
    std::lock_guard lock(callMutex_);
    for (std::size_t begin = 0; begin < count; begin += kMaxTasks) {
        const std::size_t batch = count - begin < kMaxTasks ? count - begin : kMaxTasks;
        auto shifted = [&](std::size_t i) { function(context, begin + i); };
        function_ = [](void* c, std::size_t i) { (*static_cast<decltype(shifted)*>(c))(i); };
        context_ = &shifted;
        finished_.store(0, std::memory_order_relaxed);
        ++generation_;
        claim_.store((generation_ & 0xffffff) << (kIndexBits + kCountBits) | std::uint64_t{batch} << kIndexBits,
                     std::memory_order_release);
        claim_.notify_all();
        while (claimAndRun()) {
        }
        for (int spins = 0; finished_.load(std::memory_order_acquire) < batch; ++spins) {
            if (spins < kSpinsBeforeSleep) pause(); else std::this_thread::yield();
        }
    }
}

}  // namespace velmora::lm
