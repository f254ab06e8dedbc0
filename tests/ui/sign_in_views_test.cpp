// The sign-in and safety screens over the real controller: the form pressed and typed into by
// object name, against the local HTTPS account server, with screenshots of each state.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/account/account_facet.h"
#include "app/workspace/workspace_facet.h"
#include "password_prompt.h"
#include "records/dates.h"
#include "storage/local_conversation_store.h"
#include "storage/local_guest_workspace_store.h"
#include "storage/protected_local_key_provider.h"
#include "sign_in_server.h"
#include "test_support/local_https_server.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

// Asks for the password through the lock gate's prompt, as the PAM authenticator does.
class PromptingAuthenticator final : public storage::LocalDeviceAuthenticating {
public:
    explicit PromptingAuthenticator(PasswordPrompt& prompt) : prompt_(prompt) {}
    bool canAuthenticate() override { return true; }
    bool authenticate(std::string_view reason) override {
        const auto password = prompt_.ask(reason);
        if (!password) throw storage::LocalDeviceAuthenticationCancelled();
        return *password == "correct horse";
    }

private:
    PasswordPrompt& prompt_;
};

storage::LocalConversationSession thread(const std::string& id, const std::string& title) {
    storage::LocalConversationSession s;
    s.id = id;
    s.title = title;
    s.createdAt = records::currentDate() - std::chrono::minutes(10);
    s.updatedAt = records::currentDate() - std::chrono::minutes(5);
    records::ChatBubble bubble;
    bubble.id = id + "-m1";
    bubble.role = records::BubbleRole::user;
    bubble.text = "hello from " + title;
    s.messages.push_back(bubble);
    return s;
}

class SignInViews : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_EQ(warnings, QStringList());
        // Nothing the user typed as a secret reaches a log line.
        for (const QString& line : warnings) EXPECT_FALSE(line.contains("123456")) << line.toStdString();
    }

    QQuickItem* showRoot(ViewWorkspace& home, int width = 1180, int height = 780) {
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "127.0.0.1");
        properties.insert("passwordPrompt", QVariant::fromValue<QObject*>(&prompt));
        return harness.show("Root/RootView.qml", properties, width, height);
    }
    QQuickItem* item(QObject* root, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findNamed(root, name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void press(QObject* root, const char* name) {
        QQuickItem* target = item(root, name);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << name;
        click(target);
        harness.settle();
    }
    void type(QObject* root, const char* name, const QString& text) {
        QQuickItem* field = item(root, name);
        ASSERT_NE(field, nullptr);
        // Keys go to the window the user types in; an item of another window takes no focus.
        field->window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
        field->forceActiveFocus();
        for (const QChar c : text) {
            const auto key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, field->window(), key, QString(c), Qt::NoModifier);
        }
        harness.settle();
    }
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 15'000);
    }
    static bool busy(QObject* root, const char* name) {
        return findNamed(root, name) && findNamed(root, name)->property("busy").toBool();
    }

    // The workspace outlives the windows bound to it: TearDown closes them first.
    ViewWorkspace& openWorkspace(ViewWorkspace::Options options = {}) {
        workspace_ = std::make_unique<ViewWorkspace>(std::move(options));
        return *workspace_;
    }
    SignInServer& startServer() {
        server_ = std::make_unique<SignInServer>();
        return *server_;
    }

    ViewHarness& harness = ViewHarness::shared();
    PasswordPrompt prompt;

private:
    std::unique_ptr<SignInServer> server_;
    std::unique_ptr<ViewWorkspace> workspace_;
};

