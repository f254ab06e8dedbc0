#include <gtest/gtest.h>

#include "app/account/account_facet.h"
#include "app/account/account_form.h"
#include "app/workspace/workspace_facet.h"
#include "../app_test_fixture.h"

namespace velmora::app::test {
namespace {

struct SignInFixture {
    AppTestHome home;
    FakeAccountServer server;
    std::unique_ptr<Workspace> workspace = home.makeWorkspace(server.baseURL());
    AppModel& model = workspace->appModel();
    AccountFacet& account = *model.account();

    SignInFixture() { runTask(model.workspace()->bootstrapIfNeeded(true)); }
};

TEST(AccountFacet, ButtonsFollowTheForm) {
    const struct {
        const char* name;
        AppModel::AuthMode mode;
        const char* phone;
        const char* code;
        bool accepted;
        bool busy;
        bool canSend;
        bool canVerify;
    } cases[] = {
        {"sign-in, valid number", AppModel::AuthMode::signIn, "555 123 4567", "", false, false, true, false},
        {"short number", AppModel::AuthMode::signIn, "555 123", "123456", true, false, false, false},
        {"code and consent", AppModel::AuthMode::signIn, "555 123 4567", "12 34 56", true, false, true, true},
        {"code without consent", AppModel::AuthMode::signIn, "555 123 4567", "123456", false, false, true, false},
        {"five digits", AppModel::AuthMode::signIn, "555 123 4567", "123-45", true, false, true, false},
        {"busy", AppModel::AuthMode::signIn, "555 123 4567", "123456", true, true, false, false},
        {"create without profile", AppModel::AuthMode::createAccount, "555 123 4567", "123456", true, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestHome home;
        auto workspace = home.makeWorkspace();
        AppModel& model = workspace->appModel();
        model.setAuthMode(c.mode);
        model.setPhoneNumber(c.phone);
        model.setVerificationCode(c.code);
        model.setIsSendingCode(c.busy);
        model.account()->setPoliciesAccepted(c.accepted);
        EXPECT_EQ(model.account()->canSendCode(), c.canSend);
        EXPECT_EQ(model.account()->canVerifyCode(), c.canVerify);
    }
}

TEST(AccountFacet, SendingACodeMovesToVerify) {
    SignInFixture f;
    f.model.setPhoneNumber("555 12");
    runTask(f.account.sendCodeAsync());
    EXPECT_EQ(f.model.errorMessage(), account_form::kInvalidPhoneMessage);
    EXPECT_EQ(f.server.count("/user/signup"), 0);

    f.model.setPhoneNumber("(555) 123-4567");
    runTask(f.account.sendCodeAsync());
    EXPECT_EQ(f.model.authStage(), AppModel::AuthStage::verify);
    EXPECT_EQ(f.model.lastSentPhoneNumber(), "+15551234567");
    EXPECT_EQ(f.model.authStatusMessage(), "Code sent to +1 (555) 123-4567.");
    EXPECT_FALSE(f.account.noticeIsWarning());
    EXPECT_TRUE(f.model.errorMessage().isNull());
    EXPECT_FALSE(f.model.isSendingCode());
    const auto sent = f.server.server->requestsTo("/user/signup");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("+15551234567"), std::string::npos);
}

TEST(AccountFacet, ConsentIsSentOnlyAfterTheUserAccepted) {
    SignInFixture f;
    f.model.setPhoneNumber("5551234567");
    f.model.setVerificationCode("123456");
    runTask(f.account.verifyCodeAsync());
    EXPECT_EQ(f.model.errorMessage(), AccountFacet::kPoliciesNotAcceptedMessage);
    EXPECT_EQ(f.server.count("/user/verify"), 0);

    f.account.setPoliciesAccepted(true);
    runTask(f.account.verifyCodeAsync());
    EXPECT_EQ(f.server.count("/user/verify"), 1);
    EXPECT_EQ(f.model.phase(), AppModel::Phase::signedIn);
}

TEST(AccountFacet, SignInClaimsTheGuestWorkspace) {
    SignInFixture f;
    ASSERT_EQ(f.model.phase(), AppModel::Phase::localOnly);
    const auto guestKey = *f.model.workspace()->guestWorkspaceOwnerKey;
    f.model.setPhoneNumber("5551234567");
    f.model.setVerificationCode("123456");
    f.account.setPoliciesAccepted(true);
    runTask(f.account.verifyCodeAsync());
    EXPECT_EQ(f.model.phase(), AppModel::Phase::signedIn);
    EXPECT_TRUE(f.home.hasTokens());
    EXPECT_FALSE(f.model.workspace()->guestWorkspaceOwnerKey);
    const auto claimed = f.model.workspace()->claimedGuestOwnerKeys;
    EXPECT_NE(std::find(claimed.begin(), claimed.end(), guestKey), claimed.end());
    EXPECT_FALSE(f.model.showsVelmoraConnection());
    EXPECT_FALSE(f.model.isVerifyingCode());
}

TEST(AccountFacet, VerificationFailures) {
    const struct {
        const char* name;
        int status;
        const char* serverMessage;
        bool warning;
    } cases[] = {
        {"expired code", 400, "Code expired", true},
        {"other failure", 500, "Server is on fire", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.server.verifyStatus = c.status;
        f.server.verifyError = c.serverMessage;
        f.model.setPhoneNumber("5551234567");
        f.model.setVerificationCode("123456");
        f.account.setPoliciesAccepted(true);
        runTask(f.account.verifyCodeAsync());
        EXPECT_EQ(f.model.phase(), AppModel::Phase::localOnly);
        EXPECT_FALSE(f.home.hasTokens());
        if (c.warning) {
            EXPECT_EQ(f.model.authStatusMessage(),
                      "That code expired or was invalid. Enter the newest code, or click Resend code.");
            EXPECT_TRUE(f.account.noticeIsWarning());
            EXPECT_TRUE(f.model.verificationCode().isEmpty());
            EXPECT_TRUE(f.model.errorMessage().isNull());
        } else {
            EXPECT_EQ(f.model.errorMessage(), c.serverMessage);
            EXPECT_EQ(f.model.verificationCode(), "123456");
        }
    }
}

TEST(AccountFacet, SignOutRefusesWhileBusyAndOtherwiseClearsTheSession) {
    SignInFixture f;
    f.model.setPhoneNumber("5551234567");
    f.model.setVerificationCode("123456");
    f.account.setPoliciesAccepted(true);
    runTask(f.account.verifyCodeAsync());
    ASSERT_EQ(f.model.phase(), AppModel::Phase::signedIn);

    f.model.setIsGeneratingLocalImage(true);
    runTask(f.account.signOutAsync());
    EXPECT_EQ(f.model.errorMessage(), account_form::kBusySignOutMessage);
    EXPECT_TRUE(f.home.hasTokens());
    EXPECT_EQ(f.model.phase(), AppModel::Phase::signedIn);

    f.model.setIsGeneratingLocalImage(false);
    f.server.server.reset();  // the server's sign-out fails; the local one still completes
    runTask(f.account.signOutAsync());
    EXPECT_FALSE(f.home.hasTokens());
    EXPECT_EQ(f.model.phase(), AppModel::Phase::localOnly);
    EXPECT_EQ(f.model.authStage(), AppModel::AuthStage::phone);
    EXPECT_TRUE(f.model.workspace()->claimedGuestOwnerKeys.empty());
}

TEST(AccountFacet, ModeSwitchResetsTheStepButKeepsWhatWasTyped) {
    SignInFixture f;
    f.model.setPhoneNumber("5551234567");
    runTask(f.account.sendCodeAsync());
    f.account.chooseMode(false);  // sign in: already in effect
    EXPECT_EQ(f.model.authStage(), AppModel::AuthStage::verify);
    EXPECT_TRUE(f.account.verifyStage());
    EXPECT_FALSE(f.account.createAccountMode());
    f.account.chooseMode(true);
    EXPECT_EQ(f.model.authMode(), AppModel::AuthMode::createAccount);
    EXPECT_TRUE(f.account.createAccountMode());
    EXPECT_EQ(f.model.authStage(), AppModel::AuthStage::phone);
    EXPECT_FALSE(f.account.verifyStage());
    EXPECT_TRUE(f.model.lastSentPhoneNumber().isNull());
    EXPECT_EQ(f.model.phoneNumber(), "5551234567");

    f.model.setSignupBirthdayMonth("1a2b3");
    f.model.setSignupBirthdayYear("19999");
    f.account.normalizeSignupBirthdayFields();
    EXPECT_EQ(f.model.signupBirthdayMonth(), "12");
    EXPECT_EQ(f.model.signupBirthdayYear(), "1999");
}

TEST(AccountFacet, ResendWaitsOutItsIntervalWithACountdown) {
    SignInFixture f;
    f.account.setResendInterval(std::chrono::milliseconds(2500));
    f.model.setPhoneNumber("5551234567");
    EXPECT_FALSE(f.account.canResendCode());  // nothing sent yet: "Send code" is the way
    runTask(f.account.sendCodeAsync());
    ASSERT_EQ(f.model.authStage(), AppModel::AuthStage::verify);
    EXPECT_EQ(f.account.resendSecondsRemaining(), 3);
    EXPECT_FALSE(f.account.canResendCode());

    // Pressed early, nothing goes to the server.
    f.account.resendCode();
    EXPECT_EQ(f.server.count("/user/signup"), 1);

    int ticks = 0;
    QObject::connect(&f.account, &AccountFacet::resendCountdownChanged, [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return f.account.canResendCode(); }));
    EXPECT_EQ(f.account.resendSecondsRemaining(), 0);
    EXPECT_GE(ticks, 2);  // the label was told to count down

    f.model.setVerificationCode("12");
    f.account.resendCode();
    ASSERT_TRUE(waitUntil([&] { return f.server.count("/user/signup") == 2 && !f.model.isSendingCode(); }));
    EXPECT_TRUE(f.model.verificationCode().isEmpty());
    EXPECT_FALSE(f.account.canResendCode());  // a fresh interval
}

TEST(AccountFacet, ServerChipNamesTheHost) {
    SignInFixture f;
    EXPECT_EQ(f.account.accountServerLabel(), "127.0.0.1");
    EXPECT_EQ(account_form::accountServerLabel("https://api.velmora.test:8443/v1"), "api.velmora.test");
    EXPECT_EQ(account_form::accountServerLabel("velmora"), "velmora");
}

}  // namespace
}  // namespace velmora::app::test
