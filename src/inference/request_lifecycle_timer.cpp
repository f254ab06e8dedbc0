#include "inference/request_lifecycle_timer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velmora::inference {
namespace {

class TimerWork final : public ScheduledWork {
public:
    explicit TimerWork(std::function<void()> work) : work_(std::move(work)) {}
    void cancel() override { cancelled_ = true; }
    void run() {
        if (!cancelled_.exchange(true)) work_();
    }

private:
    std::function<void()> work_;
    std::atomic<bool> cancelled_{false};
};

class BackgroundTimer final {
public:
    BackgroundTimer() : thread_([this] { loop(); }) {}
    ~BackgroundTimer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void schedule(std::chrono::steady_clock::time_point when, std::shared_ptr<TimerWork> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace(when, std::move(work));
        }
        changed_.notify_all();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (queue_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto next = queue_.begin();
            if (changed_.wait_until(lock, next->first) == std::cv_status::no_timeout &&
                std::chrono::steady_clock::now() < next->first) {
                continue;   // woken by a new entry or by stopping; look again
            }
            auto work = std::move(next->second);
            queue_.erase(next);
            lock.unlock();
            work->run();
            work.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<TimerWork>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<ScheduledWork> scheduleOnBackgroundTimer(std::chrono::steady_clock::time_point when,
                                                         std::function<void()> work) {
    static BackgroundTimer timer;
    auto item = std::make_shared<TimerWork>(std::move(work));
    timer.schedule(when, item);
    return item;
}

}  // namespace velmora::inference