TEST_F(SignInViews, PhoneStageFollowsTheModeAndWhatIsTyped) {
    ViewWorkspace& home = openWorkspace();
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    harness.settle();
    ASSERT_TRUE(isShown(root, "authView"));
    EXPECT_EQ(textOf(root, "authHeaderTitle"), "Bring your story along.");
    EXPECT_EQ(textOf(root, "authCardTitle"), "Sign in");
    EXPECT_EQ(textOf(root, "authServerChipText"), "127.0.0.1");
    ASSERT_NE(findNamed(root, "authServerChipSymbol"), nullptr);
    EXPECT_EQ(findNamed(root, "authServerChipSymbol")->property("name").toString(), "checkmark.seal.fill");
    EXPECT_TRUE(item(root, "authPhoneField")->hasActiveFocus());
    EXPECT_FALSE(isShown(root, "authSignupFields"));
    EXPECT_TRUE(isShown(root, "signed-out-survival-card"));
    EXPECT_TRUE(isShown(root, "authBrandMark"));
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());
    harness.screenshot(root->window(), "signin-empty");

    // Digits of any script with the punctuation people type; the hint formats as they go.
    type(root, "authPhoneField", QString::fromUtf8("(٥٥٥) 123-45"));
    EXPECT_EQ(textOf(root, "authPhoneHint"), "Enter a 10 digit US phone number");
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());
    type(root, "authPhoneField", "67");
    EXPECT_EQ(home.model().phoneNumber(), QString::fromUtf8("(٥٥٥) 123-4567"));
    EXPECT_EQ(textOf(root, "authPhoneHint"), "+1 (555) 123-4567");
    EXPECT_TRUE(item(root, "authPrimaryButton")->isEnabled());
    EXPECT_EQ(textOf(root, "authPrimaryButton"), "Send code");
    harness.screenshot(root->window(), "signin-typing");

    press(root, "authMode.createAccount");
    EXPECT_EQ(home.model().authMode(), app::AppModel::AuthMode::createAccount);
    EXPECT_TRUE(isShown(root, "authSignupFields"));
    EXPECT_EQ(textOf(root, "authHeaderTitle"), "Make it more personal.");
    EXPECT_EQ(textOf(root, "authPrimaryButton"), "Send signup code");
    EXPECT_TRUE(visibleTexts(root).contains("Matchmaking off"));
    EXPECT_TRUE(item(root, "authNameField")->hasActiveFocus());
    // A valid number alone does not send a sign-up code.
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());

    type(root, "authNameField", "Ada");
    type(root, "authBirthdayMonth", "123");
    EXPECT_EQ(home.model().signupBirthdayMonth(), "12");
    EXPECT_EQ(textOf(root, "authBirthdayMonth"), "12");
    type(root, "authBirthdayDay", "2a");
    EXPECT_EQ(textOf(root, "authBirthdayDay"), "2");
    type(root, "authBirthdayYear", "19999");
    EXPECT_EQ(home.model().signupBirthdayYear(), "1999");
    EXPECT_TRUE(item(root, "authPrimaryButton")->isEnabled());
    type(root, "authBirthdayYear", QString());
    home.model().setSignupBirthdayYear("2020");  // under 18
    harness.settle();
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());
    harness.screenshot(root->window(), "signin-create-account");

    // Back to sign-in: the sign-up texts stay for later.
    press(root, "authMode.signIn");
    EXPECT_FALSE(isShown(root, "authSignupFields"));
    EXPECT_EQ(home.model().signupDisplayName(), "Ada");
    EXPECT_TRUE(visibleTexts(root).contains("Policy consent"));

    harness.closeAll();
    root = showRoot(home, 1600, 1000);
    harness.settle();
    harness.screenshot(root->window(), "signin-typing-1600");
}

TEST_F(SignInViews, ResendCodeSendsAnotherOnceTheCountdownEnds) {
    SignInServer& server = startServer();
    ViewWorkspace& home = openWorkspace({server.server->baseURL(), nullptr, false, {}});
    home.model().account()->setResendInterval(std::chrono::milliseconds(0));
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    type(root, "authPhoneField", "555 123 4567");
    press(root, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return home.model().authStage() == app::AppModel::AuthStage::verify; }));
    harness.settle();
    ASSERT_EQ(server.count("/user/signup"), 1);
    ASSERT_TRUE(waitFor([&] { return item(root, "authResendButton")->isEnabled(); }));
    press(root, "authResendButton");
    ASSERT_TRUE(waitFor([&] { return server.count("/user/signup") == 2 && !home.model().isSendingCode(); }));
    harness.settle();
    EXPECT_EQ(home.model().authStage(), app::AppModel::AuthStage::verify);
    EXPECT_EQ(textOf(root, "authNoticeText"), "Code sent to +1 (555) 123-4567.");
}

