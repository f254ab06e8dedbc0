#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "lifecontext/activity_rhythm_tracker.h"
#include "platform/in_memory_keychain.h"
#include "storage/protected_local_data_store.h"
#include "storage/protected_local_key_provider.h"
#include "test_locale.h"

namespace velmora::lifecontext::test {

class FakeWindows final : public ActiveWindowSource {
public:
    std::optional<ActiveApplication> front;
    Listener listener;
    std::optional<ActiveApplication> frontmostApplication() override { return front; }
    void startObserving(Listener l) override { listener = std::move(l); }
    void stopObserving() override { listener = nullptr; }
    // The desktop brings app to the front.
    void activate(std::optional<ActiveApplication> app) {
        front = app;
        if (listener) listener(app);
    }
};

class FakeTimer final : public CheckpointTimer {
public:
    std::optional<std::chrono::seconds> interval;
    std::function<void()> action;
    void scheduleRepeating(std::chrono::seconds every, std::function<void()> a) override {
        interval = every;
        action = std::move(a);
    }
    void cancel() override {
        interval.reset();
        action = nullptr;
    }
};

struct TrackerRig {
    explicit TrackerRig(std::filesystem::path folder, bool available = true)
        : store(std::make_shared<storage::ProtectedLocalDataStore>(std::make_shared<storage::KeychainProtectedLocalKeyProvider>(
              std::make_shared<platform::InMemoryKeychain>()))),
          windows(std::make_shared<FakeWindows>()),
          timer(std::make_shared<FakeTimer>()),
          now(std::make_shared<Date>(utc(2026, 3, 12, 9))),
          tracker(std::make_shared<LocalActivityRhythmTracker>(
              store, folder, available ? windows : nullptr, timer, [n = now] { return *n; }, "app.velmora.VelmoraLocal")) {}

    void advance(double seconds) {
        *now += std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
    }
    // The timer fires after its interval.
    void tick() {
        advance(60);
        if (timer->action) timer->action();
    }

    std::shared_ptr<storage::ProtectedLocalDataStore> store;
    std::shared_ptr<FakeWindows> windows;
    std::shared_ptr<FakeTimer> timer;
    std::shared_ptr<Date> now;
    std::shared_ptr<LocalActivityRhythmTracker> tracker;
};

inline ActiveApplication app(std::string name, std::optional<std::string> id = std::nullopt) {
    return {std::move(name), std::move(id), std::nullopt};
}

}  // namespace velmora::lifecontext::test
