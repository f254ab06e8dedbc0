#include "app/worldmodel/belief_review.h"

#include <algorithm>

namespace velmora::app {

std::string proposalHeadline(const worldmodel::WorldModelMutationProposal& proposal) {
    if (proposal.belief) return proposal.belief->claim;
    if (proposal.episode) return proposal.episode->title;
    if (proposal.event) return proposal.event->title;
    if (proposal.entity) return proposal.entity->canonicalName;
    return "Tolva found a connection that needs your read.";
}

BeliefReview beliefReview(const worldmodel::PersonalWorldModel* model) {
    BeliefReview review;
    if (!model) return review;

    auto beliefs = model->currentBeliefs();
    // Stable, so beliefs of the same moment keep their stored order.
    std::stable_sort(beliefs.begin(), beliefs.end(),
                     [](const auto& a, const auto& b) { return a.lastUpdatedAt > b.lastUpdatedAt; });
    if (beliefs.size() > kReviewedBeliefs) beliefs.resize(kReviewedBeliefs);
    for (const auto& belief : beliefs) {
        auto sections = worldmodel::PersonalWorldModelPrivacyExplanation::sections(belief, *model);
        for (auto& section : sections) {
            if (section.items.size() > kExplanationItems) section.items.resize(kExplanationItems);
        }
        review.beliefs.push_back({belief.id, belief.claim, std::move(sections)});
    }

    if (model->pendingConsolidationProposals) {
        const auto& pending = *model->pendingConsolidationProposals;
        for (std::size_t i = 0; i < pending.size() && i < kReviewedProposals; ++i) {
            review.proposals.push_back({pending[i].id, proposalHeadline(pending[i]), pending[i].reason});
        }
    }

    if (model->consolidationCheckpoint) {
        const auto& learned = model->consolidationCheckpoint->latestLearnedSummaries;
        for (std::size_t i = 0; i < learned.size() && i < kLearnedLines; ++i) {
            review.learnedLines.push_back("\u2022 " + learned[i]);
        }
    }
    return review;
}

}  // namespace velmora::app
