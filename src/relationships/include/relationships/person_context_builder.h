#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/chat_message.h"
#include "relationships/relationship_person.h"
#include "relationships/replay_records.h"
#include "storage/local_conversation_session.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships {

class PeopleVaultIndex;

// The context documents a reply may read about the people a message names. Built afresh
// for every reply, never stored.
class RelationshipPersonContextBuilder {
public:
    // One document per person, in the given order.
    static std::vector<vault::LocalDataVaultDocument> contextDocuments(
        const std::vector<RelationshipPerson>& people, const std::vector<storage::LocalConversationSession>& localSessions,
        const std::vector<vault::LocalDataVaultDocument>& vaultDocuments);
    // The same over an index of the vault's documents made beforehand.
    static std::vector<vault::LocalDataVaultDocument> indexedContextDocuments(
        const std::vector<RelationshipPerson>& people, const std::vector<storage::LocalConversationSession>& localSessions,
        const PeopleVaultIndex& vaultIndex);

    // The saved people named in content + "\n" + recentUserContext, in the given order.
    static std::vector<RelationshipPerson> mentionedPeople(std::string_view content, std::string_view recentUserContext,
                                                           const std::vector<RelationshipPerson>& people);

    // Tentative names from the user's own local messages, most mentioned first.
    static std::vector<RelationshipMentionCandidate> mentionCandidates(
        const std::vector<storage::LocalConversationSession>& localSessions,
        const std::vector<records::ChatBubble>& currentMessages, const std::vector<RelationshipPerson>& excluding,
        Date now);

    // The candidates named in content + "\n" + recentUserContext (literal, ignoring case and
    // diacritics), in the given order.
    static std::vector<RelationshipMentionCandidate> mentionedCandidates(
        std::string_view content, std::string_view recentUserContext,
        const std::vector<RelationshipMentionCandidate>& candidates);

    static std::vector<vault::LocalDataVaultDocument> contextDocuments(
        const std::vector<RelationshipMentionCandidate>& candidates);

    // Names the five name patterns find in a text, without case-insensitive repeats.
    static std::vector<std::string> extractedNames(std::string_view text);
    // The first capitalised name, else the first; upper-cased first letter when it has none.
    static std::string displayName(const std::vector<std::string>& names);
    // Lower-cased, every non letter or number a "-", runs of "-" as one.
    static std::string safeIdentifier(std::string_view name);
    static bool isNameStopWord(std::string_view lowercasedWord);
};

// The label a confirmed role shows ("Past relationship", "Friend", ...); empty for unconfirmed.
std::string roleLabel(RelationshipRole role);

}  // namespace velmora::relationships
