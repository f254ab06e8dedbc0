#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/consolidation_run.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Op = WorldModelMutationOperation;
using Status = WorldModelConsolidationDecisionStatus;
using Type = PersonalEvidenceType;
namespace Consolidator = PersonalWorldModelConsolidator;
using Verdict = PersonalBeliefUserVerdict;

const std::set<std::string> kNew{"s1", "s2", "s3", "u1"};

PersonalWorldModel runModel() {
    PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2"), evidence("s3"), evidence("u1", Type::userStatement)});
    model.beliefs = {test::belief("b1")};
    return model;
}

WorldModelMutationProposal createBelief(std::string id, std::string beliefID, std::vector<std::string> ids = {"s1", "s2"}) {
    auto p = test::proposal(std::move(id), Op::createBelief, std::move(ids), 0.9);
    p.belief = test::beliefDraft(std::move(beliefID));
    return p;
}

TEST(ConsolidationRunTest, EmptyRunStillWritesTheCheckpoint) {
    const auto model = runModel();
    const auto result = Consolidator::consolidate(model, {}, {"s1", "gone"}, "gemma", test::kNow);
    ASSERT_TRUE(result.model.consolidationCheckpoint);
    const auto& cp = *result.model.consolidationCheckpoint;
    EXPECT_EQ(cp.consideredEvidenceIDs, (std::vector<std::string>{"s1"})) << "ids without evidence are dropped";
    EXPECT_EQ(cp.lastConsolidatedAt, test::kNow);
    EXPECT_EQ(cp.modelVersion, "gemma");
    EXPECT_EQ(cp.acceptedProposalCount, 0);
    EXPECT_EQ(cp.pendingReviewCount, 0);
    EXPECT_TRUE(cp.latestLearnedSummaries.empty());
    EXPECT_TRUE(result.decisions.empty());
    EXPECT_EQ(result.model.updatedAt, test::kNow);
}

TEST(ConsolidationRunTest, AppliesParksAndRejectsInOrderAgainstTheChangedModel) {
    auto entity = test::proposal("p-entity", Op::createEntity, {"s1", "s2"});
    entity.entity = WorldModelEntityDraft{"ent-porto", PersonalEntityType::place, "Porto", {}};
    const auto aboutNewEntity = [] {
        auto p = createBelief("p-belief", "b-porto");
        p.belief->subjectEntityID = "ent-porto";
        return p;
    }();
    auto parked = createBelief("p-parked", "b-parked");
    parked.requiresUserConfirmation = true;
    const auto weak = createBelief("p-weak", "b-weak", {"s3"});

    const auto result = Consolidator::consolidate(runModel(), {entity, aboutNewEntity, parked, weak}, kNew, "gemma", test::kNow);
    ASSERT_EQ(result.decisions.size(), 4u);
    EXPECT_EQ(result.decisions[0].status, Status::applied);
    EXPECT_EQ(result.decisions[0].reasonCode, "policy-validated");
    EXPECT_EQ(result.decisions[1].status, Status::applied) << "validated against the model holding the new entity";
    EXPECT_EQ(result.decisions[2].status, Status::pendingReview);
    EXPECT_EQ(result.decisions[3].reasonCode, "single-weak-signal");
    EXPECT_EQ(result.appliedCount(), 2u);
    EXPECT_EQ(result.pendingReviewCount(), 1u);
    const auto& cp = *result.model.consolidationCheckpoint;
    EXPECT_EQ(cp.acceptedProposalCount, 2);
    EXPECT_EQ(cp.rejectedProposalCount, 1);
    EXPECT_EQ(cp.pendingReviewCount, 1);
    EXPECT_EQ(cp.latestLearnedSummaries, (std::vector<std::string>{"Tolva connected a recurring place in your world.",
                                                                    "Tolva noticed a tentative recurring theme."}));
    ASSERT_TRUE(result.model.pendingConsolidationProposals);
    EXPECT_EQ(result.model.pendingConsolidationProposals->front(), parked);
}

TEST(ConsolidationRunTest, AlreadyParkedProposalsAreSkippedAndSummariesCapped) {
    PersonalWorldModel model = runModel();
    auto parked = createBelief("p-parked", "b-parked");
    parked.requiresUserConfirmation = true;
    model.pendingConsolidationProposals = std::vector{parked};
    std::vector<WorldModelMutationProposal> batch{createBelief("p-parked", "b-other")};
    for (int i = 0; i < 6; ++i) batch.push_back(createBelief("p" + std::to_string(i), "b-new" + std::to_string(i)));
    const auto result = Consolidator::consolidate(model, batch, kNew, "gemma", test::kNow);
    EXPECT_EQ(result.decisions.size(), 6u) << "the parked identifier gets no decision";
    EXPECT_EQ(result.model.pendingConsolidationProposals, std::optional(std::vector{parked}));
    EXPECT_EQ(result.model.consolidationCheckpoint->latestLearnedSummaries.size(), 4u);
    EXPECT_EQ(result.model.consolidationCheckpoint->pendingReviewCount, 1);
}

