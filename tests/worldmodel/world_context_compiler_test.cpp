#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/world_context_compiler.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Compiler = std::vector<PersonalWorldContextCompiler::ScoredCandidate>;
using Intent = WorldContextPlan::Intent;
using Policy = AssistantMemoryPolicy;
namespace WorldContext = PersonalWorldContextCompiler;

Date daysAgo(double days) {
    return test::kNow - std::chrono::seconds(static_cast<long long>(days * 86400));
}

WorldContextPlan plan(Intent intent, bool quick, std::string intentTitle = "Relationship read",
                      std::string depthTitle = "Balanced pass") {
    return {intent, quick, {}, std::move(intentTitle), std::move(depthTitle)};
}

PersonalBelief scored(std::string id, std::string subject, double confidence, Date updated,
                      PersonalBeliefStatus status = PersonalBeliefStatus::supported) {
    PersonalBelief b = test::belief(std::move(id), std::move(subject), status, confidence);
    b.predicate = "schedule";
    b.claim = "Works late shifts";
    b.lastUpdatedAt = updated;
    return b;
}

PersonalEvent event(std::string id, std::vector<std::string> entities, double confidence, Date when) {
    return {std::move(id), PersonalEventType::milestone, "Moved", "Flat change", when, std::nullopt, std::move(entities), {},
            confidence, false, std::nullopt};
}

Compiler scores(const PersonalWorldModel& model, std::string_view query, const WorldContextPlan& p,
                Policy policy = Policy::steady) {
    const PersonalWorldContextIndex index(model);
    return WorldContext::candidateScores(index, query, "", p, policy, DisabledLocalSemanticRetriever(), test::kNow);
}

TEST(WorldContextCompilerTest, ScoringExamples) {
    const auto chat = plan(Intent::other, true);
    const auto reflection = plan(Intent::reflection, false);
    const auto quickReflection = plan(Intent::reflection, true);
    struct Case {
        const char* name;
        std::vector<PersonalBelief> beliefs;
        std::vector<LifeEpisode> episodes;
        std::vector<PersonalEvent> events;
        const char* query;
        WorldContextPlan plan;
        Policy policy;
        Compiler expected;
    };
    LifeEpisode noEntities = test::episode("ep1");
    noEntities.startDate = daysAgo(400);
    noEntities.confidence = 0.5;
    const Case cases[] = {
        {"mentioned subject", {scored("b1", "ent-maya", 0.5, daysAgo(100))}, {}, {}, "Dinner with Maya", chat,
         Policy::steady, {{"belief:b1", 108}}},
        {"one shared keyword", {scored("b1", "ent-lisbon", 0.5, daysAgo(100))}, {}, {}, "the shifts again", chat,
         Policy::steady, {{"belief:b1", 20}}},
        {"no signal", {scored("b1", "ent-lisbon", 0.99, daysAgo(1))}, {}, {}, "hello there", chat, Policy::steady, {}},
        {"signal under the minimum", {scored("b1", "ent-lisbon", 0.25, daysAgo(730))}, {}, {}, "the shifts", chat,
         Policy::steady, {}},
        {"recency boundaries",
         {scored("b7", "ent-maya", 0, daysAgo(7)), scored("b90", "ent-maya", 0, daysAgo(90)),
          scored("b365", "ent-maya", 0, daysAgo(365)), scored("bfuture", "ent-maya", 0, daysAgo(-3))},
         {}, {}, "Maya", chat, Policy::steady,
         {{"belief:bfuture", 110}, {"belief:b7", 105}, {"belief:b90", 102}, {"belief:b365", 100}}},
        {"superseded on a history turn",
         {scored("b1", "ent-maya", 0.5, daysAgo(100), PersonalBeliefStatus::superseded)}, {}, {}, "Maya", reflection,
         Policy::steady, {{"belief:b1", 126}}},
        {"superseded on a quick reflection",
         {scored("b1", "ent-maya", 0.5, daysAgo(100), PersonalBeliefStatus::superseded)}, {}, {}, "Maya",
         quickReflection, Policy::steady, {}},
        {"self on a first-person reflection", {scored("b1", "entity:self", 0.5, daysAgo(100))}, {}, {},
         "thinking about my week", quickReflection, Policy::steady, {{"belief:b1", 70}}},
        {"self without a first-person word", {scored("b1", "entity:self", 0.5, daysAgo(100))}, {}, {},
         "thinking about the week", quickReflection, Policy::steady, {}},
        {"history turn episode and self event", {}, {noEntities},
         {event("ev1", {"entity:self"}, 0.5, daysAgo(400)), event("ev2", {"ent-lisbon"}, 0.5, daysAgo(400))},
         "looking back", reflection, Policy::deep, {{"episode:ep1", 61}, {"event:ev1", 57}}},
        {"first-person active episode bonus has no signal", {}, {noEntities}, {}, "my day", chat, Policy::steady, {}},
        {"episode entities count once each", {},
         {[] {
             LifeEpisode e = test::episode("ep2");
             e.entityIDs = {"ent-maya", "ent-maya", "ent-lisbon"};
             e.startDate = daysAgo(400);
             e.confidence = 0;
             return e;
         }()},
         {}, "Maya in Lisbon", chat, Policy::steady, {{"episode:ep2", 200}}},
    };
    for (const auto& c : cases) {
        PersonalWorldModel model = test::modelWith({});
        model.beliefs = c.beliefs;
        model.episodes = c.episodes;
        model.events = c.events;
        EXPECT_EQ(scores(model, c.query, c.plan, c.policy), c.expected) << c.name;
    }
}

