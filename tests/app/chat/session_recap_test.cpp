#include "app/chat/session_recap.h"

#include <gtest/gtest.h>

#include "assistant/text.h"

namespace velmora::app::chat {
namespace {

using records::BubbleRole;
using records::ChatBubble;

ChatBubble bubble(BubbleRole role, std::string text, std::string id = {}) {
    ChatBubble b;
    b.id = id.empty() ? text : id;
    b.role = role;
    b.text = std::move(text);
    return b;
}

const std::string kEllipsis = "\xE2\x80\xA6";

TEST(SessionRecap, Titles) {
    const std::string fortyTwo(42, 'a');
    EXPECT_EQ(sessionTitle("  " + fortyTwo + "\n"), fortyTwo);
    EXPECT_EQ(sessionTitle(fortyTwo + "b"), fortyTwo + kEllipsis);
    EXPECT_EQ(sessionTitle(" \n\t"), "Local conversation");
    // Characters, not bytes: 43 accented letters are cut after 42 of them.
    std::string accented;
    for (int i = 0; i < 43; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(assistant::text::length(sessionTitle(accented)), 43u);
}

TEST(SessionRecap, RollingRecapFromTheNewestTurns) {
    const std::vector<ChatBubble> three{bubble(BubbleRole::user, "u1"), bubble(BubbleRole::assistant, "a1"),
                                        bubble(BubbleRole::user, "u2")};
    EXPECT_EQ(makeLocalConversationRecap(three, std::nullopt), std::nullopt);
    EXPECT_EQ(makeLocalConversationRecap(three, std::string(" old ")), "old");

    auto four = three;
    four.push_back(bubble(BubbleRole::assistant, "a2"));
    four.push_back(bubble(BubbleRole::system, "greeting"));
    four.push_back(bubble(BubbleRole::assistant, "  ", "empty"));
    EXPECT_EQ(makeLocalConversationRecap(four, std::string("old")),
              "Recent user through-line: u1 / u2 Recent Tolva stance: a1 / a2");

    std::vector<ChatBubble> nine;
    for (int i = 0; i < 9; ++i) {
        nine.push_back(bubble(i % 2 == 0 ? BubbleRole::user : BubbleRole::assistant, "m" + std::to_string(i)));
    }
    EXPECT_EQ(makeLocalConversationRecap(nine, std::string("Earlier thread: before")),
              "Earlier through-line: before Recent user through-line: m2 / m4 / m6 / m8 Recent Tolva stance: m3 / m5 / "
              "m7");

    const std::string user97(97, 'u');
    const std::string assistant91(91, 'a');
    const std::vector<ChatBubble> long4{bubble(BubbleRole::user, user97), bubble(BubbleRole::assistant, assistant91),
                                        bubble(BubbleRole::user, "x"), bubble(BubbleRole::assistant, "y")};
    EXPECT_EQ(*makeLocalConversationRecap(long4, std::nullopt),
              "Recent user through-line: " + std::string(96, 'u') + kEllipsis + " / x Recent Tolva stance: " +
                  std::string(90, 'a') + kEllipsis + " / y");

    std::vector<ChatBubble> huge;
    for (int i = 0; i < 8; ++i) huge.push_back(bubble(i % 2 ? BubbleRole::assistant : BubbleRole::user, std::string(300, 'z'), std::to_string(i)));
    const auto capped = *makeLocalConversationRecap(huge, std::nullopt);
    EXPECT_EQ(assistant::text::length(capped), 701u);
    EXPECT_TRUE(capped.ends_with(kEllipsis));
}

TEST(SessionRecap, CleaningFoldsEarlierLabels) {
    const struct {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"  \n ", std::nullopt},
        {"Earlier thread: Earlier through-line: x", "Earlier through-line: x"},
        {"Earlier thread: Earlier thread:  Earlier thread: y", "Earlier through-line: y"},
        {"Earlier through-line:Earlier through-line: z", "Earlier through-line: z"},
        {"a \n\n  b\tc", "a b c"},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanedLocalConversationRecap(c.in), c.out) << c.in.value_or("<none>");
}

TEST(SessionRecap, ThreadMemoryBadge) {
    const auto recap = LocalThreadMemoryDisplayState::make(std::string(" carried "), std::string("m1"));
    ASSERT_TRUE(recap);
    EXPECT_EQ(recap->kind, LocalThreadMemoryDisplayState::Kind::recap);
    EXPECT_EQ(recap->preview, "carried");
    EXPECT_TRUE(recap->allowsForget);

    const auto boundary = LocalThreadMemoryDisplayState::make(std::string(" "), std::string("m1"));
    ASSERT_TRUE(boundary);
    EXPECT_EQ(boundary->title, "Memory boundary active");
    EXPECT_EQ(boundary->preview, std::nullopt);
    EXPECT_FALSE(boundary->allowsForget);

    EXPECT_FALSE(LocalThreadMemoryDisplayState::make(std::nullopt, std::nullopt));
}

storage::LocalConversationSession session(std::string id, int second, std::string title = {}) {
    storage::LocalConversationSession s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.updatedAt = records::Date(std::chrono::seconds(second));
    return s;
}

TEST(SessionRecap, MergingKeepsTheNewerCopyAndSortsTiesByID) {
    const auto merged = mergedLocalSessions({
        {session("b", 5, "primary"), session("shared", 3, "older")},
        {session("shared", 4, "newer"), session("a", 5), session("c", 9)},
        {session("shared", 4, "same time, later key")},
    });
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0].id, "c");
    EXPECT_EQ(merged[1].id, "a");  // equal times: by id
    EXPECT_EQ(merged[2].id, "b");
    EXPECT_EQ(merged[3].title, "newer");
}