TEST_F(SignInViews, CodeIsSentCountedDownAndAWrongOneAskedForAgain) {
    SignInServer& server = startServer();
    ViewWorkspace& home = openWorkspace({server.server->baseURL(), nullptr, false, {}});
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    type(root, "authPhoneField", "555 123 4567");

    server.holdSignup = true;
    press(root, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return home.model().isSendingCode(); }));
    EXPECT_TRUE(busy(root, "authPrimaryButton"));
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());
    harness.screenshot(root->window(), "signin-sending-code");
    server.holdSignup = false;
    ASSERT_TRUE(waitFor([&] { return home.model().authStage() == app::AppModel::AuthStage::verify; }));
    harness.settle();

    EXPECT_EQ(textOf(root, "authHeaderTitle"), "Check your texts.");
    EXPECT_EQ(textOf(root, "authCardSubtitle"), "+1 (555) 123-4567");
    EXPECT_EQ(textOf(root, "authNoticeText"), "Code sent to +1 (555) 123-4567.");
    EXPECT_EQ(findNamed(root, "authNoticeSymbol")->property("symbolName"), "checkmark.circle.fill");
    EXPECT_TRUE(textOf(root, "authResendButton").startsWith("Resend code in 0:"));
    EXPECT_FALSE(item(root, "authResendButton")->isEnabled());
    EXPECT_FALSE(isShown(root, "authModePicker"));
    EXPECT_FALSE(isShown(root, "authPhoneField"));
    EXPECT_TRUE(item(root, "authCodeField")->hasActiveFocus());
    // Signed out, the survival card moves below the form.
    EXPECT_TRUE(isShown(root, "signed-out-survival-card"));
    EXPECT_FALSE(isShown(root, "authBrandMark"));
    EXPECT_GT(item(root, "signed-out-survival-card")->mapToScene({0, 0}).y(),
              item(root, "authCard")->mapToScene({0, 0}).y());
    harness.screenshot(root->window(), "signin-code-sent");

    // A pasted code keeps its first six digits.
    QGuiApplication::clipboard()->setText("12-34 56 78");
    item(root, "authCodeField")->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_V, Qt::ControlModifier);
    harness.settle();
    EXPECT_EQ(home.model().verificationCode(), "123456");
    EXPECT_EQ(textOf(root, "authCodeField"), "123456");

    // Return verifies only after the user's own consent.
    QTest::keyClick(root->window(), Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(server.count("/user/verify"), 0);
    EXPECT_FALSE(item(root, "authPrimaryButton")->isEnabled());
    press(root, "authConsent");
    EXPECT_TRUE(home.model().account()->policiesAccepted());

    server.verifyStatus = 400;
    server.holdVerify = true;
    item(root, "authCodeField")->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return home.model().isVerifyingCode(); }));
    EXPECT_TRUE(busy(root, "authPrimaryButton"));
    harness.screenshot(root->window(), "signin-verifying");
    server.holdVerify = false;
    ASSERT_TRUE(waitFor([&] { return !home.model().isVerifyingCode(); }));
    harness.settle();
    EXPECT_EQ(textOf(root, "authNoticeText"),
              "That code expired or was invalid. Enter the newest code, or click Resend code.");
    EXPECT_EQ(findNamed(root, "authNoticeSymbol")->property("symbolName"), "exclamationmark.circle.fill");
    EXPECT_EQ(textOf(root, "authCodeField"), "");
    EXPECT_EQ(home.model().phase(), Phase::signedOut);
    harness.screenshot(root->window(), "signin-wrong-code");

    // Another number: back to the phone stage with the number kept.
    press(root, "authDifferentPhoneButton");
    EXPECT_TRUE(isShown(root, "authPhoneField"));
    EXPECT_EQ(textOf(root, "authPhoneField"), "555 123 4567");
    EXPECT_TRUE(item(root, "authPhoneField")->hasActiveFocus());
}

