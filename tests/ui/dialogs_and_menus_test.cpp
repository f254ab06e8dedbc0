// The message boxes, the command menus, the pet window's keys and the names a screen reader
// hears, pressed as a user presses them over the real controller.
#include <QAccessible>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "desktop_preferences.h"
#include "view_rules.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;


QAccessibleInterface* accessibleOf(QObject* root, const QString& name) {
    QObject* found = findNamed(root, name);
    return found ? QAccessible::queryAccessibleInterface(found) : nullptr;
}

void walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>& out, int depth = 0) {
    if (!iface || depth > 64) return;
    out.append(iface);
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), out, depth + 1);
}

class DialogsAndMenus : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        harness.takeWarnings();
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showRoot(int width = 1180, int height = 780) {
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        return harness.show("Root/RootView.qml", properties, width, height);
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

// The one message box: always titled "Something went wrong", its buttons announced as buttons,
// Return presses the default one and Escape cancels; both dismiss the error.
TEST_F(DialogsAndMenus, TheErrorAlertIsTheApplicationsOwnDialog) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    QQuickItem* scene = root->window()->contentItem();
    const struct {
        const char* name;
        QString message;
        QString title;
        Qt::Key key;
    } cases[] = {
        {"a failure, Return", "The model download needs more room.", "Something went wrong", Qt::Key_Return},
        {"a failure, Escape", "The model download needs more room.", "Something went wrong", Qt::Key_Escape},
        {"a check the model answered wrongly",
         "The model replied, but did not follow the basic check. Try recommended settings or a different model. "
         "Your chats are unchanged.",
         "Something went wrong", Qt::Key_Return},
    };
    for (const auto& c : cases) {
        home.model().setErrorMessage(c.message);
        harness.settle(10);
        ASSERT_TRUE(isShown(scene, "errorAlert.message")) << c.name;
        EXPECT_EQ(textOf(scene, "errorAlert.title"), c.title) << c.name;
        EXPECT_EQ(textOf(scene, "errorAlert.message"), c.message) << c.name;
        QAccessibleInterface* ok = accessibleOf(scene, "errorAlert.accept");
        ASSERT_NE(ok, nullptr) << c.name;
        EXPECT_EQ(ok->role(), QAccessible::Button) << c.name;
        EXPECT_EQ(ok->text(QAccessible::Name), "OK") << c.name;
        // Sized to its label, not half the dialog.
        EXPECT_LT(item(scene, "errorAlert.accept")->width(), 160) << c.name;
        if (c.key == Qt::Key_Return) harness.screenshot(root->window(), QStringLiteral("error-alert-%1").arg(c.message.size()));
        QTest::keyClick(root->window(), c.key);
        harness.settle(10);
        EXPECT_TRUE(home.model().errorMessage().isEmpty()) << c.name;
        EXPECT_FALSE(isShown(scene, "errorAlert.message")) << c.name;
    }
}

// A download's failure is shown by its row with Retry, not a second time in an alert.
TEST(ErrorAlertRules, ADownloadFailureIsLeftToItsRow) {
    const QVariantList rows{
        QVariantMap{{"id", "a"}, {"transfer", QVariantMap{{"state", "failed"}, {"message", "The download stopped."}}}},
        QVariantMap{{"id", "b"}, {"transfer", QVariantMap{{"state", "downloading"}, {"progress", 0.4}}}},
    };
    EXPECT_TRUE(ViewRules::isShownByDownloadRow("The download stopped.", rows));
    EXPECT_FALSE(ViewRules::isShownByDownloadRow("The model download needs more room.", rows));
    EXPECT_FALSE(ViewRules::isShownByDownloadRow("", rows));
}

