// The views over a real controller: each loads without a QML warning, shows its texts and
// states by object name, and the main screens are saved as screenshots.
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/people/people_facet.h"
#include "models_page_driver.h"
#include "view_harness.h"
#include "view_workspace.h"
#include "ui/tray_menu.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;
using Tab = app::AppModel::SignedInTab;

class ControllerViews : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    QQuickItem* showRoot() {
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        return harness.show("Root/RootView.qml", properties, 1180, 780);
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
};

TEST_F(ControllerViews, RootViewShowsTheScreenOfThePhaseAndTheLock) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    struct Case {
        Phase phase;
        bool locked;
        const char* shown;
    };
    const std::vector<Case> cases{
        {Phase::launching, false, "launchPlaceholder"},
        {Phase::signedOut, false, "desktopSignedOutView"},
        {Phase::localOnly, false, "signedInShell"},
        {Phase::signedIn, false, "signedInShell"},
        {Phase::launching, true, "launchPlaceholder"},
        {Phase::signedOut, true, "desktopSignedOutView"},
    };
    for (const auto& c : cases) {
        home.model().setPhase(c.phase);
        if (c.locked) home.lock().setRequiresDeviceAuthentication(true);
        harness.settle();
        for (const char* screen : {"launchPlaceholder", "desktopSignedOutView", "signedInShell", "localAppLockGate"}) {
            EXPECT_EQ(isShown(root, screen), QLatin1String(screen) == QLatin1String(c.shown))
                << screen << " in phase " << int(c.phase) << (c.locked ? " locked" : "");
        }
    }
}

TEST_F(ControllerViews, LockGateStandsInForTheWorkspaceWhileLocked) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    home.model().setPhase(Phase::localOnly);
    home.lock().setRequiresDeviceAuthentication(true);
    harness.settle();
    ASSERT_FALSE(home.lock().isUnlocked());
    EXPECT_TRUE(isShown(root, "localAppLockGate"));
    EXPECT_FALSE(isShown(root, "signedInShell"));
    EXPECT_EQ(textOf(root, "lockGateTitle"), "Tolva is keeping this private");
    harness.screenshot(root->window(), "lock-gate");
}

