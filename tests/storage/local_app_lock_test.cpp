#include "storage/local_app_lock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/atomic_file.h"
#include "test_support/temp_folder.h"

namespace velmora::storage {
namespace {

// Answers with a scripted result: true, false, or an error with its message.
class FakeAuthenticator final : public LocalDeviceAuthenticating {
public:
    std::optional<bool> result = true;
    std::string errorMessage = "Authentication was cancelled.";
    int calls = 0;
    std::string lastReason;

    bool canAuthenticate() override { return true; }
    bool authenticate(std::string_view reason) override {
        ++calls;
        lastReason = reason;
        if (!result) throw LocalDeviceAuthenticationError(errorMessage);
        return *result;
    }
};

struct AppLockTest : ::testing::Test {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(dir / "defaults.json");
    std::shared_ptr<FakeAuthenticator> authenticator = std::make_shared<FakeAuthenticator>();

    void store(std::string_view data) { defaults->setData(LocalAppLockController::settingsKey(), data); }
};

TEST_F(AppLockTest, StartsLockedOnlyWhenTheStoredSettingAsks) {
    const struct {
        std::optional<std::string> stored;
        bool startsUnlocked;
    } cases[] = {
        {std::nullopt, true},
        {R"({"requiresDeviceAuthentication":false})", true},
        {R"({"requiresDeviceAuthentication":true})", false},
        {"not json", true},
        {R"({"requiresDeviceAuthentication":"yes"})", true},
        {"{}", true},
    };
    for (const auto& c : cases) {
        defaults->remove(LocalAppLockController::settingsKey());
        if (c.stored) store(*c.stored);
        LocalAppLockController controller(authenticator, defaults);
        EXPECT_EQ(controller.isUnlocked(), c.startsUnlocked) << c.stored.value_or("<none>");
        EXPECT_FALSE(controller.lastErrorMessage());
    }
    EXPECT_EQ(LocalAppLockController::settingsKey(), "app.velmora.VelmoraLocal.app-lock-settings.v1");
}

TEST_F(AppLockTest, UnlockFollowsTheAuthenticator) {
    const struct {
        std::optional<bool> result;
        bool unlocked;
        std::optional<std::string> message;
    } cases[] = {
        {true, true, std::nullopt},
        {false, false, "Tolva stayed locked."},
        {std::nullopt, false, "Authentication was cancelled."},
    };
    store(R"({"requiresDeviceAuthentication":true})");
    for (const auto& c : cases) {
        LocalAppLockController controller(authenticator, defaults);
        authenticator->result = c.result;
        EXPECT_EQ(controller.unlockIfNeeded(), c.unlocked);
        EXPECT_EQ(controller.isUnlocked(), c.unlocked);
        EXPECT_EQ(controller.lastErrorMessage(), c.message);
        EXPECT_EQ(authenticator->lastReason, "Unlock your private Tolva data");
    }
}

TEST_F(AppLockTest, LockOffNeverPrompts) {
    LocalAppLockController controller(authenticator, defaults);
    controller.setUnlocked(false);
    EXPECT_TRUE(controller.unlockIfNeeded());
    EXPECT_TRUE(controller.isUnlocked());
    EXPECT_EQ(authenticator->calls, 0);
}

TEST_F(AppLockTest, UpdateSettingsStoresAndLocksAtOnce) {
    LocalAppLockController controller(authenticator, defaults);
    authenticator->result = false;
    controller.updateSettings({true});
    EXPECT_FALSE(controller.isUnlocked());
    EXPECT_FALSE(controller.lastErrorMessage());
    EXPECT_TRUE(LocalAppLockController::loadSettings(*defaults).requiresDeviceAuthentication);
    EXPECT_FALSE(controller.unlockIfNeeded());
    EXPECT_EQ(controller.lastErrorMessage(), "Tolva stayed locked.");

    controller.updateSettings({false});
    EXPECT_TRUE(controller.isUnlocked());
    EXPECT_FALSE(controller.lastErrorMessage());
    EXPECT_EQ(defaults->data(LocalAppLockController::settingsKey()), R"({"requiresDeviceAuthentication":false})");
}

TEST_F(AppLockTest, SettingThatCannotBeStoredChangesNothing) {
    // The preferences folder is a regular file, so no write can succeed.
    platform::writeFileAtomically(dir / "blocked", "x");
    auto unwritable = std::make_shared<platform::UserDefaults>(dir / "blocked/defaults.json");
    LocalAppLockController controller(authenticator, unwritable);
    ASSERT_TRUE(controller.isUnlocked());
    try {
        controller.updateSettings({true});
        ADD_FAILURE();
    } catch (const LocalAppLockSettingsError& error) {
        EXPECT_STREQ(error.what(), "Tolva could not save the app lock setting, so it was left as it was.");
    }
    EXPECT_TRUE(controller.isUnlocked());
    EXPECT_FALSE(LocalAppLockController::loadSettings(*unwritable).requiresDeviceAuthentication);
}

}  // namespace
}  // namespace velmora::storage
