#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "worldmodel/personal_world_model.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

enum class WorldModelConsolidationDecisionStatus { applied, pendingReview, rejected };

template <>
struct RawValues<WorldModelConsolidationDecisionStatus> {
    static constexpr std::array<std::string_view, 3> names{"applied", "pendingReview", "rejected"};
};

// What happened to one proposal; an in-memory result, never stored.
struct WorldModelConsolidationDecision {
    std::string proposalID;
    WorldModelMutationOperation operation = WorldModelMutationOperation::createEntity;
    WorldModelConsolidationDecisionStatus status = WorldModelConsolidationDecisionStatus::rejected;
    std::string reasonCode;
    std::vector<std::string> evidenceIDs;  // supporting and contradicting, unique, ascending

    friend bool operator==(const WorldModelConsolidationDecision&, const WorldModelConsolidationDecision&) = default;
};

// The model after a run or a review, with one decision per proposal handled.
struct PersonalWorldModelConsolidationResult {
    PersonalWorldModel model;
    std::vector<WorldModelConsolidationDecision> decisions;

    std::size_t appliedCount() const;
    // Proposals parked by this run (not those parked earlier).
    std::size_t pendingReviewCount() const;

    friend bool operator==(const PersonalWorldModelConsolidationResult&,
                           const PersonalWorldModelConsolidationResult&) = default;
};

namespace consolidation_reason {
inline constexpr std::string_view kMalformedMetadata = "malformed-metadata";
inline constexpr std::string_view kInventedOrMissingEvidence = "invented-or-missing-evidence-id";
inline constexpr std::string_view kNoNewEvidence = "no-new-evidence-dependency";
inline constexpr std::string_view kExcludedEvidenceDomain = "excluded-evidence-domain";
inline constexpr std::string_view kCircularInference = "circular-tolva-inference";
inline constexpr std::string_view kRequestedConfirmation = "proposal-requested-user-confirmation";
inline constexpr std::string_view kPersonIdentity = "person-identity-is-confirmation-first";
inline constexpr std::string_view kPersonRelation = "person-relation-requires-review";
inline constexpr std::string_view kSensitiveInterpretation = "sensitive-interpretation-requires-review";
inline constexpr std::string_view kUserConfirmedBelief = "user-confirmed-belief-cannot-be-silently-overturned";
inline constexpr std::string_view kBroadClaim = "broad-claim-needs-three-independent-signals";
inline constexpr std::string_view kSingleWeakSignal = "single-weak-signal";
inline constexpr std::string_view kEpisodeEvidence = "episode-needs-clustered-evidence";
inline constexpr std::string_view kEntityEvidence = "entity-needs-repeated-evidence";
inline constexpr std::string_view kShapeInvalid = "operation-shape-invalid";
inline constexpr std::string_view kPolicyValidated = "policy-validated";
inline constexpr std::string_view kTargetMismatch = "operation-target-mismatch";
inline constexpr std::string_view kUserRejected = "user-rejected";
}  // namespace consolidation_reason

}  // namespace velmora::worldmodel
