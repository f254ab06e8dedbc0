#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel::PersonalWorldModelConsolidator {

// How much each kind of evidence counts when a proposal's confidence is calibrated.
double evidenceWeight(PersonalEvidenceType type);

// The model's own confidence weighed against the cited evidence, kept within 0.05...0.92.
double calibratedConfidence(double proposed, const std::vector<PersonalEvidence>& supports,
                            const std::vector<PersonalEvidence>& contradictions);

// Applies an accepted proposal to the model in place, stamping what it creates or changes
// with a derivation record. Returns the learned summary, or nothing (and no change) when the
// proposal lacks the draft or target its operation needs. A superseded belief keeps its status
// and confidence: only its evidence lists, time and derivation change.
std::optional<std::string> apply(const WorldModelMutationProposal& proposal, PersonalWorldModel& model,
                                 std::string_view modelVersion, bool userApproved, Date now);

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
