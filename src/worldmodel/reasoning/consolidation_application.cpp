#include "worldmodel/consolidation_application.h"

#include <algorithm>

#include "consolidation_internal.h"
#include "reasoning_text.h"

namespace velmora::worldmodel::PersonalWorldModelConsolidator {
namespace {

using Op = WorldModelMutationOperation;

template <class Records>
auto findByID(Records& records, const std::optional<std::string>& id) -> decltype(&records.front()) {
    if (!id) return nullptr;
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == *id; });
    return it == records.end() ? nullptr : &*it;
}

double weightedSum(const std::vector<PersonalEvidence>& records) {
    double sum = 0;
    for (const auto& e : records) sum += evidenceWeight(e.evidenceType) * e.confidence;
    return sum;
}

std::string learnedSummary(const WorldModelMutationProposal& p) {
    switch (p.operation) {
        case Op::createEntity:
            return "Tolva connected a recurring " + std::string(rawValue(p.entity->type)) + " in your world.";
        case Op::addAlias: return "Tolva linked another name to something already in your world.";
        case Op::createRelation: return "Tolva connected two parts of your world.";
        case Op::createBelief: return "Tolva noticed a tentative recurring theme.";
        case Op::supersedeBelief:
            return "Tolva revised an older read because your newer evidence points somewhere different.";
        case Op::strengthenBelief:
        case Op::attachSupportingEvidence:
            return "Tolva found more support for an existing read while keeping it provisional.";
        case Op::weakenBelief:
        case Op::attachContradictingEvidence: return "Tolva weakened an older read after noticing meaningful contradiction.";
        case Op::createEvent: return "Tolva noticed a meaningful change rather than another isolated record.";
        case Op::updateEpisode: return "Tolva updated a life chapter with newer evidence.";
        case Op::createEpisode: return "Tolva connected several signals into a possible life chapter.";
        case Op::markEpisodeEnded: return "Tolva noticed that an older chapter may have ended.";
    }
    return {};
}

// Everything but the belief lists' status and confidence may change on a superseded belief:
// reviving it would show the old and the replacing read side by side as current.
bool keepsStanding(const PersonalBelief& belief, bool mayOverrideConfirmation) {
    if (belief.status == PersonalBeliefStatus::superseded) return true;
    return belief.status == PersonalBeliefStatus::userConfirmed && !mayOverrideConfirmation;
}

}  // namespace

double evidenceWeight(PersonalEvidenceType type) {
    switch (type) {
        case PersonalEvidenceType::userStatement: return 0.88;
        case PersonalEvidenceType::userConfirmation: return 1.0;
        case PersonalEvidenceType::sourceRecord: return 0.92;
        case PersonalEvidenceType::velmoraDerived: return 0.56;
        case PersonalEvidenceType::behavioralAggregate: return 0.72;
        case PersonalEvidenceType::tolvaInference: return 0.28;
        case PersonalEvidenceType::reviewedInterpretation: return 0.68;
        case PersonalEvidenceType::systemProjection: return 0.56;
    }
    return 0;
}

double calibratedConfidence(double proposed, const std::vector<PersonalEvidence>& supports,
                            const std::vector<PersonalEvidence>& contradictions) {
    const double support = weightedSum(supports);
    const double contradiction = weightedSum(contradictions);
    double score = 0.35;
    if (support != 0) score = support + contradiction >= 0.01 ? support / (support + contradiction) : support / 0.01;
    double strongest = 0.4;
    if (!supports.empty()) {
        strongest = 0;
        for (const auto& e : supports) strongest = std::max(strongest, evidenceWeight(e.evidenceType));
    }
    const double result = std::min(0.5 * (score + strongest), proposed);
    // std::max/min keep a NaN proposal from escaping the bounds.
    return std::min(std::max(result, 0.05), 0.92);
}

std::optional<std::string> apply(const WorldModelMutationProposal& p, PersonalWorldModel& m,
                                 std::string_view modelVersion, bool approved, Date now) {
    return apply(p, m, EvidenceIndex(m.evidence), modelVersion, approved, now);
}

