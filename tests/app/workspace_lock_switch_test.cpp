#include <QTest>
#include <gtest/gtest.h>

#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "storage/local_app_lock.h"

namespace velmora::app::test {
namespace {

struct LockSwitch {
    AppTestHome home;
    std::unique_ptr<Workspace> workspace;
    AppModel* model = nullptr;
    AppLock* lock = nullptr;

    explicit LockSwitch(bool storedOn = false) {
        if (storedOn) {
            home.defaults->setData(storage::LocalAppLockController::settingsKey(),
                                   R"({"requiresDeviceAuthentication":true})");
        }
        workspace = home.makeWorkspace();
        model = &workspace->appModel();
        lock = &workspace->appLock();
        runTask(model->workspace()->bootstrapIfNeeded(lock->isUnlocked()));
        settle();
        home.authenticator->calls = 0;
    }
    bool settle() const {
        return QTest::qWaitFor([&] { return !lock->isChangingWorkspaceLock() && !lock->isRequestingUnlock(); },
                               10'000);
    }
    bool workspaceLoaded() const { return model->personalization().isValid(); }
    bool storedOn() const {
        return storage::LocalAppLockController::loadSettings(*home.defaults).requiresDeviceAuthentication;
    }
};

TEST(WorkspaceLockSwitch, TurningOnAsksForThePasswordFirstThenLocksAndReloads) {
    LockSwitch s;
    ASSERT_TRUE(s.workspaceLoaded());
    s.home.authenticator->holding = true;  // the prompt is open until the user answers
    s.lock->setWorkspaceLockEnabled(true);
    // Nothing changes while the password is asked for: an owner who cannot answer is not shut out.
    EXPECT_FALSE(s.storedOn());
    EXPECT_TRUE(s.lock->isUnlocked());
    EXPECT_TRUE(s.workspaceLoaded());
    EXPECT_TRUE(s.lock->isChangingWorkspaceLock());
    EXPECT_FALSE(s.lock->canChangeWorkspaceLock());

    // A second flip while the prompt is open is ignored.
    s.lock->setWorkspaceLockEnabled(false);
    s.home.authenticator->holding = false;
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.home.authenticator->calls.load(), 1);
    EXPECT_TRUE(s.storedOn());
    EXPECT_TRUE(s.lock->isUnlocked());
    EXPECT_TRUE(s.workspaceLoaded());
    EXPECT_TRUE(s.lock->canChangeWorkspaceLock());
}

TEST(WorkspaceLockSwitch, ACancelOrAFailureLeavesTheLockOff) {
    struct Case {
        const char* name;
        bool cancelled;  // else the authenticator fails
        QString alert;
    };
    for (const Case& c : {Case{"cancel", true, ""}, Case{"failure", false, "Authentication could not start."}}) {
        LockSwitch s;
        if (c.cancelled) {
            s.home.authenticator->accepts = false;
        } else {
            s.home.authenticator->failure = "Authentication could not start.";
        }
        s.lock->setWorkspaceLockEnabled(true);
        ASSERT_TRUE(s.settle()) << c.name;
        EXPECT_FALSE(s.storedOn()) << c.name;
        EXPECT_FALSE(s.lock->requiresDeviceAuthentication()) << c.name;
        EXPECT_TRUE(s.lock->isUnlocked()) << c.name;
        EXPECT_TRUE(s.workspaceLoaded()) << c.name;
        EXPECT_EQ(s.model->errorMessage(), c.alert) << c.name;
        EXPECT_TRUE(s.lock->canChangeWorkspaceLock()) << c.name;
        EXPECT_FALSE(s.lock->isConfirmingOwner()) << c.name;
    }
}

// A wrong password asks again, with the lock's sentence and no alert, until the right one.
TEST(WorkspaceLockSwitch, AWrongPasswordAsksAgain) {
    LockSwitch s;
    s.home.authenticator->wrongPasswords = 1;
    s.home.authenticator->answersAllowed = 1;
    s.lock->setWorkspaceLockEnabled(true);
    EXPECT_TRUE(s.lock->isConfirmingOwner());
    EXPECT_EQ(s.lock->lastErrorMessage(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.home.authenticator->calls.load() == 2; }, 10'000));
    QTest::qWait(0);
    EXPECT_TRUE(s.lock->isConfirmingOwner());
    EXPECT_TRUE(s.lock->isChangingWorkspaceLock());
    EXPECT_EQ(s.lock->lastErrorMessage(), "That password was not accepted. The app lock is still off.");
    EXPECT_EQ(s.model->errorMessage(), "");
    EXPECT_FALSE(s.storedOn());

    s.home.authenticator->answersAllowed = 2;
    ASSERT_TRUE(s.settle());
    EXPECT_FALSE(s.lock->isConfirmingOwner());
    EXPECT_EQ(s.lock->lastErrorMessage(), "");
    EXPECT_EQ(s.model->errorMessage(), "");
    EXPECT_TRUE(s.storedOn());
    EXPECT_TRUE(s.lock->isUnlocked());
    EXPECT_TRUE(s.workspaceLoaded());
}

TEST(WorkspaceLockSwitch, TurningOffAsksForTheOwnerFirst) {
    LockSwitch s(true);
    ASSERT_TRUE(s.lock->isUnlocked());
    ASSERT_TRUE(s.workspaceLoaded());

    s.home.authenticator->accepts = false;
    s.lock->setWorkspaceLockEnabled(false);
    s.home.authenticator->holding = false;
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.home.authenticator->calls.load(), 1);
    EXPECT_TRUE(s.storedOn());
    EXPECT_FALSE(s.lock->isUnlocked());

    s.home.authenticator->accepts = true;
    s.lock->setWorkspaceLockEnabled(false);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.home.authenticator->calls.load(), 2);
    EXPECT_FALSE(s.storedOn());
    EXPECT_TRUE(s.lock->isUnlocked());
    EXPECT_TRUE(s.workspaceLoaded());
}

TEST(WorkspaceLockSwitch, WithoutAWayToAskTheLockCanOnlyBeTurnedOff) {
    {
        LockSwitch s;
        s.home.authenticator->available = false;
        EXPECT_FALSE(s.lock->canChangeWorkspaceLock());
        EXPECT_FALSE(s.lock->canAuthenticate());
        s.lock->setWorkspaceLockEnabled(true);
        EXPECT_FALSE(s.storedOn());
        EXPECT_TRUE(s.workspaceLoaded());
        EXPECT_EQ(s.model->errorMessage(), "Device authentication is not available on this device.");
    }
    {
        LockSwitch s(true);
        s.home.authenticator->available = false;
        EXPECT_TRUE(s.lock->canChangeWorkspaceLock());
        s.lock->setWorkspaceLockEnabled(false);
        ASSERT_TRUE(s.settle());
        EXPECT_FALSE(s.storedOn());
        EXPECT_EQ(s.home.authenticator->calls.load(), 0);
    }
}

}  // namespace
}  // namespace velmora::app::test
