#include "worldmodel/consolidation_validation.h"

#include <algorithm>
#include <cmath>

#include "consolidation_internal.h"
#include "reasoning_text.h"

namespace velmora::worldmodel::PersonalWorldModelConsolidator {
namespace {

using Op = WorldModelMutationOperation;

template <class Records>
auto findByID(const Records& records, std::string_view id) -> decltype(&records.front()) {
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == id; });
    return it == records.end() ? nullptr : &*it;
}

template <class Records>
bool names(const Records& records, const std::optional<std::string>& id) {
    return id && findByID(records, *id) != nullptr;
}

template <class Records>
bool namesAll(const Records& records, const std::vector<std::string>& ids) {
    return std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return findByID(records, id) != nullptr; });
}

bool metadataIsAcceptable(const WorldModelMutationProposal& p) {
    if (text::trimmed(p.id).empty()) return false;
    // Cheap bounds first: a character takes at least one byte and at most a few dozen.
    if (p.reason.size() < 8) return false;
    const auto length = text::characterCount(p.reason);
    if (length < 8 || length > 600) return false;
    if (!std::isfinite(p.confidence) || p.confidence < 0 || p.confidence > 1) return false;
    return p.provenance.source == kProposalSource;
}

bool hasUserVoice(const std::vector<PersonalEvidence>& records) {
    return std::any_of(records.begin(), records.end(), [](const auto& e) {
        return e.evidenceType == PersonalEvidenceType::userStatement ||
               e.evidenceType == PersonalEvidenceType::userConfirmation;
    });
}

std::vector<PersonalEvidence> directRecords(const std::vector<PersonalEvidence>& records) {
    std::vector<PersonalEvidence> direct;
    std::copy_if(records.begin(), records.end(), std::back_inserter(direct),
                 [](const auto& e) { return e.evidenceType != PersonalEvidenceType::tolvaInference; });
    return direct;
}

}  // namespace

bool relationTouchesPerson(const WorldModelRelationDraft& relation, const PersonalWorldModel& model) {
    return std::any_of(model.entities.begin(), model.entities.end(), [&](const PersonalEntity& e) {
        return (e.id == relation.sourceEntityID || e.id == relation.targetEntityID) &&
               e.type == PersonalEntityType::person;
    });
}

bool operationShapeIsValid(const WorldModelMutationProposal& p, const PersonalWorldModel& m) {
    switch (p.operation) {
        case Op::createEntity:
            return p.entity && !findByID(m.entities, p.entity->id) && !text::trimmed(p.entity->canonicalName).empty();
        case Op::addAlias: {
            if (!p.entity || !p.targetID) return false;
            const auto* target = findByID(m.entities, *p.targetID);
            return target && target->id == p.entity->id && target->type == p.entity->type;
        }
        case Op::createRelation:
            return p.relation && !findByID(m.relations, p.relation->id) &&
                   findByID(m.entities, p.relation->sourceEntityID) && findByID(m.entities, p.relation->targetEntityID);
        case Op::createBelief:
            return p.belief && !findByID(m.beliefs, p.belief->id) && findByID(m.entities, p.belief->subjectEntityID);
        case Op::supersedeBelief:
            return p.belief && names(m.beliefs, p.targetID) && !findByID(m.beliefs, p.belief->id) &&
                   findByID(m.entities, p.belief->subjectEntityID);
        case Op::strengthenBelief:
        case Op::weakenBelief:
        case Op::attachSupportingEvidence:
        case Op::attachContradictingEvidence: return names(m.beliefs, p.targetID);
        case Op::createEvent:
            return p.event && !findByID(m.events, p.event->id) && namesAll(m.entities, p.event->entityIDs);
        case Op::updateEpisode:
        case Op::markEpisodeEnded: return names(m.episodes, p.targetID);
        case Op::createEpisode:
            return p.episode && !findByID(m.episodes, p.episode->id) && namesAll(m.entities, p.episode->entityIDs) &&
                   namesAll(m.beliefs, p.episode->beliefIDs);
    }
    return false;
}