std::optional<std::string> apply(const WorldModelMutationProposal& p, PersonalWorldModel& m, const EvidenceIndex& index,
                                 std::string_view modelVersion, bool approved, Date now) {
    const PersonalWorldDerivation derivation{
        approved ? PersonalWorldDerivation::Source::userReviewedConsolidation
                 : PersonalWorldDerivation::Source::localConsolidation,
        p.id,
        p.reason,
        text::sortedUnion(p.evidenceIDs, p.contradictingEvidenceIDs),
        std::string(kConsolidatorVersion),
        std::string(modelVersion),
        now};
    const double calibrated =
        calibratedConfidence(p.confidence, index.resolve(p.evidenceIDs), index.resolve(p.contradictingEvidenceIDs));

    switch (p.operation) {
        case Op::createEntity: {
            if (!p.entity) return std::nullopt;
            m.entities.push_back({p.entity->id, p.entity->type, text::trimmed(p.entity->canonicalName),
                                  PersonalEntity::normalizedAliases(p.entity->aliases, p.entity->canonicalName), now, now,
                                  approved, derivation});
            break;
        }
        case Op::addAlias: {
            auto* target = findByID(m.entities, p.targetID);
            if (!p.entity || !target) return std::nullopt;
            target->aliases = text::sortedUnion(target->aliases, p.entity->aliases);
            target->updatedAt = now;
            target->derivation = derivation;
            break;
        }
        case Op::createRelation: {
            if (!p.relation) return std::nullopt;
            m.relations.push_back({p.relation->id, p.relation->sourceEntityID, p.relation->relationType,
                                   p.relation->targetEntityID, p.evidenceIDs, calibrated, approved, now, now, derivation});
            break;
        }
        case Op::createBelief:
        case Op::supersedeBelief: {
            if (!p.belief) return std::nullopt;
            PersonalBelief belief;
            belief.id = p.belief->id;
            belief.subjectEntityID = p.belief->subjectEntityID;
            belief.predicate = p.belief->predicate;
            belief.claim = p.belief->claim;
            belief.contextTags = p.belief->contextTags;
            belief.status = approved             ? PersonalBeliefStatus::userConfirmed
                            : calibrated >= 0.67 ? PersonalBeliefStatus::supported
                                                 : PersonalBeliefStatus::tentative;
            belief.confidence = approved ? std::max(calibrated, 0.95) : calibrated;
            belief.evidenceForIDs = text::sortedUnique(p.evidenceIDs);
            belief.evidenceAgainstIDs = text::sortedUnique(p.contradictingEvidenceIDs);
            belief.firstObservedAt = belief.lastUpdatedAt = now;
            belief.userVerdict = approved ? PersonalBeliefUserVerdict::accurate : PersonalBeliefUserVerdict::unsure;
            if (p.operation == Op::supersedeBelief) belief.supersedesBeliefID = p.targetID;
            belief.derivation = derivation;
            const std::string newID = belief.id;
            m.beliefs.push_back(std::move(belief));
            if (p.operation == Op::supersedeBelief && p.targetID) m.markSuperseded(*p.targetID, newID, now);
            break;
        }
        case Op::strengthenBelief:
        case Op::attachSupportingEvidence: {
            auto* target = findByID(m.beliefs, p.targetID);
            if (!target) return std::nullopt;
            target->evidenceForIDs = text::sortedUnion(target->evidenceForIDs, p.evidenceIDs);
            target->evidenceAgainstIDs = text::sortedUnion(target->evidenceAgainstIDs, p.contradictingEvidenceIDs);
            if (!keepsStanding(*target, false)) {
                const double cap = target->evidenceAgainstIDs.empty() ? 0.78 : 0.72;
                target->confidence = std::max(target->confidence, std::min(calibrated, cap));
                target->status = target->confidence >= 0.6 ? PersonalBeliefStatus::supported : PersonalBeliefStatus::tentative;
            }
            target->lastUpdatedAt = now;
            target->derivation = derivation;
            break;
        }
        case Op::weakenBelief:
        case Op::attachContradictingEvidence: {
            auto* target = findByID(m.beliefs, p.targetID);
            if (!target) return std::nullopt;
            const auto& ids = p.contradictingEvidenceIDs.empty() ? p.evidenceIDs : p.contradictingEvidenceIDs;
            target->evidenceAgainstIDs = text::sortedUnion(target->evidenceAgainstIDs, ids);
            if (!keepsStanding(*target, approved)) {
                target->confidence = std::max(0.05, std::min(calibrated, target->confidence - 0.18));
                target->status = target->confidence <= 0.2 ? PersonalBeliefStatus::outdated : PersonalBeliefStatus::disputed;
            }
            target->lastUpdatedAt = now;
            target->derivation = derivation;
            break;
        }
        case Op::createEvent: {
            if (!p.event) return std::nullopt;
            m.events.push_back({p.event->id, p.event->type, p.event->title, p.event->summary, p.event->occurredAt,
                                p.event->endDate, p.event->entityIDs, text::sortedUnique(p.evidenceIDs), calibrated,
                                approved, derivation});
            break;
        }
        case Op::updateEpisode: {
            auto* target = findByID(m.episodes, p.targetID);
            if (!target) return std::nullopt;
            if (p.episode) {
                target->title = p.episode->title;
                target->summary = p.episode->summary;
                target->endDate = p.episode->endDate;
                target->entityIDs = text::sortedUnion(target->entityIDs, p.episode->entityIDs);
                target->beliefIDs = text::sortedUnion(target->beliefIDs, p.episode->beliefIDs);
                target->status = p.episode->status;
            }
            target->evidenceIDs = text::sortedUnion(target->evidenceIDs, p.evidenceIDs);
            target->confidence = calibrated;
            target->derivation = derivation;
            break;
        }
        case Op::createEpisode: {
            if (!p.episode) return std::nullopt;
            m.episodes.push_back({p.episode->id, p.episode->title, p.episode->summary, p.episode->startDate,
                                  p.episode->endDate, p.episode->entityIDs, text::sortedUnique(p.evidenceIDs),
                                  p.episode->beliefIDs, calibrated, approved, p.episode->status, derivation});
            break;
        }
        case Op::markEpisodeEnded: {
            auto* target = findByID(m.episodes, p.targetID);
            if (!target) return std::nullopt;
            target->status = LifeEpisodeStatus::ended;
            target->endDate = p.episode && p.episode->endDate ? *p.episode->endDate : now;
            target->evidenceIDs = text::sortedUnion(target->evidenceIDs, p.evidenceIDs);
            target->derivation = derivation;
            break;
        }
    }
    return learnedSummary(p);
}

}  // namespace velmora::worldmodel::PersonalWorldModelConsolidator
