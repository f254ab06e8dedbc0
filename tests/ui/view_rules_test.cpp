#include "view_rules.h"

#include <gtest/gtest.h>

#include "platform_environment_helper.h"
#include "vault/local_data_vault_source_kind.h"

namespace velmora::ui {
namespace {

QVariantMap bubble(const QString& role, const QString& text) { return {{"id", role + text}, {"role", role}, {"text", text}}; }

TEST(PetWindowRules, LatestLineIsTheNewestAssistantTextThatIsNotBlank) {
    const QString greeting = "I can hang out here while Velmora Local runs.";
    struct Case {
        const char* name;
        QVariantList messages;
        QString expected;
    };
    const std::vector<Case> cases{
        {"no messages", {}, greeting},
        {"only user and system", {bubble("user", "hi"), bubble("system", "note")}, greeting},
        {"blank assistant replies", {bubble("assistant", "  \n"), bubble("assistant", "")}, greeting},
        {"streaming reply still empty", {bubble("assistant", " Earlier line \n"), bubble("user", "q"), bubble("assistant", "")},
         "Earlier line"},
        {"newest wins", {bubble("assistant", "old"), bubble("assistant", "new one")}, "new one"},
    };
    for (const auto& c : cases) EXPECT_EQ(ViewRules::latestTolvaLine(c.messages), c.expected) << c.name;
}

TEST(PetWindowRules, StatusLineFollowsTheReplyState) {
    EXPECT_EQ(ViewRules::petStatusLine(false, "thinking", "Private Tolva", "Basic local check passed"),
              "Private Tolva - Basic local check passed");
    EXPECT_EQ(ViewRules::petStatusLine(true, QString(), "Private Tolva", "x"), "Private Tolva is replying...");
    EXPECT_EQ(ViewRules::petStatusLine(true, "Reading your calendar", "Tolva", "x"), "Reading your calendar");
    EXPECT_EQ(ViewRules::petStatusLine(true, QStringLiteral(""), "Tolva", "x"), "");
}

TEST(PetWindowRules, PresenceCountsUserPerceivedCharacters) {
    EXPECT_EQ(ViewRules::characterCount("e\u0301"), 1);
    EXPECT_EQ(ViewRules::characterCount("\U0001F469\u200D\U0001F4BB!"), 2);
    EXPECT_NEAR(ViewRules::presenceAfterDraftChange(0, "", "e\u0301"), 0.092, 1e-9);
    EXPECT_NEAR(ViewRules::presenceAfterDraftChange(0.5, "abc", "ab"), 0.5, 1e-9);
    EXPECT_TRUE(ViewRules::isBlank(" \n\t"));
    EXPECT_FALSE(ViewRules::isBlank(" a "));
}

TEST(SidebarRules, PrivacySubtitlePrefersTheVerifiedCheck) {
    EXPECT_EQ(ViewRules::privacySubtitle(true, true), "Basic local check passed");
    EXPECT_EQ(ViewRules::privacySubtitle(true, false), "Basic local check passed");
    EXPECT_EQ(ViewRules::privacySubtitle(false, true), "Local model installed");
    EXPECT_EQ(ViewRules::privacySubtitle(false, false), "Nothing leaves automatically");
}

TEST(SidebarRules, StoryCardsAndTheSessionCap) {
    struct Case {
        QString tab;
        QString symbol;
        QString title;
    };
    const std::vector<Case> cases{
        {"profile", "heart.text.square.fill", "Your living story"},
        {"connections", "person.2.fill", "People, in context"},
        {"wallet", "lock.shield.fill", "Quiet value"},
        {"models", "memorychip.fill", "Runs here"},
    };
    for (const auto& c : cases) {
        const QVariantMap story = ViewRules::storyCard(c.tab);
        EXPECT_EQ(story.value("symbol").toString(), c.symbol);
        EXPECT_EQ(story.value("title").toString(), c.title);
        EXPECT_FALSE(story.value("body").toString().isEmpty());
    }
    EXPECT_TRUE(ViewRules::storyCard("chat").isEmpty());
    QVariantList eight;
    for (int i = 0; i < 8; ++i) eight << QVariantMap{{"id", QString::number(i)}};
    EXPECT_EQ(ViewRules::firstItems(eight, 7).size(), 7);
    EXPECT_EQ(ViewRules::firstItems(eight.mid(0, 3), 7).size(), 3);
}

// The threads' area ends below the last row that fits whole; no row fitting leaves it all.
TEST(SidebarRules, TheThreadsShowWholeRowsOnly) {
    const QList<double> ends{30, 90.5, 150, 210};
    EXPECT_EQ(ViewRules::wholeRowsHeight(200, ends, 4), 155);   // the row ending at 154 is the last whole
    EXPECT_EQ(ViewRules::wholeRowsHeight(300, ends, 4), 215);   // every row fits: just below the last
    EXPECT_EQ(ViewRules::wholeRowsHeight(100, ends, 4), 96);    // 94.5, rounded up, then the row's edge
    EXPECT_EQ(ViewRules::wholeRowsHeight(20, ends, 4), 20);     // not even the first: all of the room
}

TEST(ContextRailRules, TextsOfTheRail) {
    EXPECT_TRUE(ViewRules::isLane("PRIVATE_TOLVA", "privateTolva"));
    EXPECT_TRUE(ViewRules::isLane("privateTolva", "privateTolva"));
    EXPECT_TRUE(ViewRules::isLane("CHATGPT", "chatGPT"));
    EXPECT_FALSE(ViewRules::isLane("VELMORA", "privateTolva"));
    EXPECT_TRUE(ViewRules::laneDescription("VELMORA").startsWith("Tolva is your remote"));
    EXPECT_TRUE(ViewRules::laneDescription("velmora").startsWith("Tolva is your remote, synced Velmora conversation."));
    EXPECT_TRUE(ViewRules::laneDescription("chatGPT").startsWith("Legacy imported ChatGPT conversations"));
    EXPECT_TRUE(ViewRules::laneDescription("privateTolva").startsWith("Private Tolva stays on this machine."));
    EXPECT_EQ(ViewRules::memoryPolicyTitle("light"), "Light memory");
    EXPECT_EQ(ViewRules::memoryPolicyTitle("steady"), "Steady memory");
    EXPECT_EQ(ViewRules::memoryPolicyTitle("deep"), "Deep memory");
    EXPECT_EQ(ViewRules::sourceCountsLine("Mail", 3, 120), "Mail • 3 docs • 120 records");
    EXPECT_EQ(ViewRules::confidenceLabel(0.834), "83% match");
    EXPECT_EQ(ViewRules::sourceIconName("mail"), "envelope.fill");

    QSet<QString> icons;
    for (const auto kind : vault::kAllSourceKinds) {
        const QString raw = QString::fromUtf8(vault::rawValue(kind));
        icons.insert(ViewRules::sourceIconName(raw));
        EXPECT_EQ(ViewRules::sourceKindTitle(raw), QString::fromUtf8(vault::title(kind)));
    }
    EXPECT_EQ(icons.size(), 16);  // every kind has its own symbol
}

TEST(PlatformEnvironmentRules, SettingsProgramOfTheRunningDesktop) {
    const auto installed = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names) list << name;
        return [list](const QString& program) { return list.contains(program); };
    };
    struct Case {
        QString desktop;
        std::function<bool(const QString&)> isInstalled;
        QString expected;
    };
    const std::vector<Case> cases{
        {"GNOME", installed({"gnome-control-center"}), "gnome-control-center"},
        {"ubuntu:GNOME", installed({"gnome-control-center"}), "gnome-control-center"},
        {"KDE", installed({"systemsettings"}), "systemsettings"},
        {"KDE", installed({}), ""},
        {"", installed({"gnome-control-center"}), ""},
        {"sway", installed({"gnome-control-center"}), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlatformEnvironmentHelper::settingsProgramFor(c.desktop, c.isInstalled), c.expected)
            << c.desktop.toStdString();
    }
}

}  // namespace
}  // namespace velmora::ui
