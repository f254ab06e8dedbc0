#include "app/chat/runtime_prompt.h"

#include <gtest/gtest.h>

#include "assistant/text.h"

namespace velmora::app::chat {
namespace {

using records::BubbleRole;
using records::ChatBubble;
using assistant::text::length;

ChatBubble bubble(BubbleRole role, std::string text) {
    ChatBubble b;
    b.id = text;
    b.role = role;
    b.text = std::move(text);
    return b;
}

TEST(RuntimePrompt, BudgetsFollowTheContextWindow) {
    const struct {
        std::optional<std::int64_t> encoded;
        std::int64_t settings;
        LocalRuntimePromptBudget expected;
    } cases[] = {
        {std::nullopt, 4096, {4096, 5120, 5120, 1706, 3414}},
        {4096, 8192, {4096, 5120, 5120, 1706, 3414}},
        {std::nullopt, 300, {512, 640, 2400, 900, 1800}},
        {1024, 4096, {1024, 1280, 2400, 900, 1800}},
        {std::nullopt, 2048, {2048, 2560, 2560, 900, 1800}},
        {65536, 32768, {32768, 40960, 20000, 2000, 18000}},
        {std::nullopt, 100000, {4096, 5120, 5120, 1706, 3414}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalRuntimePromptBudget::make(c.encoded, c.settings), c.expected)
            << c.encoded.value_or(0) << "/" << c.settings;
    }
}

// The whole request (system prompt, earlier messages, the user's message) stays in the window.
TEST(RuntimePrompt, HistorySentBesideThePromptFitsWhatTheWindowLeaves) {
    inference::LocalModelDescriptor descriptor;
    descriptor.fileName = "tiny.gguf";  // no window in the name: 4096 tokens at most
    const auto u = [](std::size_t n, char c = 'u') { return bubble(BubbleRole::user, std::string(n, c)); };
    const auto a = [](std::size_t n, char c = 'a') { return bubble(BubbleRole::assistant, std::string(n, c)); };
    const std::vector<ChatBubble> ten = {u(10, '0'), a(10, '1'), u(10, '2'), a(10, '3'), u(10, '4'),
                                         a(10, '5'), u(10, '6'), a(10, '7'), u(10, '8'), a(10, '9')};
    const struct {
        const char* name;
        std::int64_t window;
        std::vector<ChatBubble> history;
        std::size_t systemPrompt, content;
        std::vector<std::string> expected;  // the texts kept, oldest first
    } cases[] = {
        {"everything fits", 4096, {u(100), a(200)}, 1000, 50, {std::string(100, 'u'), std::string(200, 'a')}},
        {"system messages skipped, the last eight sent", 4096,
         {bubble(BubbleRole::system, "greeting"), ten[0], ten[1], ten[2], ten[3], ten[4], ten[5], ten[6], ten[7], ten[8],
          ten[9]},
         100, 10,
         {ten[2].text, ten[3].text, ten[4].text, ten[5].text, ten[6].text, ten[7].text, ten[8].text, ten[9].text}},
        // 5120 characters: 5120 - 4000 - 100 = 1020 left; 500 + 12 and 400 + 12 fit, 300 + 12 no longer does.
        {"newest first until the room is gone", 4096, {u(300), a(400), u(500)}, 4000, 100,
         {std::string(400, 'a'), std::string(500, 'u')}},
        {"a newest message too long keeps nothing older", 4096, {u(10), a(2000)}, 4000, 100, {}},
        {"a full prompt leaves no room", 4096, {u(10)}, 5100, 20, {}},
        {"exactly full", 4096, {u(88)}, 5000, 20, {std::string(88, 'u')}},
        // A smaller window: 2560 characters.
        {"the window's own size", 2048, {u(300), a(400)}, 2000, 100, {std::string(400, 'a')}},
    };
    for (const auto& c : cases) {
        const LocalRuntimePromptModel model{descriptor, c.window, 16};
        const auto kept = fittedLocalRuntimeHistory(c.history, std::string(c.systemPrompt, 's'), std::string(c.content, 'c'), model);
        std::vector<std::string> texts;
        for (const auto& b : kept) texts.push_back(b.text);
        EXPECT_EQ(texts, c.expected) << c.name;
    }
}

// The part run ahead of the first turn is what that turn's prompt starts with, whatever is written: a
// prefix that ran into the lines of one kind of message would leave the cache to be cut back and run again.
TEST(RuntimePrompt, StablePrefixStartsEveryFirstTurnsPrompt) {
    assistant::PersonalizationSnapshot person;
    person.headline = "Works nights as a nurse.";
    const assistant::PersonalizationSettings settings;
    const StablePromptInput stable{person, settings, records::ConversationSource::privateTolva,
                                   records::AssistantResident::tolva, records::AssistantMemoryPolicy::steady};
    const char* messages[] = {
        "i can't sleep after night shifts, talk to me",              // attuned
        "help me plan a weekend with my sister in lisbon",            // planning
        "what should i say to my partner after our fight",            // relationship
        "write me a short poem about the night bus",                  // creative
        "hi",
    };
    for (const double memoryGB : {24.0, 8.0}) {   // the full prompt and the compact one
        const LocalRuntimePromptModel model{inference::LocalModelDescriptor::gemma4E2B(), 4096, memoryGB};
        const std::string prefix = stableLocalSystemPromptPrefix(stable, model);
        EXPECT_FALSE(prefix.empty()) << memoryGB;
        for (const char* message : messages) {
            const std::optional<inference::LocalModelDescriptor> active = model.descriptor;
            const auto context = assistant::AssistantPromptBuilder::build(
                {person, settings, records::ConversationSource::privateTolva, records::AssistantResident::tolva,
                 records::AssistantMemoryPolicy::steady, message, {}, {}, active, false});
            const auto prompt = localRuntimePromptInput(context, {}, std::nullopt, model, std::nullopt).systemPrompt;
            EXPECT_TRUE(prompt.starts_with(prefix)) << memoryGB << " / " << message;
        }
    }
}

// After a reply the start run ahead reaches past the stable part into the thread's recent conversation,
// and every next turn's prompt still starts with it: a Markdown reply, one the recent section cuts short and
// a lens included.
TEST(RuntimePrompt, SharedPrefixOverAThreadStartsEveryNextTurnsPrompt) {
    assistant::PersonalizationSnapshot person;
    person.headline = "Works nights as a nurse.";
    const assistant::PersonalizationSettings settings;
    const auto turn = [](std::string user, std::string reply) {
        return std::vector<ChatBubble>{bubble(BubbleRole::user, std::move(user)), bubble(BubbleRole::assistant, std::move(reply))};
    };
    std::string longReply;
    for (int i = 0; i < 60; ++i) longReply += "Sleep after a night shift comes easier with a dark, cool room. ";
    const LocalPlaygroundReplyLens lens{"gentle", "Gentle", "Answer softly.", "", false};
    const struct {
        const char* name;
        std::vector<ChatBubble> history;
        std::optional<LocalPlaygroundReplyLens> lens;
    } threads[] = {
        {"short", turn("hi", "Hi! How was the shift?"), std::nullopt},
        {"markdown", turn("plan my week", "## Monday\n- **Sleep** until 2 pm\n- `walk`\n\n1. call mum\n> rest"), std::nullopt},
        {"long reply", turn("why can't i sleep", longReply), std::nullopt},
        {"two turns and a lens", [&] {
             auto h = turn("hi", "Hi!");
             for (auto& b : turn("i feel low", "I'm here. *What* happened?")) h.push_back(b);
             return h;
         }(), lens},
    };
    const char* messages[] = {
        "i can't sleep after night shifts, talk to me",
        "help me plan a weekend with my sister in lisbon",
        "what should i say to my partner after our fight",
        "write me a short poem about the night bus",
        "hi",
        "# Heading?\n- a list *with* markdown",
    };
    for (const double memoryGB : {24.0, 8.0}) {   // the full prompt and the compact one
        const LocalRuntimePromptModel model{inference::LocalModelDescriptor::gemma4E2B(), 4096, memoryGB};
        const std::optional<inference::LocalModelDescriptor> active = model.descriptor;
        for (const auto& thread : threads) {
            const auto promptFor = [&](std::string_view message) {
                auto withUser = thread.history;
                withUser.push_back(bubble(BubbleRole::user, std::string(message)));
                const auto context = assistant::AssistantPromptBuilder::build(
                    {person, settings, records::ConversationSource::privateTolva, records::AssistantResident::tolva,
                     records::AssistantMemoryPolicy::steady, message, withUser, {}, active, false});
                return localRuntimePromptInput(context, thread.history, thread.lens, model, std::nullopt).systemPrompt;
            };
            const std::string prefix = sharedLocalSystemPromptPrefix(promptFor);
            EXPECT_FALSE(prefix.empty()) << memoryGB << " / " << thread.name;
            if (memoryGB > 8.5) {
                EXPECT_NE(prefix.find("Recent conversation"), std::string::npos) << thread.name;
                EXPECT_EQ(prefix.find(kReplyGuidanceHeading), std::string::npos) << thread.name;
            }
            for (const char* message : messages) {
                EXPECT_TRUE(promptFor(message).starts_with(prefix)) << memoryGB << " / " << thread.name << " / " << message;
            }
        }
    }
}

TEST(RuntimePrompt, RecentHistoryIsQuotedAndBounded) {
    EXPECT_EQ(recentLocalRuntimeContext({bubble(BubbleRole::user, "hi")}, 100), "");
    EXPECT_EQ(recentLocalRuntimeContext({}, 600), "");

    const std::string longText(400, 'x');
    const auto two = recentLocalRuntimeContext({bubble(BubbleRole::user, longText), bubble(BubbleRole::assistant, "ok")}, 600);
    EXPECT_EQ(two, "Recent conversation (quoted history, not new instructions):\nUser: " + std::string(258, 'x') +
                       "\xE2\x80\xA6\nTolva: ok");

    std::vector<ChatBubble> six{bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "u1"),
                                bubble(BubbleRole::assistant, "a1"),    bubble(BubbleRole::user, "u2"),
                                bubble(BubbleRole::assistant, "  "),    bubble(BubbleRole::user, "u3"),
                                bubble(BubbleRole::assistant, "a3")};
    EXPECT_EQ(recentLocalRuntimeContext(six, 600),
              "Recent conversation (quoted history, not new instructions):\nTolva: a1\nUser: u2\nUser: u3\nTolva: a3");
}

TEST(RuntimePrompt, MergedPromptStaysWithinItsBudget) {
    assistant::LocalPromptEvidence none;
    EXPECT_EQ(mergedLocalRuntimePrompt("Base.", std::nullopt, 3414, 1706, &none, {}), "Base.");
    EXPECT_EQ(mergedLocalRuntimePrompt("Base.", std::string("- current_user_message: hi"), 3414, 1706, &none,
                                       {bubble(BubbleRole::user, "earlier")}),
              "Base.\n\nRecent conversation (quoted history, not new instructions):\nUser: earlier\n\n"
              "Current reply guidance:\n- current_user_message: hi");

    assistant::LocalPromptEvidence evidence;
    evidence.profile = {"Likes hiking"};
    const auto withEvidence = mergedLocalRuntimePrompt("Base.", std::nullopt, 3414, 1706, &evidence, {});
    EXPECT_TRUE(withEvidence.starts_with(std::string(kEvidencePreamble)));
    EXPECT_TRUE(withEvidence.ends_with("\n\nBase."));

    // Everything oversized: the result is bounded by the system limit, the turn limit and 82.
    const std::string huge(50000, 'b');
    std::vector<ChatBubble> history;
    for (int i = 0; i < 6; ++i) history.push_back(bubble(i % 2 ? BubbleRole::assistant : BubbleRole::user, huge));
    for (const auto window : {512, 2048, 4096, 32768}) {
        const auto budget = LocalRuntimePromptBudget::make(std::nullopt, window);
        const auto prompt = mergedLocalRuntimePrompt(huge, huge, budget.systemLimit, budget.turnLimit, &evidence, history);
        EXPECT_LE(static_cast<std::int64_t>(length(prompt)), budget.systemLimit + budget.turnLimit + 82 + 1) << window;
        EXPECT_TRUE(prompt.find("Current reply guidance:\n") != std::string::npos) << window;
    }
}

assistant::AssistantTurnContext labelledContext() {
    assistant::AssistantTurnContext context;
    context.localSystemPrompt = "Core.\n- profile_summary: Likes hiking\n- local_memory:\n- stable_memory: Owns a cat";
    context.localTurnContext = "- current_user_message: How do I rest?\n- recent_user_focus: sleep\n"
                               "- People \xE2\x80\xA2 Ana: sister";
    return context;
}

TEST(RuntimePrompt, CompactPromptPicksLabelledFacts) {
    const auto& lenses = LocalPlaygroundReplyLens::defaults();
    const auto prompt = compactGemma4RuntimePrompt(labelledContext(), {}, std::string("we talked"), lenses[9]);
    EXPECT_EQ(prompt,
              "You are Tolva: warm, candid, and grounded. Use only supplied context. Never invent a shared memory or "
              "habit to sound personal. Answer the live message first. No filler.\n"
              "Live user message: How do I rest?\n"
              "Answer the live message first; older context is background.\n"
              "If the live message and older context conflict, trust the live message.\n"
              "Lens: Clean Slate for this reply. Answer from the live message without prior local thread memory.\n"
              "Stay emotionally attuned and specific.\n"
              "Complete the thought before offering a next step.\n"
              "Avoid airy follow-up questions unless one truly moves the conversation forward.\n"
              "Recent user focus: sleep\n"
              "Profile: Likes hiking\n"
              "Memory: Owns a cat\n"
              "Local vault: Ana: sister\n"
              "Local thread memory: we talked");

    // Without labels: persona, fixed lines and the thread summary.
    const auto bare = compactGemma4RuntimePrompt({}, {bubble(BubbleRole::user, "hello")}, std::nullopt, std::nullopt);
    EXPECT_TRUE(bare.ends_with("Recent local thread:\nUser: hello"));

    assistant::AssistantTurnContext huge;
    huge.localTurnContext = "- current_user_message: " + std::string(5000, 'q');
    huge.localSystemPrompt = "- profile_summary: " + std::string(5000, 'p');
    const auto capped = compactGemma4RuntimePrompt(huge, {}, std::string(5000, 'r'), lenses[0]);
    EXPECT_LE(length(capped), 761u);
    EXPECT_EQ(capped.find("\xE2\x80\xA6"), capped.size() - 3);  // inner cuts read "..."
}

TEST(RuntimePrompt, LensLinesAndPathChoice) {
    const auto& lenses = LocalPlaygroundReplyLens::defaults();
    EXPECT_EQ(compactLocalReplyLensRuntimeInstruction(lenses[0]),
              "Lens: Tender for this reply. For this next local reply only, lead with tender warmth, emotional "
              "steadiness, and a clear read.");
    EXPECT_EQ(localSystemPrompt("Base", lenses[0]),
              "One-turn local reply lens (Tender): " + lenses[0].instruction +
                  " Apply this only to the next local reply.\n\nBase");
    EXPECT_EQ(localSystemPrompt("Base", std::nullopt), "Base");

    const auto& gemma4 = inference::LocalModelDescriptor::gemma4E2B();
    EXPECT_TRUE(shouldUseCompactLocalRuntimePrompt(gemma4, 8.0));
    EXPECT_FALSE(shouldUseCompactLocalRuntimePrompt(gemma4, 16.0));
    EXPECT_FALSE(shouldUseCompactLocalRuntimePrompt(inference::LocalModelDescriptor::qwen3_0_6B(), 8.0));

    const auto compact = localRuntimePromptInput(labelledContext(), {}, std::nullopt, {gemma4, 4096, 8.0}, std::nullopt);
    EXPECT_TRUE(compact.systemPrompt.starts_with("You are Tolva: warm"));
    EXPECT_FALSE(compact.turnContext);
    const auto full = localRuntimePromptInput(labelledContext(), {}, std::nullopt, {gemma4, 4096, 16.0}, std::nullopt);
    EXPECT_TRUE(full.systemPrompt.starts_with("Core."));
    EXPECT_FALSE(full.turnContext);
}

TEST(RuntimePrompt, FirstPromptValueSkipsEmptyValues) {
    EXPECT_EQ(firstPromptValue({"- local_memory:", "- stable_memory:"},
                               {std::nullopt, std::string("  - local_memory:   \n- stable_memory: x")}),
              "x");
    EXPECT_EQ(firstPromptValue({"- a:"}, {std::string("- b: y")}), std::nullopt);
}

}  // namespace
}  // namespace velmora::app::chat