TEST_F(ControllerViews, SignedOutViewShowsTheBrandPanel) {
    home.model().setPhase(Phase::signedOut);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    const QStringList texts = visibleTexts(root);
    for (const char* expected : {"Private Tolva", "Velmora context", "Phone-code auth against api.velmora.app",
                                 "Local workspace", "Chats, vaults, and model files stay on this computer", "Local runtime"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_TRUE(isShown(root, "updateStatusView"));
    harness.screenshot(root->window(), "signed-out");
}

TEST_F(ControllerViews, SidebarOffersTheTabsOfThePhase) {
    struct Case {
        Phase phase;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const std::vector<Case> cases{
        {Phase::localOnly,
         {"local.navigation.chat", "local.navigation.models", "local.connect-velmora", "connectCaption",
          "local.thread.private", "savedThreadsNote"},
         {"local.navigation.profile", "local.navigation.connections", "local.navigation.wallet", "local.thread.velmora"}},
        {Phase::signedIn,
         {"local.navigation.chat", "local.navigation.profile", "local.navigation.connections", "local.navigation.wallet",
          "local.navigation.models", "local.thread.velmora", "local.thread.private"},
         {"local.connect-velmora", "connectCaption"}},
    };
    for (const auto& c : cases) {
        home.model().setPhase(c.phase);
        QQuickItem* root = showRoot();
        ASSERT_NE(root, nullptr);
        for (const char* name : c.shown) EXPECT_TRUE(isShown(root, name)) << name << " phase " << int(c.phase);
        for (const char* name : c.hidden) EXPECT_FALSE(isShown(root, name)) << name << " phase " << int(c.phase);
        harness.screenshot(root->window(), c.phase == Phase::localOnly ? "signed-in-shell-guest" : "signed-in-shell");
        harness.closeAll();
    }
}

TEST_F(ControllerViews, TabsShowTheirStoryAndPageOrTheConnectCard) {
    struct Case {
        Phase phase;
        Tab tab;
        const char* page;
        const char* story;  // empty on the chat tab
    };
    const std::vector<Case> cases{
        {Phase::localOnly, Tab::chat, "chatView", ""},
        {Phase::localOnly, Tab::models, "modelsView", "Runs here"},
        {Phase::localOnly, Tab::profile, "connectVelmoraView", "Your living story"},
        {Phase::localOnly, Tab::wallet, "connectVelmoraView", "Quiet value"},
        {Phase::signedIn, Tab::connections, "connectionsView", "People, in context"},
        {Phase::signedIn, Tab::wallet, "walletView", "Quiet value"},
        {Phase::signedIn, Tab::profile, "profilePage", "Your living story"},
    };
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    for (const auto& c : cases) {
        home.model().setPhase(c.phase);
        home.model().setSelectedTab(c.tab);
        harness.settle();
        EXPECT_TRUE(isShown(root, c.page)) << c.page;
        const bool storyShown = *c.story != 0;
        EXPECT_EQ(isShown(root, "sectionStory"), storyShown) << c.page;
        EXPECT_EQ(isShown(root, "threadSidebarSection"), !storyShown) << c.page;
        if (storyShown) {
            EXPECT_EQ(textOf(root, "storyTitle"), QString::fromUtf8(c.story));
        }
    }
}

TEST_F(ControllerViews, NavigationButtonSelectsItsTab) {
    home.model().setPhase(Phase::signedIn);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.wallet")));
    EXPECT_EQ(home.model().selectedTab(), Tab::wallet);
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.chat")));
    EXPECT_EQ(home.model().selectedTab(), Tab::chat);
}

// The Models and People pages are made between frames before their tabs are chosen. Models is
// made again after each visit, so it opens with its groups closed; People is kept, and
// projects nothing while hidden. A guest has no People page to make.
TEST_F(ControllerViews, ModelsAndPeopleAreReadyBeforeTheirTabsAreChosen) {
    home.model().setPhase(Phase::localOnly);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    // As the program's main window does.
    harness.engine().setIncubationController(root->window()->incubationController());
    const auto ready = [&](const char* loader) {
        QObject* page = findNamed(root, loader);
        return page && page->property("status").toInt() == 1 && page->property("item").value<QObject*>();
    };
    const auto navigate = [&](const char* tab) {
        click(qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("local.navigation.") + QLatin1String(tab))));
        harness.settle();
    };
    ASSERT_TRUE(models_page::waitFor([&] { return ready("modelsPageLoader"); }));
    EXPECT_FALSE(ready("peopleScreenLoader"));
    EXPECT_FALSE(isShown(root, "modelsView"));

    home.model().setPhase(Phase::signedIn);
    ASSERT_TRUE(models_page::waitFor([&] { return ready("peopleScreenLoader"); }));
    EXPECT_FALSE(isShown(root, "connectionsView"));
    EXPECT_FALSE(home.model().people()->screenShown());

    QPointer<QObject> models = findNamed(root, "modelsView");
    navigate("models");
    EXPECT_EQ(findNamed(root, "modelsView"), models.data());
    EXPECT_TRUE(isShown(root, "modelsView"));
    models_page::press(root, "models.setupDetails.toggle");
    EXPECT_TRUE(isShown(root, "models.activeModel"));
    navigate("chat");
    ASSERT_TRUE(models_page::waitFor([&] { return models.isNull() && ready("modelsPageLoader"); }));
    EXPECT_FALSE(isShown(root, "modelsView"));
    navigate("models");
    EXPECT_TRUE(isShown(root, "modelsView"));
    EXPECT_FALSE(isShown(root, "models.activeModel"));

    QPointer<QObject> people = findNamed(root, "connectionsView");
    navigate("connections");
    EXPECT_EQ(findNamed(root, "connectionsView"), people.data());
    EXPECT_TRUE(isShown(root, "connectionsView"));
    EXPECT_TRUE(home.model().people()->screenShown());
    navigate("chat");
    EXPECT_FALSE(home.model().people()->screenShown());
    EXPECT_EQ(findNamed(root, "connectionsView"), people.data());
    harness.engine().setIncubationController(nullptr);
}

TEST_F(ControllerViews, ThreadListShowsSevenSessionsAndMarksTheActiveOne) {
    home.model().setPhase(Phase::localOnly);
    home.model().setLocalSessions(sessions(8));
    home.model().setActiveLocalSessionID("session-2");
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(isShown(root, "savedThreadsNote"));
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(isShown(root, QStringLiteral("local.session.session-%1").arg(index)), index < 7) << index;
    }
    auto* active = findNamed(root, "local.session.session-2");
    auto* other = findNamed(root, "local.session.session-3");
    EXPECT_TRUE(isShown(active, "sessionActiveMark"));
    EXPECT_FALSE(isShown(other, "sessionActiveMark"));
}