TEST_F(SignInViews, UnreachableServerIsSaidInTheErrorAlert) {
    ViewWorkspace& home = openWorkspace();  // its account server address leads nowhere
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    type(root, "authPhoneField", "5551234567");
    press(root, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return !home.model().errorMessage().isEmpty(); }));
    harness.settle();
    EXPECT_EQ(home.model().authStage(), app::AppModel::AuthStage::phone);
    EXPECT_TRUE(isShown(root, "errorAlert.message"));
    EXPECT_FALSE(busy(root, "authPrimaryButton"));
    EXPECT_TRUE(item(root, "authPrimaryButton")->isEnabled());  // try again
    // The chip naming the server no longer vouches for it.
    ASSERT_NE(findNamed(root, "authServerChipSymbol"), nullptr);
    EXPECT_EQ(findNamed(root, "authServerChipSymbol")->property("name").toString(), "exclamationmark.triangle.fill");
    EXPECT_EQ(accessibleName(root, "authServerChip"), "127.0.0.1, cannot be reached");
    harness.screenshot(root->window(), "signin-server-unreachable");
}

// Whether the item lies wholly inside the flickable's visible area.
bool inView(QQuickItem* item, QQuickItem* flickable) {
    const QRectF area = item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
    return area.top() >= -0.5 && area.bottom() <= flickable->height() + 0.5;
}

TEST_F(SignInViews, TheConnectSheetFollowsTheKeyboardAndReturnSendsTheCode) {
    SignInServer& server = startServer();
    ViewWorkspace& home = openWorkspace({server.server->baseURL(), nullptr, false, {}});
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    ASSERT_EQ(home.model().phase(), Phase::localOnly);

    // At the large size the sheet is as tall as its form: nothing to scroll.
    QQuickItem* root = showRoot(home, 1600, 1000);
    ASSERT_NE(root, nullptr);
    press(root, "local.connect-velmora");
    auto* sheet = findNamed(root, "connectionSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    QQuickItem* scroll = item(sheet, "authScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->property("contentHeight").toDouble(), scroll->height() + 0.5);
    harness.screenshot(root->window(), "connect-sheet-1600");
    harness.closeAll();
    home.model().setShowsVelmoraConnection(false);
    harness.settle();

    root = showRoot(home);
    ASSERT_NE(root, nullptr);
    press(root, "local.connect-velmora");
    sheet = findNamed(root, "connectionSheet");
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    QQuickItem* form = item(sheet, "authView");
    scroll = item(sheet, "authScroll");
    press(form, "authMode.createAccount");
    ASSERT_TRUE(item(form, "authNameField")->hasActiveFocus());
    // The long form scrolls; Tab through it and every control that takes the keyboard is brought
    // into the sheet's view, down to the phone number.
    ASSERT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
    QQuickItem* phone = item(form, "authPhoneField");
    for (int i = 0; i < 16 && !phone->hasActiveFocus(); ++i) {
        QTest::keyClick(root->window(), Qt::Key_Tab);
        harness.settle(2);
        QQuickItem* focused = root->window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(inView(focused, scroll)) << focused->objectName().toStdString();
    }
    ASSERT_TRUE(phone->hasActiveFocus());
    EXPECT_GT(scroll->property("contentY").toDouble(), 0.0);
    harness.screenshot(root->window(), "connect-sheet-create-account-tab");

    // Return in the phone field sends the code, as the button does.
    press(form, "authMode.signIn");
    ASSERT_TRUE(phone->hasActiveFocus());
    type(form, "authPhoneField", "555 123 4567");
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return home.model().authStage() == app::AppModel::AuthStage::verify; }));
    EXPECT_EQ(server.count("/user/signup"), 1);

    // The close button leaves the private workspace as it was.
    harness.settle();
    press(sheet, "connectionSheetClose");
    EXPECT_FALSE(home.model().showsVelmoraConnection());
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(home.model().authStage(), app::AppModel::AuthStage::phone);
}

