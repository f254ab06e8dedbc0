#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "relationships/relationship_person.h"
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

}  // namespace velmora::relationships::test
