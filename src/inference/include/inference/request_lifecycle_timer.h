#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace velmora::inference {

// Work scheduled on the process-wide background timer; cancel() before it runs stops it.
class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
    virtual void cancel() = 0;
};

// Runs work once at a moment of the monotonic clock, on the timer's own thread, which runs only
// while work is waiting.
std::shared_ptr<ScheduledWork> scheduleOnBackgroundTimer(std::chrono::steady_clock::time_point when,
                                                         std::function<void()> work);

}  // namespace velmora::inference
