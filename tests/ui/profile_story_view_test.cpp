// The profile page's portrait of the account over the real controller: the self map and the
// memory anchors under the header, and the account context cards of the data tools layer, as an
// account with context and as a new account without any; the map follows an export import.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "../vault/export_fixtures.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/personalization_snapshot.h"
#include "records/account_payloads.h"
#include "vault/local_data_vault.h"
#include "profile_page_driver.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;
using Kind = vault::LocalDataVaultSourceKind;


records::VelmoraUser ann() {
    records::VelmoraUser user;
    user.id = "user-1";
    user.email = "ann@example.com";
    return user;
}

// An account with something in every list the cards show.
assistant::PersonalizationSnapshot richSnapshot() {
    assistant::PersonalizationSnapshot s;
    s.user = ann();
    s.headline = "A boat builder in Lisbon who plans weekends around the tide and good bread.";
    s.totalTraitCount = 40;
    s.connectedSources = {"YouTube", "Google Calendar", "Photos"};
    s.lifeThreads = {"Sailing", "Sourdough"};
    s.chatGPTTopics = {"Boat restoration", "Bread hydration"};
    s.chatGPTCustomInstructions = "Keep answers short and practical.";
    s.recentSoloThread = records::RecentSoloThread{{}, {}, "User: the regatta moved Assistant: noted"};
    auto& b = s.contextBundle;
    b.memories = {{"m1", "User: Ann restores a 1962 wooden sloop  every spring, sanding the hull by hand before the "
                         "first launch, and keeps a notebook of each coat of varnish, the weather that day and who "
                         "came down to the harbour to help. Assistant: she wants the log kept."},
                  {"m2", "Assistant: Prefers mornings for hard conversations."},
                  {"m3", "User: Assistant:"}};
    for (int i = 0; i < 12; ++i) {
        b.standoutTraits.push_back({"s" + std::to_string(i), "Trait " + std::to_string(i + 1), 0.5,
                                    i % 3 ? std::optional<std::string>("Temperament") : std::nullopt});
    }
    b.profileFacts = {{"f1", "Home", "Lisbon"}, {"f2", "Work", "Boat builder"}};
    b.recaps = {{"r1", "Harbour week", "Planned the regatta and the new sail."}};
    return s;
}

vault::LocalDataVaultSourceBackup source(const std::string& id, Kind kind, const std::string& title, int records) {
    vault::LocalDataVaultSourceBackup s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.recordCount = records;
    s.documentCount = records;
    return s;
}

class ProfileStoryView : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    // Signed in; the account's snapshot as a sync would publish it.
    void signIn(std::optional<assistant::PersonalizationSnapshot> snapshot) {
        model().setPhase(Phase::signedIn);
        QCoro::waitFor(model().workspace()->loadSignedInFallbackState(ann()));
        ASSERT_FALSE(model().workspace()->sessionOwnerKeys().empty());
        if (snapshot) model().workspace()->publishPersonalization(std::move(snapshot));
    }
    std::string owner() { return model().workspace()->sessionOwnerKeys().front(); }
    QQuickItem* showProfile(int width, int height) { return profile_page::show(home, width, height); }
    void openDataTools(QQuickItem* root) { profile_page::openDataTools(root); }
    QString tile(QQuickItem* root, int index, const char* part) {
        return textOf(root, QStringLiteral("profile.selfMap.tile%1.%2").arg(index).arg(part));
    }
    void screenshotAt(QQuickItem* root, const QString& name, const QString& shot) {
        profile_page::screenshotAt(root, name, shot);
    }
    app::AppModel& model() { return home.model(); }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{};
};

