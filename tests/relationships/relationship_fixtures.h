#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "relationships/relationship_person.h"
#include "relationships/replay_records.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships::test {

// 2024-01-01T00:00:00Z plus whole days.
inline Date day(int n) {
    return Date(std::chrono::seconds(1704067200)) + std::chrono::hours(24 * n);
}

inline RelationshipPerson person(std::string id, std::string name, std::vector<std::string> aliases = {},
                                 Date updatedAt = day(0), RelationshipRole role = RelationshipRole::unconfirmed,
                                 std::int64_t conversation = 1) {
    return RelationshipPerson::make(std::move(id), name, aliases, conversation, {}, std::nullopt, false, {}, role,
                                    std::nullopt, day(0), updatedAt);
}

inline vault::LocalDataVaultDocument document(std::string id, vault::LocalDataVaultSourceKind kind, std::string title,
                                              std::string preview, std::string body = {},
                                              std::optional<Date> updatedAt = std::nullopt,
                                              std::vector<std::string> tags = {}) {
    vault::LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = "source-" + d.id;
    d.sourceKind = kind;
    d.sourceTitle = std::string(vault::LocalDataVaultSourceKind{} == kind ? "Profile" : "Source");
    d.title = std::move(title);
    d.preview = std::move(preview);
    d.body = std::move(body);
    d.tags = std::move(tags);
    d.updatedAt = updatedAt;
    return d;
}

// A replay draft of one conversation with one insight of each kind given.
inline RelationshipReplayDraft draftFor(std::int64_t conversation, std::vector<RelationshipReplayInsightKind> kinds) {
    RelationshipReplayDraft d;
    d.id = "DRAFT-" + std::to_string(conversation);
    d.conversationID = conversation;
    d.localConversationTitle = "Thread";
    d.window = RelationshipReplayWindow::allTime;
    d.analyzedSentMessageCount = 40;
    for (auto kind : kinds) {
        const std::string id(records::rawValue(kind));
        d.insights.push_back({id, kind, "Title " + id, "Summary " + id, 0.8, 5});
    }
    return d;
}

}  // namespace velmora::relationships::test
