#include "inference/coalescing_storage_refresh.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::inference {

CoalescingStorageRefresh::~CoalescingStorageRefresh() {
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        if (running_) running_->request_stop();
    }
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void CoalescingStorageRefresh::schedule(Operation operation) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(operation);
    if (running_) running_->request_stop();
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token shutdown) { run(shutdown); });
    changed_.notify_all();
}

void CoalescingStorageRefresh::cancel() {
    std::lock_guard lock(mutex_);
    pending_.reset();
    if (running_) running_->request_stop();
}

void CoalescingStorageRefresh::run(std::stop_token shutdown) {
    // Size counts walk big folders; keep them out of the way of the interface.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, shutdown, [this] { return pending_.has_value(); })) return;
        Operation operation = std::move(*pending_);
        pending_.reset();
        running_.emplace();
        const std::stop_token stop = running_->get_token();
        lock.unlock();
        try {
            if (!stop.stop_requested()) operation(stop);
        } catch (...) {
            // A failed count only leaves the figure it would have updated unchanged.
        }
        lock.lock();
        running_.reset();
    }
}

}  // namespace velmora::inference
