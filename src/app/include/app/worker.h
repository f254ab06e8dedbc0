#pragma once
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>
#include <coroutine>
#include <memory>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::app {

namespace detail {

template <class Result>
struct WorkerOutcome {
    std::optional<Result> value;
    std::exception_ptr failure;
};
template <>
struct WorkerOutcome<void> {
    std::exception_ptr failure;
};

// Awaits a worker's outcome; the awaiting coroutine resumes on the thread that awaited,
// through a watcher living there. It always suspends, even when the work is already done:
// whether the code after an await ran inside the caller must not depend on the worker's speed.
template <class Result>
class WorkerAwaiter {
public:
    explicit WorkerAwaiter(QFuture<WorkerOutcome<Result>> future) : future_(std::move(future)) {}

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        auto* watcher = new QFutureWatcher<WorkerOutcome<Result>>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(future_);
    }
    Result await_resume() {
        // Moved out, not copied: a result can be a whole vault, and the copy ran on the
        // awaiting (main) thread.
        auto outcome = future_.takeResult();
        if (outcome.failure) std::rethrow_exception(outcome.failure);
        if constexpr (!std::is_void_v<Result>) return std::move(*outcome.value);
    }

private:
    QFuture<WorkerOutcome<Result>> future_;
};

}  // namespace detail

// The pool the controller's work runs on. Not Qt's global pool: software painting splits its
// fills over that one, and a frame must not wait behind a long read or projection.
QThreadPool* workerPool();
// The pool of work that runs for minutes (downloads, image generation, moving a downloaded model
// into place): apart from workerPool, so that two downloads on a two-core machine still leave
// threads for a chat turn, a reply check or a picture's decryption.
QThreadPool* longWorkPool();

// Waits for all the work queued on the pools and ends their threads. A program calls it before
// main returns, once nothing queues more: none of its work may run while static objects are
// destroyed, since a task still running then can use one already gone.
void finishWorkers();

// Declared in main right after the application object, so that it goes after everything
// declared below it (the workspace, the windows) and waits for what they left on the pool.
struct FinishWorkersAtExit {
    FinishWorkersAtExit() = default;
    FinishWorkersAtExit(const FinishWorkersAtExit&) = delete;
    FinishWorkersAtExit& operator=(const FinishWorkersAtExit&) = delete;
    ~FinishWorkersAtExit() { finishWorkers(); }
};

// Runs blocking core work on the shared worker pool (or the given one); co_await the result
// on the main thread. A core failure is thrown again there with its own type.
template <class Work>
auto runOnWorker(Work work, QThreadPool* pool = workerPool()) {
    using Result = std::invoke_result_t<Work&>;
    using Outcome = detail::WorkerOutcome<Result>;
    QFuture<Outcome> future = QtConcurrent::run(pool, [work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    return detail::WorkerAwaiter<Result>(std::move(future));
}

// Lets go of a large value on a worker (a shared one: when this was its last owner), so that its
// memory is not freed on the main thread.
template <class T>
void releaseOnWorker(T value) {
    if constexpr (std::is_constructible_v<bool, const T&>) {
        if (!value) return;
    }
    workerPool()->start([value = std::move(value)]() mutable { T released = std::move(value); });
}

}  // namespace velmora::app
