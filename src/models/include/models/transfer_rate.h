#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace velmora::models {

// The speed of a transfer over its last few seconds and the time it still needs at that speed.
// A resumed transfer starts afresh: bytes that were already there do not count as speed.
class TransferRate {
public:
    using Clock = std::chrono::steady_clock;

    explicit TransferRate(std::chrono::milliseconds window = std::chrono::seconds(5)) : window_(window) {}

    void record(Clock::time_point at, std::uint64_t receivedBytes);
    // Bytes per second; absent until half a second of the transfer has been seen.
    std::optional<double> bytesPerSecond() const;
    // Whole seconds, rounded up; absent without a speed or with nothing moving.
    std::optional<std::int64_t> secondsRemaining(std::uint64_t receivedBytes, std::uint64_t totalBytes) const;

private:
    std::chrono::milliseconds window_;
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

}  // namespace velmora::models
