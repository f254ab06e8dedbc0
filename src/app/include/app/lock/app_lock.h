#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "storage/local_app_lock.h"

namespace velmora::app {

class AppModel;

// The app lock as the windows see it. It follows the application's state, not one
// window's focus: the program passes every change of QGuiApplication's application state
// to applicationStateChanged, so moving between the main and the pet window, or closing
// one of them, neither locks nor bypasses the lock while the application stays active.
//
// With the lock on, losing the active state drops the decrypted workspace and closes the
// lock; regaining it asks for device authentication, and success reloads the workspace.
class AppLock final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY lockChanged)
    Q_PROPERTY(bool isRequestingUnlock READ isRequestingUnlock NOTIFY lockChanged)
    Q_PROPERTY(bool requiresDeviceAuthentication READ requiresDeviceAuthentication NOTIFY lockChanged)
    Q_PROPERTY(QString lastErrorMessage READ lastErrorMessage NOTIFY lockChanged)
    // The guest workspace's lock switch: whether it may be flipped now, and whether a change
    // (locking, then asking for the password) is under way.
    Q_PROPERTY(bool canChangeWorkspaceLock READ canChangeWorkspaceLock NOTIFY lockChanged)
    Q_PROPERTY(bool isChangingWorkspaceLock READ isChangingWorkspaceLock NOTIFY lockChanged)
    // Whether the device owner can be asked for at all (a password prompt and a PAM service).
    Q_PROPERTY(bool canAuthenticate READ canAuthenticate NOTIFY lockChanged)
    // Switching the lock on: the owner is being asked for the password, again after a wrong one
    // (lastErrorMessage then says so), until it is confirmed or the user cancels.
    Q_PROPERTY(bool isConfirmingOwner READ isConfirmingOwner NOTIFY lockChanged)

public:
    // Qt::ApplicationState's values.
    enum ApplicationState { suspended = 0, hidden = 1, inactive = 2, active = 4 };
    Q_ENUM(ApplicationState)

    AppLock(std::shared_ptr<storage::LocalDeviceAuthenticating> authenticator,
            std::shared_ptr<platform::UserDefaults> defaults, AppModel& model, QObject* parent = nullptr);

    bool isUnlocked() const { return controller_.isUnlocked(); }
    bool isRequestingUnlock() const { return isRequestingUnlock_; }
    // Read afresh at every decision. A stored setting that cannot be read counts as on.
    bool requiresDeviceAuthentication() const;
    QString lastErrorMessage() const { return lastErrorMessage_; }
    bool isChangingWorkspaceLock() const { return isChangingWorkspaceLock_; }
    bool isConfirmingOwner() const { return isConfirmingOwner_; }
    // Off while a change runs; a lock that is off can be turned on only where the device
    // owner can be asked for, and one that is on can always be turned off.
    bool canChangeWorkspaceLock() const;
    bool canAuthenticate() const { return authenticator_->canAuthenticate(); }

    // The state of the main window's scene drives the lock: the application's state while the
    // window is shown, the background while it is closed (another window, the pet, may still have
    // the focus then). With the lock on, leaving the active state locks; coming back asks.
    Q_INVOKABLE void applicationStateChanged(int state);
    Q_INVOKABLE void mainWindowShownChanged(bool shown);
    // One unlock attempt at a time; further calls while one runs return at once.
    Q_INVOKABLE void requestUnlock();
    QCoro::Task<> unlock();
    // The profile page's switch. Returns the failure's sentence, or an empty text.
    Q_INVOKABLE QString setRequiresDeviceAuthentication(bool required);
    // The lock switch of the guest workspace and of the profile page. On: asks for the password
    // first; only when it is confirmed is the setting stored and the workspace reloaded (on and
    // unlocked). Off: the owner confirms first (the gate asks for the password), then the
    // setting is stored. A second change while one runs is ignored;
    // asking for on where the owner cannot be asked for says so in the error alert.
    Q_INVOKABLE void setWorkspaceLockEnabled(bool enabled);
    QCoro::Task<> changeWorkspaceLock(bool enabled);

    // Whether the stored setting exists but does not read as a setting.
    static bool storedSettingIsUnreadable(const platform::UserDefaults& defaults);

Q_SIGNALS:
    void lockChanged();

private:
    void handlePhaseChanged();
    void handleSceneState();
    void setChangingWorkspaceLock(bool changing);
    // Asks the owner for the password to switch the lock on, again after each wrong one: nothing
    // when confirmed, an empty text when the user cancelled, else why it failed.
    QCoro::Task<std::optional<QString>> confirmOwner();
    // Stores the setting; a failure goes to the controller's error alert.
    bool storeWorkspaceLockSetting(bool enabled);

    std::shared_ptr<storage::LocalDeviceAuthenticating> authenticator_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    storage::LocalAppLockController controller_;
    AppModel& model_;
    int applicationState_ = active;  // the main window's scene
    int reportedApplicationState_ = active;
    bool mainWindowShown_ = true;
    bool isRequestingUnlock_ = false;
    bool isChangingWorkspaceLock_ = false;
    bool isConfirmingOwner_ = false;
    // The setting could not be read nor repaired: the lock stays on for this run.
    bool forcedOn_ = false;
    QString lastErrorMessage_;
};

}  // namespace velmora::app
