#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "worldmodel/consolidation_decision.h"

namespace velmora::worldmodel::PersonalWorldModelConsolidator {

inline constexpr std::size_t kMaximumLearnedSummaries = 4;

// Judges, applies or parks each proposal in order against the model as changed so far, then
// records the run in the checkpoint. Proposals already parked are skipped. Never fails.
PersonalWorldModelConsolidationResult consolidate(const PersonalWorldModel& model,
                                                  const std::vector<WorldModelMutationProposal>& proposals,
                                                  const std::set<std::string>& consideredEvidenceIDs,
                                                  std::string_view modelVersion, Date now,
                                                  const std::set<std::string>& userApprovedProposalIDs = {});

// The user's verdict on a parked proposal: a rejection drops it; a confirmation runs it again as
// user-approved. The verdict then reaches the belief the proposal created or supported; a
// confirmed weakening is not turned back into a confirmation of the weakened belief. An
// identifier that names no parked proposal returns the model unchanged with no decisions.
PersonalWorldModelConsolidationResult applyReviewedProposal(std::string_view proposalID,
                                                            PersonalBeliefUserVerdict verdict,
                                                            const PersonalWorldModel& model,
                                                            std::string_view modelVersion, Date now);

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
