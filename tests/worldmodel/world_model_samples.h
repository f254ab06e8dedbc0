#pragma once
#include <chrono>
#include <ostream>
#include <string>

#include "worldmodel/internet_date.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

// Readable failures: records print as their JSON.
template <class T>
    requires requires(const T& v) { nlohmann::ordered_json(v); }
void PrintTo(const T& value, std::ostream* out) {
    *out << nlohmann::ordered_json(value).dump();
}

}  // namespace velmora::worldmodel

namespace velmora::worldmodel::test {

inline Date at(const char* text) { return *parseInternetDate(text); }

inline PersonalWorldDerivation sampleDerivation() {
    return {PersonalWorldDerivation::Source::userReviewedConsolidation, "p-1", "Mentioned twice", {"e1", "e2"},
            "living-world-model-v1", "local-runtime", at("2025-03-14T09:30:00Z")};
}

// A model that uses every field, optional ones included.
inline PersonalWorldModel fullModel(const std::string& owner = "owner@example.com") {
    PersonalWorldModel model = PersonalWorldModel::empty(owner, at("2025-03-15T08:00:00Z"));
    model.evidence.push_back({"e1", LocalDataVaultSourceKind::calendar, "local-life-calendar", "entity:person:ana",
                              at("2025-03-01T10:00:00Z"), at("2025-03-02T10:00:00Z"),
                              PersonalEvidenceType::tolvaInference, "Climbing with Ana on Tuesdays",
                              std::map<std::string, std::string>{{"ancestorEvidenceIDs", "e0,e2"}},
                              {"vault-document", "doc-1"}, false, true, 0.7});
    model.evidence.push_back({"e2", LocalDataVaultSourceKind::profile, "velmora-profile", std::nullopt, std::nullopt,
                              at("2025-03-02T10:00:00Z"), PersonalEvidenceType::userStatement, "I like climbing",
                              std::nullopt, {"vault-document", std::nullopt}, true, false, 1.0});
    model.entities.push_back({"entity:person:ana", PersonalEntityType::person, "Ana", {"Annie"},
                              at("2025-01-01T00:00:00Z"), at("2025-02-01T00:00:00Z"), true, sampleDerivation()});
    model.entities.push_back({std::string(kSelfEntityID), PersonalEntityType::selfEntity, "Me", {},
                              at("2025-01-01T00:00:00Z"), at("2025-01-01T00:00:00Z"), true, std::nullopt});
    model.relations.push_back({"r1", "entity:self", "friend", "entity:person:ana", {"e1"}, 0.6, false,
                               at("2025-03-01T00:00:00Z"), at("2025-03-10T00:00:00Z"), sampleDerivation()});
    model.beliefs.push_back({"b1", "entity:self", "enjoys", "Enjoys climbing", PersonalBeliefStatus::supported, 0.7,
                             {"e1", "e2"}, {}, at("2025-03-01T00:00:00Z"), at("2025-03-10T00:00:00Z"),
                             PersonalBeliefUserVerdict::partlyAccurate, std::string("b0"), std::nullopt,
                             {"hobby"}, sampleDerivation()});
    model.beliefs.push_back({"b2", "entity:person:ana", "works", "Works nights", PersonalBeliefStatus::tentative, 0.3,
                             {}, {"e2"}, at("2025-03-01T00:00:00Z"), at("2025-03-01T00:00:00Z"), std::nullopt,
                             std::nullopt, std::string("b3"), {}, std::nullopt});
    model.events.push_back({"ev1", PersonalEventType::travel, "Lisbon", "A week in Lisbon", at("2025-02-01T00:00:00Z"),
                            at("2025-02-08T00:00:00Z"), {"entity:self"}, {"e2"}, 0.8, true, sampleDerivation()});
    model.episodes.push_back({"ep1", "Training season", "Climbing most weeks", at("2025-01-01T00:00:00Z"),
                              std::nullopt, {"entity:self"}, {"e1"}, {"b1"}, 0.6, false, LifeEpisodeStatus::active,
                              sampleDerivation()});
    model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{
        {"e1"}, at("2025-03-14T09:30:00Z"), "living-world-model-v1", "local-runtime", 1, 3, 1, 1, {"Learned a hobby"}};
    WorldModelMutationProposal proposal;
    proposal.id = "p-2";
    proposal.operation = WorldModelMutationOperation::createBelief;
    proposal.reason = "The calendar repeats weekly";
    proposal.evidenceIDs = {"e1"};
    proposal.confidence = 0.5;
    proposal.requiresUserConfirmation = true;
    proposal.provenance = {"local-consolidation", "living-world-model-v1", "local-runtime"};
    proposal.timestamp = at("2025-03-14T09:30:00Z");
    proposal.belief = WorldModelBeliefDraft{"b9", "entity:person:ana", "climbs", "Ana climbs", {"sport"}};
    proposal.event = WorldModelEventDraft{"ev9", PersonalEventType::milestone, "First lead", "Led a route",
                                          at("2025-03-01T00:00:00Z"), std::nullopt, {}};
    model.pendingConsolidationProposals = std::vector<WorldModelMutationProposal>{proposal};
    return model;
}

}  // namespace velmora::worldmodel::test
