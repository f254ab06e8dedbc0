#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "reasoning_fixtures.h"
#include "worldmodel/consolidation_validation.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Op = WorldModelMutationOperation;
using Type = PersonalEvidenceType;
using Outcome = PersonalWorldModelConsolidator::ValidationResult::Outcome;
namespace Consolidator = PersonalWorldModelConsolidator;

PersonalWorldModel validationModel() {
    PersonalEvidence mail = evidence("m1", Type::userStatement, std::nullopt, 0.9, LocalDataVaultSourceKind::mail);
    PersonalWorldModel model = test::modelWith({evidence("s1"), evidence("s2"), evidence("s3"),
                                                evidence("u1", Type::userStatement), evidence("c1", Type::userConfirmation),
                                                evidence("i1", Type::tolvaInference), mail, evidence("old")});
    model.beliefs = {test::belief("b-confirmed", "entity:self", PersonalBeliefStatus::userConfirmed, 0.95),
                     test::belief("b-plain")};
    model.episodes = {test::episode("ep1")};
    return model;
}

const std::set<std::string> kConsidered{"s1", "s2", "s3", "u1", "c1", "i1", "m1"};

struct Case {
    const char* name;
    std::function<void(WorldModelMutationProposal&)> change;
    bool approved;
    Outcome outcome;
    const char* code;
};

WorldModelMutationProposal base() {
    auto p = test::proposal("p1", Op::strengthenBelief, {"s1", "s2"});
    p.targetID = "b-plain";
    return p;
}

void as(WorldModelMutationProposal& p, Op op, std::vector<std::string> ids) {
    p.operation = op;
    p.evidenceIDs = std::move(ids);
    p.targetID.reset();
}

