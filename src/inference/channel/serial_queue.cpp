#include "inference/channel/serial_queue.h"

namespace velmora::inference {

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {
    worker_ = std::thread([state = state_] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->ready.wait(lock, [&] { return state->stopping || !state->work.empty(); });
            if (state->work.empty()) return;
            auto work = std::move(state->work.front());
            state->work.pop_front();
            lock.unlock();
            work();
            work = nullptr;   // released before the lock is taken again
            lock.lock();
        }
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->ready.notify_all();
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
    }
    state_->ready.notify_one();
}

bool SerialQueue::isCurrent() const { return worker_.get_id() == std::this_thread::get_id(); }

}  // namespace velmora::inference
