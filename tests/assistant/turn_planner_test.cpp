#include "assistant/turn_planner.h"

#include <gtest/gtest.h>

#include "assistant/text.h"

namespace velmora::assistant {
namespace {

using I = AssistantTurnIntent;
using D = AssistantDepthProfile;
using M = AssistantMode;
using P = AssistantMemoryPolicy;
using S = ConversationSource;
using K = LocalDataVaultSourceKind;
namespace Planner = AssistantTurnPlanner;

std::string repeated(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// Pads a message with neutral letters to an exact number of characters.
std::string padded(std::string head, std::size_t length) {
    while (text::length(head) < length) head += 'a';
    return head;
}

TEST(TurnPlanner, ClassifiesMessagesIntoIntentDepthModeAndDocumentCount) {
    struct Case {
        std::string message;
        std::string recent;
        S lane;
        P policy;
        I intent;
        D depth;
        M mode;
        int maxDocuments;
        bool broadFallback;
    };
    const std::vector<Case> cases = {
        {"my basement is starting to flood", "", S::velmora, P::steady, I::survival, D::quick, M::strategy, 5, false},
        {"write something for my mom in case there is a fire", "", S::velmora, P::steady, I::survival, D::quick,
         M::strategy, 5, false},
        {"this playlist is fire", "", S::velmora, P::steady, I::attunedChat, D::quick, M::companion, 5, true},
        {"can you update my notes", "", S::velmora, P::steady, I::relationship, D::deep, M::romantic, 7, false},
        {"help me plan a date tonight", "", S::velmora, P::steady, I::relationship, D::deep, M::romantic, 7, false},
        {"should i text her back", "", S::velmora, P::steady, I::relationship, D::deep, M::romantic, 7, false},
        {"what do you know about me", "", S::velmora, P::steady, I::reflection, D::deep, M::lore, 7, true},
        {"quick, what do you know about me", "", S::velmora, P::steady, I::reflection, D::quick, M::lore, 5, true},
        {"i feel lonely", "", S::velmora, P::steady, I::attunedChat, D::balanced, M::companion, 6, true},
        {"hey", "", S::velmora, P::steady, I::attunedChat, D::quick, M::companion, 5, true},
        {"hey", "", S::velmora, P::deep, I::attunedChat, D::balanced, M::companion, 7, true},
        {"write my dating profile bio", "", S::velmora, P::steady, I::relationship, D::deep, M::romantic, 7, false},
        {"write me a caption", "", S::chatGPT, P::steady, I::creative, D::balanced, M::builder, 6, false},
        {"write me a caption", "", S::velmora, P::light, I::creative, D::quick, M::companion, 4, false},
        {"write me a caption", "", S::privateTolva, P::steady, I::creative, D::quick, M::companion, 7, true},
        {"write me a caption", "", S::velmora, P::deep, I::creative, D::balanced, M::companion, 7, false},
        {"hey", "", S::privateTolva, P::steady, I::attunedChat, D::quick, M::companion, 7, true},
        {"plan my weekend", "", S::velmora, P::light, I::planning, D::quick, M::builder, 4, false},
        {"plan my weekend", "", S::velmora, P::deep, I::planning, D::balanced, M::builder, 7, false},
        {"honestly, what should i do", "", S::privateTolva, P::steady, I::advice, D::deep, M::strategy, 9, true},
        {"my house is on fire, short answer please, go deep", "", S::velmora, P::steady, I::attunedChat, D::quick,
         M::companion, 5, true},
        {"what should i eat for breakfast? go deep", "", S::velmora, P::steady, I::advice, D::quick, M::strategy, 5,
         true},
        {padded("should i move? ", 220), "", S::velmora, P::steady, I::advice, D::deep, M::strategy, 7, true},
        {padded("should i move? ", 219), "", S::velmora, P::steady, I::advice, D::balanced, M::strategy, 6, true},
        {"should i move?", padded("", 220), S::velmora, P::steady, I::advice, D::deep, M::strategy, 7, true},
        {"", "", S::privateTolva, P::light, I::attunedChat, D::quick, M::companion, 6, true},
        {"tell me about it", "", S::privateTolva, P::deep, I::attunedChat, D::balanced, M::companion, 9, true},
        {"help me understand my pattern", "", S::privateTolva, P::deep, I::reflection, D::deep, M::lore, 10, true},
        {"\u3053\u3093\u306B\u3061\u306F", "", S::chatGPT, P::light, I::attunedChat, D::quick, M::companion, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " / " + c.recent);
        const auto plan = Planner::retrievalPlan(c.message, c.recent, c.lane, c.policy);
        EXPECT_EQ(plan.intent, c.intent);
        EXPECT_EQ(plan.depthProfile, c.depth);
        EXPECT_EQ(Planner::recommendedMode(plan.intent, c.lane), c.mode);
        EXPECT_EQ(plan.maxDocuments, c.maxDocuments);
        EXPECT_EQ(plan.allowBroadFallback, c.broadFallback);
    }
}

TEST(TurnPlanner, DocumentCountFollowsDepthPolicyAndLane) {
    // Rows: depth; columns: light, steady, deep; other lanes then the private lane.
    const int other[3][3] = {{4, 5, 6}, {5, 6, 7}, {7, 7, 8}};
    const int priv[3][3] = {{6, 7, 8}, {7, 8, 9}, {9, 9, 10}};
    // Messages that force each depth whatever the policy.
    const std::pair<std::string, D> messages[] = {
        {"quick hey", D::quick}, {"i feel off, be real with me", D::balanced}, {"go deep on me", D::deep}};
    for (const auto& [message, depth] : messages)
        for (auto policy : kAllMemoryPolicies)
            for (auto lane : {S::velmora, S::chatGPT, S::privateTolva}) {
                const auto plan = Planner::retrievalPlan(message, "", lane, policy);
                if (plan.depthProfile != depth) continue;  // attuned turns under the deep policy stay balanced
                const int d = static_cast<int>(depth), p = static_cast<int>(policy);
                EXPECT_EQ(plan.maxDocuments, lane == S::privateTolva ? priv[d][p] : other[d][p])
                    << message << " policy " << p;
            }
}

TEST(TurnPlanner, WritesQueryVariantsSummaryAndHighlights) {
    const std::string privateExpansion =
        "on-device vault profile memories traits relationship replay people calendar reminders correspondence "
        "mail discord web rhythm browser domains photo rhythm activity rhythm local thread recap connected sources "
        "private chatgpt";
    struct Case {
        std::string message, recent;
        S lane;
        P policy;
        std::vector<std::string> variants;
        std::string summary;
        std::vector<std::string> highlights;
    };
    const std::vector<Case> cases = {
        {"hey", "", S::privateTolva, P::steady,
         {"hey", "current situation mood feelings active context", privateExpansion},
         "Quick pass over memories, Tolva's read, and web rhythm.",
         {"Attuned conversation", "Quick pass", "Private Tolva lane", "Memories first"}},
        {"  plan my weekend ", "", S::velmora, P::light,
         {"plan my weekend",
          "plans availability events travel places schedule calendar time activity preferences",
          "recent solo thread memory continuity"},
         "Quick pass over threads, calendar rhythm, and plans & reminders.",
         {"Planning help", "Quick pass", "Tolva lane", "Threads first"}},
        {"honestly, what should i do", "", S::privateTolva, P::steady,
         {"honestly, what should i do", "decision pattern what they want what they avoid goals tradeoff",
          privateExpansion},
         "Deep pass over memories, people, and calendar rhythm.",
         {"Personal advice", "Deep pass", "Private Tolva lane", "Memories first", "Query rewrite on"}},
        {"Hey There", "Hey There", S::chatGPT, P::steady,
         {"Hey There", "current situation mood feelings active context",
          "custom instructions prior conversation topics"},
         "Quick pass over connected app, memories, and activity rhythm.",
         {"Attuned conversation", "Quick pass", "ChatGPT lane", "Connected app first"}},
        {" \n\t ", "", S::chatGPT, P::light,
         {"current situation mood feelings active context", "custom instructions prior conversation topics"},
         "Quick pass over connected app, memories, and activity rhythm.",
         {"Attuned conversation", "Quick pass", "ChatGPT lane", "Connected app first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto plan = Planner::retrievalPlan(c.message, c.recent, c.lane, c.policy);
        EXPECT_EQ(plan.queryVariants, c.variants);
        EXPECT_EQ(plan.summary, c.summary);
        EXPECT_EQ(plan.highlights, c.highlights);
    }
}

TEST(TurnPlanner, OrdersSourceKindsByIntentAndLane) {
    const std::vector<std::pair<I, std::vector<K>>> privateOrders = {
        {I::attunedChat, {K::memories, K::tolvaRead, K::browserHistory, K::calendar, K::activity, K::reminders,
                          K::contacts, K::relationshipReplay, K::mail, K::discord, K::traits, K::threads, K::profile,
                          K::connectedApp, K::localChatGPT}},
        {I::advice, {K::memories, K::contacts, K::calendar, K::reminders, K::activity, K::relationshipReplay, K::mail,
                     K::discord, K::traits, K::threads, K::tolvaRead, K::profile, K::connectedApp, K::browserHistory,
                     K::localChatGPT}},
        {I::planning, {K::profile, K::reminders, K::calendar, K::activity, K::connectedApp, K::generatedImages,
                       K::browserHistory, K::contacts, K::memories, K::threads, K::traits, K::tolvaRead, K::mail,
                       K::discord, K::localChatGPT}},
        {I::reflection, {K::memories, K::tolvaRead, K::browserHistory, K::calendar, K::activity, K::reminders,
                         K::contacts, K::mail, K::discord, K::relationshipReplay, K::traits, K::profile, K::threads,
                         K::connectedApp, K::localChatGPT}},
        {I::relationship, {K::relationshipReplay, K::memories, K::threads, K::calendar, K::contacts, K::mail,
                           K::discord, K::reminders, K::traits, K::tolvaRead, K::profile, K::connectedApp,
                           K::activity, K::browserHistory, K::localChatGPT}},
        {I::creative, {K::profile, K::reminders, K::calendar, K::activity, K::connectedApp, K::generatedImages,
                       K::browserHistory, K::threads, K::memories, K::traits, K::tolvaRead, K::contacts, K::mail,
                       K::discord, K::localChatGPT}},
        {I::survival, {K::memories, K::contacts, K::calendar, K::reminders, K::profile, K::threads, K::connectedApp,
                       K::traits, K::tolvaRead, K::activity, K::mail, K::discord, K::browserHistory,
                       K::localChatGPT}},
    };
    for (const auto& [intent, expected] : privateOrders) {
        SCOPED_TRACE(std::string(rawValue(intent)));
        EXPECT_EQ(Planner::preferredSourceKinds(intent, S::privateTolva), expected);
        const auto server = Planner::preferredSourceKinds(intent, S::velmora);
        const auto imported = Planner::preferredSourceKinds(intent, S::chatGPT);
        EXPECT_EQ(server.front(), K::threads);
        EXPECT_EQ(imported.front(), K::connectedApp);
        EXPECT_EQ(server.size(), intent == I::survival ? 13u : 14u);
        EXPECT_EQ(std::count(server.begin(), server.end(), K::localChatGPT), 0);
    }
}

TEST(TurnPlanner, DigestsTheTwoNewestUserMessages) {
    using B = BubbleRole;
    auto bubble = [](B role, std::string text) {
        ChatBubble b;
        b.role = role;
        b.text = std::move(text);
        return b;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        const char* name;
        std::vector<ChatBubble> history;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"no user bubbles", {bubble(B::assistant, "hello"), bubble(B::system, "note")}, ""},
        {"newest first", {bubble(B::user, "first"), bubble(B::assistant, "x"), bubble(B::user, "second")}, "second | first"},
        {"third ignored", {bubble(B::user, "zero"), bubble(B::user, "first"), bubble(B::user, "second")}, "second | first"},
        {"trimmed", {bubble(B::user, "  spaced out \n")}, "spaced out"},
        {"blank keeps separator", {bubble(B::user, "first"), bubble(B::user, "  \n ")}, " | first"},
        {"exactly 120 kept", {bubble(B::user, repeated("a", 120))}, repeated("a", 120)},
        {"130 cut to 120", {bubble(B::user, repeated("a", 130))}, repeated("a", 120) + "\u2026"},
        {"cut counts characters", {bubble(B::user, repeated("a", 119) + family + repeated("b", 10))},
         repeated("a", 119) + family + "\u2026"},
        {"cut trims again", {bubble(B::user, repeated("a", 119) + " " + repeated("b", 10))}, repeated("a", 119) + "\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Planner::recentUserContext(c.history), c.expected);
    }
}

TEST(TurnPlanner, StrategySummaryDescribesAVagueTurn) {
    const auto privateSteady = Planner::retrievalStrategySummary(S::privateTolva, P::steady);
    EXPECT_EQ(privateSteady.summary,
              "Tolva rewrites vague turns into a quick pass local sweep, prioritizing memories, Tolva's read, and web "
              "rhythm inside the private local thread.");
    EXPECT_EQ(privateSteady.highlights,
              (std::vector<std::string>{"Attuned conversation", "Quick pass", "Private Tolva lane", "Memories first"}));
    EXPECT_EQ(Planner::retrievalStrategySummary(S::chatGPT, P::steady).summary,
              "Tolva rewrites vague turns into a quick pass local sweep, prioritizing connected app, memories, and "
              "activity rhythm before falling back to broader vault matches.");
    EXPECT_EQ(Planner::retrievalStrategySummary(S::velmora, P::deep).summary,
              "Tolva rewrites vague turns into a balanced pass local sweep, prioritizing threads, memories, and "
              "activity rhythm before falling back to broader vault matches.");
}

}  // namespace
}  // namespace velmora::assistant