TEST_F(ControllerViews, ContextRailOpensBesideTheChat) {
    home.model().setPhase(Phase::localOnly);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(isShown(root, "contextRail"));
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.chat.context-toggle")));
    harness.settle();
    ASSERT_TRUE(isShown(root, "contextRail"));
    for (const char* section : {"contextRailHeader", "railLiveContext", "railVault", "railTolvaRead", "railVaultEmpty"}) {
        EXPECT_TRUE(isShown(root, section)) << section;
    }
    EXPECT_FALSE(isShown(root, "railThreadMemory"));
    EXPECT_TRUE(textOf(root, "railLaneDescription").startsWith("Private Tolva stays on this machine."));
    home.model().setSelectedConversationSource("VELMORA");
    harness.settle();
    EXPECT_TRUE(textOf(root, "railLaneDescription").startsWith("Tolva is your remote, synced Velmora conversation."));
    harness.screenshot(root->window(), "signed-in-shell-context-rail");
}

TEST_F(ControllerViews, PetWindowShowsTheLatestLineAndTheLockedCard) {
    home.model().setPhase(Phase::localOnly);
    home.model().setMessages({QVariantMap{{"id", "1"}, {"role", "assistant"}, {"text", "  Hello from Tolva.  "}},
                              QVariantMap{{"id", "2"}, {"role", "user"}, {"text", "hi"}},
                              QVariantMap{{"id", "3"}, {"role", "assistant"}, {"text", " "}}});
    QVariantMap properties = home.objects();
    properties.remove("appUpdater");
    QQuickWindow* pet = harness.showWindow("App/PetWindow.qml", properties);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->width(), 268);
    EXPECT_EQ(pet->height(), 348);
    EXPECT_EQ(textOf(pet->contentItem(), "petSpeechText"), "Hello from Tolva.");
    auto* send = qobject_cast<QQuickItem*>(findNamed(pet->contentItem(), "petSendButton"));
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());  // no model can answer in this workspace
    harness.screenshot(pet, "pet-window");

    home.lock().setRequiresDeviceAuthentication(true);
    harness.settle();
    EXPECT_TRUE(isShown(pet->contentItem(), "lockedPetCard"));
    EXPECT_EQ(findNamed(pet->contentItem(), "petSpeechText"), nullptr);
    harness.screenshot(pet, "pet-window-locked");
}

TEST_F(ControllerViews, MainWindowHasTheCommandMenus) {
    QVariantMap properties = home.objects();
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", properties);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->width(), 1180);
    EXPECT_EQ(window->height(), 780);
    QObject* open = findNamed(window, "openTolvaPetCommand");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->property("text").toString(), "Open Tolva Pet");
    EXPECT_EQ(open->property("shortcut").toString(), "Ctrl+Shift+P");
    QSignalSpy requested(window, SIGNAL(openWindowRequested(QString)));
    QMetaObject::invokeMethod(open, "trigger");
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), "tolvaPet");
    EXPECT_NE(findNamed(window, "checkForUpdatesCommand"), nullptr);
}

