#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "relationships/messages_records.h"
#include "relationships/replay_records.h"
#include "vault/local_data_vault.h"

namespace velmora::relationships {

// Turns a batch of replay drafts into at most 12 ranked people to review. The vault's local-only
// documents (none without a vault) tell how often each person comes up on this device. It reads
// every document's text: for workers.
class RelationshipPeopleMapBuilder {
public:
    static constexpr std::size_t kMaximumCandidates = 12;

    static std::vector<RelationshipPeopleMapCandidate> candidates(
        const RelationshipReplayBatchResult& batch, const std::vector<MacMessagesConversation>& conversations,
        const std::map<std::int64_t, MacMessagesContactPresentation>& presentations,
        const std::vector<RelationshipPerson>& existingPeople,
        const std::vector<RelationshipMentionCandidate>& mentionCandidates,
        const vault::LocalDataVault* vault, Date now);
};

}  // namespace velmora::relationships
