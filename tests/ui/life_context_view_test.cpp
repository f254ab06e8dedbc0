// The life context card over the real controller and life-context service, on a fixture home:
// pressing Connect, Refresh and Disconnect & forget changes the rows and the vault; activity is
// unavailable where the desktop does not tell which window is active (Wayland, no display).
#include <QCoroTask>
#include <QFileDialog>
#include <QQuickWindow>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/lifecontext/life_context_facet.h"
#include "app/workspace/workspace_facet.h"
#include "fixture_files.h"
#include "lifecontext/active_window_source.h"
#include "lifecontext/life_context_service.h"
#include "records/account_payloads.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

bool settleUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) ViewHarness::shared().settle(1);
    return condition();
}

class LifeContextView : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        fixture = lifecontext::test::writeFixtureHome(home.folder / "home", std::chrono::system_clock::now());
        // Signed in without a server: the account's local data opens under the last known user.
        records::VelmoraUser user;
        user.id = "user-1";
        user.createdAt = "2024-01-01T00:00:00Z";
        QCoro::waitFor(home.model().workspace()->loadSignedInFallbackState(user));
        home.model().setPhase(Phase::signedIn);
        ASSERT_TRUE(settleUntil([&] { return !home.model().lifeContextAccessStates().isEmpty(); }));
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    // The card at a page column's width, as tall as its content.
    QQuickItem* showCard(int width) {
        QQuickItem* card = harness.show("Profile/LifeContextCard.qml", {{"appModel", QVariant::fromValue(&home.model())}},
                                        width, 2000);
        if (!card) return nullptr;
        card->setHeight(card->implicitHeight());
        card->window()->resize(width, int(card->implicitHeight()));
        harness.settle();
        return card;
    }
    void press(QQuickItem* card, const QString& name) {
        auto* button = qobject_cast<QQuickItem*>(findNamed(card, name));
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        click(button);
    }
    QString row(const char* source, const char* part) {
        return QStringLiteral("profile.lifeContext.row.%1.%2").arg(source, part);
    }
    bool idle() { return home.model().activeLifeContextOperation().isNull(); }
    QString summaryOf(lifecontext::LocalLifeContextSource source) {
        const auto stored = home.model().lifeContext()->lifeContextVaultSource(source);
        return stored ? QString::fromStdString(stored->summary) : QString();
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
    lifecontext::test::FixtureHome fixture;
};

TEST_F(LifeContextView, ConnectRefreshAndForgetThroughTheRows) {
    QQuickItem* card = showCard(1100);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(isShown(card, "profile.lifeContext.message"));
    EXPECT_EQ(textOf(card, row("calendar", "status")), "Not connected");
    EXPECT_FALSE(isShown(card, row("calendar", "disconnect")));

    for (const char* source : {"calendar", "contacts", "photos", "mail"}) {
        press(card, row(source, "main"));
        EXPECT_FALSE(idle()) << source;
        ASSERT_TRUE(settleUntil([&] { return idle(); })) << source;
        harness.settle();
        EXPECT_EQ(home.model().errorMessage(), QString()) << source;
        EXPECT_EQ(textOf(card, row(source, "status")), "Local only") << source;
        EXPECT_EQ(textOf(card, row(source, "main")), "Refresh") << source;
        EXPECT_TRUE(isShown(card, row(source, "disconnect"))) << source;
    }
    EXPECT_EQ(textOf(card, row("calendar", "description")), summaryOf(lifecontext::LocalLifeContextSource::calendar));
    EXPECT_EQ(textOf(card, "profile.lifeContext.messageText"),
              "Correspondence is connected to Private Tolva. Nothing from this source is sent to remote Tolva.");
    EXPECT_TRUE(isShown(card, "profile.lifeContext.message"));
    // The sources are in the owner's vault.
    const auto& vault = home.model().workspace()->privateState().localDataVault;
    ASSERT_TRUE(vault);
    QStringList ids;
    for (const auto& source : vault->sources) ids << QString::fromStdString(source.id);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"local-life-calendar", "local-life-contacts", "local-life-mail", "local-photos"}));
    card->setHeight(card->implicitHeight());
    card->window()->resize(1100, int(card->implicitHeight()));
    harness.settle();
    harness.screenshot(card->window(), "life-context-connected");

    press(card, row("calendar", "main"));
    ASSERT_TRUE(settleUntil([&] { return idle(); }));
    EXPECT_EQ(home.model().lifeContextMessage(), "Calendar rhythm refreshed locally.");

    press(card, row("contacts", "disconnect"));
    ASSERT_TRUE(settleUntil([&] { return home.model().lifeContextMessage().startsWith("People was"); }));
    harness.settle();
    EXPECT_EQ(textOf(card, row("contacts", "status")), "Not connected");
    EXPECT_EQ(textOf(card, row("contacts", "description")),
              "Names, nicknames, organizations, relationship labels, and birthday month/day only.");
    EXPECT_FALSE(isShown(card, row("contacts", "disconnect")));
    EXPECT_FALSE(home.model().lifeContext()->lifeContextVaultSource(lifecontext::LocalLifeContextSource::contacts));
}

