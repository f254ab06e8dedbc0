#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/user_defaults.h"

namespace velmora::storage {

// Whether the private workspace asks for device-owner authentication before it shows anything.
struct LocalAppLockSettings {
    bool requiresDeviceAuthentication = false;
    bool operator==(const LocalAppLockSettings&) const = default;
};

// A failed or cancelled authentication; what() is the message shown under the lock screen.
class LocalDeviceAuthenticationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user chose not to answer (closed the prompt or chose to keep it locked).
class LocalDeviceAuthenticationCancelled final : public LocalDeviceAuthenticationError {
public:
    LocalDeviceAuthenticationCancelled() : LocalDeviceAuthenticationError("Authentication was cancelled.") {}
};

// The system's device-owner authentication.
class LocalDeviceAuthenticating {
public:
    virtual ~LocalDeviceAuthenticating() = default;
    virtual bool canAuthenticate() = 0;
    // Blocks until the user has answered. Returns whether the user was confirmed; throws
    // LocalDeviceAuthenticationError when authentication failed or was cancelled.
    virtual bool authenticate(std::string_view reason) = 0;
};

// The setting could not be stored; nothing changed.
class LocalAppLockSettingsError final : public std::runtime_error {
public:
    LocalAppLockSettingsError();
};

// The lock state the views observe. Starts locked when the stored setting asks for
// authentication. The lock guards what is shown; stored data is encrypted either way.
class LocalAppLockController final {
public:
    static constexpr std::string_view kUnlockReason = "Unlock your private Tolva data";
    // Asked before the lock is switched on, so that only a user who can unlock turns it on.
    static constexpr std::string_view kEnableReason = "Enter your password to lock Private Tolva";
    static constexpr std::string_view kStayedLockedMessage = "Tolva stayed locked.";
    // A refused password while switching the lock on: the lock was never on, so it did not "stay locked".
    static constexpr std::string_view kStillOffMessage = "That password was not accepted. The app lock is still off.";

    LocalAppLockController(std::shared_ptr<LocalDeviceAuthenticating> authenticator,
                           std::shared_ptr<platform::UserDefaults> defaults);

    static std::string settingsKey();
    // Missing or unreadable data means the lock is off.
    static LocalAppLockSettings loadSettings(const platform::UserDefaults& defaults);

    bool isUnlocked() const { return isUnlocked_; }
    // Setting false locks (the application leaving the foreground).
    void setUnlocked(bool unlocked) { isUnlocked_ = unlocked; }
    const std::optional<std::string>& lastErrorMessage() const { return lastErrorMessage_; }

    // Stores the setting, then locks or unlocks to match it. Throws LocalAppLockSettingsError,
    // with the state unchanged, when the setting cannot be stored.
    void updateSettings(const LocalAppLockSettings& settings);
    // With the lock on, asks the authenticator; returns whether the controller is unlocked.
    bool unlockIfNeeded();

private:
    bool isUnlocked_ = true;
    std::optional<std::string> lastErrorMessage_;
    std::shared_ptr<LocalDeviceAuthenticating> authenticator_;
    std::shared_ptr<platform::UserDefaults> defaults_;
};

}  // namespace velmora::storage