TEST_F(SignInViews, SigningInWithACodeOpensTheAccountAndSigningOutTheGuestWorkspace) {
    SignInServer& server = startServer();
    ViewWorkspace& home = openWorkspace({server.server->baseURL(), nullptr, false, {}});
    // A guest conversation on this machine, and one of the account from an earlier session.
    auto keys = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(home.keychain);
    storage::LocalConversationStore conversations(keys, home.folder / "data");
    const storage::LocalGuestWorkspaceStore guests(home.defaults);
    auto guest = guests.load();
    guests.save(guest);
    conversations.save(thread("guest-1", "Guest evening notes"), guest.currentOwner);
    conversations.save(thread("account-1", "Account trip plans"), "user-1");

    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    ASSERT_EQ(home.model().phase(), Phase::localOnly);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    harness.settle();
    EXPECT_TRUE(visibleTexts(root).contains("Guest evening notes"));
    EXPECT_FALSE(visibleTexts(root).contains("Account trip plans"));

    press(root, "local.connect-velmora");
    ASSERT_TRUE(home.model().showsVelmoraConnection());
    QObject* sheet = findNamed(root, "connectionSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    QQuickItem* form = item(sheet, "authView");
    ASSERT_NE(form, nullptr);
    // Inside an open workspace: no brand mark, no survival card.
    EXPECT_FALSE(isShown(form, "authBrandMark"));
    EXPECT_FALSE(isShown(form, "signed-out-survival-card"));
    harness.screenshot(root->window(), "connect-sheet");

    type(form, "authPhoneField", "+1 555-123-4567");
    press(form, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return home.model().authStage() == app::AppModel::AuthStage::verify; }));
    harness.settle();
    EXPECT_FALSE(isShown(form, "signed-out-survival-card"));
    type(form, "authCodeField", "654321");
    press(form, "authConsent");
    press(form, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return home.model().phase() == Phase::signedIn; }));
    ASSERT_TRUE(waitFor([&] { return !home.model().isVerifyingCode(); }));
    harness.settle();

    EXPECT_FALSE(home.model().showsVelmoraConnection());
    EXPECT_FALSE(sheet->property("visible").toBool());
    const auto verify = server.server->requestsTo("/user/verify");
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_NE(verify[0].body.find("\"acceptedPrivacyPolicy\":true"), std::string::npos);
    EXPECT_NE(verify[0].body.find("654321"), std::string::npos);
    const QStringList signedIn = visibleTexts(root);
    EXPECT_TRUE(signedIn.contains("Account trip plans")) << signedIn.join(" | ").toStdString();
    EXPECT_TRUE(signedIn.contains("Guest evening notes"));
    harness.screenshot(root->window(), "signed-in-after-code");

    // Signing out opens the guest workspace afresh: the account took the guest's threads
    // with it (the guest store's claim), and they are still there when it signs in again.
    home.model().account()->signOut();
    ASSERT_TRUE(waitFor([&] { return home.model().phase() == Phase::localOnly; }));
    harness.settle();
    const QStringList guestAgain = visibleTexts(root);
    EXPECT_FALSE(guestAgain.contains("Account trip plans")) << guestAgain.join(" | ").toStdString();
    EXPECT_FALSE(guestAgain.contains("Guest evening notes"));
    EXPECT_TRUE(isShown(root, "local.connect-velmora"));
    harness.screenshot(root->window(), "signed-out-to-guest");

    press(root, "local.connect-velmora");
    form = item(sheet, "authView");
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_EQ(textOf(form, "authPhoneField"), "+1 555-123-4567");  // the form keeps the number
    press(form, "authPrimaryButton");
    ASSERT_TRUE(waitFor([&] { return home.model().authStage() == app::AppModel::AuthStage::verify; }));
    harness.settle();
    type(form, "authCodeField", "111222");
    press(form, "authPrimaryButton");  // consent stays given
    ASSERT_TRUE(waitFor([&] { return home.model().phase() == Phase::signedIn && !home.model().isVerifyingCode(); }));
    harness.settle();
    // The fresh guest workspace had sent the user to the models page; the threads are the chat's.
    press(root, "local.navigation.chat");
    const QStringList again = visibleTexts(root);
    EXPECT_TRUE(again.contains("Account trip plans")) << again.join(" | ").toStdString();
    EXPECT_TRUE(again.contains("Guest evening notes"));
}