TEST(WorldContextCompilerTest, BudgetAndNoSignalSummaries) {
    PersonalWorldModel model = test::modelWith({});
    model.beliefs = {scored("b1", "ent-lisbon", 0.99, daysAgo(1))};
    const DisabledLocalSemanticRetriever retriever;
    for (int budget : {0, -1}) {
        const auto s = WorldContext::compile(model, "Works late shifts", "", plan(Intent::other, true), Policy::steady,
                                             budget, retriever, test::kNow);
        EXPECT_EQ(s, (PersonalWorldContextSelection{{}, {}, {}, {}, {}, {}, {}, "World-model context budget was zero."}));
    }
    const auto s = WorldContext::compile(model, "hello there", "Maya", plan(Intent::other, true), Policy::steady, 4,
                                         retriever, test::kNow);
    EXPECT_TRUE(s.documents.empty());
    EXPECT_EQ(s.resolvedEntityIDs, (std::vector<std::string>{"ent-maya"}));
    EXPECT_EQ(s.retrievalSummary, "No sufficiently relevant structured belief, event, or episode was selected.");
}

// Beliefs about Maya far above an episode and two events about her.
PersonalWorldModel seedingModel(bool withEpisode) {
    PersonalWorldModel model = test::modelWith({evidence("e1"), evidence("e2")});
    model.beliefs = {scored("b1", "ent-maya", 0.9, daysAgo(1)), scored("b2", "ent-maya", 0.8, daysAgo(1)),
                     scored("b3", "ent-maya", 0.7, daysAgo(1)), scored("b4", "ent-maya", 0.6, daysAgo(1))};
    for (auto& b : model.beliefs) b.claim = "Works late shifts with Maya";  // a shared keyword lifts them
    model.beliefs[0].evidenceForIDs = {"e1", "e2"};
    model.beliefs[0].evidenceAgainstIDs = {"e2"};
    if (withEpisode) {
        LifeEpisode e = test::episode("ep1");
        e.entityIDs = {"ent-maya"};
        e.evidenceIDs = {"e2", "e1"};
        model.episodes = {e};
    }
    model.events = {event("ev1", {"ent-maya"}, 0.9, daysAgo(1)), event("ev2", {"ent-maya"}, 0.1, daysAgo(1))};
    return model;
}

