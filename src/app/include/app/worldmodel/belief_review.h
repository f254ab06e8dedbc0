#pragma once
#include <optional>
#include <string>
#include <vector>

#include "worldmodel/consolidation_privacy_explanation.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::app {

// What the profile page's belief review card shows of a world model: the newest current
// beliefs with their explanation, the first parked proposals and what the last run learned.
struct BeliefReview {
    struct Belief {
        std::string id;
        std::string claim;
        // Each section's first items only.
        std::vector<worldmodel::PersonalWorldModelPrivacyExplanation::Section> sections;
        friend bool operator==(const Belief&, const Belief&) = default;
    };
    struct Proposal {
        std::string id;
        std::string headline;
        std::string reason;
        friend bool operator==(const Proposal&, const Proposal&) = default;
    };
    std::vector<Belief> beliefs;
    std::vector<Proposal> proposals;
    std::vector<std::string> learnedLines;  // each "• " and the summary

    // The card has content only when one of the three lists does.
    bool shown() const { return !beliefs.empty() || !proposals.empty() || !learnedLines.empty(); }
    friend bool operator==(const BeliefReview&, const BeliefReview&) = default;
};

inline constexpr std::size_t kReviewedBeliefs = 3;
inline constexpr std::size_t kReviewedProposals = 2;
inline constexpr std::size_t kLearnedLines = 3;
inline constexpr std::size_t kExplanationItems = 3;

// No model: nothing to review.
BeliefReview beliefReview(const worldmodel::PersonalWorldModel* model);
// The belief draft's claim, else the episode's, event's title, the entity's name, else a question.
std::string proposalHeadline(const worldmodel::WorldModelMutationProposal& proposal);

}  // namespace velmora::app
