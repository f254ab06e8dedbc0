#include "worldmodel/consolidation_run.h"

#include <algorithm>

#include "consolidation_internal.h"
#include "reasoning_text.h"

namespace velmora::worldmodel {

std::size_t PersonalWorldModelConsolidationResult::appliedCount() const {
    return static_cast<std::size_t>(std::count_if(decisions.begin(), decisions.end(), [](const auto& d) {
        return d.status == WorldModelConsolidationDecisionStatus::applied;
    }));
}

std::size_t PersonalWorldModelConsolidationResult::pendingReviewCount() const {
    return static_cast<std::size_t>(std::count_if(decisions.begin(), decisions.end(), [](const auto& d) {
        return d.status == WorldModelConsolidationDecisionStatus::pendingReview;
    }));
}

namespace PersonalWorldModelConsolidator {
namespace {

using Status = WorldModelConsolidationDecisionStatus;
using Op = WorldModelMutationOperation;

PersonalWorldModelConsolidationCheckpoint nextCheckpoint(const PersonalWorldModel& working,
                                                         const std::set<std::string>& considered,
                                                         const std::vector<WorldModelConsolidationDecision>& decisions,
                                                         std::size_t pendingCount,
                                                         const std::vector<std::string>& learned,
                                                         std::string_view modelVersion, Date now) {
    const auto& previous = working.consolidationCheckpoint;
    std::set<std::string> ids(considered.begin(), considered.end());
    if (previous) ids.insert(previous->consideredEvidenceIDs.begin(), previous->consideredEvidenceIDs.end());
    std::set<std::string_view> held;
    for (const auto& e : working.evidence) held.insert(e.id);

    PersonalWorldModelConsolidationCheckpoint checkpoint;
    for (const auto& id : ids) {
        if (held.count(id)) checkpoint.consideredEvidenceIDs.push_back(id);
    }
    checkpoint.lastConsolidatedAt = now;
    checkpoint.consolidatorVersion = std::string(kConsolidatorVersion);
    checkpoint.modelVersion = std::string(modelVersion);
    checkpoint.worldModelSchemaVersion = PersonalWorldModel::kSchemaVersion;
    const auto count = [&](Status s) {
        return static_cast<std::int64_t>(
            std::count_if(decisions.begin(), decisions.end(), [&](const auto& d) { return d.status == s; }));
    };
    checkpoint.acceptedProposalCount = (previous ? previous->acceptedProposalCount : 0) + count(Status::applied);
    checkpoint.rejectedProposalCount = (previous ? previous->rejectedProposalCount : 0) + count(Status::rejected);
    checkpoint.pendingReviewCount = static_cast<std::int64_t>(pendingCount);
    checkpoint.latestLearnedSummaries.assign(learned.begin(),
                                             learned.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(learned.size(), kMaximumLearnedSummaries)));
    return checkpoint;
}

// The belief the user's verdict on a confirmed proposal is about, if any.
std::optional<std::string> verdictTarget(const WorldModelMutationProposal& p) {
    switch (p.operation) {
        case Op::createBelief:
        case Op::supersedeBelief: return p.belief ? std::optional(p.belief->id) : std::nullopt;
        case Op::strengthenBelief:
        case Op::attachSupportingEvidence: return p.targetID;
        default:
            // A confirmed weakening already carries the user's read; a verdict on the weakened
            // belief would undo it. Other operations do not name a belief.
            return std::nullopt;
    }
}

void setPendingCount(PersonalWorldModel& model) {
    if (!model.consolidationCheckpoint) return;
    model.consolidationCheckpoint->pendingReviewCount =
        model.pendingConsolidationProposals ? static_cast<std::int64_t>(model.pendingConsolidationProposals->size()) : 0;
}

}  // namespace

PersonalWorldModelConsolidationResult consolidate(const PersonalWorldModel& model,
                                                  const std::vector<WorldModelMutationProposal>& proposals,
                                                  const std::set<std::string>& considered, std::string_view modelVersion,
                                                  Date now, const std::set<std::string>& approvedIDs) {
    PersonalWorldModelConsolidationResult result{model, {}};
    PersonalWorldModel& working = result.model;
    std::vector<std::string> learned;
    std::vector<WorldModelMutationProposal> pending = model.pendingConsolidationProposals.value_or(
        std::vector<WorldModelMutationProposal>{});
    std::set<std::string> parked;
    for (const auto& p : pending) parked.insert(p.id);
    // Evidence never changes during a run, so one index serves every proposal.
    const EvidenceIndex index(working.evidence);

    for (const auto& p : proposals) {
        if (parked.count(p.id)) continue;
        const bool approved = approvedIDs.count(p.id) > 0;
        const auto verdict = validate(p, working, index, considered, approved);
        switch (verdict.outcome) {
            case ValidationResult::Outcome::reject:
                result.decisions.push_back(decision(p, Status::rejected, verdict.reasonCode));
                break;
            case ValidationResult::Outcome::review:
                pending.push_back(p);
                result.decisions.push_back(decision(p, Status::pendingReview, verdict.reasonCode));
                break;
            case ValidationResult::Outcome::accept:
                if (auto summary = apply(p, working, index, modelVersion, approved, now)) {
                    learned.push_back(std::move(*summary));
                    result.decisions.push_back(decision(p, Status::applied, consolidation_reason::kPolicyValidated));
                } else {
                    result.decisions.push_back(decision(p, Status::rejected, consolidation_reason::kTargetMismatch));
                }
                break;
        }
    }

    const std::size_t pendingCount = pending.size();
    if (pending.empty()) {
        working.pendingConsolidationProposals.reset();
    } else {
        working.pendingConsolidationProposals = std::move(pending);
    }
    working.consolidationCheckpoint =
        nextCheckpoint(working, considered, result.decisions, pendingCount, learned, modelVersion, now);
    if (!(working == model)) working.updatedAt = now;
    return result;
}

PersonalWorldModelConsolidationResult applyReviewedProposal(std::string_view proposalID, PersonalBeliefUserVerdict verdict,
                                                            const PersonalWorldModel& model,
                                                            std::string_view modelVersion, Date now) {
    if (!model.pendingConsolidationProposals) return {model, {}};
    const auto& parked = *model.pendingConsolidationProposals;
    const auto found = std::find_if(parked.begin(), parked.end(), [&](const auto& p) { return p.id == proposalID; });
    if (found == parked.end()) return {model, {}};
    const WorldModelMutationProposal proposal = *found;

    PersonalWorldModel working = model;
    auto& remaining = *working.pendingConsolidationProposals;
    remaining.erase(std::remove_if(remaining.begin(), remaining.end(), [&](const auto& p) { return p.id == proposalID; }),
                    remaining.end());

    if (verdict == PersonalBeliefUserVerdict::inaccurate || verdict == PersonalBeliefUserVerdict::notForMe) {
        setPendingCount(working);
        return {std::move(working), {decision(proposal, Status::rejected, consolidation_reason::kUserRejected)}};
    }

    std::set<std::string> considered(proposal.evidenceIDs.begin(), proposal.evidenceIDs.end());
    considered.insert(proposal.contradictingEvidenceIDs.begin(), proposal.contradictingEvidenceIDs.end());
    auto result = consolidate(working, {proposal}, considered, modelVersion, now, {proposal.id});
    if (const auto target = verdictTarget(proposal)) {
        result.model.applyUserVerdict(verdict, *target, now);
    }
    setPendingCount(result.model);
    return result;
}

}  // namespace PersonalWorldModelConsolidator
}  // namespace velmora::worldmodel
