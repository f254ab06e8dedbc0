#include "storage/local_app_lock.h"

#include "platform/app_identity.h"
#include "records/json_coding.h"

namespace velmora::storage {

LocalAppLockSettingsError::LocalAppLockSettingsError()
    : std::runtime_error("Tolva could not save the app lock setting, so it was left as it was.") {}

LocalAppLockController::LocalAppLockController(std::shared_ptr<LocalDeviceAuthenticating> authenticator,
                                               std::shared_ptr<platform::UserDefaults> defaults)
    : authenticator_(std::move(authenticator)), defaults_(std::move(defaults)) {
    isUnlocked_ = !loadSettings(*defaults_).requiresDeviceAuthentication;
}

std::string LocalAppLockController::settingsKey() { return platform::bundleScoped(".app-lock-settings.v1"); }

LocalAppLockSettings LocalAppLockController::loadSettings(const platform::UserDefaults& defaults) {
    const auto data = defaults.data(settingsKey());
    if (!data) return {};
    try {
        const records::Json json = records::parseJSON(*data);
        const records::ObjectReader object(json, "");
        return {object.boolean("requiresDeviceAuthentication")};
    } catch (const records::DecodingError&) {
        return {};
    }
}

void LocalAppLockController::updateSettings(const LocalAppLockSettings& settings) {
    const records::Json json{{"requiresDeviceAuthentication", settings.requiresDeviceAuthentication}};
    try {
        defaults_->setData(settingsKey(), json.dump());
    } catch (const std::exception&) {
        // Changing the state anyway would show a lock the next start does not have.
        throw LocalAppLockSettingsError();
    }
    isUnlocked_ = !settings.requiresDeviceAuthentication;
    lastErrorMessage_.reset();
}

bool LocalAppLockController::unlockIfNeeded() {
    if (!loadSettings(*defaults_).requiresDeviceAuthentication) {
        isUnlocked_ = true;
        return true;
    }
    try {
        isUnlocked_ = authenticator_->authenticate(kUnlockReason);
        if (isUnlocked_) {
            lastErrorMessage_.reset();
        } else {
            lastErrorMessage_ = std::string(kStayedLockedMessage);
        }
    } catch (const std::exception& error) {
        isUnlocked_ = false;
        lastErrorMessage_ = error.what();
    }
    return isUnlocked_;
}

}  // namespace velmora::storage
