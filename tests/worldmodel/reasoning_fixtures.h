#pragma once
#include <optional>
#include <string>
#include <vector>

#include "world_model_samples.h"
#include "worldmodel/personal_world_model.h"

// Small builders for the reasoning tests: evidence, entities, beliefs and proposals with
// sensible defaults, so each test states only what it is about.
namespace velmora::worldmodel::test {

inline const Date kNow = at("2025-06-01T12:00:00Z");

inline PersonalEvidence evidence(std::string id, PersonalEvidenceType type = PersonalEvidenceType::sourceRecord,
                                 std::optional<std::string> sourceRecordID = std::nullopt, double confidence = 0.9,
                                 LocalDataVaultSourceKind kind = LocalDataVaultSourceKind::calendar) {
    PersonalEvidence e;
    e.id = std::move(id);
    e.sourceKind = kind;
    e.sourceID = "local-life-calendar";
    e.ingestedAt = at("2025-05-01T00:00:00Z");
    e.evidenceType = type;
    e.content = "Evidence " + e.id;
    e.provenance = {"vault-document", sourceRecordID ? sourceRecordID : std::optional<std::string>("record-" + e.id)};
    e.confidence = confidence;
    return e;
}

inline PersonalEntity entity(std::string id, PersonalEntityType type, std::string name,
                             std::vector<std::string> aliases = {}) {
    return {std::move(id), type, std::move(name), std::move(aliases), at("2025-01-01T00:00:00Z"),
            at("2025-01-01T00:00:00Z"), false, std::nullopt};
}

inline PersonalBelief belief(std::string id, std::string subject = "entity:self",
                             PersonalBeliefStatus status = PersonalBeliefStatus::supported, double confidence = 0.7) {
    PersonalBelief b;
    b.id = std::move(id);
    b.subjectEntityID = std::move(subject);
    b.predicate = "likes";
    b.claim = "Likes hiking";
    b.status = status;
    b.confidence = confidence;
    b.firstObservedAt = b.lastUpdatedAt = at("2025-05-01T00:00:00Z");
    return b;
}

inline LifeEpisode episode(std::string id, LifeEpisodeStatus status = LifeEpisodeStatus::active) {
    LifeEpisode e;
    e.id = std::move(id);
    e.title = "Chapter " + e.id;
    e.summary = "A chapter";
    e.startDate = at("2025-01-01T00:00:00Z");
    e.confidence = 0.6;
    e.status = status;
    return e;
}

inline WorldModelMutationProposal proposal(std::string id, WorldModelMutationOperation operation,
                                           std::vector<std::string> evidenceIDs, double confidence = 0.9) {
    WorldModelMutationProposal p;
    p.id = std::move(id);
    p.operation = operation;
    p.reason = "Seen across several sources";
    p.evidenceIDs = std::move(evidenceIDs);
    p.confidence = confidence;
    p.provenance = {"local-consolidation", "living-world-model-v1", "local-runtime"};
    p.timestamp = at("2025-06-01T11:00:00Z");
    return p;
}

inline WorldModelBeliefDraft beliefDraft(std::string id, std::string subject = "entity:self",
                                         std::string claim = "Likes hiking") {
    return {std::move(id), std::move(subject), "likes", std::move(claim), {}};
}

// A model with the user's own entity, a place and a person, and the given evidence.
inline PersonalWorldModel modelWith(std::vector<PersonalEvidence> records) {
    PersonalWorldModel model = PersonalWorldModel::empty("owner", at("2025-05-01T00:00:00Z"));
    model.evidence = std::move(records);
    model.entities = {entity("entity:self", PersonalEntityType::selfEntity, "Me"),
                      entity("ent-lisbon", PersonalEntityType::place, "Lisbon"),
                      entity("ent-maya", PersonalEntityType::person, "Maya", {"May"})};
    return model;
}

}  // namespace velmora::worldmodel::test
