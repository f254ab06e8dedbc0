#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/internet_date.h"
#include "worldmodel/life_episode.h"
#include "worldmodel/personal_entity.h"
#include "worldmodel/personal_event.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

// A change the local model proposes; parked ones are stored with the world model.
enum class WorldModelMutationOperation {
    createEntity, addAlias, createRelation, createBelief, strengthenBelief, weakenBelief, supersedeBelief,
    attachSupportingEvidence, attachContradictingEvidence, createEvent, updateEpisode, createEpisode,
    markEpisodeEnded,
};

template <>
struct RawValues<WorldModelMutationOperation> {
    static constexpr std::array<std::string_view, 13> names{
        "createEntity",     "addAlias",      "createRelation",          "createBelief",
        "strengthenBelief", "weakenBelief",  "supersedeBelief",         "attachSupportingEvidence",
        "attachContradictingEvidence", "createEvent", "updateEpisode", "createEpisode",
        "markEpisodeEnded",
    };
};

struct WorldModelMutationProvenance {
    std::string source;
    std::string consolidatorVersion;
    std::string modelVersion;
    friend bool operator==(const WorldModelMutationProvenance&, const WorldModelMutationProvenance&) = default;
};

struct WorldModelEntityDraft {
    std::string id;
    PersonalEntityType type = PersonalEntityType::person;
    std::string canonicalName;
    std::vector<std::string> aliases;
    friend bool operator==(const WorldModelEntityDraft&, const WorldModelEntityDraft&) = default;
};

struct WorldModelRelationDraft {
    std::string id;
    std::string sourceEntityID;
    std::string relationType;
    std::string targetEntityID;
    friend bool operator==(const WorldModelRelationDraft&, const WorldModelRelationDraft&) = default;
};

struct WorldModelBeliefDraft {
    std::string id;
    std::string subjectEntityID;
    std::string predicate;
    std::string claim;
    std::vector<std::string> contextTags;
    friend bool operator==(const WorldModelBeliefDraft&, const WorldModelBeliefDraft&) = default;
};

struct WorldModelEventDraft {
    std::string id;
    PersonalEventType type = PersonalEventType::other;
    std::string title;
    std::string summary;
    Date occurredAt{};
    std::optional<Date> endDate;
    std::vector<std::string> entityIDs;
    friend bool operator==(const WorldModelEventDraft&, const WorldModelEventDraft&) = default;
};

struct WorldModelEpisodeDraft {
    std::string id;
    std::string title;
    std::string summary;
    Date startDate{};
    std::optional<Date> endDate;
    std::vector<std::string> entityIDs;
    std::vector<std::string> beliefIDs;
    LifeEpisodeStatus status = LifeEpisodeStatus::uncertain;
    friend bool operator==(const WorldModelEpisodeDraft&, const WorldModelEpisodeDraft&) = default;
};

struct WorldModelMutationProposal {
    std::string id;
    WorldModelMutationOperation operation = WorldModelMutationOperation::createEntity;
    std::optional<std::string> targetID;
    std::string reason;
    std::vector<std::string> evidenceIDs;
    std::vector<std::string> contradictingEvidenceIDs;
    double confidence = 0;
    bool requiresUserConfirmation = false;
    WorldModelMutationProvenance provenance;
    Date timestamp{};
    std::optional<WorldModelEntityDraft> entity;
    std::optional<WorldModelRelationDraft> relation;
    std::optional<WorldModelBeliefDraft> belief;
    std::optional<WorldModelEventDraft> event;
    std::optional<WorldModelEpisodeDraft> episode;

    friend bool operator==(const WorldModelMutationProposal&, const WorldModelMutationProposal&) = default;
};

void to_json(nlohmann::ordered_json& out, const WorldModelMutationProvenance& value);
void from_json(const nlohmann::ordered_json& in, WorldModelMutationProvenance& value);
void to_json(nlohmann::ordered_json& out, const WorldModelEntityDraft& value);
void from_json(const nlohmann::ordered_json& in, WorldModelEntityDraft& value);
void to_json(nlohmann::ordered_json& out, const WorldModelRelationDraft& value);
void from_json(const nlohmann::ordered_json& in, WorldModelRelationDraft& value);
void to_json(nlohmann::ordered_json& out, const WorldModelBeliefDraft& value);
void from_json(const nlohmann::ordered_json& in, WorldModelBeliefDraft& value);
void to_json(nlohmann::ordered_json& out, const WorldModelEventDraft& value);
void from_json(const nlohmann::ordered_json& in, WorldModelEventDraft& value);
void to_json(nlohmann::ordered_json& out, const WorldModelEpisodeDraft& value);
void from_json(const nlohmann::ordered_json& in, WorldModelEpisodeDraft& value);
void to_json(nlohmann::ordered_json& out, const WorldModelMutationProposal& value);
void from_json(const nlohmann::ordered_json& in, WorldModelMutationProposal& value);

}  // namespace velmora::worldmodel
