#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/consolidation_application.h"
#include "worldmodel/consolidation_policy.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Op = WorldModelMutationOperation;
using Type = PersonalEvidenceType;
using Status = PersonalBeliefStatus;
namespace Consolidator = PersonalWorldModelConsolidator;

TEST(ConsolidationApplicationTest, CalibrationMatchesTheWorkedExamples) {
    struct Case {
        const char* name;
        double proposed;
        std::vector<PersonalEvidence> supports;
        std::vector<PersonalEvidence> contradictions;
        double expected;
    };
    const Case cases[] = {
        {"no evidence", 0.9, {}, {}, 0.375},
        {"confirmation capped", 0.95, {evidence("a", Type::userConfirmation, {}, 1.0)}, {}, 0.92},
        {"one inference", 0.9, {evidence("a", Type::tolvaInference, {}, 0.5)}, {}, 0.64},
        {"source against statement", 0.8, {evidence("a", Type::sourceRecord, {}, 0.9)},
         {evidence("b", Type::userStatement, {}, 0.8)}, 0.73023},
        {"zero support weight", 0.9, {evidence("a", Type::sourceRecord, {}, 0.0)},
         {evidence("b", Type::userStatement, {}, 0.8)}, 0.635},
        {"tiny total", 0.9, {evidence("a", Type::userConfirmation, {}, 0.004)}, {}, 0.7},
        {"low proposal floors", 0.01, {evidence("a", Type::userConfirmation, {}, 1.0)}, {}, 0.05},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Consolidator::calibratedConfidence(c.proposed, c.supports, c.contradictions), c.expected, 5e-6) << c.name;
    }
}

struct Applied {
    std::optional<std::string> summary;
    PersonalWorldModel model;
};

Applied applying(WorldModelMutationProposal p, PersonalWorldModel model, bool approved = false) {
    auto summary = Consolidator::apply(p, model, "gemma-3-1b", approved, test::kNow);
    return {summary, std::move(model)};
}

TEST(ConsolidationApplicationTest, NewBeliefStatusFollowsCalibrationOrApproval) {
    // One source record of confidence c gives 0.5 * (1 + 0.92) = 0.96, so the proposal decides.
    const PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2")});
    struct Case {
        double proposed;
        bool approved;
        Status status;
        double confidence;
        PersonalBeliefUserVerdict verdict;
    };
    const Case cases[] = {
        {0.67, false, Status::supported, 0.67, PersonalBeliefUserVerdict::unsure},
        {0.6699, false, Status::tentative, 0.6699, PersonalBeliefUserVerdict::unsure},
        {0.5, true, Status::userConfirmed, 0.95, PersonalBeliefUserVerdict::accurate},
    };
    for (const auto& c : cases) {
        auto p = test::proposal("p1", Op::createBelief, {"s2", "s1", "s2"}, c.proposed);
        p.belief = test::beliefDraft("b-new");
        const auto result = applying(p, model, c.approved);
        ASSERT_EQ(result.summary, "Tolva noticed a tentative recurring theme.");
        const auto& b = result.model.beliefs.back();
        EXPECT_EQ(b.status, c.status);
        EXPECT_DOUBLE_EQ(b.confidence, c.confidence);
        EXPECT_EQ(b.userVerdict, c.verdict);
        EXPECT_EQ(b.evidenceForIDs, (std::vector<std::string>{"s1", "s2"}));
        ASSERT_TRUE(b.derivation);
        EXPECT_EQ(b.derivation->source, c.approved ? PersonalWorldDerivation::Source::userReviewedConsolidation
                                                   : PersonalWorldDerivation::Source::localConsolidation);
        EXPECT_EQ(b.derivation->modelVersion, "gemma-3-1b");
        EXPECT_EQ(b.derivation->consolidatorVersion, "living-world-model-v1");
        EXPECT_EQ(result.model.updatedAt, model.updatedAt) << "the run sets the model's date";
    }
}

