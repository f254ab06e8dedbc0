#include "assistant/personal_signals.h"

#include <gtest/gtest.h>

#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = AssistantPromptBuilder;
using D = AssistantDepthProfile;
using P = AssistantMemoryPolicy;
using S = ConversationSource;

TEST(PromptBudget, ScalesWithDepthPolicyLaneAndModel) {
    const std::optional<LocalModelDescriptor> model = fixtures::tinyModel();
    const std::optional<LocalModelDescriptor> none;
    struct Case {
        bool withModel;
        S lane;
        P policy;
        D depth;
        AssistantPromptBudget expected;
    };
    const std::vector<Case> cases = {
        {false, S::velmora, P::light, D::quick, {2, 1, 220, 160, 220, 280, std::nullopt, true}},
        {false, S::privateTolva, P::deep, D::deep, {8, 6, 260, 220, 240, 340, std::nullopt, false}},
        {false, S::chatGPT, P::steady, D::balanced, {5, 4, 220, 220, 220, 280, std::nullopt, false}},
        {true, S::chatGPT, P::steady, D::balanced, {11, 9, 560, 680, 480, 860, 17000, false}},
        {true, S::privateTolva, P::steady, D::balanced, {15, 13, 680, 680, 560, 1080, 21000, false}},
        {true, S::privateTolva, P::deep, D::deep, {22, 19, 900, 950, 760, 1500, 26000, false}},
        {true, S::velmora, P::deep, D::deep, {18, 15, 900, 950, 760, 1500, 26000, false}},
        {true, S::velmora, P::light, D::quick, {8, 6, 560, 420, 480, 860, 17000, false}},
        {true, S::privateTolva, P::light, D::quick, {12, 10, 680, 420, 560, 1080, 21000, false}},
    };
    for (const auto& c : cases) {
        const auto budget = PB::promptBudget(c.withModel ? model : none, c.lane, c.policy, c.depth);
        EXPECT_EQ(budget, c.expected) << c.withModel << " " << static_cast<int>(c.lane) << " "
                                      << static_cast<int>(c.policy) << " " << static_cast<int>(c.depth);
    }
}

TEST(PersonalSignals, KeywordsSkipShortAndStopWords) {
    EXPECT_EQ(PB::keywords("Hi, I'm really tired of my job!"), (std::set<std::string>{"tired", "job"}));
    EXPECT_EQ(PB::keywords("hello there, it's ME"), (std::set<std::string>{"there"}));
    EXPECT_EQ(PB::keywords("CAF\u00c9 na\u00efve"), (std::set<std::string>{"caf\u00e9", "na\u00efve"}));
    EXPECT_TRUE(PB::keywords("").empty());
}

TEST(PersonalSignals, CandidatesFollowTheSnapshotAndSwitches) {
    auto s = fixtures::maraSnapshot();
    s.memoryHighlights.push_back(std::string(141, 'x'));
    s.chatGPTCustomInstructions = "   ";
    PersonalizationSettings all;
    auto candidates = PB::signalCandidates(s, all, S::velmora);
    std::vector<std::string> ids;
    for (const auto& c : candidates) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "occupation", "goals", "trait-warmth", "trait-curiosity", "trait-wit", "trait-patience",
                       "memory-mara-tends-her-balcony-garden-every-sunday",
                       "memory-her-sister-ines-moved-to-lisbon-in-spring",
                       "memory-she-is-training-for-a-10k-in-october", "memory-" + std::string(141, 'x'),
                       "source-google-calendar", "source-chatgpt", "thread-night-shifts",
                       "thread-half-marathon-training", "thread-balcony-garden", "recent-solo-thread",
                       "chatgpt-topic-sleep-schedules", "chatgpt-topic-garden-planning"}));
    EXPECT_EQ(candidates[0].promptLine, "- occupation: nurse");
    EXPECT_EQ(candidates[1].preview, "long-term connection, lighter connection");
    EXPECT_EQ(candidates[1].promptLine, "- relationship_goals: long-term connection, lighter connection");
    EXPECT_EQ(candidates[9].preview, std::string(140, 'x') + "\u2026");
    EXPECT_EQ(candidates[9].promptLine, "- something_I_know_about_you: " + std::string(141, 'x'));
    EXPECT_EQ(candidates[15].preview, "We talked about the night shifts and feeling tired.");
    EXPECT_EQ(candidates[15].title, "How we talk");

    PersonalizationSettings none;
    none.includeTraits = none.includeMemories = none.includeConnectedSources = none.includeLifeThreads = false;
    none.includeRecentSoloThread = none.includeChatGPTTopics = none.includeChatGPTCustomInstructions = false;
    candidates = PB::signalCandidates(s, none, S::privateTolva);
    ASSERT_EQ(candidates.size(), 2u);  // occupation and goals are not governed by a switch
    EXPECT_EQ(candidates[1].kind, PersonalSignalKind::goals);
}

