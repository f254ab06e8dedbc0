#pragma once
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/local_app_session.h"
#include "inference/local_model_descriptor.h"
#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "test_support/temp_folder.h"

namespace velmora::ui::test {

// A machine with plenty of room, cool and on mains power.
class QuietEnvironment final : public app::PlatformEnvironment {
public:
    std::uint64_t physicalMemoryBytes() const override { return 16ull << 30; }
    double availableStorageGB() const override { return storageGB; }
    app::ThermalState thermalState() const override { return app::ThermalState::nominal; }
    bool isLowPowerModeEnabled() const override { return false; }
    double storageGB = 100;  // tests of a full disk lower it
};

// Confirms the user whenever asked.
class AcceptingAuthenticator final : public storage::LocalDeviceAuthenticating {
public:
    bool canAuthenticate() override { return true; }
    bool authenticate(std::string_view) override { return true; }
};

// A real workspace (controller, app lock, update controller) over in-memory keychain and
// preferences in a private folder; the account server address leads nowhere unless given
// (a local test server, whose certificate is then trusted).
struct ViewWorkspace {
    struct Options {
        std::string accountBaseURL;
        std::shared_ptr<storage::LocalDeviceAuthenticating> authenticator;  // none: always confirms
        bool runtimeAvailable = false;
        std::function<void(app::AppServiceDependencies&)> adjust;
    };

    velmora::test::TempFolder folder;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<platform::UserDefaults> defaults =
        std::make_shared<platform::UserDefaults>(folder / "config" / "defaults.json");
    std::vector<std::string> openedUrls;
    std::unique_ptr<app::Workspace> workspace;

    // With the runtime available the service program is a stub that starts and exits, so a
    // model whose file is present counts as ready; replies fail when they reach it.
    // options.adjust changes the services before each controller is made (a model hub, the real service).
    explicit ViewWorkspace(bool runtimeAvailable = false,
                           const std::function<void(app::AppServiceDependencies&)>& adjust = {});
    explicit ViewWorkspace(Options options);
    std::shared_ptr<QuietEnvironment> environment = std::make_shared<QuietEnvironment>();
    app::AppModel& model() const { return workspace->appModel(); }
    // Puts a file where the model store looks for this model; makes it the active one.
    void installModel(const inference::LocalModelDescriptor& descriptor, bool makeActive = true);
    // Records a passed quick reply check for the active model under the settings in force.
    void markActiveModelVerified();
    app::AppLock& lock() const { return workspace->appLock(); }
    app::MacAppUpdateController& updater() const { return workspace->appUpdater(); }
    QVariantMap objects() const;  // appModel, appLock, appUpdater for a view's properties
    // Keeps an account's tokens in the keychain, as an earlier sign-in leaves them.
    void storeAccountTokens();
    // Drops the controller and makes a new one over the same folder, keychain and defaults,
    // as a restart of the program would.
    void restart();

private:
    void start();
    Options options_;
};

QVariantList sessions(int count);

// The private runtime folder and the cache of the test's own home, for a test that starts the
// real inference service; made before the workspace that starts it.
struct PrivateFolders {
    velmora::test::TempFolder folder;
    velmora::test::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (folder / "run").c_str()};
    velmora::test::ScopedEnvironment cache{"XDG_CACHE_HOME", (folder / "cache").c_str()};
    PrivateFolders() { platform::createPrivateDirectories(folder / "run"); }
};

}  // namespace velmora::ui::test