TEST(ConsolidationApplicationTest, StrengthenAndWeakenMoveConfidenceWithinTheirBounds) {
    struct Case {
        const char* name;
        Op op;
        Status before;
        double oldConfidence;
        double proposed;  // the calibrated value: one source record calibrates to the proposal
        std::vector<std::string> contradicting;
        Status after;
        double confidence;
    };
    const Case cases[] = {
        {"strengthen capped", Op::strengthenBelief, Status::tentative, 0.7, 0.9, {}, Status::supported, 0.78},
        // An identifier without a record does not move calibration but still lowers the cap.
        {"strengthen with contradiction", Op::strengthenBelief, Status::tentative, 0.5, 0.9, {"s9"}, Status::supported, 0.72},
        {"strengthen never lowers", Op::strengthenBelief, Status::supported, 0.85, 0.9, {}, Status::supported, 0.85},
        {"strengthen a weak read", Op::strengthenBelief, Status::disputed, 0.2, 0.5, {}, Status::tentative, 0.5},
        {"strengthen a confirmed read", Op::strengthenBelief, Status::userConfirmed, 0.95, 0.5, {}, Status::userConfirmed, 0.95},
        {"strengthen an outdated read", Op::attachSupportingEvidence, Status::outdated, 0.1, 0.9, {}, Status::supported, 0.78},
        {"weaken to disputed", Op::weakenBelief, Status::supported, 0.5, 0.6, {}, Status::disputed, 0.32},
        {"weaken to outdated", Op::weakenBelief, Status::supported, 0.35, 0.6, {}, Status::outdated, 0.17},
        {"weaken to the floor", Op::weakenBelief, Status::supported, 0.1, 0.6, {}, Status::outdated, 0.05},
        {"weaken a confirmed read unapproved", Op::attachContradictingEvidence, Status::userConfirmed, 0.95, 0.6, {},
         Status::userConfirmed, 0.95},
        // A superseded read stays superseded: reviving it would show two current reads.
        {"strengthen a superseded read", Op::strengthenBelief, Status::superseded, 0.5, 0.9, {}, Status::superseded, 0.5},
        {"weaken a superseded read", Op::weakenBelief, Status::superseded, 0.9, 0.9, {}, Status::superseded, 0.9},
    };
    for (const auto& c : cases) {
        PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2")});
        model.beliefs = {test::belief("b1", "entity:self", c.before, c.oldConfidence)};
        model.beliefs[0].evidenceForIDs = {"s0"};
        auto p = test::proposal("p1", c.op, {"s1"}, c.proposed);
        p.targetID = "b1";
        p.contradictingEvidenceIDs = c.contradicting;
        const auto result = applying(p, model);
        ASSERT_TRUE(result.summary) << c.name;
        const auto& b = result.model.beliefs[0];
        EXPECT_EQ(b.status, c.after) << c.name;
        EXPECT_NEAR(b.confidence, c.confidence, 1e-9) << c.name;
        EXPECT_EQ(b.lastUpdatedAt, test::kNow) << c.name;
        EXPECT_TRUE(b.derivation) << c.name;
        if (c.before == Status::superseded) {
            EXPECT_FALSE(b.isCurrent()) << c.name;
        }
    }
}

TEST(ConsolidationApplicationTest, WeakeningMovesSupportIntoEvidenceAgainst) {
    PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2")});
    model.beliefs = {test::belief("b1")};
    model.beliefs[0].evidenceForIDs = {"s1"};
    auto p = test::proposal("p1", Op::weakenBelief, {"s2"}, 0.6);
    p.targetID = "b1";
    const auto result = applying(p, model);
    EXPECT_EQ(result.summary, "Tolva weakened an older read after noticing meaningful contradiction.");
    EXPECT_EQ(result.model.beliefs[0].evidenceAgainstIDs, (std::vector<std::string>{"s2"}));
    EXPECT_EQ(result.model.beliefs[0].evidenceForIDs, (std::vector<std::string>{"s1"}));
}

