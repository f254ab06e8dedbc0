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
    // When set, the authenticator itself fails with this text. Set before it is asked.
    std::string failure;
    // How many answers are wrong passwords (answered "no") before the right one.
    std::atomic<int> wrongPasswords{0};
    // Calls beyond this count stay open unanswered, as `holding` does, until it is raised.
    std::atomic<int> answersAllowed{1 << 30};
    bool canAuthenticate() override { return available; }
    bool authenticate(std::string_view) override {
        const int call = ++calls;
        while (holding || call > answersAllowed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!accepts) throw storage::LocalDeviceAuthenticationCancelled();
        if (!failure.empty()) throw storage::LocalDeviceAuthenticationError(failure);
        if (wrongPasswords > 0) {
            --wrongPasswords;
            return false;
        }
        return true;
    }
};

}  // namespace velmora::test
