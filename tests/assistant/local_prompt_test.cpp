#include "assistant/local_prompt.h"

#include <gtest/gtest.h>

#include "assistant/text.h"
#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = AssistantPromptBuilder;
using S = ConversationSource;
using K = LocalDataVaultSourceKind;

std::vector<std::string> linesOf(const std::string& t) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = t.find('\n', start);
        lines.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

PersonalizationSettings allOff() {
    PersonalizationSettings s;
    s.includeTraits = s.includeMemories = s.includeConnectedSources = s.includeLifeThreads = false;
    s.includeRecentSoloThread = s.includeChatGPTTopics = s.includeChatGPTCustomInstructions = false;
    return s;
}

TEST(LocalSystemPrompt, BareSnapshotOnTheServerLane) {
    PersonalizationSnapshot bare;
    bare.headline = "Headline.";
    const auto prompt = PB::makeLocalSystemPrompt(bare, allOff(), S::velmora, AssistantResident::tolva,
                                                  AssistantMemoryPolicy::light, std::nullopt, false);
    const auto lines = linesOf(prompt);
    const auto core = PB::coreInstructionLines(AssistantResident::tolva, false);
    ASSERT_EQ(lines.size(), 1u + 3u + 27u + 8u + 1u + 4u + 3u);
    EXPECT_EQ(lines[0], core[0]);
    EXPECT_TRUE(text::startsWith(lines[3], "- Source context: Velmora is the base continuity layer."));
    EXPECT_EQ(lines[4], core[1]);
    EXPECT_EQ(lines[39], "- Active memory policy: Light memory.");
    EXPECT_EQ(lines[44], "");
    EXPECT_EQ(lines[45], "Stable profile anchor:");
    EXPECT_EQ(lines[46], "- profile_summary: Headline.");
}

TEST(LocalSystemPrompt, SwitchesLanesAndCaps) {
    auto s = fixtures::maraSnapshot();
    s.recentSoloThread = fixtures::soloThreadWithRecap("  \n ");
    s.chatGPTCustomInstructions = "   ";
    s.contextBundle.profileFacts.clear();
    for (int i = 0; i < 12; ++i) s.contextBundle.profileFacts.push_back({"f", "T", std::string(10 + i, 'v')});
    s.contextBundle.profileFacts[0].value = std::string(420 - 3, 'a');  // "T: " + 417 = 420
    s.contextBundle.profileFacts[1].value = std::string(421 - 3, 'b');
    const PersonalizationSettings on;
    const auto privatePrompt = PB::makeLocalSystemPrompt(s, on, S::privateTolva, AssistantResident::tolva,
                                                         AssistantMemoryPolicy::steady, fixtures::tinyModel(), false);
    EXPECT_FALSE(text::contains(privatePrompt, "continuity_anchor"));
    EXPECT_FALSE(text::contains(privatePrompt, "preferred_ai_style"));
    EXPECT_TRUE(text::contains(privatePrompt, "\n- local_profile_fact: T: " + std::string(417, 'a') + "\n"));
    EXPECT_TRUE(text::contains(privatePrompt, "\n- local_profile_fact: T: " + std::string(417, 'b') + "\u2026\n"));
    EXPECT_TRUE(text::contains(privatePrompt, "- You are running locally on Tiny 1B. Keep the voice alive"));
    auto count = [](const std::string& t, const std::string& label) {
        std::size_t n = 0;
        for (const auto& line : linesOf(t)) n += text::startsWith(line, label) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(privatePrompt, "- local_profile_fact: "), 8u);
    const auto serverPrompt = PB::makeLocalSystemPrompt(s, on, S::velmora, AssistantResident::tolva,
                                                        AssistantMemoryPolicy::steady, std::nullopt, false);
    EXPECT_EQ(count(serverPrompt, "- profile_fact: "), 5u);
    EXPECT_EQ(count(serverPrompt, "- stable_trait: "), 2u);
    EXPECT_TRUE(text::contains(serverPrompt, "- stable_trait: Warmth [Personality]\n- stable_trait: Curiosity\n"));
    const auto importedPrompt = PB::makeLocalSystemPrompt(s, on, S::chatGPT, AssistantResident::tolva,
                                                          AssistantMemoryPolicy::steady, std::nullopt, false);
    EXPECT_EQ(linesOf(importedPrompt).size(), linesOf(serverPrompt).size() + 1);

    PersonalizationSettings noRecaps;
    noRecaps.includeRecentSoloThread = false;
    const auto withoutRecaps = PB::makeLocalSystemPrompt(fixtures::maraSnapshot(), noRecaps, S::velmora,
                                                         AssistantResident::tolva, AssistantMemoryPolicy::steady,
                                                         std::nullopt, false);
    EXPECT_FALSE(text::contains(withoutRecaps, "shared_continuity_anchor"));
    EXPECT_FALSE(text::contains(withoutRecaps, "stable_recap"));
    EXPECT_TRUE(text::contains(withoutRecaps, "- stable_memory: "));
}

TEST(LocalTurnContext, LimitFollowsTheBudget) {
    const std::optional<LocalModelDescriptor> model = fixtures::tinyModel();
    struct Case {
        bool withModel;
        bool compact;
        std::optional<int> characterLimit;
        std::optional<int> expected;
    };
    for (const auto& c : std::vector<Case>{{false, true, 1000, 1000},
                                           {false, true, std::nullopt, 1400},
                                           {false, true, 5000, 1400},
                                           {false, false, std::nullopt, std::nullopt},
                                           {true, false, std::nullopt, 22000},
                                           {true, false, 26000, 24000},
                                           {true, false, 17000, 17000}}) {
        AssistantPromptBudget budget;
        budget.useCompactInstructions = c.compact;
        budget.characterLimit = c.characterLimit;
        EXPECT_EQ(PB::localTurnContextLimit(c.withModel ? model : std::nullopt, budget), c.expected);
    }
}

TEST(LocalTurnContext, ConfirmedPeopleOnlyAddTheIdentityLink) {
    const auto snapshot = fixtures::maraSnapshot();
    const std::vector<PersonalSignalCandidate> signals;
    auto build = [&](std::vector<LocalDataVaultDocument> documents, S lane, std::string_view recent = "") {
        return PB::makeLocalTurnContext({snapshot, lane, AssistantMode::companion, AssistantMemoryPolicy::steady,
                                         AssistantDepthProfile::quick, AssistantTurnIntent::attunedChat, signals, "hey",
                                         recent, documents, std::nullopt, std::nullopt})
            .value_or("");
    };
    using fixtures::document;
    const auto saved = document("p1", "relationship-people", K::relationshipReplay, "People", "Ines", "Sister.");
    const auto lower = document("p2", "relationship-people", K::relationshipReplay, "people", "Ines", "Sister.");
    const auto contact = document("c1", "local-life-contacts", K::contacts, "People", "Ines D", "Contact.");
    EXPECT_TRUE(text::contains(build({saved}, S::velmora), "- identity_link: "));
    EXPECT_FALSE(text::contains(build({lower}, S::velmora), "- identity_link: "));
    EXPECT_FALSE(text::contains(build({contact}, S::velmora), "- identity_link: "));
    EXPECT_EQ(linesOf(build({}, S::chatGPT)).size(), linesOf(build({}, S::velmora)).size() + 1);
    const auto withVault = build({saved}, S::privateTolva, "older message");
    EXPECT_TRUE(withVault.ends_with("- recent_user_focus: older message\nOn-device vault matches:\n"
                                    "- People \u2022 Ines: Sister."));
}

}  // namespace
}  // namespace velmora::assistant
