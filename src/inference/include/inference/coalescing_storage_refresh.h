#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace velmora::inference {

// Runs size counts one at a time on a low-priority worker thread: a new request stops the
// running count and replaces any count still waiting, so at most one runs and one waits.
// Counts stop early by watching their stop_token; the caller numbers its requests to
// discard results of a superseded count.
class CoalescingStorageRefresh final {
public:
    using Operation = std::function<void(std::stop_token)>;

    CoalescingStorageRefresh() = default;
    // Stops the running count and waits for it to end; a waiting count never runs.
    ~CoalescingStorageRefresh();
    CoalescingStorageRefresh(const CoalescingStorageRefresh&) = delete;
    CoalescingStorageRefresh& operator=(const CoalescingStorageRefresh&) = delete;

    void schedule(Operation operation);
    // Drops the waiting count and asks the running one to stop.
    void cancel();

private:
    void run(std::stop_token shutdown);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Operation> pending_;
    std::optional<std::stop_source> running_;
    std::jthread worker_;
};

}  // namespace velmora::inference
