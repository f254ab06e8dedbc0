#pragma once
#include <functional>
#include <optional>
#include <string>

#include "storage/local_app_lock.h"

namespace velmora::storage {

// Device-owner authentication through PAM for the logged-in user. The lock view supplies
// the password through passwordPrompt (nullopt when the user chose "Keep locked"); the
// password is handed to PAM only and wiped from memory afterwards.
class PamDeviceAuthenticator final : public LocalDeviceAuthenticating {
public:
    using PasswordPrompt = std::function<std::optional<std::string>(std::string_view reason)>;

    explicit PamDeviceAuthenticator(PasswordPrompt passwordPrompt, std::string pamService = "login");

    // A user name for this process and a PAM configuration for the service exist.
    bool canAuthenticate() override;
    // false: the password was wrong. A cancelled prompt throws LocalDeviceAuthenticationCancelled,
    // a failure of PAM itself throws with PAM's message.
    bool authenticate(std::string_view reason) override;

private:
    PasswordPrompt passwordPrompt_;
    std::string pamService_;
};

}  // namespace velmora::storage
