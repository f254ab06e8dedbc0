#include "assistant/prompt_text.h"

#include <gtest/gtest.h>

#include "assistant/text.h"
#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = AssistantPromptBuilder;

TEST(PromptText, TruncatesByCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string accent = "e\u0301";
    struct Case {
        std::string input;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  hello  ", 5, "hello"},
        {"hello world", 5, "hello\u2026"},
        {"hello world", 6, "hello\u2026"},
        {"hello world", 11, "hello world"},
        {"\u3000\u0085 tab\t\n", 3, "tab"},
        {family + family + family, 2, family + family + "\u2026"},
        {accent + accent + "x", 2, accent + accent + "\u2026"},
        {"", 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PB::truncated(c.input, c.limit), c.expected) << c.input;
}

TEST(PromptText, CoreLinesComeInTwoSets) {
    const auto compact = PB::coreInstructionLines(AssistantResident::tolva, true);
    const auto full = PB::coreInstructionLines(AssistantResident::tolva, false);
    ASSERT_EQ(compact.size(), 12u);
    ASSERT_EQ(full.size(), 28u);
    EXPECT_EQ(compact.front(), "You are Tolva: close, candid, and real, not a generic assistant.");
    EXPECT_EQ(full.front(), "You are Tolva: close, candid, emotionally perceptive, and real. You are not a generic assistant.");
    EXPECT_EQ(full.back(), compact.back());
}

TEST(PromptText, CompanionSummaryShrinksItsItemsWithARecap) {
    PersonalizationSnapshot s;
    s.headline = std::string(300, 'h');
    s.recentSoloThread = fixtures::soloThreadWithRecap(std::string(300, 'r'));
    struct Case {
        std::size_t limit, itemLimit;
    };
    for (const auto& c : std::vector<Case>{{220, 80}, {560, 180}, {420, 180}, {419, 179}, {100, 48}, {155, 48}, {156, 48}}) {
        const std::string bounded = PB::privateCompanionSummary(s, c.limit);
        EXPECT_TRUE(text::contains(bounded, "Profile: " + std::string(c.itemLimit, 'h') + "\u2026")) << c.limit;
        EXPECT_LE(text::length(bounded), c.limit + 1);
    }
    s.recentSoloThread.reset();  // without a recap the items keep 180 characters
    EXPECT_TRUE(text::contains(PB::privateCompanionSummary(s, 220), "Profile: " + std::string(180, 'h') + "\u2026"));
    const PersonalizationSnapshot empty;
    EXPECT_EQ(PB::privateCompanionSummary(empty, 10),
              "No local companion context is available yet. Stay grounded in this private local thread and the current "
              "message.");
    EXPECT_EQ(PB::privateCompanionSummary(fixtures::maraSnapshot(), 100000),
              "Local device context: Profile: Mara works in nurse. Strong signals include Warmth, Curiosity, Wit, and "
              "Patience. | Recent continuity: We talked about the night shifts and feeling tired. | Work: nurse | "
              "Traits: Warmth, Curiosity, Wit, Patience | Memories: Mara tends her balcony garden every Sunday. / Her "
              "sister Ines moved to Lisbon in spring. | Life threads: Night shifts / Half marathon training | Private "
              "uploads: Sleep schedules, Garden planning.");
}

TEST(PromptText, BoundingDropsLineGroupsInOrderBeforeCutting) {
    const std::vector<std::string> lines = {
        "head",
        "- Active mode layer: Companion.",
        "- recent_user_focus: something",
        "",
        "Relevant on-device vault matches for this turn:",
        "- vault_match[A • B]: body",
        "tail",
    };
    const std::string all = text::joined(lines, "\n");
    struct Case {
        std::optional<int> limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, all},
        {static_cast<int>(all.size()), all},
        {73, "head\n- Active mode layer: Companion.\n- recent_user_focus: something\n\ntail"},
        {42, "head\n- Active mode layer: Companion.\n\ntail"},
        {10, "head\n\ntail"},
        {9, "head\n\nta\u2026"},
        {1, "\u2026"},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PB::boundedPromptContext(lines, c.limit), c.expected) << c.limit.value_or(-1);
}

TEST(PromptText, BoundedTextNeverExceedsItsLimit) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back("- line " + std::to_string(i) + " " + family + " caf\u00e9 " + family);
    for (int limit = 1; limit <= 900; limit += 7) {
        const std::string bounded = PB::boundedPromptContext(lines, limit);
        ASSERT_LE(text::length(bounded), static_cast<std::size_t>(limit)) << limit;
        ASSERT_FALSE(bounded.empty()) << limit;
    }
}

TEST(PromptText, UniquedKeepsTheFirstOfEachKey) {
    EXPECT_EQ(PB::uniqued(std::vector<std::string>{"a", "b", "a", "A"}), (std::vector<std::string>{"a", "b", "A"}));
    const std::vector<MessageSourceLink> links = {{"x", "first", "", MessageSourceDestination::profile},
                                                  {"y", "other", "", MessageSourceDestination::profile},
                                                  {"x", "second", "", MessageSourceDestination::models}};
    const auto unique = PB::uniqued(links);
    ASSERT_EQ(unique.size(), 2u);
    EXPECT_EQ(unique[0].title, "first");
    EXPECT_TRUE(PB::uniqued(std::vector<LocalContextPackItem>{}).empty());
}

}  // namespace
}  // namespace velmora::assistant