TEST_F(SignInViews, SurvivalPackOpensCopiesAndSavesForTheUserAlone) {
    ViewWorkspace& home = openWorkspace();
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    type(root, "authPhoneField", "555 12");

    press(root, "signed-out-survival-card");
    QObject* sheet = findNamed(root, "survivalPackSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_GE(sheet->property("width").toReal(), 540);
    EXPECT_GE(sheet->property("height").toReal(), 620);
    EXPECT_EQ(textOf(sheet, "survivalPackTitle"), "Emergency basics");
    EXPECT_EQ(findNamed(sheet, "survivalPack.ask"), nullptr);
    EXPECT_TRUE(isShown(sheet, "survivalChecklist.next"));
    harness.screenshot(root->window(), "survival-pack");

    const QString shareText = sheet->property("pack").toMap()["shareText"].toString();
    ASSERT_TRUE(shareText.endsWith("In the U.S., call 911."));
    QGuiApplication::clipboard()->setText("something else");
    press(sheet, "survivalPack.copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shareText);

    press(sheet, "survivalPack.save");
    QObject* dialog = findNamed(sheet, "survivalPackSaveDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->property("visible").toBool(); }));
    const QString path = QString::fromStdString((home.folder / "Emergency basics.txt").string());
    // The file is named in the dialog, which offers the suggested name in Documents or home.
    QFileDialog* chooser = shownFileDialog();
    ASSERT_NE(chooser, nullptr);
    EXPECT_NE(QDir(chooser->directory()).canonicalPath(), QDir::current().canonicalPath());
    chooseInFileDialog({path});
    harness.settle();
    EXPECT_FALSE(dialog->property("visible").toBool());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), shareText);
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(textOf(sheet, "survivalPackMessage"), "Saved. Only you can read the file.");

    QTest::keyClick(root->window(), Qt::Key_Escape);
    harness.settle();
    ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));
    press(root, "signed-out-survival-card");
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    press(sheet, "survivalPackDone");
    ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));
    // The form underneath is as it was.
    EXPECT_EQ(textOf(root, "authPhoneField"), "555 12");
    EXPECT_EQ(home.model().authStage(), app::AppModel::AuthStage::phone);
}

TEST_F(SignInViews, ConnectCardOpensTheSheetOrGoesBackToTheChat) {
    ViewWorkspace& home = openWorkspace();
    home.model().setPhase(Phase::localOnly);
    home.model().setSelectedTab(app::AppModel::SignedInTab::wallet);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    harness.settle();
    QQuickItem* card = item(root, "connectVelmoraView");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(textOf(card, "connectVelmoraTitle"), "A little more you");
    harness.screenshot(root->window(), "connect-card");

    press(card, "connectVelmoraKeepPrivate");
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
    EXPECT_FALSE(card->isVisible());

    home.model().setSelectedTab(app::AppModel::SignedInTab::profile);
    home.model().setIsSendingMessage(true);
    harness.settle();
    press(card, "local.connect-velmora");
    EXPECT_FALSE(home.model().showsVelmoraConnection());  // a reply is being written
    home.model().setIsSendingMessage(false);
    press(card, "local.connect-velmora");
    EXPECT_TRUE(home.model().showsVelmoraConnection());
}

