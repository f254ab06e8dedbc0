#include "worldmodel/personal_evidence.h"

#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

void to_json(nlohmann::ordered_json& out, const PersonalEvidenceProvenance& v) {
    out = nlohmann::ordered_json::object();
    out["adapterID"] = v.adapterID;
    json::putOptional(out, "sourceRecordID", v.sourceRecordID);
}

void from_json(const nlohmann::ordered_json& in, PersonalEvidenceProvenance& v) {
    json::object(in, "provenance");
    v.adapterID = json::requiredString(in, "adapterID");
    v.sourceRecordID = json::optionalString(in, "sourceRecordID");
}

void to_json(nlohmann::ordered_json& out, const PersonalEvidence& v) {
    out = nlohmann::ordered_json::object();
    out["id"] = v.id;
    out["sourceKind"] = std::string(vault::rawValue(v.sourceKind));
    out["sourceID"] = v.sourceID;
    json::putOptional(out, "subjectEntityID", v.subjectEntityID);
    json::putOptionalDate(out, "observedAt", v.observedAt);
    json::putDate(out, "ingestedAt", v.ingestedAt);
    out["evidenceType"] = std::string(rawValue(v.evidenceType));
    out["content"] = v.content;
    if (v.structuredPayload) out["structuredPayload"] = *v.structuredPayload;
    out["provenance"] = v.provenance;
    out["userAuthored"] = v.userAuthored;
    out["containsThirdPartyData"] = v.containsThirdPartyData;
    out["confidence"] = v.confidence;
}

void from_json(const nlohmann::ordered_json& in, PersonalEvidence& v) {
    json::object(in, "evidence");
    v.id = json::requiredString(in, "id");
    const auto kind = vault::sourceKindFromRawValue(json::requiredString(in, "sourceKind"));
    if (!kind) throw WorldModelDecodingError(WorldModelDecodingError::Problem::unknownValue, "sourceKind");
    v.sourceKind = *kind;
    v.sourceID = json::requiredString(in, "sourceID");
    v.subjectEntityID = json::optionalString(in, "subjectEntityID");
    v.observedAt = json::optionalDate(in, "observedAt");
    v.ingestedAt = json::requiredDate(in, "ingestedAt");
    v.evidenceType = json::requiredEnum<PersonalEvidenceType>(in, "evidenceType");
    v.content = json::requiredString(in, "content");
    v.structuredPayload.reset();
    if (const auto* payload = json::optional(in, "structuredPayload")) {
        v.structuredPayload = json::stringMap(*payload, "structuredPayload");
    }
    v.provenance = json::requiredRecord<PersonalEvidenceProvenance>(in, "provenance");
    v.userAuthored = json::requiredBool(in, "userAuthored");
    v.containsThirdPartyData = json::requiredBool(in, "containsThirdPartyData");
    v.confidence = json::requiredNumber(in, "confidence");
}

}  // namespace velmora::worldmodel
