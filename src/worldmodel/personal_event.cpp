#include "worldmodel/personal_event.h"

#include "dated_fields.h"

namespace velmora::worldmodel {

void to_json(nlohmann::ordered_json& out, const PersonalEvent& v) {
    out = nlohmann::ordered_json::object();
    json::putEventHead(out, v);
    out["evidenceIDs"] = v.evidenceIDs;
    out["confidence"] = v.confidence;
    out["userConfirmed"] = v.userConfirmed;
    json::putOptional(out, "derivation", v.derivation);
}

void from_json(const nlohmann::ordered_json& in, PersonalEvent& v) {
    json::object(in, "event");
    json::readEventHead(in, v);
    v.evidenceIDs = json::requiredStrings(in, "evidenceIDs");
    v.confidence = json::requiredNumber(in, "confidence");
    v.userConfirmed = json::requiredBool(in, "userConfirmed");
    v.derivation = json::optionalRecord<PersonalWorldDerivation>(in, "derivation");
}

}  // namespace velmora::worldmodel
