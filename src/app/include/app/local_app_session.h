#pragma once
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/lock/app_lock.h"
#include "app/update/mac_app_update_controller.h"
#include "storage/local_app_lock.h"

namespace velmora::app {

// The account server address.
struct AppConfig {
    static constexpr const char* kDefaultVelmoraBaseURL = "https://api.velmora.app";
    // Read on every call: the deployment's VELMORA_BASE_URL from the environment, else the
    // address built into this program (the VELMORA_BASE_URL build setting), else the default.
    static std::string velmoraBaseURL();
    // A configured value trimmed of white space; the fallback when it is absent, blank, not
    // a URL, or lacks a host. Only https is accepted: the session tokens travel with every request.
    static std::string velmoraBaseURL(const std::optional<std::string>& configured,
                                      const std::string& fallback = kDefaultVelmoraBaseURL);
};

// The per-process service graph: the controller, the app lock and the update controller,
// created in that order after the stores they share.
class Workspace final {
public:
    // What the program supplies from the desktop: the password prompt behind the app lock
    // and how a web page is opened.
    struct Desktop {
        std::shared_ptr<storage::LocalDeviceAuthenticating> authenticator;
        UrlOpener openUrl;
        UpdateSettings updates = UpdateSettings::builtIn();
    };

    // Production: the desktop keyring, the standard preferences and folders.
    explicit Workspace(Desktop desktop);
    // Tests: the given services and preferences.
    Workspace(AppServiceDependencies dependencies, Desktop desktop);
    ~Workspace();

    // What each window runs when its content is shown: the controller's start-up (once per
    // process, with the lock's state) and then a fresh look at the release manifest.
    QCoro::Task<> windowShown();

    AppModel& appModel() const { return *appModel_; }
    AppLock& appLock() const { return *appLock_; }
    MacAppUpdateController& appUpdater() const { return *appUpdater_; }

    static AppServiceDependencies productionDependencies();

private:
    std::unique_ptr<AppModel> appModel_;
    std::unique_ptr<AppLock> appLock_;
    std::unique_ptr<MacAppUpdateController> appUpdater_;
};

// Decides once per process whether the application runs normally or in safe start.
class LocalAppSession final {
public:
    static constexpr const char* kSafeStartArgument = "--local-safe-start";

    // A whole argument equal to the safe-start switch means no workspace: no keychain,
    // preference, stored file, network or model is touched.
    static bool isSafeStart(const QStringList& arguments);

    // Without opensWorkspace (another copy holds the data folder) there is no workspace either.
    LocalAppSession(const QStringList& arguments, Workspace::Desktop desktop, bool opensWorkspace = true);

    // None in safe start, nor beside a copy that holds the data folder.
    Workspace* workspace() const { return workspace_.get(); }

private:
    std::unique_ptr<Workspace> workspace_;
};

}  // namespace velmora::app
