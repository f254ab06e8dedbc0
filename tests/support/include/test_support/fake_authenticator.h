#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "storage/local_app_lock.h"

namespace velmora::test {

// An authenticator that answers as told; while `holding`, its prompt stays open unanswered.
// It answers on a worker thread, hence the atomics.
class FakeAuthenticator final : public storage::LocalDeviceAuthenticating {
public:
    std::atomic<bool> accepts{true};
    std::atomic<bool> available{true};  // whether this machine can ask for the owner at all
    std::atomic<bool> holding{false};
    std::atomic<int> calls{0};
    // When set, a wrong password: authentication fails with this text. Set before it is asked.
    std::string failure;
    bool canAuthenticate() override { return available; }
    bool authenticate(std::string_view) override {
        ++calls;
        while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!accepts) throw storage::LocalDeviceAuthenticationCancelled();
        if (!failure.empty()) throw storage::LocalDeviceAuthenticationError(failure);
        return true;
    }
};

}  // namespace velmora::test
