#include "relationships/people_context.h"

#include "relationships/people_operations.h"

namespace velmora::relationships {

std::vector<vault::LocalDataVaultDocument> peopleContextDocuments(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people,
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<vault::LocalDataVaultDocument>& vaultDocuments,
    Date now) {
    using Builder = RelationshipPersonContextBuilder;
    auto documents =
        Builder::contextDocuments(Builder::mentionedPeople(content, recentUserContext, people), localSessions, vaultDocuments);
    const auto candidates = Builder::mentionCandidates(localSessions, currentMessages, people, now);
    const auto named = Builder::contextDocuments(Builder::mentionedCandidates(content, recentUserContext, candidates));
    documents.insert(documents.end(), named.begin(), named.end());
    return documents;
}

std::vector<RelationshipMentionCandidate> relationshipMentionCandidates(
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<RelationshipPerson>& people, Date now) {
    auto out = RelationshipPersonContextBuilder::mentionCandidates(localSessions, currentMessages, people, now);
    if (out.size() > 16) out.resize(16);
    return out;
}

bool hasRelationshipReplay(const std::vector<RelationshipPerson>& people, const std::optional<vault::LocalDataVault>& vault) {
    return RelationshipPeopleOperations::relationshipReplaySource(vault) != nullptr || !people.empty();
}

std::string relationshipReplaySummary(const std::vector<RelationshipPerson>& people,
                                      const std::optional<vault::LocalDataVault>& vault) {
    const auto* source = RelationshipPeopleOperations::relationshipReplaySource(vault);
    if (!people.empty()) {
        const int documents = source ? source->documentCount : 0;
        return std::to_string(people.size()) + " saved " + (people.size() == 1 ? "person" : "people") + " \u2022 " +
               std::to_string(documents) + " approved insight" + text::pluralS(documents);
    }
    if (source) return source->summary;
    return "No people or Messages insights saved. Raw message text is never retained in the vault.";
}

}  // namespace velmora::relationships