TEST(ConsolidationValidationTest, EachReasonCodeInItsOrder) {
    const auto place = [](std::string id) { return WorldModelEntityDraft{std::move(id), PersonalEntityType::place, "Porto", {}}; };
    const auto person = [](std::string id) { return WorldModelEntityDraft{std::move(id), PersonalEntityType::person, "Ana", {}}; };
    const Case cases[] = {
        {"accepted as given", [](auto&) {}, false, Outcome::accept, ""},
        {"reason of 8 characters", [](auto& p) { p.reason = "12345678"; }, false, Outcome::accept, ""},
        {"reason of 600 characters", [](auto& p) { p.reason = std::string(599, 'a') + "\xC3\xA9"; }, false, Outcome::accept, ""},
        {"reason of 7 characters", [](auto& p) { p.reason = "1234567"; }, false, Outcome::reject, "malformed-metadata"},
        {"reason of 601 characters", [](auto& p) { p.reason = std::string(601, 'a'); }, false, Outcome::reject, "malformed-metadata"},
        {"blank identifier", [](auto& p) { p.id = " \n "; }, false, Outcome::reject, "malformed-metadata"},
        {"confidence 0", [](auto& p) { p.confidence = 0; }, false, Outcome::accept, ""},
        {"confidence 1", [](auto& p) { p.confidence = 1; }, false, Outcome::accept, ""},
        {"confidence over 1", [](auto& p) { p.confidence = 1.0000001; }, false, Outcome::reject, "malformed-metadata"},
        {"negative confidence", [](auto& p) { p.confidence = -0.01; }, false, Outcome::reject, "malformed-metadata"},
        {"NaN confidence", [](auto& p) { p.confidence = std::nan(""); }, false, Outcome::reject, "malformed-metadata"},
        {"source in capitals", [](auto& p) { p.provenance.source = "Local-Consolidation"; }, false, Outcome::reject, "malformed-metadata"},
        {"no evidence", [](auto& p) { p.evidenceIDs.clear(); }, false, Outcome::reject, "invented-or-missing-evidence-id"},
        {"invented contradicting id", [](auto& p) { p.contradictingEvidenceIDs = {"e404"}; }, false, Outcome::reject,
         "invented-or-missing-evidence-id"},
        {"only old evidence", [](auto& p) { p.evidenceIDs = {"old", "s1"}; p.evidenceIDs.pop_back(); }, false,
         Outcome::reject, "no-new-evidence-dependency"},
        {"old evidence approved", [](auto& p) { p.evidenceIDs = {"old", "u1"}; p.evidenceIDs.pop_back(); }, true,
         Outcome::reject, "single-weak-signal"},
        {"one mail record", [](auto& p) { p.evidenceIDs.push_back("m1"); p.requiresUserConfirmation = true; }, false,
         Outcome::reject, "excluded-evidence-domain"},
        {"inferences asking for confirmation", [](auto& p) { p.evidenceIDs = {"i1"}; p.requiresUserConfirmation = true; },
         false, Outcome::reject, "circular-tolva-inference"},
        {"asks for confirmation", [](auto& p) { p.requiresUserConfirmation = true; }, false, Outcome::review,
         "proposal-requested-user-confirmation"},
        {"confirmation asked and approved", [](auto& p) { p.requiresUserConfirmation = true; }, true, Outcome::accept, ""},
        {"new person", [&](auto& p) { as(p, Op::createEntity, {"s1"}); p.entity = person("ent-ana"); }, false,
         Outcome::review, "person-identity-is-confirmation-first"},
        {"existing person id", [&](auto& p) { as(p, Op::createEntity, {"s1"}); p.entity = person("ent-maya"); }, false,
         Outcome::review, "person-identity-is-confirmation-first"},
        {"existing person id approved", [&](auto& p) { as(p, Op::createEntity, {"s1"}); p.entity = person("ent-maya"); },
         true, Outcome::reject, "operation-shape-invalid"},
        {"approved person on one record", [&](auto& p) { as(p, Op::createEntity, {"s1"}); p.entity = person("ent-ana"); },
         true, Outcome::accept, ""},
        {"alias of a person", [&](auto& p) {
             as(p, Op::addAlias, {"s1", "s2"});
             p.targetID = "ent-maya";
             p.entity = WorldModelEntityDraft{"other", PersonalEntityType::place, "x", {}};
         }, false, Outcome::review, "person-identity-is-confirmation-first"},
        {"relation to a person", [](auto& p) {
             as(p, Op::createRelation, {"s1", "s2"});
             p.relation = WorldModelRelationDraft{"r1", "entity:self", "friend", "ent-maya"};
         }, false, Outcome::review, "person-relation-requires-review"},
        {"sensitive reason", [](auto& p) { p.reason = "Mentions a diagnosis twice"; }, false, Outcome::review,
         "sensitive-interpretation-requires-review"},
        {"weakening a confirmed belief", [](auto& p) { as(p, Op::weakenBelief, {"s1"}); p.targetID = "b-confirmed"; },
         false, Outcome::review, "user-confirmed-belief-cannot-be-silently-overturned"},
        {"contradicting a confirmed belief",
         [](auto& p) { as(p, Op::attachContradictingEvidence, {"s1"}); p.targetID = "b-confirmed"; }, false,
         Outcome::accept, ""},
        {"broad claim, two sources", [](auto& p) {
             as(p, Op::createBelief, {"s1", "s2"});
             p.belief = test::beliefDraft("b-new", "entity:self", "Always early");
         }, false, Outcome::reject, "broad-claim-needs-three-independent-signals"},
        {"broad claim, three sources", [](auto& p) {
             as(p, Op::createBelief, {"s1", "s2", "s3"});
             p.belief = test::beliefDraft("b-new", "entity:self", "Always early");
         }, false, Outcome::accept, ""},
        {"belief on a user statement", [](auto& p) {
             as(p, Op::createBelief, {"u1"});
             p.belief = test::beliefDraft("b-new");
         }, false, Outcome::accept, ""},
        {"belief on one source record", [](auto& p) {
             as(p, Op::createBelief, {"s1"});
             p.belief = test::beliefDraft("b-new");
         }, false, Outcome::reject, "single-weak-signal"},
        {"episode on two sources", [](auto& p) {
             as(p, Op::createEpisode, {"s1", "s2"});
             p.episode = WorldModelEpisodeDraft{"ep-new", "Chapter", "", test::kNow, std::nullopt, {}, {}, LifeEpisodeStatus::active};
         }, false, Outcome::accept, ""},
        {"episode on one source", [](auto& p) {
             as(p, Op::createEpisode, {"s1"});
             p.episode = WorldModelEpisodeDraft{"ep-new", "Chapter", "", test::kNow, std::nullopt, {}, {}, LifeEpisodeStatus::active};
         }, false, Outcome::reject, "episode-needs-clustered-evidence"},
        {"place on a user statement", [&](auto& p) { as(p, Op::createEntity, {"u1"}); p.entity = place("ent-porto"); },
         false, Outcome::reject, "entity-needs-repeated-evidence"},
        {"place on a user confirmation", [&](auto& p) { as(p, Op::createEntity, {"c1"}); p.entity = place("ent-porto"); },
         false, Outcome::accept, ""},
        {"place on two sources", [&](auto& p) { as(p, Op::createEntity, {"s1", "s2"}); p.entity = place("ent-porto"); },
         false, Outcome::accept, ""},
        {"alias with another id", [&](auto& p) {
             as(p, Op::addAlias, {"s1", "s2"});
             p.targetID = "ent-lisbon";
             p.entity = place("ent-other");
         }, false, Outcome::reject, "operation-shape-invalid"},
        {"event without entities", [](auto& p) {
             as(p, Op::createEvent, {"s1"});
             p.event = WorldModelEventDraft{"ev-new", PersonalEventType::travel, "Trip", "", test::kNow, std::nullopt, {}};
         }, false, Outcome::accept, ""},
        {"strengthening a missing belief", [](auto& p) { p.targetID = "b-gone"; }, false, Outcome::reject,
         "operation-shape-invalid"},
    };
    const PersonalWorldModel model = validationModel();
    for (const auto& c : cases) {
        auto p = base();
        c.change(p);
        const auto result = Consolidator::validate(p, model, kConsidered, c.approved);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.reasonCode, c.code) << c.name;
    }
}