PersonalWorldModel withParked(WorldModelMutationProposal p) {
    PersonalWorldModel model = runModel();
    model.pendingConsolidationProposals = std::vector{std::move(p)};
    model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{
        {"s1", "s2", "s3", "u1"}, test::at("2025-05-01T00:00:00Z"), "living-world-model-v1", "gemma", 1, 3, 2, 1, {}};
    return model;
}

TEST(ConsolidationRunTest, RejectingAParkedProposalDropsItOnly) {
    auto p = createBelief("p-parked", "b-parked");
    p.requiresUserConfirmation = true;
    const auto model = withParked(p);
    const auto result = Consolidator::applyReviewedProposal("p-parked", Verdict::notForMe, model, "gemma", test::kNow);
    ASSERT_EQ(result.decisions.size(), 1u);
    EXPECT_EQ(result.decisions[0].reasonCode, "user-rejected");
    EXPECT_EQ(result.model.pendingConsolidationProposals, std::optional(std::vector<WorldModelMutationProposal>{}));
    EXPECT_EQ(result.model.consolidationCheckpoint->rejectedProposalCount, 2);
    EXPECT_EQ(result.model.consolidationCheckpoint->pendingReviewCount, 0);
    EXPECT_EQ(result.model.updatedAt, model.updatedAt);

    const auto unknown = Consolidator::applyReviewedProposal("p-unknown", Verdict::accurate, model, "gemma", test::kNow);
    EXPECT_EQ(unknown.model, model);
    EXPECT_TRUE(unknown.decisions.empty());
}

TEST(ConsolidationRunTest, ConfirmingAppliesWhatTheUserApproved) {
    struct Case {
        const char* name;
        WorldModelMutationProposal proposal;
        Verdict verdict;
        std::string beliefID;
        PersonalBeliefStatus status;
        double confidence;
        std::optional<Verdict> beliefVerdict;
    };
    auto partly = createBelief("p1", "b-new");
    auto unsureContradicting = createBelief("p2", "b-new", {});
    unsureContradicting.contradictingEvidenceIDs = {"s1", "s2"};
    unsureContradicting.requiresUserConfirmation = true;
    auto weaken = test::proposal("p3", Op::weakenBelief, {"s1"}, 0.6);
    weaken.targetID = "b1";
    auto strengthen = test::proposal("p4", Op::strengthenBelief, {"s1", "s2"}, 0.9);
    strengthen.targetID = "b1";
    const Case cases[] = {
        {"created, partly accurate", partly, Verdict::partlyAccurate, "b-new", PersonalBeliefStatus::supported, 0.8,
         Verdict::partlyAccurate},
        {"created on contradiction only, unsure", unsureContradicting, Verdict::unsure, "b-new",
         PersonalBeliefStatus::tentative, 0.95, Verdict::unsure},
        // The user approved the weakening: it stays weakened instead of being confirmed back.
        {"weakening, accurate", weaken, Verdict::accurate, "b1", PersonalBeliefStatus::disputed, 0.52, std::nullopt},
        {"strengthening, accurate", strengthen, Verdict::accurate, "b1", PersonalBeliefStatus::userConfirmed, 0.95,
         Verdict::accurate},
    };
    for (const auto& c : cases) {
        const auto result = Consolidator::applyReviewedProposal(c.proposal.id, c.verdict, withParked(c.proposal), "gemma", test::kNow);
        ASSERT_EQ(result.decisions.size(), 1u) << c.name;
        EXPECT_EQ(result.decisions[0].status, Status::applied) << c.name;
        const auto& beliefs = result.model.beliefs;
        const auto it = std::find_if(beliefs.begin(), beliefs.end(), [&](const auto& b) { return b.id == c.beliefID; });
        ASSERT_NE(it, beliefs.end()) << c.name;
        EXPECT_EQ(it->status, c.status) << c.name;
        EXPECT_NEAR(it->confidence, c.confidence, 1e-9) << c.name;
        if (c.beliefVerdict) {
            EXPECT_EQ(it->userVerdict, c.beliefVerdict) << c.name;
        }
        EXPECT_FALSE(result.model.pendingConsolidationProposals) << c.name << ": emptied list disappears";
        EXPECT_EQ(result.model.consolidationCheckpoint->pendingReviewCount, 0) << c.name;
        EXPECT_EQ(result.model.consolidationCheckpoint->latestLearnedSummaries.size(), 1u) << c.name;
    }
}

TEST(ConsolidationRunTest, ConfirmingWhenEvidenceIsGoneRejectsButStillReachesTheBelief) {
    auto p = test::proposal("p1", Op::strengthenBelief, {"s9"}, 0.9);
    p.targetID = "b1";
    const auto result = Consolidator::applyReviewedProposal("p1", Verdict::accurate, withParked(p), "gemma", test::kNow);
    ASSERT_EQ(result.decisions.size(), 1u);
    EXPECT_EQ(result.decisions[0].reasonCode, "invented-or-missing-evidence-id");
    EXPECT_EQ(result.model.beliefs[0].userVerdict, Verdict::accurate);
    EXPECT_FALSE(result.model.pendingConsolidationProposals);
}

}  // namespace
}  // namespace velmora::worldmodel
