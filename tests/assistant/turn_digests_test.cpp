#include "assistant/turn_digests.h"

#include <gtest/gtest.h>

#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = AssistantPromptBuilder;
using K = PersonalSignalKind;
using VK = LocalDataVaultSourceKind;

PersonalSignalCandidate signal(K kind) {
    PersonalSignalCandidate c;
    c.kind = kind;
    return c;
}

LocalDataVaultDocument from(std::string sourceTitle) {
    return fixtures::document("d", "s", VK::profile, std::move(sourceTitle), "t", "b");
}

struct Digests {
    std::string reasoning;
    std::vector<std::string> reasoningLines;
    std::string thinking;
    std::vector<std::string> chips;
};

Digests digests(ConversationSource lane, AssistantMode mode, AssistantDepthProfile depth, AssistantTurnIntent intent,
                const std::vector<PersonalSignalCandidate>& signals, const std::vector<LocalDataVaultDocument>& docs,
                const std::optional<LocalModelDescriptor>& model) {
    const PB::DigestInput in{AssistantResident::tolva, mode, depth, AssistantMemoryPolicy::steady, lane, intent,
                             signals, docs, model};
    return {PB::reasoningSummary(in), PB::reasoningHighlights(in), PB::thinkingSummary(in), PB::thinkingHighlights(in)};
}

TEST(TurnDigests, NameStanceContextAndWhatWasWeighted) {
    using M = AssistantMode;
    using D = AssistantDepthProfile;
    using I = AssistantTurnIntent;
    using S = ConversationSource;
    const std::optional<LocalModelDescriptor> model = fixtures::tinyModel();

    auto d = digests(S::privateTolva, M::companion, D::balanced, I::attunedChat,
                     {signal(K::trait), signal(K::memory), signal(K::trait)},
                     {from("Profile"), from("Traits"), from("Profile")}, std::nullopt);
    EXPECT_EQ(d.reasoning,
              "Tolva answered in companion using private local context, steady memory, and a balanced pass, weighting "
              "Traits, Memories, and on-device Profile + Traits matches most heavily for this attuned conversation "
              "reply.");

    d = digests(S::velmora, M::builder, D::quick, I::planning,
                {signal(K::occupation), signal(K::goals), signal(K::trait)}, {from("Calendar")}, std::nullopt);
    EXPECT_EQ(d.thinking,
              "Reading this as planning help with a quick pass, checking Occupation, Relationship goals, and calendar "
              "matches.");

    d = digests(S::chatGPT, M::companion, D::quick, I::attunedChat, {}, {}, model);
    EXPECT_EQ(d.reasoning,
              "Tolva answered in companion using velmora context, steady memory, and a quick pass, leaning mostly on "
              "your profile summary plus the current message.");
    EXPECT_EQ(d.reasoningLines,
              (std::vector<std::string>{"Resident: Tolva", "Mode: Companion", "Depth: Quick pass",
                                        "Memory: Steady memory", "Context: Velmora + imported ChatGPT",
                                        "Intent: Attuned conversation", "Model: Tiny 1B"}));
    EXPECT_EQ(d.thinking, "Reading this as attuned conversation in companion mode with a quick pass.");
    EXPECT_EQ(d.chips, (std::vector<std::string>{"Attuned conversation", "Companion stance", "Quick pass", "Tiny 1B"}));

    d = digests(S::velmora, M::lore, D::deep, I::reflection, {}, {from("A"), from("B"), from("C")}, std::nullopt);
    EXPECT_TRUE(d.reasoning.ends_with("weighting on-device A + B matches most heavily for this self read reply."));
    EXPECT_EQ(d.reasoningLines.back(), "Vault: A, B");
    EXPECT_EQ(d.thinking, "Reading this as self read with a deep pass, checking a matches.");
    EXPECT_EQ(d.chips.back(), "A vault");

    d = digests(S::velmora, M::lore, D::deep, I::reflection, {signal(K::trait)}, {from("A")}, model);
    EXPECT_TRUE(d.reasoning.ends_with("weighting Traits and on-device A matches most heavily for this self read reply."));
    EXPECT_EQ(d.reasoningLines.back(), "Signals: Traits");
    EXPECT_EQ(d.chips.back(), "Using Traits");
    EXPECT_EQ(d.reasoningLines.size(), 7u);
    EXPECT_EQ(d.chips.size(), 4u);

    d = digests(S::privateTolva, M::companion, D::quick, I::attunedChat, {}, {}, std::nullopt);
    EXPECT_EQ(d.reasoningLines.size(), 6u);
    EXPECT_EQ(d.reasoningLines[4], "Context: Private local vault");
    EXPECT_EQ(d.chips.size(), 3u);
}

}  // namespace
}  // namespace velmora::assistant
