#pragma once
#include <optional>
#include <string>
#include <vector>

#include "relationships/people_vault_index.h"
#include "relationships/person_context_builder.h"
#include "vault/local_data_vault.h"

// What the conversation and the people views ask of the saved people, in one place.
namespace velmora::relationships {

// The documents a reply about this message may read: one per saved person the message or
// the recent user context names, then the three newest approved documents of each such
// person, then one per tentative name it names. Built afresh.
std::vector<vault::LocalDataVaultDocument> peopleContextDocuments(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people,
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<vault::LocalDataVaultDocument>& vaultDocuments,
    Date now);
// The same over an index of the vault made when the vault last changed.
std::vector<vault::LocalDataVaultDocument> peopleContextDocuments(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people,
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const PeopleVaultIndex& vaultIndex, Date now);

// At most 16 tentative names for the people views.
std::vector<RelationshipMentionCandidate> relationshipMentionCandidates(
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<RelationshipPerson>& people, Date now);

// Whether anything of the replay is saved: a relationship-replay source or a saved person.
bool hasRelationshipReplay(const std::vector<RelationshipPerson>& people, const vault::LocalDataVault* vault);
inline bool hasRelationshipReplay(const std::vector<RelationshipPerson>& people,
                                  const std::optional<vault::LocalDataVault>& vault) {
    return hasRelationshipReplay(people, vault ? &*vault : nullptr);
}
// The state line of the saved insights ("1 saved person • 3 approved insights").
std::string relationshipReplaySummary(const std::vector<RelationshipPerson>& people, const vault::LocalDataVault* vault);
inline std::string relationshipReplaySummary(const std::vector<RelationshipPerson>& people,
                                             const std::optional<vault::LocalDataVault>& vault) {
    return relationshipReplaySummary(people, vault ? &*vault : nullptr);
}

}  // namespace velmora::relationships
