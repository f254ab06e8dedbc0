#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/consolidation_records.h"
#include "worldmodel/entity_relation.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/life_episode.h"
#include "worldmodel/personal_belief.h"
#include "worldmodel/personal_entity.h"
#include "worldmodel/personal_event.h"
#include "worldmodel/personal_evidence.h"
#include "worldmodel/world_model_mutation_proposal.h"

namespace velmora::worldmodel {

// The personal world model of one owner. Equality over every field tells an unchanged model,
// which is then not saved again.
struct PersonalWorldModel {
    static constexpr std::int64_t kSchemaVersion = 1;

    std::int64_t schemaVersion = kSchemaVersion;
    std::string ownerKey;
    std::vector<PersonalEvidence> evidence;
    std::vector<PersonalEntity> entities;
    std::vector<EntityRelation> relations;
    std::vector<PersonalBelief> beliefs;
    std::vector<PersonalEvent> events;
    std::vector<LifeEpisode> episodes;
    Date updatedAt{};
    std::optional<PersonalWorldModelConsolidationCheckpoint> consolidationCheckpoint;
    std::optional<std::vector<WorldModelMutationProposal>> pendingConsolidationProposals;

    // Schema version 1, empty lists, no checkpoint, no pending proposals.
    static PersonalWorldModel empty(std::string ownerKey, Date updatedAt);

    // The beliefs that are current (PersonalBelief::isCurrent), in stored order.
    std::vector<PersonalBelief> currentBeliefs() const;

    // Entities other than the user's own whose name or an alias (of at least two characters)
    // occurs in the text as a whole word, case-insensitively; in model order, each once.
    std::vector<PersonalEntity> entitiesMentioned(std::string_view text) const;

    // The user's verdict on the first belief with that id; an unknown id changes nothing.
    void applyUserVerdict(PersonalBeliefUserVerdict verdict, std::string_view beliefID, Date at);
    // Marks the first belief with that id outdated (confidence at most 0.1); the verdict stays.
    void markBeliefOutdated(std::string_view beliefID, Date at);
    // Links the old belief to its replacement when both exist and differ; otherwise nothing.
    void markSuperseded(std::string_view beliefID, std::string_view byBeliefID, Date at);

    friend bool operator==(const PersonalWorldModel&, const PersonalWorldModel&) = default;
};

// Keys in field order; optional fields that hold nothing are left out. Reading is strict: any
// unreadable nested record makes the whole model unreadable (WorldModelDecodingError).
void to_json(nlohmann::ordered_json& out, const PersonalWorldModel& value);
void from_json(const nlohmann::ordered_json& in, PersonalWorldModel& value);

}  // namespace velmora::worldmodel