TEST_F(ProfileStoryView, AnAccountWithContextSeesItsMapAnchorsAndContextCards) {
    signIn(richSnapshot());
    auto vault = vault::LocalDataVault{};
    vault.ownerKey = owner();
    auto read = source("local-tolva-read", Kind::tolvaRead, "Tolva's read", 2);
    read.interpretedTraits = std::vector<vault::LocalTolvaTrait>{{"t1", "Night owl", 0.8, "Writes late.", {}}};
    vault.sources = {read, source("traits", Kind::traits, "Traits", 55), source("memories", Kind::memories, "Memories", 3),
                     source("threads", Kind::threads, "Threads", 4)};
    model().workspace()->publishVault(vault);

    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1600, 1000}}) {
        QQuickItem* root = showProfile(width, height);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(isShown(root, "profile.selfMap"));
        EXPECT_EQ(textOf(root, "profile.selfMap.headline"), QString::fromStdString(richSnapshot().headline));
        // Memories, traits (the vault's 55 records over 40 synced; the read's trait first),
        // sources (3 linked apps, 4 vault sources), no private import yet.
        EXPECT_EQ(tile(root, 0, "value"), "3");
        EXPECT_TRUE(tile(root, 0, "detail").startsWith("Ann restores a 1962 wooden sloop every spring"));
        auto* detail = item(root, "profile.selfMap.tile0.detail");
        EXPECT_TRUE(detail->property("truncated").toBool());
        EXPECT_EQ(detail->property("lineCount").toInt(), 3);
        EXPECT_EQ(tile(root, 1, "value"), "55");
        EXPECT_EQ(tile(root, 1, "detail"), "Night owl");
        EXPECT_EQ(tile(root, 2, "value"), "4");
        EXPECT_EQ(tile(root, 2, "detail"), "YouTube");
        EXPECT_EQ(tile(root, 3, "title"), "Private local");
        EXPECT_EQ(tile(root, 3, "value"), "Ready");
        EXPECT_EQ(textOf(root, "profile.memories.row1.text"), "Prefers mornings for hard conversations.");
        EXPECT_EQ(textOf(root, "profile.memories.row2.text"), "A small memory anchor Tolva can use when it helps.");
        EXPECT_FALSE(isShown(root, "profile.memories.empty"));
        // The map sits right under the header, the anchors above the sources card.
        EXPECT_LT(item(root, "profile.header")->y(), item(root, "profile.selfMap")->y());
        EXPECT_LT(item(root, "profile.memories")->y(), item(root, "profile.sources")->y());
        harness.screenshot(root->window(), QStringLiteral("profile-self-map-%1").arg(width));
        screenshotAt(root, "profile.memories", QStringLiteral("profile-memory-anchors-%1").arg(width));

        // The account context cards are in the data tools layer, folded away until opened.
        EXPECT_FALSE(isShown(root, "profile.standoutTraits"));
        openDataTools(root);
        EXPECT_EQ(textOf(root, "profile.standoutTraits.line"),
                  "Showing 12 of 40 synced traits. The full trait graph stays searchable in your local vault.");
        EXPECT_TRUE(isShown(root, "profile.standoutTraits.tile11"));
        EXPECT_EQ(textOf(root, "profile.standoutTraits.tile1.category"), "Temperament");
        EXPECT_FALSE(isShown(root, "profile.standoutTraits.tile0.category"));
        EXPECT_EQ(textOf(root, "models.stat.Traits.value"), "55");
        EXPECT_EQ(textOf(root, "models.stat.Recaps.value"), "1");
        EXPECT_EQ(textOf(root, "models.stat.Apps.value"), "3");
        EXPECT_EQ(textOf(root, "models.stat.Life threads.value"), "2");
        EXPECT_EQ(textOf(root, "profile.pulse.continuity"), "Recent Velmora continuity: User: the regatta moved Assistant: noted");
        EXPECT_EQ(textOf(root, "profile.facts.row1.title"), "Work");
        EXPECT_EQ(textOf(root, "profile.facts.row1.detail"), "Boat builder");
        EXPECT_FALSE(isShown(root, "profile.facts.empty"));
        EXPECT_EQ(textOf(root, "profile.chatGPT.topics"), "Boat restoration, Bread hydration");
        EXPECT_EQ(textOf(root, "profile.chatGPT.instructions"), "Keep answers short and practical.");
        EXPECT_EQ(textOf(root, "profile.recaps.row0.title"), "Harbour week");
        EXPECT_TRUE(isShown(root, "lifeThreads.value.Sailing"));
        EXPECT_TRUE(isShown(root, "lifeThreads.value.Sourdough"));
        EXPECT_FALSE(isShown(root, "lifeThreads.none"));
        // Standout traits, pulse and facts follow the life context card; the ChatGPT and recaps cards close the layer.
        EXPECT_LT(item(root, "profile.lifeContext")->y(), item(root, "profile.standoutTraits")->y());
        EXPECT_LT(item(root, "profile.standoutTraits")->y(), item(root, "profile.pulse")->y());
        EXPECT_LT(item(root, "profile.pulse")->y(), item(root, "profile.facts")->y());
        EXPECT_LT(item(root, "vaultCard")->y(), item(root, "retrievalCard")->y());
        EXPECT_LT(item(root, "memoryPolicyCard")->y(), item(root, "lifeThreadsCard")->y());
        EXPECT_LT(item(root, "lifeThreadsCard")->y(), item(root, "profile.chatGPT")->y());
        EXPECT_LT(item(root, "profile.chatGPT")->y(), item(root, "profile.recaps")->y());
        screenshotAt(root, "profile.standoutTraits", QStringLiteral("profile-standout-traits-%1").arg(width));
        screenshotAt(root, "profile.facts", QStringLiteral("profile-pulse-facts-%1").arg(width));
        screenshotAt(root, "profile.recaps", QStringLiteral("profile-chatgpt-recaps-%1").arg(width));
        harness.closeAll();
    }
}

