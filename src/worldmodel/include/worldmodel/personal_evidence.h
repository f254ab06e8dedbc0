#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "worldmodel/internet_date.h"
#include "vault/local_data_vault_source_kind.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

using vault::LocalDataVaultSourceKind;

enum class PersonalEvidenceType {
    userStatement, userConfirmation, sourceRecord, velmoraDerived, behavioralAggregate, tolvaInference,
    reviewedInterpretation, systemProjection,
};

template <>
struct RawValues<PersonalEvidenceType> {
    static constexpr std::array<std::string_view, 8> names{
        "userStatement", "userConfirmation",   "sourceRecord",           "velmoraDerived",
        "behavioralAggregate", "tolvaInference", "reviewedInterpretation", "systemProjection",
    };
};

// Structured-payload key of inferred evidence: comma-separated ids it was inferred from.
inline constexpr std::string_view kAncestorEvidenceIDsKey = "ancestorEvidenceIDs";

struct PersonalEvidenceProvenance {
    std::string adapterID;                      // the adapter that made the record
    std::optional<std::string> sourceRecordID;  // the source record it was taken from; may be shared

    friend bool operator==(const PersonalEvidenceProvenance&, const PersonalEvidenceProvenance&) = default;
};

// One observation the model rests on. Consolidation never changes evidence.
struct PersonalEvidence {
    std::string id;
    LocalDataVaultSourceKind sourceKind = LocalDataVaultSourceKind::profile;
    std::string sourceID;
    std::optional<std::string> subjectEntityID;
    std::optional<Date> observedAt;
    Date ingestedAt{};
    PersonalEvidenceType evidenceType = PersonalEvidenceType::sourceRecord;
    std::string content;
    std::optional<std::map<std::string, std::string>> structuredPayload;
    PersonalEvidenceProvenance provenance;
    bool userAuthored = false;
    bool containsThirdPartyData = false;
    double confidence = 0;  // 0...1

    friend bool operator==(const PersonalEvidence&, const PersonalEvidence&) = default;
};

void to_json(nlohmann::ordered_json& out, const PersonalEvidenceProvenance& value);
void from_json(const nlohmann::ordered_json& in, PersonalEvidenceProvenance& value);
void to_json(nlohmann::ordered_json& out, const PersonalEvidence& value);
void from_json(const nlohmann::ordered_json& in, PersonalEvidence& value);

}  // namespace velmora::worldmodel
