#include "app/models/download_progress_pacer.h"

#include <QTimer>
#include <chrono>

#include "app/models/models_facet.h"

namespace velmora::app {

DownloadProgressPacer::DownloadProgressPacer(QObject* owner, Publish publish,
                                             std::function<bool(const std::string& id)> stillRunning)
    : owner_(owner), publish_(std::move(publish)), stillRunning_(std::move(stillRunning)) {}

void DownloadProgressPacer::restart(const std::string& id) {
    rates_[id] = models::TransferRate();
    lastPublishedAt_.erase(id);
    pending_.erase(id);
}

void DownloadProgressPacer::forget(const std::string& id) {
    rates_.erase(id);
    lastPublishedAt_.erase(id);
    pending_.erase(id);
}

void DownloadProgressPacer::report(const std::string& id, const models::DownloadProgress& received) {
    constexpr auto kSpacing = std::chrono::milliseconds(100);
    const auto now = models::TransferRate::Clock::now();
    auto& rate = rates_[id];
    rate.record(now, received.receivedBytes);
    const auto last = lastPublishedAt_.find(id);
    const bool done = received.receivedBytes >= received.totalBytes;
    if (!done && last != lastPublishedAt_.end() && now - last->second < kSpacing) {
        const bool waiting = pending_.contains(id);
        pending_[id] = received;
        if (!waiting) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kSpacing - (now - last->second));
            QTimer::singleShot(wait, owner_, [this, id] {
                const auto pending = pending_.find(id);
                if (pending == pending_.end()) return;
                const auto latest = pending->second;
                pending_.erase(pending);
                lastPublishedAt_.erase(id);
                if (stillRunning_(id)) report(id, latest);
            });
        }
        return;
    }
    pending_.erase(id);
    lastPublishedAt_[id] = now;
    auto state = ModelTransferState::downloading(received.fraction());
    state.receivedBytes = received.receivedBytes;
    state.totalBytes = received.totalBytes;
    state.bytesPerSecond = rate.bytesPerSecond();
    state.secondsRemaining = rate.secondsRemaining(received.receivedBytes, received.totalBytes);
    publish_(id, std::move(state));
}

}  // namespace velmora::app