// The profile page refreshes the connected sources when it is shown; leaving it stops that
// refresh before the next source: a source read after it would have found the new card.
TEST_F(LifeContextView, LeavingTheProfilePageStopsItsRefreshOfTheSources) {
    QQuickItem* card = showCard(1100);
    ASSERT_NE(card, nullptr);
    for (const char* source : {"calendar", "contacts"}) {
        press(card, row(source, "main"));
        ASSERT_TRUE(settleUntil([&] { return idle(); })) << source;
    }
    harness.closeAll();
    const auto contactsRecords = [&] {
        return home.model().lifeContext()->lifeContextVaultSource(lifecontext::LocalLifeContextSource::contacts)->recordCount;
    };
    const auto before = contactsRecords();
    lifecontext::test::writeFile(home.folder / "home/.local/share/contacts/more.vcf",
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-2\r\nFN:Cleo Park\r\nEND:VCARD\r\n");
    home.model().setLifeContextMessage(QString());

    home.model().setSelectedTab(app::AppModel::SignedInTab::chat);
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1366, 768);
    ASSERT_NE(root, nullptr);
    // The user opens the profile and leaves it at once, before its refresh reads a source.
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.profile")));
    ASSERT_TRUE(findNamed(root, "profilePage"));
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.chat")));
    ASSERT_FALSE(findNamed(root, "profilePage"));
    ASSERT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
    // No source is read after the page went.
    ASSERT_TRUE(settleUntil([&] { return idle(); }));
    harness.settle(60);
    EXPECT_TRUE(idle());
    EXPECT_EQ(contactsRecords(), before);
    EXPECT_NE(home.model().lifeContextMessage(), "People refreshed locally.");

    // Shown again, the page's refresh goes through every connected source.
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.profile")));
    ASSERT_TRUE(settleUntil([&] { return contactsRecords() == before + 1; }));
    ASSERT_TRUE(settleUntil([&] { return idle(); }));
}

TEST_F(LifeContextView, ActivityIsUnavailableOnWaylandAndItsButtonDoesNothing) {
    // The workspace has no active-window source, as on a Wayland session.
    const QRegularExpression macAsThisMachine(
        QStringLiteral(R"((this|your) Mac\b|macOS|System Settings|Full Disk Access|Apple Mail|Privacy & Security)"));
    for (const int width : {900, 1140}) {
        QQuickItem* card = showCard(width);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(textOf(card, row("activity", "status")), "Unavailable");
        EXPECT_EQ(textOf(card, row("activity", "reason")).toStdString(), lifecontext::kActivityUnavailableMessage);
        EXPECT_TRUE(isShown(card, row("activity", "reason")));
        auto* button = qobject_cast<QQuickItem*>(findNamed(card, row("activity", "main")));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(textOf(card, row("activity", "main")), "Connect");
        EXPECT_FALSE(button->isEnabled());
        click(button);
        EXPECT_TRUE(idle());
        EXPECT_EQ(home.model().errorMessage(), QString());
        for (const QString& text : visibleTexts(card))
            EXPECT_FALSE(macAsThisMachine.match(text).hasMatch()) << text.toStdString();
        EXPECT_TRUE(visibleTexts(card).contains("Only on this computer"));
        harness.screenshot(card->window(), QStringLiteral("life-context-unavailable-wayland-%1").arg(width));
        harness.closeAll();
    }
}

TEST_F(LifeContextView, AMissingCalendarOffersTheFileDialogAndTheChosenFileConnects) {
    // No calendar where the desktop keeps one; the user's own .ics file elsewhere.
    const auto usual = fixture.home / ".local/share/evolution/calendar/system/calendar.ics";
    const auto own = fixture.home / "Documents/family.ics";
    std::filesystem::create_directories(own.parent_path());
    std::filesystem::rename(usual, own);
    QCoro::waitFor(home.model().lifeContext()->refreshLifeContextAccessStates());
    QQuickItem* card = showCard(1100);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(card, row("calendar", "status")), "Unavailable");
    EXPECT_EQ(textOf(card, row("calendar", "main")), QString::fromUtf8("Choose .ics file\u2026"));
    auto* main = qobject_cast<QQuickItem*>(findNamed(card, row("calendar", "main")));
    ASSERT_NE(main, nullptr);
    harness.screenshot(card->window(), "life-context-calendar-missing");

    press(card, row("calendar", "main"));
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.ics"));
    chooseInFileDialog({QString::fromStdString(own.string())});
    ASSERT_TRUE(settleUntil([&] { return idle() && textOf(card, row("calendar", "status")) == "Local only"; }));
    EXPECT_FALSE(summaryOf(lifecontext::LocalLifeContextSource::calendar).isEmpty());
    EXPECT_EQ(textOf(card, row("calendar", "main")), "Refresh");
}