TEST_F(SignInViews, LockSwitchAsksForThePasswordFirstAndTheGateKeepsItsField) {
    ViewWorkspace::Options options;
    options.authenticator = std::make_shared<PromptingAuthenticator>(prompt);
    ViewWorkspace& home = openWorkspace(options);
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    ASSERT_EQ(home.model().phase(), Phase::localOnly);
    QQuickItem* root = showRoot(home);
    ASSERT_NE(root, nullptr);
    QQuickItem* scene = root->window()->contentItem();
    // A guest finds the switch on the Models page, in its setup details.
    press(root, "local.navigation.models");
    press(root, "models.setupDetails.toggle");
    QQuickItem* control = item(root, "local.setup.device-lock");
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(isShown(root, "local.setup.device-lock"));
    EXPECT_FALSE(control->property("checked").toBool());
    EXPECT_TRUE(control->isEnabled());
    harness.screenshot(root->window(), "lock-switch-off");

    // The password comes first, over the open workspace; nothing is locked meanwhile.
    const auto askedInTheDialog = [&] { return isShown(scene, "lockPasswordField") && prompt.waiting(); };
    press(root, "local.setup.device-lock");
    ASSERT_TRUE(waitFor(askedInTheDialog));
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(isShown(root, "signedInShell"));
    harness.screenshot(root->window(), "lock-password-dialog");

    // A wrong password: the dialog stays, its field emptied and ready again, with the sentence
    // that the lock is still off under it; no alert.
    type(scene, "lockPasswordField", "wrong");
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return prompt.waiting() && isShown(scene, "lockPasswordError"); }));
    harness.settle();
    EXPECT_TRUE(isShown(scene, "lockPasswordField"));
    EXPECT_EQ(textOf(scene, "lockPasswordField"), "");
    EXPECT_TRUE(item(scene, "lockPasswordField")->hasActiveFocus());
    EXPECT_EQ(textOf(scene, "lockPasswordError"), "That password was not accepted. The app lock is still off.");
    EXPECT_GT(item(scene, "lockPasswordError")->mapToScene({0, 0}).y(), item(scene, "lockPasswordField")->mapToScene({0, 0}).y());
    EXPECT_FALSE(isShown(scene, "errorAlert.message"));
    EXPECT_TRUE(home.model().errorMessage().isEmpty());
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    // The field is heard by its group's name.
    QAccessibleInterface* dialogField = QAccessible::queryAccessibleInterface(item(scene, "lockPasswordField"));
    ASSERT_NE(dialogField, nullptr);
    ASSERT_NE(dialogField->parent(), nullptr);
    EXPECT_EQ(dialogField->parent()->text(QAccessible::Name), "Computer login password");
    harness.screenshot(root->window(), "lock-password-dialog-wrong-password");

    // Escape cancels: still off, and nothing to report.
    QTest::keyClick(root->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !home.lock().isChangingWorkspaceLock(); }));
    harness.settle();
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.model().errorMessage().isEmpty());
    EXPECT_FALSE(isShown(scene, "lockPasswordField"));

    // The right password: on, unlocked and the workspace reloaded.
    press(root, "local.setup.device-lock");
    ASSERT_TRUE(waitFor(askedInTheDialog));
    type(scene, "lockPasswordField", "correct horse");
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !home.lock().isChangingWorkspaceLock(); }));
    harness.settle();
    EXPECT_TRUE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_TRUE(isShown(root, "signedInShell"));
    if (!isShown(root, "local.setup.device-lock")) press(root, "models.setupDetails.toggle");
    control = item(root, "local.setup.device-lock");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->property("checked").toBool());
    EXPECT_TRUE(control->isEnabled());

    // Leaving the application locks it; on return the gate asks. A wrong password keeps the
    // field, emptied, with the error under it, and "Keep locked" beside it.
    home.lock().applicationStateChanged(app::AppLock::hidden);
    home.lock().applicationStateChanged(app::AppLock::active);
    ASSERT_TRUE(waitFor([&] { return isShown(root, "lockGatePassword") && prompt.waiting(); }));
    EXPECT_FALSE(isShown(root, "signedInShell"));
    type(root, "lockGatePassword", "wrong");
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !home.lock().isRequestingUnlock(); }));
    harness.settle();
    EXPECT_FALSE(home.lock().isUnlocked());
    EXPECT_TRUE(isShown(root, "lockGatePassword"));
    EXPECT_EQ(textOf(root, "lockGatePassword"), "");
    EXPECT_TRUE(isShown(root, "lockGateKeepLocked"));
    EXPECT_EQ(textOf(root, "lockGateError"), "Tolva stayed locked.");
    EXPECT_GT(item(root, "lockGateError")->mapToScene({0, 0}).y(), item(root, "lockGatePassword")->mapToScene({0, 0}).y());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(item(root, "lockGatePassword"));
    ASSERT_NE(field, nullptr);
    // This Qt withholds the name of a password field from assistive technology once it knows
    // the field is one; a screen reader announces a password field and what it asks for.
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_EQ(field->text(QAccessible::Description), "Your computer's login password");
    ASSERT_NE(field->parent(), nullptr);
    EXPECT_EQ(field->parent()->text(QAccessible::Name), "Computer login password");
    harness.screenshot(root->window(), "workspace-locked-wrong-password");

    // Typing again and pressing Return is enough: the field hands the password over.
    type(root, "lockGatePassword", "correct horse");
    QTest::keyClick(root->window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return home.lock().isUnlocked() && !home.lock().isRequestingUnlock(); }));
    harness.settle();
    EXPECT_TRUE(isShown(root, "signedInShell"));

    // Signed in, the setting is the profile's: the Models page has no switch.
    home.model().setPhase(Phase::signedIn);
    harness.settle();
    press(root, "local.navigation.models");
    press(root, "models.setupDetails.toggle");
    EXPECT_FALSE(isShown(root, "local.setup.device-lock"));
}

