#include "models/transfer_rate.h"

#include <gtest/gtest.h>

namespace velmora::models {
namespace {

using namespace std::chrono_literals;

TEST(TransferRate, MeasuresTheLastSecondsAndWhatIsLeftAtThatSpeed) {
    TransferRate rate(5s);
    const auto t0 = TransferRate::Clock::time_point{};
    rate.record(t0, 0);
    EXPECT_FALSE(rate.bytesPerSecond()) << "one sample says nothing";
    rate.record(t0 + 400ms, 400);
    EXPECT_FALSE(rate.bytesPerSecond()) << "under half a second is too short to tell";
    EXPECT_FALSE(rate.secondsRemaining(400, 10'000));
    rate.record(t0 + 1s, 1'000);
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 1'000);
    EXPECT_EQ(rate.secondsRemaining(1'000, 10'000), 9);
    EXPECT_EQ(rate.secondsRemaining(1'000, 1'500), 1) << "a part of a second rounds up";
    EXPECT_EQ(rate.secondsRemaining(10'000, 10'000), 0);

    // The speed follows the recent seconds, not the whole transfer.
    for (int s = 2; s <= 20; ++s) rate.record(t0 + std::chrono::seconds(s), 1'000 + std::uint64_t(s - 1) * 100);
    EXPECT_NEAR(*rate.bytesPerSecond(), 100, 1e-9);
}

TEST(TransferRate, ATransferThatStartsOverIsMeasuredAfresh) {
    TransferRate rate;
    const auto t0 = TransferRate::Clock::time_point{};
    rate.record(t0, 0);
    rate.record(t0 + 2s, 8'000);
    rate.record(t0 + 3s, 0);
    EXPECT_FALSE(rate.bytesPerSecond());
    rate.record(t0 + 4s, 500);
    EXPECT_DOUBLE_EQ(*rate.bytesPerSecond(), 500);
    // Nothing moving: no time can be promised.
    TransferRate stalled;
    stalled.record(t0, 10);
    stalled.record(t0 + 2s, 10);
    EXPECT_FALSE(stalled.secondsRemaining(10, 100));
}

}  // namespace
}  // namespace velmora::models
