#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/internet_date.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

// Stamped on a record that consolidation created or changed. Every key is required.
struct PersonalWorldDerivation {
    enum class Source { localConsolidation, userReviewedConsolidation };

    Source source = Source::localConsolidation;
    std::string proposalID;
    std::string reason;
    std::vector<std::string> evidenceIDs;
    std::string consolidatorVersion;
    std::string modelVersion;
    Date createdAt{};

    friend bool operator==(const PersonalWorldDerivation&, const PersonalWorldDerivation&) = default;
};

template <>
struct RawValues<PersonalWorldDerivation::Source> {
    static constexpr std::array<std::string_view, 2> names{"localConsolidation", "userReviewedConsolidation"};
};

// What consolidation has considered and learned so far; one per model. Every key is required.
struct PersonalWorldModelConsolidationCheckpoint {
    std::vector<std::string> consideredEvidenceIDs;
    Date lastConsolidatedAt{};
    std::string consolidatorVersion;
    std::string modelVersion;
    std::int64_t worldModelSchemaVersion = 1;
    std::int64_t acceptedProposalCount = 0;
    std::int64_t rejectedProposalCount = 0;
    std::int64_t pendingReviewCount = 0;
    std::vector<std::string> latestLearnedSummaries;

    friend bool operator==(const PersonalWorldModelConsolidationCheckpoint&,
                           const PersonalWorldModelConsolidationCheckpoint&) = default;
};

void to_json(nlohmann::ordered_json& out, const PersonalWorldDerivation& value);
void from_json(const nlohmann::ordered_json& in, PersonalWorldDerivation& value);
void to_json(nlohmann::ordered_json& out, const PersonalWorldModelConsolidationCheckpoint& value);
void from_json(const nlohmann::ordered_json& in, PersonalWorldModelConsolidationCheckpoint& value);

}  // namespace velmora::worldmodel