TEST_F(DialogsAndMenus, TheMenusOfferCloseAboutAndHideWithTheirShortcutsShown) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    const struct {
        const char* command;
        const char* text;
        const char* shortcut;
    } commands[] = {
        {"aboutCommand", "About Velmora Local", ""},         {"checkForUpdatesCommand", "Check for Updates…", ""},
        {"closeWindowCommand", "Close Window", "Ctrl+W"},    {"quitCommand", "&Quit", "Ctrl+Q"},
        {"openTolvaPetCommand", "Open Tolva Pet", "Ctrl+Shift+P"}, {"hideTolvaPetCommand", "Hide Tolva Pet", ""},
        {"openMainWindowCommand", "Open Velmora Local", ""},
    };
    for (const auto& c : commands) {
        QObject* command = findNamed(window, c.command);
        ASSERT_NE(command, nullptr) << c.command;
        EXPECT_EQ(command->property("text").toString(), c.text) << c.command;
        EXPECT_EQ(command->property("shortcut").toString(), c.shortcut) << c.command;
    }
    QSignalSpy hide(window, SIGNAL(hideWindowRequested(QString)));
    QMetaObject::invokeMethod(findNamed(window, "hideTolvaPetCommand"), "trigger");
    ASSERT_EQ(hide.count(), 1);
    EXPECT_EQ(hide.at(0).at(0).toString(), "tolvaPet");

    // About opens the application's own dialog; Escape closes it.
    QMetaObject::invokeMethod(findNamed(window, "aboutCommand"), "trigger");
    harness.settle();
    EXPECT_TRUE(isShown(window->contentItem(), "aboutDialog.title"));
    harness.screenshot(window, "about-dialog");
    QTest::keyClick(window, Qt::Key_Escape);
    harness.settle();
    EXPECT_FALSE(isShown(window->contentItem(), "aboutDialog.title"));

    // Ctrl+W closes the window.
    window->requestActivate();
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    harness.settle();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DialogsAndMenus, EscapePutsThePetAwayAndAnOpaqueCardStandsInWithoutACompositor) {
    auto* preferences = harness.desktopPreferences();
    ASSERT_NE(preferences, nullptr);
    for (const bool compositor : {true, false}) {
        preferences->setCanDrawTransparency(compositor);
        QQuickWindow* pet = harness.showWindow("App/PetWindow.qml", home.objects());
        ASSERT_NE(pet, nullptr);
        harness.settle();
        EXPECT_EQ(pet->color().alpha(), compositor ? 0 : 255) << compositor;
        EXPECT_EQ(isShown(pet->contentItem(), "petOpaqueCard"), !compositor) << compositor;
        if (!compositor) harness.screenshot(pet, "pet-opaque");
        QSignalSpy hide(pet, SIGNAL(hideWindowRequested(QString)));
        pet->requestActivate();
        QTest::keyClick(pet, Qt::Key_Escape);
        ASSERT_EQ(hide.count(), 1) << compositor;
        EXPECT_EQ(hide.at(0).at(0).toString(), "tolvaPet");
        harness.closeAll();
    }
    preferences->setCanDrawTransparency(true);
}

// Names say what a control does and to what; a chosen lens and an active lane say so; a
// button holds no other buttons.
TEST_F(DialogsAndMenus, TheChatScreenReadsDistinctNamesAndTheirStates) {
    home.markActiveModelVerified();
    home.model().setLocalSessions(sessions(2));
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    click(item(window->contentItem(), "chatToolsToggle"));
    click(item(window->contentItem(), "composerToolsToggle"));
    harness.settle();
    auto* lens = item(window->contentItem(), "lens.tender");
    ASSERT_NE(lens, nullptr);
    click(lens);
    harness.settle();
    EXPECT_TRUE(accessibleOf(window->contentItem(), "lens.tender")->state().checked);
    EXPECT_TRUE(accessibleOf(window->contentItem(), "local.thread.private")->state().checked);

    QList<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    int namedPrivateTolva = 0;
    for (QAccessibleInterface* node : nodes) {
        if (node->text(QAccessible::Name) == "Private Tolva" && node->role() == QAccessible::Button) ++namedPrivateTolva;
        if (node->role() != QAccessible::Button) continue;
        QList<QAccessibleInterface*> inside;
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), inside);
        for (QAccessibleInterface* inner : inside) {
            EXPECT_NE(inner->role(), QAccessible::Button)
                << inner->text(QAccessible::Name).toStdString() << " inside " << node->text(QAccessible::Name).toStdString();
        }
    }
    EXPECT_EQ(namedPrivateTolva, 0);
}

TEST_F(DialogsAndMenus, TabInTheMessageFieldMovesToSend) {
    home.markActiveModelVerified();
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    home.model().setDraft("hello");
    harness.settle();
    auto* input = item(root, "composerInput");
    ASSERT_NE(input, nullptr);
    root->window()->requestActivate();
    input->forceActiveFocus(Qt::MouseFocusReason);
    QTest::keyClick(root->window(), Qt::Key_Tab);
    harness.settle();
    EXPECT_EQ(home.model().draft(), "hello");
    EXPECT_TRUE(item(root, "sendMessage")->hasActiveFocus());
}

// With the desktop's reduce-motion setting a panel opens at once, with no animation to wait for.
TEST_F(DialogsAndMenus, ReduceMotionFromTheDesktopStopsThePanelAnimations) {
    auto* preferences = harness.desktopPreferences();
    ASSERT_NE(preferences, nullptr);
    for (const bool reduce : {false, true}) {
        preferences->setReduceMotion(reduce);
        QQuickItem* root = showRoot();
        ASSERT_NE(root, nullptr);
        harness.settle();
        click(item(root, "chatToolsToggle"));
        EXPECT_EQ(item(root, "chatToolsReveal")->property("motionRunning").toBool(), !reduce) << reduce;
        harness.closeAll();
    }
    preferences->setReduceMotion(false);
    EXPECT_EQ(DesktopPreferences::reduceMotionFromAnimationsSetting(QVariant(false)), std::optional<bool>(true));
    EXPECT_EQ(DesktopPreferences::reduceMotionFromAnimationsSetting(QVariant(true)), std::optional<bool>(false));
    EXPECT_EQ(DesktopPreferences::reduceMotionFromAnimationsSetting(QVariant("yes")), std::nullopt);
}

}  // namespace
}  // namespace velmora::ui::test
