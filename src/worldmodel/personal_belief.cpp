#include "worldmodel/personal_belief.h"

#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

bool PersonalBelief::isCurrent() const {
    if (status == PersonalBeliefStatus::outdated || status == PersonalBeliefStatus::superseded) return false;
    return userVerdict != PersonalBeliefUserVerdict::inaccurate && userVerdict != PersonalBeliefUserVerdict::notForMe;
}

void to_json(nlohmann::ordered_json& out, const PersonalBelief& v) {
    out = nlohmann::ordered_json::object();
    out["id"] = v.id;
    out["subjectEntityID"] = v.subjectEntityID;
    out["predicate"] = v.predicate;
    out["claim"] = v.claim;
    out["status"] = std::string(rawValue(v.status));
    out["confidence"] = v.confidence;
    out["evidenceForIDs"] = v.evidenceForIDs;
    out["evidenceAgainstIDs"] = v.evidenceAgainstIDs;
    json::putDate(out, "firstObservedAt", v.firstObservedAt);
    json::putDate(out, "lastUpdatedAt", v.lastUpdatedAt);
    json::putOptionalEnum(out, "userVerdict", v.userVerdict);
    json::putOptional(out, "supersedesBeliefID", v.supersedesBeliefID);
    json::putOptional(out, "supersededByBeliefID", v.supersededByBeliefID);
    out["contextTags"] = v.contextTags;
    json::putOptional(out, "derivation", v.derivation);
}

void from_json(const nlohmann::ordered_json& in, PersonalBelief& v) {
    json::object(in, "belief");
    v.id = json::requiredString(in, "id");
    v.subjectEntityID = json::requiredString(in, "subjectEntityID");
    v.predicate = json::requiredString(in, "predicate");
    v.claim = json::requiredString(in, "claim");
    v.status = json::requiredEnum<PersonalBeliefStatus>(in, "status");
    v.confidence = json::requiredNumber(in, "confidence");
    v.evidenceForIDs = json::requiredStrings(in, "evidenceForIDs");
    v.evidenceAgainstIDs = json::requiredStrings(in, "evidenceAgainstIDs");
    v.firstObservedAt = json::requiredDate(in, "firstObservedAt");
    v.lastUpdatedAt = json::requiredDate(in, "lastUpdatedAt");
    v.userVerdict = json::optionalEnum<PersonalBeliefUserVerdict>(in, "userVerdict");
    v.supersedesBeliefID = json::optionalString(in, "supersedesBeliefID");
    v.supersededByBeliefID = json::optionalString(in, "supersededByBeliefID");
    v.contextTags = json::requiredStrings(in, "contextTags");
    v.derivation = json::optionalRecord<PersonalWorldDerivation>(in, "derivation");
}

}  // namespace velmora::worldmodel
