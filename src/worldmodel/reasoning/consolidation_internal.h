#pragma once
#include <optional>
#include <set>
#include <string>

#include "evidence_index.h"
#include "worldmodel/consolidation_validation.h"

// The consolidator's steps with the run's evidence index built once instead of per proposal.
namespace velmora::worldmodel::PersonalWorldModelConsolidator {

ValidationResult validate(const WorldModelMutationProposal& proposal, const PersonalWorldModel& model,
                          const EvidenceIndex& evidence, const std::set<std::string>& consideredEvidenceIDs,
                          bool userApproved);

std::optional<std::string> apply(const WorldModelMutationProposal& proposal, PersonalWorldModel& model,
                                 const EvidenceIndex& evidence, std::string_view modelVersion, bool userApproved,
                                 Date now);

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
