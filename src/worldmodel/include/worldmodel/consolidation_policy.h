#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

// Which evidence may feed consolidation at all.
namespace PersonalWorldModelPrivacyPolicy {
// False for anything wallet-related, the excluded source kinds, and other people's material
// outside the few permitted cases.
bool permitsConsolidationEvidence(const PersonalEvidence& evidence);
}  // namespace PersonalWorldModelPrivacyPolicy

namespace PersonalWorldModelConsolidationPolicy {
// The model's evidence identifiers that no consolidation run has considered yet.
std::set<std::string> newEvidenceIDs(const PersonalWorldModel& model);
}  // namespace PersonalWorldModelConsolidationPolicy

// Validation, application, runs and review of the local model's proposals. Pure functions.
namespace PersonalWorldModelConsolidator {

inline constexpr std::string_view kConsolidatorVersion = "living-world-model-v1";
inline constexpr std::string_view kProposalSource = "local-consolidation";

// Distinct source records among the evidence; records without one count on their own.
std::size_t independentSourceCount(const std::vector<PersonalEvidence>& evidence);
// True when the cited records carry authority beyond the assistant's own inferences.
bool hasIndependentAuthority(const std::vector<PersonalEvidence>& cited);
// True when the proposal's reason or draft texts touch a sensitive subject.
bool isSensitive(const WorldModelMutationProposal& proposal);
// True when the claim reads as a sweeping statement about who someone is.
bool isBroadIdentityClaim(std::string_view claim);

}  // namespace PersonalWorldModelConsolidator
}  // namespace velmora::worldmodel
