#include "models/transfer_rate.h"

#include <cmath>

namespace velmora::models {

void TransferRate::record(Clock::time_point at, std::uint64_t receivedBytes) {
    if (!samples_.empty() && receivedBytes < samples_.back().second) samples_.clear();  // started over
    samples_.emplace_back(at, receivedBytes);
    // Keep one sample older than the window so the speed always spans it.
    while (samples_.size() > 2 && at - samples_[1].first >= window_) samples_.pop_front();
}

std::optional<double> TransferRate::bytesPerSecond() const {
    if (samples_.size() < 2) return std::nullopt;
    const auto& [firstAt, firstBytes] = samples_.front();
    const auto& [lastAt, lastBytes] = samples_.back();
    const double seconds = std::chrono::duration<double>(lastAt - firstAt).count();
    if (seconds < 0.5) return std::nullopt;
    return static_cast<double>(lastBytes - firstBytes) / seconds;
}

std::optional<std::int64_t> TransferRate::secondsRemaining(std::uint64_t receivedBytes, std::uint64_t totalBytes) const {
    const auto rate = bytesPerSecond();
    if (!rate || *rate <= 0) return std::nullopt;
    if (receivedBytes >= totalBytes) return 0;
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(totalBytes - receivedBytes) / *rate));
}

}  // namespace velmora::models
