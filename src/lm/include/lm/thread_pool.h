#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace velmora::lm {

// Threads that stay alive for the model's lifetime, so every matrix product of decode and prefill
// can split its rows over all cores without starting threads. Idle threads spin briefly, then sleep.
class ThreadPool final {
public:
    // `threads` counts the calling thread; 0 means one per core.
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::size_t size() const { return workers_.size() + 1; }

    // Runs task(i) for every i in [0, count) on the pool and the calling thread and returns when all
    // have finished. Tasks must not throw. Calls from several threads take turns.
    template <class Task>
    void parallelFor(std::size_t count, Task&& task) {
        using Body = std::remove_reference_t<Task>;
        run(count, [](void* context, std::size_t i) { (*static_cast<Body*>(context))(i); }, &task);
    }

    static std::size_t defaultThreads();

    // Jobs handed to the worker threads so far, each a round trip the caller waits for (a job of one
    // task, or any job of a pool of one thread, runs on the caller alone and is not counted).
    std::uint64_t handOffs() const { return handOffs_.load(std::memory_order_relaxed); }

    // Stops the workers and starts new ones from the calling thread, so that they run at its scheduling
    // priority (a thread may lower its own priority but never raise it again). Not while a job runs.
    void restart();

    // While one lives, the jobs its thread starts on any pool skip the tasks not yet begun once `stop`
    // is set, so that a long run of products ends soon after a cancel; the caller checks `stop` after
    // the jobs and discards what they made.
    class CancellationScope final {
    public:
        explicit CancellationScope(const std::atomic<bool>* stop);
        ~CancellationScope();
        CancellationScope(const CancellationScope&) = delete;
        CancellationScope& operator=(const CancellationScope&) = delete;

    private:
        const std::atomic<bool>* previous_;
    };

private:
    void startWorkers(std::size_t total);
    void stopWorkers();
    using TaskFunction = void (*)(void*, std::size_t);
    void run(std::size_t count, TaskFunction function, void* context);
    void workerLoop(std::size_t self, std::uint64_t seen);
    void claimAndRunAll(std::size_t self);

    // Each thread has a slot: the range of the job's tasks it starts with, claimed one by one, so a
    // thread claims on a cache line of its own until its share is spent and it helps the others. The
    // job's number (what sleeping workers wait on) and the count of finished tasks have lines of their
    // own too: a claim or a finish must not take the line the others read away from them.
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> next{0};
    };
    std::unique_ptr<Slot[]> slots_;
    alignas(64) std::atomic<std::uint64_t> job_{0};
    alignas(64) std::atomic<std::size_t> finished_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> handOffs_{0};
    TaskFunction function_ = nullptr;
    void* context_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;   // the running job's, from its caller's scope
    std::mutex callMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace velmora::lm
