#pragma once
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "inference/local_gemma_driver_error.h"
#include "inference/request_lifecycle_timer.h"

namespace velmora::inference {

// One request's outcome guard: of every ending that races (reply, error, dropped connection,
// cancellation, deadline) exactly the first is kept and delivered once. Safe from any thread.
template <class Value>
class PrivateInferenceRequestLifecycle final
    : public std::enable_shared_from_this<PrivateInferenceRequestLifecycle<Value>> {
public:
    using Outcome = std::variant<Value, std::exception_ptr>;
    using Completion = std::function<void(Outcome)>;

    static std::shared_ptr<PrivateInferenceRequestLifecycle> create() {
        return std::shared_ptr<PrivateInferenceRequestLifecycle>(new PrivateInferenceRequestLifecycle());
    }

    ~PrivateInferenceRequestLifecycle() {
        if (timeoutWork_) timeoutWork_->cancel();
    }

    // Finishes with requestTimedOut after the given time, unless an outcome comes first.
    // Arming again replaces the earlier deadline.
    void startDeadline(std::chrono::steady_clock::duration after) {
        std::weak_ptr<PrivateInferenceRequestLifecycle> weak = this->shared_from_this();
        auto work = scheduleOnBackgroundTimer(std::chrono::steady_clock::now() + after, [weak] {
            if (auto self = weak.lock()) self->finish(std::make_exception_ptr(LocalGemmaDriverError::requestTimedOut()));
        });
        std::lock_guard lock(mutex_);
        if (result_) {
            work->cancel();
            return;
        }
        if (timeoutWork_) timeoutWork_->cancel();
        timeoutWork_ = std::move(work);
    }

    // Only the first offer is kept; true when this call handed it to a completion.
    bool finish(Outcome outcome) {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            if (result_) return false;
            result_ = outcome;
            if (timeoutWork_) timeoutWork_->cancel();
            timeoutWork_.reset();
            completion = std::move(completion_);
            completion_ = nullptr;
        }
        if (!completion) return false;
        completion(std::move(outcome));
        return true;
    }

    // Keeps the completion while pending; otherwise hands back the stored outcome instead.
    std::optional<Outcome> attachCompletion(Completion completion) {
        std::lock_guard lock(mutex_);
        if (result_) return result_;
        completion_ = std::move(completion);
        return std::nullopt;
    }

    std::optional<Outcome> currentResult() const {
        std::lock_guard lock(mutex_);
        return result_;
    }

private:
    PrivateInferenceRequestLifecycle() = default;

    mutable std::mutex mutex_;
    std::optional<Outcome> result_;
    Completion completion_;
    std::shared_ptr<ScheduledWork> timeoutWork_;
};

}  // namespace velmora::inference
