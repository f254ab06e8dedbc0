#include "worldmodel/personal_world_model.h"

#include <algorithm>

#include "unicode_text.h"
#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {
namespace {

PersonalBelief* findBelief(std::vector<PersonalBelief>& beliefs, std::string_view id) {
    const auto it = std::find_if(beliefs.begin(), beliefs.end(), [&](const auto& b) { return b.id == id; });
    return it == beliefs.end() ? nullptr : &*it;
}

bool mentions(std::string_view text, std::string_view term) {
    return text::characterCount(term) >= 2 && text::containsWholeWord(text, term);
}

}  // namespace

PersonalWorldModel PersonalWorldModel::empty(std::string ownerKey, Date updatedAt) {
    PersonalWorldModel model;
    model.ownerKey = std::move(ownerKey);
    model.updatedAt = updatedAt;
    return model;
}

std::vector<PersonalBelief> PersonalWorldModel::currentBeliefs() const {
    std::vector<PersonalBelief> current;
    std::copy_if(beliefs.begin(), beliefs.end(), std::back_inserter(current), [](const auto& b) { return b.isCurrent(); });
    return current;
}

std::vector<PersonalEntity> PersonalWorldModel::entitiesMentioned(std::string_view text) const {
    std::vector<PersonalEntity> found;
    for (const auto& entity : entities) {
        if (entity.type == PersonalEntityType::selfEntity) continue;
        bool hit = mentions(text, entity.canonicalName);
        for (std::size_t i = 0; !hit && i < entity.aliases.size(); ++i) hit = mentions(text, entity.aliases[i]);
        if (hit) found.push_back(entity);
    }
    return found;
}

void PersonalWorldModel::applyUserVerdict(PersonalBeliefUserVerdict verdict, std::string_view beliefID, Date at) {
    PersonalBelief* belief = findBelief(beliefs, beliefID);
    if (!belief) return;
    belief->userVerdict = verdict;
    belief->lastUpdatedAt = at;
    switch (verdict) {
        case PersonalBeliefUserVerdict::accurate:
            belief->status = PersonalBeliefStatus::userConfirmed;
            belief->confidence = std::max(belief->confidence, 0.95);
            break;
        case PersonalBeliefUserVerdict::partlyAccurate:
            belief->status = PersonalBeliefStatus::supported;
            belief->confidence = std::clamp(belief->confidence, 0.55, 0.8);
            break;
        case PersonalBeliefUserVerdict::unsure:
            belief->status =
                belief->evidenceForIDs.empty() ? PersonalBeliefStatus::tentative : PersonalBeliefStatus::supported;
            break;
        case PersonalBeliefUserVerdict::inaccurate:
        case PersonalBeliefUserVerdict::notForMe:
            belief->status = PersonalBeliefStatus::disputed;
            belief->confidence = std::min(belief->confidence, 0.15);
            break;
    }
    updatedAt = at;
}

void PersonalWorldModel::markBeliefOutdated(std::string_view beliefID, Date at) {
    PersonalBelief* belief = findBelief(beliefs, beliefID);
    if (!belief) return;
    belief->status = PersonalBeliefStatus::outdated;
    belief->confidence = std::min(belief->confidence, 0.1);
    belief->lastUpdatedAt = at;
    updatedAt = at;
}

void PersonalWorldModel::markSuperseded(std::string_view beliefID, std::string_view byBeliefID, Date at) {
    PersonalBelief* old = findBelief(beliefs, beliefID);
    PersonalBelief* replacement = findBelief(beliefs, byBeliefID);
    if (!old || !replacement || old == replacement) return;
    old->status = PersonalBeliefStatus::superseded;
    old->supersededByBeliefID = std::string(byBeliefID);
    old->lastUpdatedAt = at;
    replacement->supersedesBeliefID = std::string(beliefID);
    replacement->lastUpdatedAt = at;
    updatedAt = at;
}

void to_json(nlohmann::ordered_json& out, const PersonalWorldModel& v) {
    out = nlohmann::ordered_json::object();
    out["schemaVersion"] = v.schemaVersion;
    out["ownerKey"] = v.ownerKey;
    out["evidence"] = v.evidence;
    out["entities"] = v.entities;
    out["relations"] = v.relations;
    out["beliefs"] = v.beliefs;
    out["events"] = v.events;
    out["episodes"] = v.episodes;
    json::putDate(out, "updatedAt", v.updatedAt);
    json::putOptional(out, "consolidationCheckpoint", v.consolidationCheckpoint);
    json::putOptional(out, "pendingConsolidationProposals", v.pendingConsolidationProposals);
}

void from_json(const nlohmann::ordered_json& in, PersonalWorldModel& v) {
    json::object(in, "worldModel");
    v.schemaVersion = json::requiredInteger(in, "schemaVersion");
    v.ownerKey = json::requiredString(in, "ownerKey");
    v.evidence = json::records<PersonalEvidence>(json::required(in, "evidence"), "evidence");
    v.entities = json::records<PersonalEntity>(json::required(in, "entities"), "entities");
    v.relations = json::records<EntityRelation>(json::required(in, "relations"), "relations");
    v.beliefs = json::records<PersonalBelief>(json::required(in, "beliefs"), "beliefs");
    v.events = json::records<PersonalEvent>(json::required(in, "events"), "events");
    v.episodes = json::records<LifeEpisode>(json::required(in, "episodes"), "episodes");
    v.updatedAt = json::requiredDate(in, "updatedAt");
    v.consolidationCheckpoint =
        json::optionalRecord<PersonalWorldModelConsolidationCheckpoint>(in, "consolidationCheckpoint");
    v.pendingConsolidationProposals.reset();
    if (const auto* pending = json::optional(in, "pendingConsolidationProposals")) {
        v.pendingConsolidationProposals =
            json::records<WorldModelMutationProposal>(*pending, "pendingConsolidationProposals");
    }
}

}  // namespace velmora::worldmodel