TEST(ConsolidationValidationTest, ShapeOfEachOperation) {
    PersonalWorldModel model = validationModel();
    model.relations.push_back({"r1", "entity:self", "lives", "ent-lisbon", {}, 0.5, false, test::kNow, test::kNow, std::nullopt});
    model.events.push_back({"ev1", PersonalEventType::travel, "Trip", "", test::kNow, std::nullopt, {}, {}, 0.5, false, std::nullopt});
    const WorldModelEpisodeDraft episodeDraft{"ep-new", "Chapter", "", test::kNow, std::nullopt, {"ent-lisbon"}, {"b-plain"},
                                              LifeEpisodeStatus::active};
    struct ShapeCase {
        const char* name;
        std::function<void(WorldModelMutationProposal&)> change;
        bool valid;
    };
    const ShapeCase cases[] = {
        {"entity without draft", [](auto& p) { p.operation = Op::createEntity; }, false},
        {"entity with blank name", [](auto& p) {
             p.operation = Op::createEntity;
             p.entity = WorldModelEntityDraft{"ent-x", PersonalEntityType::place, " \t", {}};
         }, false},
        {"relation id taken", [](auto& p) {
             p.operation = Op::createRelation;
             p.relation = WorldModelRelationDraft{"r1", "entity:self", "x", "ent-lisbon"};
         }, false},
        {"relation to unknown entity", [](auto& p) {
             p.operation = Op::createRelation;
             p.relation = WorldModelRelationDraft{"r2", "entity:self", "x", "ent-nowhere"};
         }, false},
        {"belief about unknown entity", [](auto& p) {
             p.operation = Op::createBelief;
             p.belief = test::beliefDraft("b-new", "ent-nowhere");
         }, false},
        {"supersede without target", [](auto& p) {
             p.operation = Op::supersedeBelief;
             p.targetID.reset();
             p.belief = test::beliefDraft("b-new");
         }, false},
        {"supersede", [](auto& p) {
             p.operation = Op::supersedeBelief;
             p.belief = test::beliefDraft("b-new");
         }, true},
        {"event id taken", [](auto& p) {
             p.operation = Op::createEvent;
             p.event = WorldModelEventDraft{"ev1", PersonalEventType::travel, "Trip", "", test::kNow, std::nullopt, {}};
         }, false},
        {"episode naming a known belief and entity", [&](auto& p) {
             p.operation = Op::createEpisode;
             p.episode = episodeDraft;
         }, true},
        {"episode naming an unknown belief", [&](auto& p) {
             p.operation = Op::createEpisode;
             p.episode = episodeDraft;
             p.episode->beliefIDs.push_back("b-gone");
         }, false},
        {"episode end of a known episode", [](auto& p) {
             p.operation = Op::markEpisodeEnded;
             p.targetID = "ep1";
         }, true},
        {"episode update of a belief id", [](auto& p) { p.operation = Op::updateEpisode; }, false},
    };
    for (const auto& c : cases) {
        auto p = base();
        c.change(p);
        EXPECT_EQ(Consolidator::operationShapeIsValid(p, model), c.valid) << c.name;
    }
}

TEST(ConsolidationValidationTest, DecisionListsEvidenceOnceAscending) {
    auto p = test::proposal("p9", Op::createBelief, {"e2", "e1"});
    p.contradictingEvidenceIDs = {"e1"};
    const auto d = Consolidator::decision(p, WorldModelConsolidationDecisionStatus::rejected, "single-weak-signal");
    EXPECT_EQ(d, (WorldModelConsolidationDecision{"p9", Op::createBelief, WorldModelConsolidationDecisionStatus::rejected,
                                                  "single-weak-signal", {"e1", "e2"}}));
}

}  // namespace
}  // namespace velmora::worldmodel