TEST_F(LifeContextView, ABlockedSourceOpensItsFolderThroughSettings) {
    std::vector<std::filesystem::path> opened;
    home.model().services().openWithDefaultApplication = [&](const std::filesystem::path& path) { opened.push_back(path); };
    const auto owners = home.model().workspace()->sessionOwnerKeys();
    ASSERT_FALSE(owners.empty());
    home.defaults->set(lifecontext::LocalLifeContextService::permissionDeniedKey(lifecontext::LocalLifeContextSource::mail,
                                                                                  owners.front()),
                       true);
    QCoro::waitFor(home.model().lifeContext()->refreshLifeContextAccessStates());
    QQuickItem* card = showCard(1100);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(card, row("mail", "main")), "Settings");
    EXPECT_FALSE(textOf(card, row("mail", "hint")).isEmpty());
    press(card, row("mail", "main"));
    harness.settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(opened[0])) << opened[0];
    EXPECT_TRUE(idle());
}

TEST_F(LifeContextView, YourSourcesListsTheVaultsSourcesAndOffersTheUnlinkedProviders) {
    QQuickItem* card = harness.show("Profile/ConnectedSourcesCard.qml", {{"appModel", QVariant::fromValue(&home.model())}},
                                    1100, 900);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(isShown(card, "profile.sources.empty"));
    EXPECT_FALSE(isShown(card, "profile.sources.grid"));
    // Nothing is linked on the account: all eleven providers are offered, in their order.
    EXPECT_EQ(home.model().lifeContext()->availableToAddSources(),
              (QStringList{"YouTube", "Pinterest", "Twitter", "Eventbrite", "TikTok", "Google Calendar", "Apple Music",
                           "ChatGPT", "Location", "Photos", "Tazel calls"}));
    EXPECT_TRUE(isShown(card, "profile.sources.add.Tazel calls"));

    // The offered providers flow across the card, several to a row, and the header's link sits in the header.
    const auto* first = qobject_cast<QQuickItem*>(findNamed(card, "profile.sources.add.YouTube"));
    const auto* second = qobject_cast<QQuickItem*>(findNamed(card, "profile.sources.add.Pinterest"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mapToScene({}).y(), second->mapToScene({}).y());
    EXPECT_GT(second->mapToScene({}).x(), first->mapToScene({}).x() + first->width() - 1);
    const auto* addMore = qobject_cast<QQuickItem*>(findNamed(card, "profile.sources.addMore"));
    ASSERT_NE(addMore, nullptr);
    EXPECT_LT(addMore->mapToScene({0, addMore->height()}).y(), first->mapToScene({}).y());
    EXPECT_GT(addMore->height(), 0);

    // A life-context source connected elsewhere shows up as a tile of this computer.
    QCoro::waitFor(home.model().lifeContext()->connectLifeContextSource(lifecontext::LocalLifeContextSource::calendar));
    harness.settle();
    EXPECT_FALSE(isShown(card, "profile.sources.empty"));
    const QString tile = "profile.sources.tile.local:calendar";
    ASSERT_TRUE(isShown(card, tile));
    EXPECT_EQ(textOf(card, tile + ".title"), "Calendar rhythm");
    EXPECT_EQ(textOf(card, tile + ".detail"), summaryOf(lifecontext::LocalLifeContextSource::calendar));
    EXPECT_TRUE(visibleTexts(findNamed(card, tile)).contains("On this computer"));
    EXPECT_FALSE(visibleTexts(findNamed(card, tile)).contains("Velmora cloud"));
    const auto* tileItem = qobject_cast<QQuickItem*>(findNamed(card, tile));
    EXPECT_LT(tileItem->width(), card->width() / 2);

    press(card, "profile.sources.addMore");
    press(card, "profile.sources.add.YouTube");
    EXPECT_EQ(home.openedUrls, (std::vector<std::string>{"https://velmora.app", "https://velmora.app"}));
    harness.screenshot(card->window(), "connected-sources");
}

}  // namespace
}  // namespace velmora::ui::test