TEST_F(ProfileStoryView, ANewAccountSeesEveryFallbackAndNoEmptyCards) {
    signIn(std::nullopt);
    QQuickItem* root = showProfile(1180, 780);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(isShown(root, "profile.selfMap"));
    const std::vector<std::pair<QString, QString>> tiles{
        {"0", "Personal anchors appear here after sync."},
        {"0", "Signals Tolva can use with uncertainty."},
        {"0", "Connected context stays legible."},
        {"Ready", "Add a private ChatGPT export if you want."},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tile(root, i, "value"), tiles[i].first) << i;
        EXPECT_EQ(tile(root, i, "detail"), tiles[i].second) << i;
    }
    EXPECT_TRUE(isShown(root, "profile.memories.empty"));
    EXPECT_FALSE(isShown(root, "profile.memories.row0"));
    harness.screenshot(root->window(), "profile-self-map-empty");

    openDataTools(root);
    EXPECT_EQ(textOf(root, "profile.standoutTraits.line"), "All synced standout traits are surfaced here.");
    EXPECT_TRUE(isShown(root, "profile.facts.empty"));
    EXPECT_FALSE(isShown(root, "profile.pulse.continuity"));
    EXPECT_FALSE(isShown(root, "profile.chatGPT"));
    EXPECT_FALSE(isShown(root, "profile.recaps"));
    EXPECT_EQ(textOf(root, "lifeThreads.none"), "Nothing synced yet.");
    screenshotAt(root, "profile.facts", "profile-account-cards-empty");
}

TEST_F(ProfileStoryView, AnImportedChatExportTurnsThePrivateTileOn) {
    signIn(richSnapshot());
    QQuickItem* root = showProfile(1180, 780);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tile(root, 3, "value"), "Ready");
    EXPECT_EQ(tile(root, 2, "value"), "3");

    const auto file = home.folder / "conversations.json";
    std::ofstream(file, std::ios::binary) << vault::test::twoConversationsJSON();
    model().vault()->importLocalChatGPTData(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().vault()->hasLocalChatGPTUpload(); }, 10000));
    harness.settle();
    EXPECT_EQ(tile(root, 3, "value"), "On");
    EXPECT_EQ(tile(root, 3, "detail"), "ChatGPT import stays on this computer.");
    EXPECT_EQ(tile(root, 2, "value"), "3");  // one vault source, three linked apps
    EXPECT_EQ(tile(root, 2, "detail"), "YouTube");
}

}  // namespace
}  // namespace velmora::ui::test