TEST_F(ControllerViews, ErrorAlertShowsTheMessageUntilDismissed) {
    home.model().setPhase(Phase::localOnly);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    QQuickItem* scene = root->window()->contentItem();
    EXPECT_FALSE(isShown(scene, "errorAlert.message"));
    struct Case {
        bool storageBlocked;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        home.model().setLocalModelStorageBlock(c.storageBlocked ? QVariant(QVariantMap{{"requiredStorageGB", 8}})
                                                                : QVariant());
        home.model().setErrorMessage("The model download needs more room.");
        harness.settle(10);
        EXPECT_EQ(textOf(scene, "errorAlert.message"), "The model download needs more room.");
        EXPECT_EQ(isShown(scene, "errorAlert.alternate"), c.storageBlocked);
        click(qobject_cast<QQuickItem*>(findNamed(scene, "errorAlert.accept")));
        harness.settle(10);
        EXPECT_TRUE(home.model().errorMessage().isEmpty());
        EXPECT_FALSE(isShown(scene, "errorAlert.message"));
    }
}

TEST_F(ControllerViews, SafeStartWindowsShowTheSafeStartView) {
    for (const char* file : {"App/MainWindow.qml", "App/PetWindow.qml"}) {
        QQuickWindow* window = harness.showWindow(file, {});
        ASSERT_NE(window, nullptr) << file;
        EXPECT_TRUE(isShown(window->contentItem(), "safeStartView")) << file;
        EXPECT_FALSE(isShown(window->contentItem(), "rootView")) << file;
        if (QLatin1String(file) == QLatin1String("App/MainWindow.qml")) harness.screenshot(window, "safe-start-main");
        harness.closeAll();
    }
}

}  // namespace
}  // namespace velmora::ui::test

namespace velmora::ui::test {
namespace {

// What the menu shows, in order: hidden items are left out.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return texts;
}

TEST(TrayMenuTest, AlwaysLeadsBackToBothWindowsAndShowsTheLaneOnlyUnlocked) {
    ViewHarness::shared();
    ViewWorkspace home;
    home.model().setPhase(app::AppModel::Phase::localOnly);
    TrayMenu tray(&home.model(), &home.lock());
    const QString privateSubtitle = home.model().chat()->activeThreadLaneSubtitle();
    ASSERT_FALSE(privateSubtitle.isEmpty());
    EXPECT_EQ(menuTexts(tray.menu()),
              (QStringList{"Open Tolva Pet", "Open Velmora Local", "—", "Private Tolva", privateSubtitle}));
    QSignalSpy requested(&tray, &TrayMenu::openWindowRequested);
    tray.menu()->actions().at(0)->trigger();
    tray.menu()->actions().at(1)->trigger();
    // A click on the icon opens the main window; the context click only opens the menu.
    tray.iconActivated(QSystemTrayIcon::Trigger);
    tray.iconActivated(QSystemTrayIcon::Context);
    ASSERT_EQ(requested.count(), 3);
    EXPECT_EQ(requested.at(0).at(0).toString(), "tolvaPet");
    EXPECT_EQ(requested.at(1).at(0).toString(), "main");
    EXPECT_EQ(requested.at(2).at(0).toString(), "main");
    EXPECT_FALSE(tray.menu()->actions().at(3)->isEnabled());

    // The rows follow the active lane.
    home.model().setSelectedConversationSource("VELMORA");
    home.model().setSelectedVelmoraReplyPath(app::AppModel::VelmoraReplyPath::velmoraTolva);
    EXPECT_EQ(menuTexts(tray.menu()).mid(3), (QStringList{"Tolva", "Needs a Velmora solo thread"}));

    // Locked: the way back stays, the lane's texts go.
    home.lock().setRequiresDeviceAuthentication(true);
    ASSERT_FALSE(home.lock().isUnlocked());
    EXPECT_EQ(menuTexts(tray.menu()), (QStringList{"Open Tolva Pet", "Open Velmora Local", "—", "Tolva is locked"}));
    // A hidden row keeps no lane text either: the menu is published on the session bus.
    for (QAction* action : tray.menu()->actions()) {
        if (!action->isVisible()) {
            EXPECT_TRUE(action->text().isEmpty()) << action->text().toStdString();
        }
    }
    tray.menu()->actions().at(1)->trigger();
    EXPECT_EQ(requested.last().at(0).toString(), "main");
    EXPECT_FALSE(tray.isShown());  // the offscreen desktop has no tray
}

}  // namespace
}  // namespace velmora::ui::test
