#pragma once
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmora::account::detail {

// Requests stop when the scope ends, so that on a failure the branches still running are
// cancelled before anything waits for them. Declare it after the futures it cancels.
class StopOnExit {
public:
    explicit StopOnExit(std::stop_source& source) : source_(source) {}
    ~StopOnExit() { source_.request_stop(); }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;

private:
    std::stop_source& source_;
};

// Runs every task at once, each on its own thread, and returns the results in the order the
// tasks finish. The first failure to finish cancels the others through their stop token,
// waits until every task has ended and is rethrown; there is no partial result.
template <class T>
std::vector<T> runAllInFinishOrder(const std::vector<std::function<T(std::stop_token)>>& tasks,
                                   std::stop_token caller) {
    std::stop_source group;
    const std::stop_callback followCaller(caller, [&group] { group.request_stop(); });
    std::mutex mutex;
    std::vector<T> results;
    std::exception_ptr firstFailure;
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    const auto joinAll = [&threads] {
        for (auto& thread : threads) thread.join();
    };
    try {
        for (const auto& task : tasks) {
            threads.emplace_back([&, token = group.get_token()] {
                try {
                    T result = task(token);
                    const std::lock_guard lock(mutex);
                    if (!firstFailure) results.push_back(std::move(result));
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    if (!firstFailure) {
                        firstFailure = std::current_exception();
                        group.request_stop();
                    }
                }
            });
        }
    } catch (...) {
        group.request_stop();
        joinAll();
        throw;
    }
    joinAll();
    if (firstFailure) std::rethrow_exception(firstFailure);
    return results;
}

}  // namespace velmora::account::detail
