#include "app/lock/app_lock.h"

#include "app/app_model.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "records/json_coding.h"

namespace velmora::app {

bool AppLock::storedSettingIsUnreadable(const platform::UserDefaults& defaults) {
    const auto key = storage::LocalAppLockController::settingsKey();
    const auto value = defaults.value(key);
    if (!value) {
        // A damaged preferences file was moved aside: the setting it held is unknown.
        return defaults.damagedFileMovedTo().has_value();
    }
    const auto data = defaults.data(key);
    if (!data) return true;
    try {
        const auto json = records::parseJSON(*data);
        return !json.is_object() || !json.contains("requiresDeviceAuthentication") ||
               !json["requiresDeviceAuthentication"].is_boolean();
    } catch (const std::exception&) {
        return true;
    }
}

AppLock::AppLock(std::shared_ptr<storage::LocalDeviceAuthenticating> authenticator,
                 std::shared_ptr<platform::UserDefaults> defaults, AppModel& model, QObject* parent)
    : QObject(parent),
      authenticator_(authenticator),
      defaults_(defaults),
      controller_(std::move(authenticator), std::move(defaults)),
      model_(model) {
    // An unreadable setting might have been "on": locking once is the safe mistake. The
    // setting is written back as on, so the next start agrees; the user can switch it off.
    if (storedSettingIsUnreadable(*defaults_)) {
        try {
            controller_.updateSettings({true});
        } catch (const std::exception&) {
            forcedOn_ = true;
            controller_.setUnlocked(false);
        }
    }
    connect(&model_, &AppModel::phaseChanged, this, &AppLock::handlePhaseChanged);
}

bool AppLock::requiresDeviceAuthentication() const {
    return forcedOn_ || storage::LocalAppLockController::loadSettings(*defaults_).requiresDeviceAuthentication;
}

void AppLock::applicationStateChanged(int state) {
    reportedApplicationState_ = state;
    handleSceneState();
}

void AppLock::mainWindowShownChanged(bool shown) {
    if (shown == mainWindowShown_) return;
    mainWindowShown_ = shown;
    handleSceneState();
}

void AppLock::handleSceneState() {
    const int state = mainWindowShown_ ? reportedApplicationState_ : int(hidden);
    applicationState_ = state;
    if (!requiresDeviceAuthentication() || !model_.hasOpenWorkspace()) return;
    if (state == active) {
        if (!isUnlocked()) requestUnlock();
        return;
    }
    model_.workspace()->lockPrivateWorkspace();
    controller_.setUnlocked(false);
    Q_EMIT lockChanged();
}

// A workspace that opened while the lock was closed (start-up with the lock on) drops what
// it loaded and asks for authentication.
void AppLock::handlePhaseChanged() {
    if (!model_.hasOpenWorkspace() || !requiresDeviceAuthentication() || isUnlocked()) return;
    model_.workspace()->lockPrivateWorkspace();
    if (applicationState_ == active) requestUnlock();
}

void AppLock::requestUnlock() {
    if (isRequestingUnlock_) return;
    unlock();
}

QCoro::Task<> AppLock::unlock() {
    if (isRequestingUnlock_) co_return;
    isRequestingUnlock_ = true;
    Q_EMIT lockChanged();
    bool unlocked = true;
    QString error;
    if (requiresDeviceAuthentication()) {
        // The authenticator blocks until the user has answered the password prompt.
        auto authenticator = authenticator_;
        try {
            auto work = runOnWorker([authenticator] {
                return authenticator->authenticate(storage::LocalAppLockController::kUnlockReason);
            });
            unlocked = co_await work;
            if (!unlocked) error = QString::fromUtf8(storage::LocalAppLockController::kStayedLockedMessage.data());
        } catch (const std::exception& failure) {
            unlocked = false;
            error = QString::fromStdString(failure.what());
        }
    }
    controller_.setUnlocked(unlocked);
    lastErrorMessage_ = error;
    Q_EMIT lockChanged();
    if (unlocked) co_await model_.workspace()->reloadPrivateWorkspaceAfterUnlock();
    isRequestingUnlock_ = false;
    Q_EMIT lockChanged();
}

QString AppLock::setRequiresDeviceAuthentication(bool required) {
    try {
        controller_.updateSettings({required});
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    forcedOn_ = false;
    lastErrorMessage_.clear();
    Q_EMIT lockChanged();
    return {};
}

bool AppLock::canChangeWorkspaceLock() const {
    if (isChangingWorkspaceLock_) return false;
    return requiresDeviceAuthentication() || authenticator_->canAuthenticate();
}

void AppLock::setChangingWorkspaceLock(bool changing) {
    isChangingWorkspaceLock_ = changing;
    Q_EMIT lockChanged();
}

bool AppLock::storeWorkspaceLockSetting(bool enabled) {
    const QString failure = setRequiresDeviceAuthentication(enabled);
    if (failure.isEmpty()) return true;
    model_.setErrorMessage(failure);
    return false;
}

void AppLock::setWorkspaceLockEnabled(bool enabled) { changeWorkspaceLock(enabled); }

QCoro::Task<> AppLock::changeWorkspaceLock(bool enabled) {
    if (isChangingWorkspaceLock_) co_return;
    if (enabled == requiresDeviceAuthentication()) co_return;
    if (enabled && !authenticator_->canAuthenticate()) {
        model_.setErrorMessage(QStringLiteral("Device authentication is not available on this device."));
        co_return;
    }
    if (!enabled) {
        // Whoever sits at an open session must not switch the lock off for good without the
        // password. Without a way to ask (no PAM service), the lock could never have been opened.
        if (authenticator_->canAuthenticate()) {
            setChangingWorkspaceLock(true);
            model_.workspace()->lockPrivateWorkspace();
            controller_.setUnlocked(false);
            Q_EMIT lockChanged();
            co_await unlock();
            if (!isUnlocked()) {
                setChangingWorkspaceLock(false);
                co_return;
            }
        }
        storeWorkspaceLockSetting(false);
        setChangingWorkspaceLock(false);
        co_return;
    }
    // The password is asked for before anything changes: where it cannot be checked (a locked
    // account password, a container), switching the lock on must not shut the owner out. A
    // cancel leaves the lock off; a failure says why and leaves it off too.
    setChangingWorkspaceLock(true);
    if (const std::optional<QString> failure = co_await confirmOwner()) {
        if (!failure->isEmpty()) model_.setErrorMessage(*failure);
        setChangingWorkspaceLock(false);
        co_return;
    }
    if (!storeWorkspaceLockSetting(true)) {
        setChangingWorkspaceLock(false);
        co_return;
    }
    // On, and opened by the owner who just confirmed: the workspace reloads as after an unlock.
    model_.workspace()->lockPrivateWorkspace();
    controller_.setUnlocked(true);
    lastErrorMessage_.clear();
    Q_EMIT lockChanged();
    co_await model_.workspace()->reloadPrivateWorkspaceAfterUnlock();
    setChangingWorkspaceLock(false);
}

QCoro::Task<std::optional<QString>> AppLock::confirmOwner() {
    auto authenticator = authenticator_;
    isConfirmingOwner_ = true;
    lastErrorMessage_.clear();
    Q_EMIT lockChanged();
    std::optional<QString> outcome;
    for (bool confirmed = false; !confirmed;) {
        try {
            auto work = runOnWorker([authenticator] {
                return authenticator->authenticate(storage::LocalAppLockController::kEnableReason);
            });
            confirmed = co_await work;
        } catch (const storage::LocalDeviceAuthenticationCancelled&) {
            outcome = QString();
            break;
        } catch (const std::exception& failure) {
            outcome = QString::fromStdString(failure.what());
            break;
        }
        // A wrong password: the prompt stays and asks again, saying so under its field.
        if (!confirmed) {
            lastErrorMessage_ = QString::fromUtf8(storage::LocalAppLockController::kStillOffMessage.data());
            Q_EMIT lockChanged();
        }
    }
    isConfirmingOwner_ = false;
    lastErrorMessage_.clear();
    Q_EMIT lockChanged();
    co_return outcome;
}

}  // namespace velmora::app