TEST(PersonalSignals, RanksByScoreThenPriorityThenBuildOrder) {
    const auto s = fixtures::maraSnapshot();
    const PersonalizationSettings settings;
    auto select = [&](std::string_view content, S lane, int limit, P policy = P::steady, D depth = D::balanced,
                      AssistantMode mode = AssistantMode::companion,
                      AssistantTurnIntent intent = AssistantTurnIntent::attunedChat) {
        return PB::selectSignals({s, settings, lane, mode, policy, depth, content, "", intent, limit});
    };
    auto ids = [](const std::vector<PersonalSignalCandidate>& ranked) {
        std::vector<std::string> out;
        for (const auto& c : ranked) out.push_back(c.id);
        return out;
    };
    // Private lane: solo 27, memories 26, traits 21, custom instructions 16, threads 14, topics 12,
    // occupation 9, goals 8, sources 7.
    EXPECT_EQ(ids(select("hey", S::privateTolva, 100)),
              (std::vector<std::string>{"recent-solo-thread", "memory-mara-tends-her-balcony-garden-every-sunday",
                                        "memory-her-sister-ines-moved-to-lisbon-in-spring",
                                        "memory-she-is-training-for-a-10k-in-october", "trait-warmth",
                                        "trait-curiosity", "trait-wit", "trait-patience", "chatgpt-custom-instructions",
                                        "thread-night-shifts", "thread-half-marathon-training",
                                        "thread-balcony-garden", "chatgpt-topic-sleep-schedules",
                                        "chatgpt-topic-garden-planning", "occupation", "goals",
                                        "source-google-calendar", "source-chatgpt"}));
    // A shared word adds 5: the Lisbon memory (36) passes the solo thread (27).
    EXPECT_EQ(ids(select("my sister in lisbon", S::privateTolva, 2)),
              (std::vector<std::string>{"memory-her-sister-ines-moved-to-lisbon-in-spring", "recent-solo-thread"}));
    // "warmth" lifts that trait to 26, level with the memories: the higher base priority goes first.
    auto ranked = ids(select("warmth", S::privateTolva, 6));
    EXPECT_EQ(ranked[4], "trait-warmth");
    EXPECT_EQ(ranked[5], "trait-curiosity");
    // Planning in builder mode under the light policy at quick depth: occupation 17, and the
    // trait "warmth" 12 + 5 = 17; equal base priority, so the one built first leads.
    ranked = ids(select("warmth", S::privateTolva, 100, P::light, D::quick, AssistantMode::builder,
                        AssistantTurnIntent::planning));
    const auto occupation = std::find(ranked.begin(), ranked.end(), "occupation") - ranked.begin();
    const auto warmth = std::find(ranked.begin(), ranked.end(), "trait-warmth") - ranked.begin();
    EXPECT_EQ(warmth, occupation + 1);
    EXPECT_TRUE(select("hey", S::velmora, 0).empty());
}

TEST(PersonalSignals, IntentAdjustmentTable) {
    using K = PersonalSignalKind;
    using I = AssistantTurnIntent;
    EXPECT_EQ(PB::intentScoreAdjustment(K::goals, I::relationship), 5);
    EXPECT_EQ(PB::intentScoreAdjustment(K::occupation, I::reflection), 4);
    EXPECT_EQ(PB::intentScoreAdjustment(K::chatGPTCustomInstructions, I::creative), 4);
    EXPECT_EQ(PB::intentScoreAdjustment(K::lifeThread, I::survival), 3);
    EXPECT_EQ(PB::intentScoreAdjustment(K::connectedSource, I::attunedChat), 0);
}

}  // namespace
}  // namespace velmora::assistant
