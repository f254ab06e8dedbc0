#include "assistant/prompt_builder.h"

#include <gtest/gtest.h>

#include "assistant/text.h"
#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = AssistantPromptBuilder;
using S = ConversationSource;
using P = AssistantMemoryPolicy;

AssistantTurnContext buildTurn(const PersonalizationSnapshot& snapshot, S lane, P policy, std::string_view message,
                               const std::vector<LocalDataVaultDocument>& documents, bool withModel, bool remote,
                               const std::vector<ChatBubble>& history = fixtures::maraHistory()) {
    static const PersonalizationSettings settings;
    const std::optional<LocalModelDescriptor> model =
        withModel ? std::optional(fixtures::tinyModel()) : std::nullopt;
    return PB::build(
        {snapshot, settings, lane, AssistantResident::tolva, policy, message, history, documents, model, remote});
}

std::size_t countLines(const std::string& t, std::string_view prefix) {
    std::size_t n = 0, start = 0;
    while (start <= t.size()) {
        const auto end = t.find('\n', start);
        const std::string_view line(t.data() + start, (end == std::string::npos ? t.size() : end) - start);
        n += text::startsWith(line, prefix) ? 1 : 0;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return n;
}

TEST(PromptBuilder, ServerTurnUsesCompactLinesAndNoModel) {
    const auto c = buildTurn(fixtures::maraSnapshot(), S::velmora, P::steady, "hey", {}, false, true, {});
    EXPECT_EQ(c.appliedDepthProfile, AssistantDepthProfile::quick);
    EXPECT_TRUE(text::startsWith(c.promptContext,
                                 "You are Tolva: close, candid, and real, not a generic assistant.\n- If they are "
                                 "asking for company, offer your presence first, give a fuller read, then one grounded "
                                 "invitation.\n- Answer as fully"));
    EXPECT_FALSE(text::contains(c.promptContext, "- You are running locally on"));
    EXPECT_TRUE(text::contains(c.promptContext, "\n- profile_summary: "));
    EXPECT_FALSE(text::contains(c.promptContext, "recent_user_focus"));
    EXPECT_EQ(c.linkedSources[0].id, "resident-tolva");
    EXPECT_EQ(c.linkedSources[3].id, "velmora-thread");
    EXPECT_EQ(c.contextPack.sourceTitle, "Tolva");
}

TEST(PromptBuilder, OnlyTheBudgetedDocumentsReachAnyOutput) {
    std::vector<LocalDataVaultDocument> documents;
    for (int i = 0; i < 20; ++i)
        documents.push_back(fixtures::document("d" + std::to_string(i), "src", LocalDataVaultSourceKind::calendar,
                                               "Calendar rhythm", "T" + std::to_string(i), "body " + std::to_string(i)));
    // A model on the imported lane at balanced depth under steady memory: 9 documents.
    const auto c = buildTurn(fixtures::maraSnapshot(), S::chatGPT, P::steady, "should i take the job?", documents,
                             true, false);
    EXPECT_EQ(c.appliedDepthProfile, AssistantDepthProfile::balanced);
    EXPECT_EQ(c.appliedMode, AssistantMode::strategy);
    EXPECT_EQ(countLines(c.promptContext, "- vault_match["), 9u);
    EXPECT_TRUE(text::contains(c.promptContext, "- vault_match[Calendar rhythm \u2022 T8]: body 8"));
    EXPECT_FALSE(text::contains(c.promptContext, "T9]"));
    EXPECT_EQ(countLines(*c.localTurnContext, "- Calendar rhythm \u2022 "), 9u);
    EXPECT_EQ(c.localEvidence.vault.size(), 9u);
    EXPECT_EQ(c.localEvidence.vault[0], "Calendar rhythm / T0: body 0");
    EXPECT_EQ(c.contextPack.vaultDocumentCount, 9);
    EXPECT_EQ(c.linkedSources.size(), 12u);
    EXPECT_EQ(c.linkedSources.back().id, "vault-d6");  // model, 3 identity links, bio, then documents
    // Advice gets no closing line.
    EXPECT_FALSE(text::contains(c.promptContext, "- If the user sounds tender"));
    EXPECT_FALSE(text::contains(c.promptContext, "- On practical turns"));
}

TEST(PromptBuilder, PeopleAndWorldModelLinesFollowTheDocuments) {
    using fixtures::document;
    using K = LocalDataVaultSourceKind;
    const auto snapshot = fixtures::maraSnapshot();
    const auto card = document("w", std::string(kWorldModelSourceID), K::tolvaRead, "Personal world model", "B", "x");
    const auto saved = document("p", "relationship-people", K::relationshipReplay, "People", "Ines", "x");
    const auto contact = document("c", "local-life-contacts", K::contacts, "People", "Ines D", "x");
    struct Case {
        std::vector<LocalDataVaultDocument> documents;
        bool people, world;
    };
    for (const auto& c : std::vector<Case>{{{}, false, false},
                                           {{card}, false, true},
                                           {{saved}, true, false},
                                           {{contact}, false, false},
                                           {{contact, card, saved}, true, true}}) {
        const auto turn = buildTurn(snapshot, S::privateTolva, P::deep, "help me plan my week", c.documents, true, false);
        EXPECT_EQ(text::contains(turn.promptContext, "- A People vault card is a user-confirmed identity link."), c.people);
        EXPECT_EQ(text::contains(*turn.localTurnContext, "- identity_link: "), c.people);
        EXPECT_EQ(countLines(turn.promptContext, "- Personal world-model cards distinguish") +
                      countLines(turn.promptContext, "- Never repeat CHANGED / OUTDATED"),
                  c.world ? 2u : 0u);
        EXPECT_TRUE(text::contains(turn.promptContext, "- For planning turns, answer in two or three vivid beats."));
    }
}

// A snapshot and vault far larger than any budget, in text that is not plain ASCII.
PersonalizationSnapshot hugeSnapshot() {
    const std::string unit = "caf\u00e9 \U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301 ";
    auto big = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += unit;
        return out;
    };
    auto s = fixtures::maraSnapshot();
    s.headline = big(200);
    for (int i = 0; i < 12; ++i) {
        s.traitHighlights.push_back(big(60) + std::to_string(i));
        s.memoryHighlights.push_back(big(80) + std::to_string(i));
        s.lifeThreads.push_back(big(60) + std::to_string(i));
        s.chatGPTTopics.push_back(big(60) + std::to_string(i));
        s.connectedSources.push_back(big(60) + std::to_string(i));
        s.contextBundle.profileFacts.push_back({"f", big(10), big(90)});
        s.contextBundle.standoutTraits.push_back({"t", big(90), 0.5, big(5)});
        s.contextBundle.memories.push_back({"m", big(90)});
        s.contextBundle.recaps.push_back({"r", big(10), big(90)});
    }
    s.chatGPTCustomInstructions = big(100);
    s.recentSoloThread = fixtures::soloThreadWithRecap(big(100));
    return s;
}