// A conversation keeps the name of the model that wrote its newest reply: a save with no new
// reply keeps it after a switch, a new or rewritten reply takes the model now active.
TEST(SessionRecap, AConversationIsLabelledWithTheModelThatAnsweredIt) {
    auto saved = session("s", 1);
    saved.modelID = "gemma-4-e2b";
    saved.modelDisplayName = "Gemma 4 E2B";
    saved.messages = {bubble(BubbleRole::user, "Hi"), bubble(BubbleRole::assistant, "Hello there.", "a1")};
    const SessionModelLabel active{"qwen2.5-1.5b", "Qwen2.5 1.5B"};
    auto withNext = saved.messages;
    withNext.push_back(bubble(BubbleRole::user, "And now?"));
    auto answered = withNext;
    answered.push_back(bubble(BubbleRole::assistant, "Now this.", "a2"));
    auto rewritten = saved.messages;
    rewritten.back().text = "Hello again.";
    auto untitled = saved;
    untitled.modelID.clear();
    const struct {
        const char* name;
        const storage::LocalConversationSession* existing;
        std::vector<ChatBubble> kept;
        std::string expected;
    } cases[] = {
        {"saved again as it was", &saved, saved.messages, "Gemma 4 E2B"},
        {"the user's next message", &saved, withNext, "Gemma 4 E2B"},
        {"a new reply", &saved, answered, "Qwen2.5 1.5B"},
        {"the reply rewritten", &saved, rewritten, "Qwen2.5 1.5B"},
        {"a new conversation", nullptr, withNext, "Qwen2.5 1.5B"},
        {"an older file without a model", &untitled, saved.messages, "Qwen2.5 1.5B"},
    };
    for (const auto& c : cases) {
        const auto label = answeringModel(c.existing, c.kept, active);
        EXPECT_EQ(label.displayName, c.expected) << c.name;
        EXPECT_EQ(label.id, c.expected == "Gemma 4 E2B" ? "gemma-4-e2b" : "qwen2.5-1.5b") << c.name;
    }
}

}  // namespace
}  // namespace velmora::app::chat
