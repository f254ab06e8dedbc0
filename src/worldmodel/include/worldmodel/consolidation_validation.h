#pragma once
#include <set>
#include <string>
#include <string_view>

#include "worldmodel/consolidation_decision.h"
#include "worldmodel/consolidation_policy.h"

namespace velmora::worldmodel::PersonalWorldModelConsolidator {

struct ValidationResult {
    enum class Outcome { accept, review, reject };
    Outcome outcome = Outcome::accept;
    std::string reasonCode;  // empty for accept

    static ValidationResult accept() { return {}; }
    static ValidationResult review(std::string_view code) { return {Outcome::review, std::string(code)}; }
    static ValidationResult reject(std::string_view code) { return {Outcome::reject, std::string(code)}; }
    friend bool operator==(const ValidationResult&, const ValidationResult&) = default;
};

// Judges one proposal against the model as it stands; the first rule that fires decides.
// userApproved switches off every review outcome and the new-evidence requirement.
ValidationResult validate(const WorldModelMutationProposal& proposal, const PersonalWorldModel& model,
                          const std::set<std::string>& consideredEvidenceIDs, bool userApproved);

// The proposal carries what its operation needs and its references resolve in the model.
bool operationShapeIsValid(const WorldModelMutationProposal& proposal, const PersonalWorldModel& model);

// Some entity named by the draft's source or target is a person.
bool relationTouchesPerson(const WorldModelRelationDraft& relation, const PersonalWorldModel& model);

WorldModelConsolidationDecision decision(const WorldModelMutationProposal& proposal,
                                         WorldModelConsolidationDecisionStatus status, std::string_view reasonCode);

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
