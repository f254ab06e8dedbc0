#include "relationships/people_context.h"

#include <algorithm>

#include "relationships/people_operations.h"
#include "relationships/value_rules.h"

namespace velmora::relationships {

std::vector<vault::LocalDataVaultDocument> peopleContextDocuments(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people,
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<vault::LocalDataVaultDocument>& vaultDocuments,
    Date now) {
    // The vault is indexed only when someone saved is mentioned.
    static const std::vector<vault::LocalDataVaultDocument> none;
    const bool anyone = !RelationshipPersonContextBuilder::mentionedPeople(content, recentUserContext, people).empty();
    return peopleContextDocuments(content, recentUserContext, people, localSessions, currentMessages,
                                  PeopleVaultIndex(anyone ? vaultDocuments : none), now);
}

std::vector<vault::LocalDataVaultDocument> peopleContextDocuments(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people,
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const PeopleVaultIndex& vaultIndex, Date now) {
    using Builder = RelationshipPersonContextBuilder;
    const auto mentioned = Builder::mentionedPeople(content, recentUserContext, people);
    auto documents = Builder::indexedContextDocuments(mentioned, localSessions, vaultIndex);
    for (const auto& person : mentioned) {
        std::vector<vault::LocalDataVaultDocument> replay;
        for (const auto* d : vaultIndex.replayDocumentsTagged("person-id-" + person.id)) replay.push_back(*d);
        sortNewestFirst(replay);
        if (replay.size() > 3) replay.resize(3);
        documents.insert(documents.end(), replay.begin(), replay.end());
    }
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

bool hasRelationshipReplay(const std::vector<RelationshipPerson>& people, const vault::LocalDataVault* vault) {
    return RelationshipPeopleOperations::relationshipReplaySource(vault) != nullptr || !people.empty();
}

std::string relationshipReplaySummary(const std::vector<RelationshipPerson>& people, const vault::LocalDataVault* vault) {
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
