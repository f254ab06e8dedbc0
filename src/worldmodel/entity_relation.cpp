#include "worldmodel/entity_relation.h"

#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

void to_json(nlohmann::ordered_json& out, const EntityRelation& v) {
    out = nlohmann::ordered_json::object();
    out["id"] = v.id;
    out["sourceEntityID"] = v.sourceEntityID;
    out["relationType"] = v.relationType;
    out["targetEntityID"] = v.targetEntityID;
    out["evidenceIDs"] = v.evidenceIDs;
    out["confidence"] = v.confidence;
    out["userConfirmed"] = v.userConfirmed;
    json::putDate(out, "firstObservedAt", v.firstObservedAt);
    json::putDate(out, "lastObservedAt", v.lastObservedAt);
    json::putOptional(out, "derivation", v.derivation);
}

void from_json(const nlohmann::ordered_json& in, EntityRelation& v) {
    json::object(in, "relation");
    v.id = json::requiredString(in, "id");
    v.sourceEntityID = json::requiredString(in, "sourceEntityID");
    v.relationType = json::requiredString(in, "relationType");
    v.targetEntityID = json::requiredString(in, "targetEntityID");
    v.evidenceIDs = json::requiredStrings(in, "evidenceIDs");
    v.confidence = json::requiredNumber(in, "confidence");
    v.userConfirmed = json::requiredBool(in, "userConfirmed");
    v.firstObservedAt = json::requiredDate(in, "firstObservedAt");
    v.lastObservedAt = json::requiredDate(in, "lastObservedAt");
    v.derivation = json::optionalRecord<PersonalWorldDerivation>(in, "derivation");
}

}  // namespace velmora::worldmodel
