#include "worldmodel/consolidation_records.h"

#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

void to_json(nlohmann::ordered_json& out, const PersonalWorldDerivation& v) {
    out = nlohmann::ordered_json::object();
    out["source"] = std::string(rawValue(v.source));
    out["proposalID"] = v.proposalID;
    out["reason"] = v.reason;
    out["evidenceIDs"] = v.evidenceIDs;
    out["consolidatorVersion"] = v.consolidatorVersion;
    out["modelVersion"] = v.modelVersion;
    json::putDate(out, "createdAt", v.createdAt);
}

void from_json(const nlohmann::ordered_json& in, PersonalWorldDerivation& v) {
    json::object(in, "derivation");
    v.source = json::requiredEnum<PersonalWorldDerivation::Source>(in, "source");
    v.proposalID = json::requiredString(in, "proposalID");
    v.reason = json::requiredString(in, "reason");
    v.evidenceIDs = json::requiredStrings(in, "evidenceIDs");
    v.consolidatorVersion = json::requiredString(in, "consolidatorVersion");
    v.modelVersion = json::requiredString(in, "modelVersion");
    v.createdAt = json::requiredDate(in, "createdAt");
}

void to_json(nlohmann::ordered_json& out, const PersonalWorldModelConsolidationCheckpoint& v) {
    out = nlohmann::ordered_json::object();
    out["consideredEvidenceIDs"] = v.consideredEvidenceIDs;
    json::putDate(out, "lastConsolidatedAt", v.lastConsolidatedAt);
    out["consolidatorVersion"] = v.consolidatorVersion;
    out["modelVersion"] = v.modelVersion;
    out["worldModelSchemaVersion"] = v.worldModelSchemaVersion;
    out["acceptedProposalCount"] = v.acceptedProposalCount;
    out["rejectedProposalCount"] = v.rejectedProposalCount;
    out["pendingReviewCount"] = v.pendingReviewCount;
    out["latestLearnedSummaries"] = v.latestLearnedSummaries;
}

void from_json(const nlohmann::ordered_json& in, PersonalWorldModelConsolidationCheckpoint& v) {
    json::object(in, "consolidationCheckpoint");
    v.consideredEvidenceIDs = json::requiredStrings(in, "consideredEvidenceIDs");
    v.lastConsolidatedAt = json::requiredDate(in, "lastConsolidatedAt");
    v.consolidatorVersion = json::requiredString(in, "consolidatorVersion");
    v.modelVersion = json::requiredString(in, "modelVersion");
    v.worldModelSchemaVersion = json::requiredInteger(in, "worldModelSchemaVersion");
    v.acceptedProposalCount = json::requiredInteger(in, "acceptedProposalCount");
    v.rejectedProposalCount = json::requiredInteger(in, "rejectedProposalCount");
    v.pendingReviewCount = json::requiredInteger(in, "pendingReviewCount");
    v.latestLearnedSummaries = json::requiredStrings(in, "latestLearnedSummaries");
}

}  // namespace velmora::worldmodel
