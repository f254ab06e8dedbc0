#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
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

private:
    using TaskFunction = void (*)(void*, std::size_t);
    void run(std::size_t count, TaskFunction function, void* context);
    void workerLoop();
    bool claimAndRun();

    // One word holds the job's generation, task count and next unclaimed task, so a thread that wakes
    // late can never run a task of a job that has already finished.
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> stopping_{false};
    TaskFunction function_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t generation_ = 0;
    std::mutex callMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace velmora::lm