// Switching the lock on asks for this computer's login password (a Velmora account has none);
// a refused one says the lock is still off, since it never was on, and the right one turns it on.
TEST_F(SignInViews, ARefusedPasswordWhileTurningTheLockOnSaysItIsStillOff) {
    ViewWorkspace::Options options;
    options.authenticator = std::make_shared<PromptingAuthenticator>(prompt);
    ViewWorkspace& home = openWorkspace(options);
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    QQuickItem* root = showRoot(home, 1366, 704);
    ASSERT_NE(root, nullptr);
    QQuickItem* scene = root->window()->contentItem();
    press(root, "local.navigation.models");
    press(root, "models.setupDetails.toggle");
    press(root, "local.setup.device-lock");
    ASSERT_TRUE(waitFor([&] { return isShown(scene, "lockPasswordField") && prompt.waiting(); }));

    QQuickItem* field = item(scene, "lockPasswordField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), "Your computer's login password");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Description), "Your computer's login password");
    ASSERT_NE(heard->parent(), nullptr);
    EXPECT_EQ(heard->parent()->text(QAccessible::Name), "Computer login password");

    type(scene, "lockPasswordField", "wrong");
    press(scene, "lockPasswordDialog.accept");
    ASSERT_TRUE(waitFor([&] { return prompt.waiting() && isShown(scene, "lockPasswordError"); }));
    harness.settle();
    EXPECT_EQ(textOf(scene, "lockPasswordError"), "That password was not accepted. The app lock is still off.");
    EXPECT_EQ(accessibleName(scene, "lockPasswordError"), "That password was not accepted. The app lock is still off.");
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_FALSE(visibleTexts(scene).contains("Tolva stayed locked."));
    harness.screenshot(root->window(), "lock-password-dialog-refused-1366x704");

    type(scene, "lockPasswordField", "correct horse");
    press(scene, "lockPasswordDialog.accept");
    ASSERT_TRUE(waitFor([&] { return !home.lock().isChangingWorkspaceLock(); }));
    harness.settle();
    EXPECT_TRUE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_FALSE(isShown(scene, "lockPasswordField"));
    EXPECT_TRUE(home.model().errorMessage().isEmpty());
}

}  // namespace
}  // namespace velmora::ui::test
