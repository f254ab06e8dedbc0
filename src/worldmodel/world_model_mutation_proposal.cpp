#include "worldmodel/world_model_mutation_proposal.h"

#include "dated_fields.h"

namespace velmora::worldmodel {

using Json = nlohmann::ordered_json;

void to_json(Json& out, const WorldModelMutationProvenance& v) {
    out = Json::object();
    out["source"] = v.source;
    out["consolidatorVersion"] = v.consolidatorVersion;
    out["modelVersion"] = v.modelVersion;
}

void from_json(const Json& in, WorldModelMutationProvenance& v) {
    json::object(in, "provenance");
    v.source = json::requiredString(in, "source");
    v.consolidatorVersion = json::requiredString(in, "consolidatorVersion");
    v.modelVersion = json::requiredString(in, "modelVersion");
}

void to_json(Json& out, const WorldModelEntityDraft& v) {
    out = Json::object();
    out["id"] = v.id;
    out["type"] = std::string(rawValue(v.type));
    out["canonicalName"] = v.canonicalName;
    out["aliases"] = v.aliases;
}

void from_json(const Json& in, WorldModelEntityDraft& v) {
    json::object(in, "entity");
    v.id = json::requiredString(in, "id");
    v.type = json::requiredEnum<PersonalEntityType>(in, "type");
    v.canonicalName = json::requiredString(in, "canonicalName");
    v.aliases = json::requiredStrings(in, "aliases");
}

void to_json(Json& out, const WorldModelRelationDraft& v) {
    out = Json::object();
    out["id"] = v.id;
    out["sourceEntityID"] = v.sourceEntityID;
    out["relationType"] = v.relationType;
    out["targetEntityID"] = v.targetEntityID;
}

void from_json(const Json& in, WorldModelRelationDraft& v) {
    json::object(in, "relation");
    v.id = json::requiredString(in, "id");
    v.sourceEntityID = json::requiredString(in, "sourceEntityID");
    v.relationType = json::requiredString(in, "relationType");
    v.targetEntityID = json::requiredString(in, "targetEntityID");
}

void to_json(Json& out, const WorldModelBeliefDraft& v) {
    out = Json::object();
    out["id"] = v.id;
    out["subjectEntityID"] = v.subjectEntityID;
    out["predicate"] = v.predicate;
    out["claim"] = v.claim;
    out["contextTags"] = v.contextTags;
}

void from_json(const Json& in, WorldModelBeliefDraft& v) {
    json::object(in, "belief");
    v.id = json::requiredString(in, "id");
    v.subjectEntityID = json::requiredString(in, "subjectEntityID");
    v.predicate = json::requiredString(in, "predicate");
    v.claim = json::requiredString(in, "claim");
    v.contextTags = json::requiredStrings(in, "contextTags");
}

void to_json(Json& out, const WorldModelEventDraft& v) {
    out = Json::object();
    json::putEventHead(out, v);
}

void from_json(const Json& in, WorldModelEventDraft& v) {
    json::object(in, "event");
    json::readEventHead(in, v);
}

void to_json(Json& out, const WorldModelEpisodeDraft& v) {
    out = Json::object();
    json::putEpisodeHead(out, v);
    out["beliefIDs"] = v.beliefIDs;
    out["status"] = std::string(rawValue(v.status));
}

void from_json(const Json& in, WorldModelEpisodeDraft& v) {
    json::object(in, "episode");
    json::readEpisodeHead(in, v);
    v.beliefIDs = json::requiredStrings(in, "beliefIDs");
    v.status = json::requiredEnum<LifeEpisodeStatus>(in, "status");
}

void to_json(Json& out, const WorldModelMutationProposal& v) {
    out = Json::object();
    out["id"] = v.id;
    out["operation"] = std::string(rawValue(v.operation));
    json::putOptional(out, "targetID", v.targetID);
    out["reason"] = v.reason;
    out["evidenceIDs"] = v.evidenceIDs;
    out["contradictingEvidenceIDs"] = v.contradictingEvidenceIDs;
    out["confidence"] = v.confidence;
    out["requiresUserConfirmation"] = v.requiresUserConfirmation;
    out["provenance"] = v.provenance;
    json::putDate(out, "timestamp", v.timestamp);
    json::putOptional(out, "entity", v.entity);
    json::putOptional(out, "relation", v.relation);
    json::putOptional(out, "belief", v.belief);
    json::putOptional(out, "event", v.event);
    json::putOptional(out, "episode", v.episode);
}

void from_json(const Json& in, WorldModelMutationProposal& v) {
    json::object(in, "proposal");
    v.id = json::requiredString(in, "id");
    v.operation = json::requiredEnum<WorldModelMutationOperation>(in, "operation");
    v.targetID = json::optionalString(in, "targetID");
    v.reason = json::requiredString(in, "reason");
    v.evidenceIDs = json::requiredStrings(in, "evidenceIDs");
    v.contradictingEvidenceIDs = json::requiredStrings(in, "contradictingEvidenceIDs");
    v.confidence = json::requiredNumber(in, "confidence");
    v.requiresUserConfirmation = json::requiredBool(in, "requiresUserConfirmation");
    v.provenance = json::requiredRecord<WorldModelMutationProvenance>(in, "provenance");
    v.timestamp = json::requiredDate(in, "timestamp");
    v.entity = json::optionalRecord<WorldModelEntityDraft>(in, "entity");
    v.relation = json::optionalRecord<WorldModelRelationDraft>(in, "relation");
    v.belief = json::optionalRecord<WorldModelBeliefDraft>(in, "belief");
    v.event = json::optionalRecord<WorldModelEventDraft>(in, "event");
    v.episode = json::optionalRecord<WorldModelEpisodeDraft>(in, "episode");
}

}  // namespace velmora::worldmodel
