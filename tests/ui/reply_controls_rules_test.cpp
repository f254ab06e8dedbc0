// The local reply controls and sessions cards: which switches show and where they stand, the
// lane chips, the session chips and the empty state.
#include <gtest/gtest.h>

#include "profile/reply_controls_rules.h"

namespace velmora::ui::profile::rules {
namespace {

QStringList column(const QVariantList& rows, const char* key) {
    QStringList out;
    for (const auto& row : rows) out << row.toMap().value(key).toString();
    return out;
}

QVariantList storedSessions(int count) {
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        list << QVariantMap{{"id", QStringLiteral("s%1").arg(i)},
                            {"title", QStringLiteral("Thread %1").arg(i + 1)},
                            {"modelDisplayName", "Gemma 3 1B"}};
    }
    return list;
}

TEST(ReplyControlsRules, TheChatGPTSwitchesShowOnlyWithALinkedAccountAndEachReadsItsFlag) {
    const QVariantMap settings{{"includeTraits", true},          {"includeMemories", false},
                               {"includeConnectedSources", true}, {"includeLifeThreads", true},
                               {"includeRecentSoloThread", false}, {"includeChatGPTTopics", false},
                               {"includeChatGPTCustomInstructions", true}};
    const QVariantList five = replyToggles(settings, false);
    EXPECT_EQ(column(five, "title"), (QStringList{"Traits", "Memories", "Connected sources", "Life threads",
                                                  "Recent Velmora solo thread"}));
    EXPECT_EQ(column(five, "on"), (QStringList{"true", "false", "true", "true", "false"}));

    const QVariantList seven = replyToggles(settings, true);
    EXPECT_EQ(column(seven, "flag"),
              (QStringList{"includeTraits", "includeMemories", "includeConnectedSources", "includeLifeThreads",
                           "includeRecentSoloThread", "includeChatGPTTopics", "includeChatGPTCustomInstructions"}));
    EXPECT_EQ(column(seven, "title").mid(5), (QStringList{"Linked ChatGPT topics", "ChatGPT custom instructions"}));
    EXPECT_EQ(column(seven, "on").mid(5), (QStringList{"false", "true"}));

    // Nothing published yet: every switch stands at its default, on.
    EXPECT_EQ(column(replyToggles({}, true), "on"), QStringList(7, "true"));
}

TEST(ReplyControlsRules, LaneChipsFollowTheLaneReplyPathAndSoloThread) {
    struct Case {
        const char* source;
        bool velmoraPath, soloThread;
        bool accountActive, privateActive;
        const char* accountSubtitle;
    };
    const Case cases[] = {
        {"VELMORA", true, true, true, false, "Synced Velmora solo thread"},
        // The velmora lane answered on this computer is neither chip's lane.
        {"VELMORA", false, false, false, false, "Needs a Velmora solo thread"},
        {"PRIVATE_TOLVA", false, true, false, true, "Synced Velmora solo thread"},
        {"privateTolva", true, false, false, true, "Needs a Velmora solo thread"},
        {"CHATGPT", false, false, false, false, "Needs a Velmora solo thread"},
    };
    for (const auto& c : cases) {
        const QVariantList chips = laneChips(c.source, c.velmoraPath, c.soloThread, "Download Gemma 3 1B");
        ASSERT_EQ(chips.size(), 2);
        const QVariantMap account = chips[0].toMap(), priv = chips[1].toMap();
        EXPECT_EQ(account.value("title"), "Tolva");
        EXPECT_EQ(account.value("subtitle"), c.accountSubtitle) << c.source;
        EXPECT_EQ(account.value("active").toBool(), c.accountActive) << c.source << c.velmoraPath;
        EXPECT_EQ(priv.value("title"), "Private Tolva");
        EXPECT_EQ(priv.value("subtitle"), "Download Gemma 3 1B");
        EXPECT_EQ(priv.value("active").toBool(), c.privateActive) << c.source;
    }
}

TEST(ReplyControlsRules, SessionChipsAreTheFreshStartAndTheSixNewest) {
    EXPECT_TRUE(sessionChips({}, QString(), "PRIVATE_TOLVA").isEmpty());

    const QVariantList chips = sessionChips(storedSessions(9), QString(), "PRIVATE_TOLVA");
    ASSERT_EQ(chips.size(), 7);
    EXPECT_EQ(column(chips, "title"), (QStringList{"Fresh private", "Thread 1", "Thread 2", "Thread 3", "Thread 4",
                                                   "Thread 5", "Thread 6"}));
    EXPECT_EQ(column(chips, "sessionID").mid(1), (QStringList{"s0", "s1", "s2", "s3", "s4", "s5"}));
    EXPECT_EQ(chips[0].toMap().value("subtitle"), QString::fromUtf8("Fully local \u00b7 maximum private context"));
    EXPECT_EQ(chips[1].toMap().value("subtitle"), QString::fromUtf8("Private Tolva \u2022 Gemma 3 1B"));

    struct Case {
        const char* source;
        const char* activeID;
        int activeChip;  // -1: none
    };
    const Case cases[] = {
        {"PRIVATE_TOLVA", "", 0},    // a fresh private thread
        {"VELMORA", "", -1},         // the fresh start belongs to the private lane
        {"PRIVATE_TOLVA", "s2", 3},  // an active session: the fresh start is not active
        {"PRIVATE_TOLVA", "s7", -1}, // an active session beyond the six shown
    };
    for (const auto& c : cases) {
        const QVariantList shown = sessionChips(storedSessions(9), c.activeID, c.source);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].toMap().value("active").toBool(), i == c.activeChip) << c.source << c.activeID << i;
        }
    }
}

TEST(ReplyControlsRules, TheEmptyStateSaysWhetherTheRuntimeCanReply) {
    EXPECT_EQ(sessionsEmptyText(true), "Start a Private Tolva conversation and it will show up here for quick switching.");
    EXPECT_EQ(sessionsEmptyText(false), "Private Tolva sessions appear here once the local runtime can reply.");
}

}  // namespace
}  // namespace velmora::ui::profile::rules
