#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "storage/local_app_lock.h"

namespace velmora::app::test {
namespace {

bool settled(const AppLock& lock) {
    return QTest::qWaitFor([&] { return !lock.isRequestingUnlock(); }, 10'000);
}

TEST(AppLock, OffMeansSwitchingWindowsNeverDropsTheWorkspace) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    runTask(workspace->appModel().workspace()->bootstrapIfNeeded(workspace->appLock().isUnlocked()));
    for (int state : {AppLock::inactive, AppLock::hidden, AppLock::active}) {
        workspace->appLock().applicationStateChanged(state);
        EXPECT_TRUE(workspace->appLock().isUnlocked());
        EXPECT_TRUE(workspace->appModel().personalization().isValid());
    }
    EXPECT_EQ(home.authenticator->calls.load(), 0);
}

// A workspace whose stored setting has the lock on.
std::unique_ptr<Workspace> withTheLockOn(AppTestHome& home) {
    home.defaults->setData(storage::LocalAppLockController::settingsKey(), R"({"requiresDeviceAuthentication":true})");
    return home.makeWorkspace();
}

TEST(AppLock, OnLocksWhenTheApplicationLosesTheActiveStateAndAsksWhenItReturns) {
    AppTestHome home;
    auto workspace = withTheLockOn(home);
    AppModel& model = workspace->appModel();
    AppLock& lock = workspace->appLock();
    EXPECT_FALSE(lock.isUnlocked());

    // Start-up with the lock closed opens the guest workspace, which then asks once.
    runTask(model.workspace()->bootstrapIfNeeded(lock.isUnlocked()));
    ASSERT_TRUE(settled(lock));
    EXPECT_EQ(home.authenticator->calls.load(), 1);
    EXPECT_TRUE(lock.isUnlocked());
    EXPECT_TRUE(model.personalization().isValid());

    // Moving between the main and the pet window keeps the application active.
    lock.applicationStateChanged(AppLock::active);
    EXPECT_EQ(home.authenticator->calls.load(), 1);

    lock.applicationStateChanged(AppLock::inactive);
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_FALSE(model.personalization().isValid());
    EXPECT_EQ(home.authenticator->calls.load(), 1);

    home.authenticator->accepts = false;
    lock.applicationStateChanged(AppLock::active);
    ASSERT_TRUE(settled(lock));
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_EQ(lock.lastErrorMessage(), "Authentication was cancelled.");
    EXPECT_FALSE(model.personalization().isValid());

    home.authenticator->accepts = true;
    lock.requestUnlock();
    ASSERT_TRUE(settled(lock));
    EXPECT_TRUE(lock.isUnlocked());
    EXPECT_TRUE(lock.lastErrorMessage().isEmpty());
    EXPECT_TRUE(model.personalization().isValid());
}

// Closing the main window puts its scene in the background, also while the pet keeps the
// application active: the lock closes; shown again while active, it asks.
TEST(AppLock, OnLocksWhenTheMainWindowClosesAndAsksWhenItIsShownAgain) {
    AppTestHome home;
    auto workspace = withTheLockOn(home);
    AppModel& model = workspace->appModel();
    AppLock& lock = workspace->appLock();
    runTask(model.workspace()->bootstrapIfNeeded(lock.isUnlocked()));
    ASSERT_TRUE(settled(lock));
    ASSERT_TRUE(lock.isUnlocked());

    lock.mainWindowShownChanged(false);
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_FALSE(model.personalization().isValid());
    // The pet window takes the focus: the application is active, the main window's scene is not.
    lock.applicationStateChanged(AppLock::active);
    EXPECT_FALSE(lock.isRequestingUnlock());
    EXPECT_EQ(home.authenticator->calls.load(), 1);

    lock.mainWindowShownChanged(true);
    ASSERT_TRUE(settled(lock));
    EXPECT_EQ(home.authenticator->calls.load(), 2);
    EXPECT_TRUE(lock.isUnlocked());
    EXPECT_TRUE(model.personalization().isValid());
}

TEST(AppLock, AnUnreadableSettingKeepsTheLockOn) {
    const struct {
        const char* name;
        const char* stored;  // nullptr: nothing stored
        bool locked;
    } cases[] = {
        {"absent", nullptr, false},
        {"off", R"({"requiresDeviceAuthentication":false})", false},
        {"on", R"({"requiresDeviceAuthentication":true})", true},
        {"not JSON", "{{{", true},
        {"wrong type", R"({"requiresDeviceAuthentication":"yes"})", true},
        {"missing key", R"({})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestHome home;
        if (c.stored) home.defaults->setData(storage::LocalAppLockController::settingsKey(), c.stored);
        auto workspace = home.makeWorkspace();
        EXPECT_EQ(workspace->appLock().isUnlocked(), !c.locked);
        EXPECT_EQ(workspace->appLock().requiresDeviceAuthentication(), c.locked);
        // The next start agrees with this one.
        EXPECT_EQ(storage::LocalAppLockController::loadSettings(*home.defaults).requiresDeviceAuthentication,
                  c.locked);
    }
}

TEST(AppLock, ADamagedPreferencesFileKeepsTheLockOn) {
    AppTestHome home;
    std::filesystem::create_directories(home.folder / "config");
    {
        std::ofstream damaged(home.folder / "config" / "defaults.json");
        damaged << "not a preferences file";
    }
    home.defaults = std::make_shared<platform::UserDefaults>(home.folder / "config" / "defaults.json");
    auto workspace = home.makeWorkspace();
    EXPECT_FALSE(workspace->appLock().isUnlocked());
    EXPECT_EQ(workspace->appLock().setRequiresDeviceAuthentication(false), "");
    EXPECT_TRUE(workspace->appLock().isUnlocked());
}

}  // namespace
}  // namespace velmora::app::test