TEST(WorldContextCompilerTest, SeedingMixesKindsOnDeeperRelationshipTurns) {
    const DisabledLocalSemanticRetriever retriever;
    const WorldContextDateFormatter dates("en_US", "UTC");
    const auto select = [&](const PersonalWorldModel& model, bool quick, int budget) {
        const PersonalWorldContextIndex index(model);
        return WorldContext::compile(index, "shifts with Maya", "", plan(Intent::relationship, quick, "Relationship read", "Deep reflection"),
                                     Policy::steady, budget, retriever, test::kNow, dates);
    };
    auto s = select(seedingModel(true), false, 3);
    EXPECT_EQ(s.beliefIDs, (std::vector<std::string>{"b1"}));
    EXPECT_EQ(s.episodeIDs, (std::vector<std::string>{"ep1"}));
    EXPECT_EQ(s.eventIDs, (std::vector<std::string>{"ev1"}));
    ASSERT_EQ(s.documents.size(), 3u);
    EXPECT_EQ(s.documents[0].id, "world-belief-b1");
    EXPECT_EQ(s.documents[1].id, "world-episode-ep1");
    EXPECT_EQ(s.documents[2].id, "world-event-ev1");
    EXPECT_EQ(s.supportingEvidenceIDs, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(s.contradictingEvidenceIDs, (std::vector<std::string>{"e2"}));
    EXPECT_EQ(s.retrievalSummary,
              "Resolved 1 entities; selected 1 beliefs, 1 events, and 1 episodes using the planner's relationship read "
              "/ deep reflection policy and local semantic index not built.");

    s = select(seedingModel(true), true, 3);
    EXPECT_EQ(s.beliefIDs, (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_TRUE(s.episodeIDs.empty());

    // Without an episode the best event takes the second seat, and the fill takes the next best.
    s = select(seedingModel(false), false, 3);
    EXPECT_EQ(s.beliefIDs, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(s.eventIDs, (std::vector<std::string>{"ev1"}));
    EXPECT_EQ(s.documents[1].id, "world-event-ev1");
}

TEST(WorldContextCompilerTest, TiesKeepKindOrderAndSharedIdentifiersStayApart) {
    PersonalWorldModel model = test::modelWith({});
    PersonalBelief b = scored("same", "ent-maya", 0, daysAgo(400));
    LifeEpisode e = test::episode("ep1");
    e.entityIDs = {"ent-maya"};
    e.confidence = 0;
    e.startDate = daysAgo(400);
    model.beliefs = {b};
    model.episodes = {e};
    model.events = {event("same", {"ent-maya"}, 0, daysAgo(400))};
    EXPECT_EQ(scores(model, "Maya", plan(Intent::other, true)),
              (Compiler{{"belief:same", 100}, {"episode:ep1", 100}, {"event:same", 100}}));
    model.events[0].occurredAt = daysAgo(399);
    EXPECT_EQ(scores(model, "Maya", plan(Intent::other, true))[0].key, "event:same") << "later date first";
    const auto s = WorldContext::compile(model, "Maya", "", plan(Intent::other, true), Policy::steady, 4,
                                         DisabledLocalSemanticRetriever(), test::kNow);
    EXPECT_EQ(s.beliefIDs, (std::vector<std::string>{"same"}));
    EXPECT_EQ(s.eventIDs, (std::vector<std::string>{"same"}));
}

TEST(WorldContextCompilerTest, PreparedNamesMatchTheModelsOwnMentionTest) {
    PersonalWorldModel model = test::modelWith({});
    model.entities.push_back(test::entity("ent-empty", PersonalEntityType::person, ""));
    model.entities.push_back(test::entity("ent-jose", PersonalEntityType::person, "José", {"J", "Pepe"}));
    model.entities.push_back(test::entity("ent-strasse", PersonalEntityType::place, "Straße 5"));
    model.entities.push_back(test::entity("ent-dot", PersonalEntityType::organization, "a.b (c)"));
    const PersonalWorldContextIndex index(model);
    const char* texts[] = {"", "maya and MAY", "Mayan ruins", "I met JOSÉ", "j and pepe?", "José's bike",
                           "STRASSE 5", "straße 5", "see a.b (c) now", "xa.b (c)", "Me myself", "Maybe"};
    for (const char* text : texts) {
        std::vector<std::string> expected, got;
        for (const auto& e : model.entitiesMentioned(text)) expected.push_back(e.id);
        for (const auto* e : index.entitiesMentioned(text)) got.push_back(e->id);
        EXPECT_EQ(got, expected) << text;
    }
    EXPECT_TRUE(index.entitiesMentioned("anything at all").empty()) << "an empty name mentions nothing";
}

TEST(WorldContextCompilerTest, KeywordsAndUniqued) {
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(WorldContext::keywords("What about MY Café-trip, 2024? café is from Zoë")),
              (std::vector<std::string>{"2024", "café", "trip", "zoë"}));
    EXPECT_EQ(WorldContext::uniqued({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
}

// A retrieval plan shaped like the turn planner's.
namespace sample {
enum class Intent { attunedChat, reflection, relationship };
enum class Depth { quick, balanced, deep };
struct Plan {
    Intent intent;
    Depth depthProfile;
    std::vector<vault::LocalDataVaultSourceKind> preferredSourceKinds;
};
std::string_view title(Intent) { return "Reflection"; }
std::string_view title(Depth) { return "Balanced pass"; }
}  // namespace sample

TEST(WorldContextCompilerTest, PlanFactsComeFromAnyPlannerPlan) {
    const auto facts = worldContextPlan(sample::Plan{sample::Intent::reflection, sample::Depth::balanced,
                                                     {vault::LocalDataVaultSourceKind::calendar}});
    EXPECT_EQ(facts.intent, Intent::reflection);
    EXPECT_FALSE(facts.quickDepth);
    EXPECT_EQ(facts.intentTitle, "Reflection");
    EXPECT_EQ(facts.depthTitle, "Balanced pass");

    // A supporting record from a preferred kind adds 8.
    PersonalWorldModel model = test::modelWith({evidence("e1")});
    model.beliefs = {scored("b1", "ent-maya", 0, daysAgo(400))};
    model.beliefs[0].evidenceForIDs = {"e1"};
    EXPECT_EQ(scores(model, "Maya", facts), (Compiler{{"belief:b1", 108}}));
}

}  // namespace
}  // namespace velmora::worldmodel
