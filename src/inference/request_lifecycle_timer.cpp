#include "inference/request_lifecycle_timer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velmora::inference {
namespace {

class BackgroundTimer;

class TimerWork final : public ScheduledWork {
public:
    TimerWork(std::function<void()> work, std::weak_ptr<BackgroundTimer> timer)
        : work_(std::move(work)), timer_(std::move(timer)) {}
    void cancel() override;
    bool cancelled() const { return cancelled_; }
    void run() {
        if (!cancelled_.exchange(true)) work_();
    }

private:
    std::function<void()> work_;
    std::weak_ptr<BackgroundTimer> timer_;
    std::atomic<bool> cancelled_{false};
};

// Its thread runs only while work is waiting: a cancelled deadline leaves the queue at once, and
// with nothing queued the thread ends, so none is left running when the program exits.
class BackgroundTimer final {
public:
    ~BackgroundTimer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void schedule(std::chrono::steady_clock::time_point when, std::shared_ptr<TimerWork> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace(when, std::move(work));
            if (!running_) {
                // A thread that ended has let go of the lock for good; joining it cannot wait on us.
                if (thread_.joinable()) thread_.join();
                running_ = true;
                thread_ = std::thread([this] { loop(); });
            }
        }
        changed_.notify_all();
    }

    // A cancelled entry is dropped by the thread as soon as it wakes.
    void wake() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            std::erase_if(queue_, [](const auto& entry) { return entry.second->cancelled(); });
            if (queue_.empty()) break;
            const auto next = queue_.begin();
            if (changed_.wait_until(lock, next->first) == std::cv_status::no_timeout &&
                std::chrono::steady_clock::now() < next->first) {
                continue;   // woken by a new entry, a cancel or stopping; look again
            }
            auto work = std::move(next->second);
            queue_.erase(next);
            lock.unlock();
            work->run();
            work.reset();
            lock.lock();
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<TimerWork>> queue_;
    bool stopping_ = false;
    bool running_ = false;
    std::thread thread_;
};

void TimerWork::cancel() {
    if (cancelled_.exchange(true)) return;
    if (const auto timer = timer_.lock()) timer->wake();
}

}  // namespace

std::shared_ptr<ScheduledWork> scheduleOnBackgroundTimer(std::chrono::steady_clock::time_point when,
                                                         std::function<void()> work) {
    static const auto timer = std::make_shared<BackgroundTimer>();
    auto item = std::make_shared<TimerWork>(std::move(work), timer);
    timer->schedule(when, item);
    return item;
}

}  // namespace velmora::inference
