#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>

namespace velmora::inference {

// Runs queued work one item at a time, in order, on its own thread.
class SerialQueue final {
public:
    SerialQueue();
    // Runs what is queued, then stops; safe to destroy from a queued item.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    bool isCurrent() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> work;
        bool stopping = false;
    };
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace velmora::inference