TEST(ConsolidationApplicationTest, SupersedeLinksBothBeliefs) {
    PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2")});
    model.beliefs = {test::belief("b-old")};
    auto p = test::proposal("p1", Op::supersedeBelief, {"s1", "s2"}, 0.8);
    p.targetID = "b-old";
    p.belief = test::beliefDraft("b-new");
    const auto result = applying(p, model);
    ASSERT_EQ(result.model.beliefs.size(), 2u);
    EXPECT_EQ(result.model.beliefs[0].status, Status::superseded);
    EXPECT_EQ(result.model.beliefs[0].supersededByBeliefID, "b-new");
    EXPECT_EQ(result.model.beliefs[1].supersedesBeliefID, "b-old");
    EXPECT_EQ(result.model.updatedAt, test::kNow);

    // Weakening the superseded read later does not bring it back as current.
    auto weaken = test::proposal("p2", Op::weakenBelief, {"s1"}, 0.9);
    weaken.targetID = "b-old";
    const auto later = applying(weaken, result.model);
    EXPECT_EQ(later.model.beliefs[0].status, Status::superseded);
    EXPECT_FALSE(later.model.beliefs[0].isCurrent());
}

TEST(ConsolidationApplicationTest, EntitiesEventsAndEpisodes) {
    PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2")});
    model.episodes = {test::episode("ep1")};
    model.episodes[0].endDate = test::at("2025-03-01T00:00:00Z");

    auto create = test::proposal("p1", Op::createEntity, {"s1", "s2"});
    create.entity = WorldModelEntityDraft{"ent-porto", PersonalEntityType::place, "  Porto \n", {"porto", " Oporto ", ""}};
    auto result = applying(create, model, true);
    EXPECT_EQ(result.summary, "Tolva connected a recurring place in your world.");
    const auto& porto = result.model.entities.back();
    EXPECT_EQ(porto.canonicalName, "Porto");
    EXPECT_EQ(porto.aliases, (std::vector<std::string>{"Oporto"}));
    EXPECT_TRUE(porto.userConfirmed);

    auto alias = test::proposal("p2", Op::addAlias, {"s1"});
    alias.targetID = "ent-lisbon";
    alias.entity = WorldModelEntityDraft{"ent-lisbon", PersonalEntityType::place, "Lisbon", {"lisboa", "Lisboa"}};
    result = applying(alias, result.model);
    EXPECT_EQ(result.model.entities[1].aliases, (std::vector<std::string>{"Lisboa", "lisboa"}));

    auto update = test::proposal("p3", Op::updateEpisode, {"s2"}, 0.5);
    update.targetID = "ep1";
    update.episode = WorldModelEpisodeDraft{"ignored", "New title", "New summary", test::kNow, std::nullopt, {"ent-lisbon"},
                                            {}, LifeEpisodeStatus::uncertain};
    result = applying(update, result.model);
    const auto& ep = result.model.episodes[0];
    EXPECT_EQ(ep.title, "New title");
    EXPECT_FALSE(ep.endDate) << "a draft without an end date clears it";
    EXPECT_EQ(ep.startDate, test::at("2025-01-01T00:00:00Z"));
    EXPECT_EQ(ep.evidenceIDs, (std::vector<std::string>{"s2"}));
    EXPECT_DOUBLE_EQ(ep.confidence, 0.5);

    auto end = test::proposal("p4", Op::markEpisodeEnded, {"s1"});
    end.targetID = "ep1";
    result = applying(end, result.model);
    EXPECT_EQ(result.summary, "Tolva noticed that an older chapter may have ended.");
    EXPECT_EQ(result.model.episodes[0].status, LifeEpisodeStatus::ended);
    EXPECT_EQ(result.model.episodes[0].endDate, test::kNow);
    EXPECT_DOUBLE_EQ(result.model.episodes[0].confidence, 0.5);
}

TEST(ConsolidationApplicationTest, MissingTargetOrDraftChangesNothing) {
    PersonalWorldModel model = test::modelWith({evidence("s1")});
    model.beliefs = {test::belief("b1")};
    auto gone = test::proposal("p1", Op::strengthenBelief, {"s1"});
    gone.targetID = "b-gone";
    auto noDraft = test::proposal("p2", Op::createEvent, {"s1"});
    for (const auto& p : {gone, noDraft}) {
        const auto result = applying(p, model);
        EXPECT_FALSE(result.summary) << p.id;
        EXPECT_EQ(result.model, model) << p.id;
    }
}

}  // namespace
}  // namespace velmora::worldmodel