TEST(PromptBuilder, NoTextExceedsItsLimitByEvenOneCharacter) {
    const auto snapshot = hugeSnapshot();
    std::vector<LocalDataVaultDocument> documents;
    for (int i = 0; i < 40; ++i)
        documents.push_back(fixtures::document("d" + std::to_string(i), "src", LocalDataVaultSourceKind::memories,
                                               "Memories", "T", snapshot.headline + snapshot.headline));
    std::vector<ChatBubble> history;
    for (int i = 0; i < 4; ++i) {
        ChatBubble b;
        b.text = snapshot.headline;
        history.push_back(b);
    }
    const std::vector<std::string> messages = {"hey", "go deep, honestly, what should i do",
                                               "i feel lonely " + snapshot.headline, "plan my weekend"};
    int cutAtTheLimit = 0;
    for (auto lane : {S::velmora, S::chatGPT, S::privateTolva})
        for (auto policy : {P::light, P::steady, P::deep})
            for (const auto& message : messages)
                for (bool withModel : {false, true}) {
                    SCOPED_TRACE(std::string(storageName(lane)) + " " + std::string(rawValue(policy)) + " " +
                                 message.substr(0, 20) + (withModel ? " model" : ""));
                    const auto c = buildTurn(snapshot, lane, policy, message, documents, withModel, !withModel,
                                             history);
                    const auto budget =
                        PB::promptBudget(withModel ? std::optional(fixtures::tinyModel()) : std::nullopt, lane,
                                         policy, c.appliedDepthProfile);
                    if (budget.characterLimit) {
                        EXPECT_LE(text::length(c.promptContext), static_cast<std::size_t>(*budget.characterLimit));
                    }
                    const std::size_t systemLimit = budget.useCompactInstructions ? 3600
                                                    : lane == S::privateTolva ? 22000
                                                                              : 17000;
                    EXPECT_LE(text::length(c.localSystemPrompt), systemLimit);
                    cutAtTheLimit += text::length(c.localSystemPrompt) == systemLimit;
                    ASSERT_TRUE(c.localTurnContext);
                    if (const auto limit = PB::localTurnContextLimit(
                            withModel ? std::optional(fixtures::tinyModel()) : std::nullopt, budget)) {
                        EXPECT_LE(text::length(*c.localTurnContext), static_cast<std::size_t>(*limit));
                        cutAtTheLimit += text::length(*c.localTurnContext) == static_cast<std::size_t>(*limit);
                    }
                    EXPECT_LE(c.linkedSources.size(), 12u);
                    EXPECT_LE(c.contextPack.items.size(), 12u);
                }
    EXPECT_GT(cutAtTheLimit, 0);  // the hard cut was reached, not only the group drops
}

}  // namespace
}  // namespace velmora::assistant