WorldModelConsolidationDecision decision(const WorldModelMutationProposal& p,
                                         WorldModelConsolidationDecisionStatus status, std::string_view reasonCode) {
    return {p.id, p.operation, status, std::string(reasonCode), text::sortedUnion(p.evidenceIDs, p.contradictingEvidenceIDs)};
}

ValidationResult validate(const WorldModelMutationProposal& p, const PersonalWorldModel& model,
                          const std::set<std::string>& considered, bool approved) {
    return validate(p, model, EvidenceIndex(model.evidence), considered, approved);
}

ValidationResult validate(const WorldModelMutationProposal& p, const PersonalWorldModel& model,
                          const EvidenceIndex& index, const std::set<std::string>& considered, bool approved) {
    namespace reason = consolidation_reason;
    if (!metadataIsAcceptable(p)) return ValidationResult::reject(reason::kMalformedMetadata);

    const std::vector<std::string> cited = text::sortedUnion(p.evidenceIDs, p.contradictingEvidenceIDs);
    if (cited.empty()) return ValidationResult::reject(reason::kInventedOrMissingEvidence);
    std::vector<PersonalEvidence> evidence;
    for (const auto& id : cited) {
        const auto* record = index.find(id);
        if (!record) return ValidationResult::reject(reason::kInventedOrMissingEvidence);
        evidence.push_back(*record);
    }
    const bool dependsOnNew = std::any_of(cited.begin(), cited.end(), [&](const auto& id) { return considered.count(id) > 0; });
    if (!dependsOnNew && !approved) return ValidationResult::reject(reason::kNoNewEvidence);
    if (!std::all_of(evidence.begin(), evidence.end(), PersonalWorldModelPrivacyPolicy::permitsConsolidationEvidence)) {
        return ValidationResult::reject(reason::kExcludedEvidenceDomain);
    }
    if (!hasIndependentAuthority(evidence)) return ValidationResult::reject(reason::kCircularInference);

    if (!approved) {
        if (p.requiresUserConfirmation) return ValidationResult::review(reason::kRequestedConfirmation);
        if (p.entity && p.entity->type == PersonalEntityType::person) return ValidationResult::review(reason::kPersonIdentity);
        if (p.operation == Op::addAlias && p.targetID) {
            const auto* target = findByID(model.entities, *p.targetID);
            if (target && target->type == PersonalEntityType::person) return ValidationResult::review(reason::kPersonIdentity);
        }
        if (p.relation && relationTouchesPerson(*p.relation, model)) return ValidationResult::review(reason::kPersonRelation);
        if (isSensitive(p)) return ValidationResult::review(reason::kSensitiveInterpretation);
        if (p.targetID && (p.operation == Op::weakenBelief || p.operation == Op::supersedeBelief)) {
            const auto* target = findByID(model.beliefs, *p.targetID);
            if (target && target->status == PersonalBeliefStatus::userConfirmed) {
                return ValidationResult::review(reason::kUserConfirmedBelief);
            }
        }
    }

    const auto direct = directRecords(evidence);
    if (p.operation == Op::createBelief || p.operation == Op::strengthenBelief) {
        const bool broad = isBroadIdentityClaim(p.belief ? std::string_view(p.belief->claim) : std::string_view());
        const auto sources = independentSourceCount(direct);
        if (broad && sources <= 2) return ValidationResult::reject(reason::kBroadClaim);
        if (!broad && sources <= 1 && !hasUserVoice(direct)) return ValidationResult::reject(reason::kSingleWeakSignal);
    } else if (p.operation == Op::createEpisode) {
        if (!hasUserVoice(direct) && independentSourceCount(direct) <= 1) {
            return ValidationResult::reject(reason::kEpisodeEvidence);
        }
    } else if (p.operation == Op::createEntity && p.entity && p.entity->type != PersonalEntityType::person) {
        const bool confirmed = std::any_of(evidence.begin(), evidence.end(), [](const auto& e) {
            return e.evidenceType == PersonalEvidenceType::userConfirmation;
        });
        if (independentSourceCount(evidence) <= 1 && !confirmed) return ValidationResult::reject(reason::kEntityEvidence);
    }

    if (!operationShapeIsValid(p, model)) return ValidationResult::reject(reason::kShapeInvalid);
    return ValidationResult::accept();
}

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
