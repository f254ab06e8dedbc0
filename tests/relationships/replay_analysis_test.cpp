#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/people_map_builder.h"
#include "relationships/replay_analyzer.h"
#include "relationships/role_detector.h"

namespace velmora::relationships::test {
namespace {

using Kind = RelationshipReplayInsightKind;

// A scripted thread: the user's lines, one an hour from day 0, with optional received lines.
std::vector<MacMessagesSample> script(const std::vector<std::string>& sent, std::chrono::hours gap = std::chrono::hours(1),
                                      bool replies = true) {
    std::vector<MacMessagesSample> out;
    Date t = day(0);
    std::int64_t id = 1;
    for (const auto& line : sent) {
        if (replies) out.push_back({id++, false, t, ""});
        t += std::chrono::minutes(5);
        out.push_back({id++, true, t, line});
        t += gap;
    }
    return out;
}

std::vector<std::string> repeat(const std::vector<std::string>& lines, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(lines[i % lines.size()]);
    return out;
}

TEST(RelationshipReplayAnalyzer, ScriptedConversations) {
    struct Case {
        const char* name;
        std::vector<MacMessagesSample> messages;
        std::vector<std::pair<Kind, int>> insights;  // kind and evidence, in ranked order
        RelationshipRoleSignalSummary signals;
    };
    const std::vector<Case> table = {
        {"plain chatter falls back to presence",
         script(repeat({"ok", "sure thing", "sounds fine"}, 20)),
         {{Kind::momentum, 20}},
         {}},
        {"care, planning and play",
         script(repeat({"How are you?", "Let's get tacos tomorrow", "haha yes", "ok", "lol that is great"}, 30)),
         {{Kind::play, 12}, {Kind::care, 6}, {Kind::planning, 6}},
         {0, 0, 0, 0, 6, 0}},
        {"repair and affection with folded accents and capitals",
         script(repeat({"I'm SORRY, I understand", "Love you \u2764\uFE0F", "Miss you", "hôw ARE yöu", "sure", "ok"}, 24)),
         {{Kind::affection, 8}, {Kind::care, 4}, {Kind::repair, 4}},
         {0, 0, 0, 8, 0, 4}},
        {"a lone red heart is affection, with or without its presentation selector",
         script(repeat({"\u2764\uFE0F", "\u2764", "ok", "sure"}, 20)),
         {{Kind::affection, 10}},
         {0, 0, 0, 10, 0, 0}},
        {"long gaps the user reopens give momentum",
         script(repeat({"hey there", "ok"}, 20), std::chrono::hours(7), false),
         {{Kind::momentum, 19}},
         {}},
        {"a received message after a pause is no reopening",
         script(repeat({"hey there", "ok"}, 20), std::chrono::hours(7)),
         {{Kind::momentum, 20}},
         {}},
        {"breakup, family and friendship cues only count",
         script(repeat({"we broke up", "my sister says hi", "best friend forever", "ok"}, 20)),
         {{Kind::momentum, 20}},
         {5, 5, 5, 0, 0, 0}},
    };
    for (const auto& c : table) {
        const MacMessagesConversation conversation{7, "Sam", {"+1555"}, 1, 40, 20, day(1)};
        const auto draft = RelationshipReplayAnalyzer::analyze(conversation, c.messages, RelationshipReplayWindow::allTime, day(9));
        std::vector<std::pair<Kind, int>> got;
        for (const auto& i : draft.insights) got.emplace_back(i.kind, i.evidenceCount);
        EXPECT_EQ(got, c.insights) << c.name;
        EXPECT_EQ(draft.relationshipSignals, c.signals) << c.name;
        EXPECT_EQ(draft.conversationID, 7) << c.name;
        EXPECT_EQ(draft.totalMessageCount, static_cast<int>(c.messages.size())) << c.name;
        EXPECT_EQ(draft.firstMessageAt, c.messages.front().sentAt) << c.name;
    }
}

TEST(RelationshipReplayAnalyzer, ConfidenceAndTitles) {
    const auto draft = RelationshipReplayAnalyzer::analyze(
        {1, "T", {}, 1, 0, 0, std::nullopt}, script(repeat({"ok", "sure thing", "sounds fine"}, 20)),
        RelationshipReplayWindow::ninetyDays, day(1));
    ASSERT_EQ(draft.insights.size(), 1u);
    EXPECT_EQ(draft.insights[0].title, "You stay present");
    EXPECT_DOUBLE_EQ(draft.insights[0].confidence, 0.6);
    // k = 6 of S = 150: min(0.24, 0.072) + 0.58 + min(0.12, 6/70).
    std::vector<std::string> lines(25, "fine");
    lines[0] = "How are you?";
    const auto care = RelationshipReplayAnalyzer::analyze(
        {1, "T", {}, 1, 0, 0, std::nullopt}, script(repeat(lines, 150)),
        RelationshipReplayWindow::ninetyDays, day(1));
    ASSERT_FALSE(care.insights.empty());
    EXPECT_NEAR(care.insights[0].confidence, 0.072 + 0.58 + 6.0 / 70.0, 1e-12);
}

TEST(RelationshipReplayAnalyzer, TooFewReadableSentMessages) {
    struct Case {
        int readable;
        std::string message;
    };
    const std::vector<Case> table = {
        {19, "Tolva found 19 readable sent messages in that range. Choose a longer range so there are at least 20."},
        {1, "Tolva found 1 readable sent message in that range. Choose a longer range so there are at least 20."},
        {0, "Tolva found 0 readable sent messages in that range. Choose a longer range so there are at least 20."},
    };
    for (const auto& c : table) {
        auto messages = script(repeat({"hello"}, static_cast<std::size_t>(c.readable)));
        messages.push_back({999, true, day(3), " \n "});  // blank: not readable
        try {
            RelationshipReplayAnalyzer::analyze({1, "T", {}, 1, 0, 0, std::nullopt}, messages,
                                                RelationshipReplayWindow::allTime, day(4));
            ADD_FAILURE() << c.readable;
        } catch (const RelationshipReplayAnalyzer::AnalysisError& e) {
            EXPECT_EQ(e.readableSentMessages(), c.readable);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(RelationshipRoleDetector, Rules) {
    struct Case {
        const char* name;
        std::string personName;
        std::vector<std::string> aliases;
        std::vector<std::string> statements;
        RelationshipRoleSignalSummary signals;
        std::optional<RelationshipRole> saved;
        RelationshipRole role;
        double confidence;
        std::vector<std::string> reasons;
    };
    using R = RelationshipRole;
    const std::vector<Case> table = {
        {"saved role wins", "Mom", {}, {"my ex"}, {5, 5, 5, 0, 0, 0}, R::coworker, R::coworker, 1.0,
         {"You already confirmed this relationship"}},
        {"family name", "MOM", {}, {}, {}, R::unconfirmed, R::family, 0.96, {"The name you use is a direct family term"}},
        {"family alias word", "Ana", {"Big-Sis!"}, {}, {}, std::nullopt, R::family, 0.96,
         {"The name you use is a direct family term"}},
        {"no partial words", "Broker", {"Dadaist"}, {}, {}, std::nullopt, R::unconfirmed, 0.45,
         {"The local signals are meaningful, but not specific enough to label"}},
        {"family statement", "Ana", {}, {"She is MY MÖTHER"}, {}, std::nullopt, R::family, 0.96,
         {"You described this person as family to Tolva"}},
        {"breakup cues before friendship", "Ana", {}, {}, {2, 0, 5, 0, 0, 0}, std::nullopt, R::pastRomantic, 0.84,
         {"Your sent messages contain 2 breakup references"}},
        {"ex phrase and cues", "Ana", {}, {"my ex texted"}, {3, 0, 0, 0, 0, 0}, std::nullopt, R::pastRomantic, 0.96,
         {"You used a direct past-relationship phrase with Tolva", "Your sent messages contain 3 breakup references"}},
        {"partners", "Ana", {}, {"my partners"}, {}, std::nullopt, R::currentRomantic, 0.94,
         {"You described this as a current romantic connection to Tolva"}},
        {"coworker", "Ana", {}, {"my boss Ana"}, {}, std::nullopt, R::coworker, 0.92,
         {"You described this as a work relationship to Tolva"}},
        {"friend cues", "Ana", {}, {}, {0, 0, 2, 0, 0, 0}, std::nullopt, R::friend_, 0.80, {"Your own words use a friendship term"}},
        {"friend phrase", "Ana", {}, {"my best friend"}, {}, std::nullopt, R::friend_, 0.92, {"Your own words use a friendship term"}},
        {"one family cue", "Ana", {}, {}, {0, 1, 0, 0, 0, 0}, std::nullopt, R::unconfirmed, 0.45,
         {"The local signals are meaningful, but not specific enough to label"}},
        {"two family cues", "Ana", {}, {}, {0, 2, 0, 0, 0, 0}, std::nullopt, R::family, 0.74,
         {"Several family-language signals appear in your sent messages"}},
    };
    for (const auto& c : table) {
        RelationshipReplayDraft draft;
        draft.relationshipSignals = c.signals;
        std::optional<RelationshipPerson> saved;
        if (c.saved) saved = person("p", c.personName, {}, day(0), *c.saved);
        const auto s = RelationshipRoleDetector::suggestion(draft, c.personName, c.aliases, c.statements, saved);
        EXPECT_EQ(s.role, c.role) << c.name;
        EXPECT_DOUBLE_EQ(s.confidence, c.confidence) << c.name;
        EXPECT_EQ(s.reasons, c.reasons) << c.name;
    }
}

TEST(RelationshipPeopleMapBuilder, Candidates) {
    const Date now = day(400);
    auto draftOf = [](std::int64_t id, int insights, std::optional<Date> last) {
        RelationshipReplayDraft d;
        d.id = "d" + std::to_string(id);
        d.conversationID = id;
        d.lastMessageAt = last;
        for (int i = 0; i < insights; ++i) d.insights.push_back({"i" + std::to_string(i), Kind::care, "", "", 0.7, 1});
        return d;
    };
    const std::vector<MacMessagesConversation> conversations = {
        {1, "Saved", {}, 1, 0, 1000, now},                          // saved person, strongest
        {2, "Alex", {}, 1, 0, 300, now - std::chrono::hours(240)},  // 10 days, 300 sent
        {3, "Group", {}, 3, 0, 900, now},                           // group: never
        {4, "Dup", {}, 1, 0, 20, now - std::chrono::hours(24 * 120)},
        {5, "Dup2", {}, 1, 0, 500, now - std::chrono::hours(24 * 120)},
        {6, "X", {}, 1, 0, 1, std::nullopt},                        // one-letter name: none
    };
    std::map<std::int64_t, MacMessagesContactPresentation> presentations = {
        {2, {2, "Alex Kim", {"alex kim", "Lexi"}, {"c-alex"}, {}}},
        {3, {3, "Crew", {"Crew"}, {"c-crew"}, {}}},
        {4, {4, "Jo Park", {"Jo Park"}, {"c-jo"}, {}}},
        {5, {5, "Jo Park", {"Jo Park"}, {"c-jo"}, {}}},
        {6, {6, " X ", {"X"}, {"c-x"}, {}}},
    };
    const std::vector<RelationshipPerson> saved = {person("p1", "Dana", {"Dee"}, day(0), RelationshipRole::unconfirmed, 1)};
    const std::vector<RelationshipMentionCandidate> mentions = {{"Dana", 2, {"Dana is my sister"}, day(1)},
                                                                {"Alex", 1, {"my coworker Alex"}, day(1)}};
    auto doc = [](std::string id, vault::LocalDataVaultSourceKind kind, std::string title, std::string body) {
        auto d = document(std::move(id), kind, "t", "p", std::move(body));
        d.sourceID = "local-" + d.id;
        d.sourceTitle = std::move(title);
        return d;
    };
    using SK = vault::LocalDataVaultSourceKind;
    const std::vector<vault::LocalDataVaultDocument> local = {
        doc("a", SK::calendar, "Calendar", "Lunch with Alex Kim"), doc("b", SK::mail, "Mail", "alexandra wrote"),
        doc("c", SK::threads, "Chats", "Dee called"),          doc("d", SK::browserHistory, "Web", "Dana Dana"),
        doc("e", SK::reminders, "Reminders", "Call Dana."),    doc("f", SK::contacts, "People", "Lexi"),
    };
    const RelationshipReplayBatchResult batch{{draftOf(1, 6, now), draftOf(2, 2, now), draftOf(3, 3, now),
                                               draftOf(4, 1, std::nullopt), draftOf(5, 1, std::nullopt),
                                               draftOf(6, 1, std::nullopt), draftOf(99, 1, now)},
                                              2};
    vault::LocalDataVault v;
    v.sources.emplace_back().documents = local;
    const auto out = RelationshipPeopleMapBuilder::candidates(batch, conversations, presentations, saved, mentions, &v, now);

    struct Row {
        std::string name;
        std::vector<std::string> aliases;
        RelationshipRole selected;
        RelationshipRole suggested;
        std::string activity;
        int matches;
        std::vector<std::string> titles;
    };
    const std::vector<Row> expected = {
        {"Dana", {"Dee"}, RelationshipRole::unconfirmed, RelationshipRole::family, "A strong recent thread", 2,
         {"Chats", "Reminders"}},
        {"Alex Kim", {"Lexi"}, RelationshipRole::coworker, RelationshipRole::coworker, "A strong recent thread", 2,
         {"Calendar", "People"}},
        {"Jo Park", {}, RelationshipRole::unconfirmed, RelationshipRole::unconfirmed, "A frequent conversation", 0, {}},
    };
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out[i].name, expected[i].name) << i;
        EXPECT_EQ(out[i].aliases, expected[i].aliases) << i;
        EXPECT_EQ(out[i].selectedRelationshipRole, expected[i].selected) << i;
        EXPECT_EQ(out[i].relationshipRoleSuggestion.role, expected[i].suggested) << i;
        EXPECT_EQ(out[i].activityLabel, expected[i].activity) << i;
        EXPECT_EQ(out[i].localContextMatchCount, expected[i].matches) << i;
        EXPECT_EQ(out[i].localContextSourceTitles, expected[i].titles) << i;
        EXPECT_TRUE(out[i].isIncluded);
    }
    EXPECT_EQ(out[2].draft.conversationID, 5);  // the better-ranked of the two with one contact
    // Saved person: today, 1000 sent, 6 insights, 2 titles.
    EXPECT_NEAR(out[0].importanceScore, 0.4 + 0.27 + 0.18 + 0.15 * 2 / 3, 1e-9);
    EXPECT_EQ(out[0].selectedInsightIDs.size(), 6u);
}

}  // namespace
}  // namespace velmora::relationships::test
