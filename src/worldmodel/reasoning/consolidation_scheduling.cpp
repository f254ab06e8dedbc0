#include "worldmodel/consolidation_scheduling.h"

#include <algorithm>
#include <cmath>

#include "reasoning_text.h"
#include "worldmodel/consolidation_policy.h"
#include "worldmodel/consolidation_run.h"

namespace velmora::worldmodel {

using Trigger = PersonalWorldModelConsolidationTrigger;
namespace scheduling = consolidation_scheduling;

bool isUserRequested(Trigger trigger) { return trigger == Trigger::explicitDevelopmentAction; }

bool isExemptFromSmallBatchRule(Trigger trigger) {
    return trigger == Trigger::userCorrection || trigger == Trigger::explicitDevelopmentAction;
}

bool canStartBackgroundWork(const BackgroundWorkState& s, bool userRequested) {
    constexpr double kMinimumFreeBytes = 4e9;
    if (!userRequested && !s.allowsAutomaticBackgroundWork) return false;
    if (s.isSendingMessage || s.isBenchmarkingLocalModel || s.isGeneratingLocalImage || s.isImportingLocalPhotos ||
        s.isImportingLocalChatGPTData || s.isImportingLocalDiscordData || s.isConsolidatingPersonalWorldModel) {
        return false;
    }
    if (!text::trimmed(s.draft).empty()) return false;
    if (!std::isfinite(s.freeStorageBytes) || s.freeStorageBytes < kMinimumFreeBytes) return false;
    return s.thermalState < BackgroundWorkState::ThermalState::serious && !s.lowPowerMode;
}

std::optional<ConsolidationRunTicket> consolidationGate(Trigger trigger, const WorldModelFacetState& state, Date now) {
    if (!state.canStartBackgroundWork || !state.canStartBackgroundWork(isUserRequested(trigger))) return std::nullopt;
    if (!state.privateWorkspaceLoadAllowed || state.hasPrivateMemoryNotice) return std::nullopt;
    if (!state.personalWorldModel || !state.localModelAvailable) return std::nullopt;
    const PersonalWorldModel& snapshot = *state.personalWorldModel;
    auto fresh = PersonalWorldModelConsolidationPolicy::newEvidenceIDs(snapshot);
    if (fresh.empty()) return std::nullopt;
    if (fresh.size() <= 2 && !isExemptFromSmallBatchRule(trigger)) {
        const auto& checkpoint = snapshot.consolidationCheckpoint;
        if (!checkpoint || now - checkpoint->lastConsolidatedAt < scheduling::kSmallBatchSpacing) return std::nullopt;
    }
    return ConsolidationRunTicket{trigger, snapshot, std::move(fresh)};
}

bool consolidationAnswerApplies(const ConsolidationRunTicket& ticket, bool cancelled, const WorldModelFacetState& current) {
    return !cancelled && current.privateWorkspaceLoadAllowed && !current.hasPrivateMemoryNotice &&
           current.personalWorldModel && current.personalWorldModel->ownerKey == ticket.snapshot.ownerKey;
}

std::optional<PersonalWorldModelConsolidationResult> consolidatedAnswer(
    const ConsolidationRunTicket& ticket, const std::vector<WorldModelMutationProposal>& proposals,
    const PersonalWorldModel& latest, std::string_view modelVersion, Date now) {
    auto result = PersonalWorldModelConsolidator::consolidate(latest, proposals, ticket.newEvidenceIDs, modelVersion, now);
    if (result.model == latest) return std::nullopt;
    return result;
}

ConsolidationAnswerOutcome consolidationAnswer(const ConsolidationRunTicket& ticket,
                                               const std::vector<WorldModelMutationProposal>& proposals, bool cancelled,
                                               const WorldModelFacetState& current, std::string_view modelVersion,
                                               Date now) {
    using Action = ConsolidationAnswerOutcome::Action;
    if (!consolidationAnswerApplies(ticket, cancelled, current)) return {};
    auto result = consolidatedAnswer(ticket, proposals, *current.personalWorldModel, modelVersion, now);
    if (!result) return {Action::keepModel, std::nullopt, std::nullopt};
    auto message = consolidationOutcomeMessage(*result);
    return {Action::save, std::move(result), std::move(message)};
}

std::optional<std::string> consolidationOutcomeMessage(const PersonalWorldModelConsolidationResult& result) {
    if (result.appliedCount() > 0) return std::string(scheduling::kAppliedMessage);
    if (result.pendingReviewCount() > 0) return std::string(scheduling::kParkedMessage);
    return std::nullopt;
}

std::string reviewOutcomeMessage(PersonalBeliefUserVerdict verdict) {
    return std::string(verdict == PersonalBeliefUserVerdict::accurate ? scheduling::kReviewKeptMessage
                                                                      : scheduling::kReviewCorrectedMessage);
}

PersonalWorldModel withBeliefVerdict(PersonalWorldModel model, PersonalBeliefUserVerdict verdict,
                                     std::string_view beliefID, Date now) {
    model.applyUserVerdict(verdict, beliefID, now);
    return model;
}

PersonalWorldModel withBeliefMarkedOutdated(PersonalWorldModel model, std::string_view beliefID, Date now) {
    model.markBeliefOutdated(beliefID, now);
    return model;
}

PersonalWorldModel forgettingBeliefInterpretation(PersonalWorldModel model, std::string_view beliefID, Date now) {
    auto& beliefs = model.beliefs;
    const auto kept = std::remove_if(beliefs.begin(), beliefs.end(), [&](const auto& b) { return b.id == beliefID; });
    if (kept == beliefs.end()) return model;
    beliefs.erase(kept, beliefs.end());
    for (auto& episode : model.episodes) {
        auto& ids = episode.beliefIDs;
        ids.erase(std::remove(ids.begin(), ids.end(), beliefID), ids.end());
    }
    model.updatedAt = now;
    return model;
}

PersonalWorldModel refreshPersonalWorldModel(const PersonalWorldModelStore& store, const std::string& ownerKey,
                                             const std::function<PersonalWorldModel(const PersonalWorldModel&)>& merge,
                                             Date now) {
    const auto stored = store.load(ownerKey);
    const PersonalWorldModel base = stored ? *stored : PersonalWorldModel::empty(ownerKey, now);
    PersonalWorldModel merged = merge(base);
    if (!(merged == base)) store.save(merged);
    return merged;
}

}  // namespace velmora::worldmodel
