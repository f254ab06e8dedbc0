#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/enum_coding.h"
#include "records/json_coding.h"
#include "relationships/relationship_text.h"

namespace velmora::relationships {

using records::Json;

enum class RelationshipRole { unconfirmed, pastRomantic, currentRomantic, family, friend_, coworker, other };

inline constexpr std::size_t kMaximumKeepsakes = 24;
inline constexpr std::size_t kMaximumPhotoAssetIdentifiers = 24;

// One short memory kept about a person.
struct RelationshipKeepsake {
    std::string id;
    std::string text;
    std::string sourceLabel;
    Date occurredAt{};

    bool operator==(const RelationshipKeepsake&) const = default;
    static RelationshipKeepsake fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// A saved person. Build new records with make(), which normalises; the decoder keeps
// names and aliases as stored.
struct RelationshipPerson {
    std::string id;
    std::string name;
    std::vector<std::string> aliases;
    std::int64_t messagesConversationID = 0;
    std::vector<std::string> photoAssetIdentifiers;
    std::optional<std::string> velmoraUserID;
    bool prefersVelmoraPhoto = false;
    std::vector<RelationshipKeepsake> keepsakes;
    RelationshipRole relationshipRole = RelationshipRole::unconfirmed;
    std::optional<Date> relationshipRoleConfirmedAt;
    Date createdAt{};
    Date updatedAt{};

    bool operator==(const RelationshipPerson&) const = default;

    // The normalising initializer: name trimmed, aliases and photo identifiers normalised,
    // keepsakes cut to 24, no confirmation time for an unconfirmed role and updatedAt for a
    // confirmed role given none.
    static RelationshipPerson make(std::string id, std::string_view name, const std::vector<std::string>& aliases,
                                   std::int64_t messagesConversationID,
                                   const std::vector<std::string>& photoAssetIdentifiers,
                                   std::optional<std::string> velmoraUserID, bool prefersVelmoraPhoto,
                                   std::vector<RelationshipKeepsake> keepsakes, RelationshipRole role,
                                   std::optional<Date> relationshipRoleConfirmedAt, Date createdAt, Date updatedAt);

    // Trimmed aliases of at least 2 characters, without repeats of the name or of one
    // another (ignoring case); first form kept, order kept.
    static std::vector<std::string> normalizedAliases(const std::vector<std::string>& aliases,
                                                      std::string_view excluding);
    // Trimmed, non-empty, no exact repeats, at most 24.
    static std::vector<std::string> normalizedPhotoAssetIdentifiers(const std::vector<std::string>& identifiers);

    // The name followed by the aliases, as stored.
    std::vector<std::string> terms() const;
    // Whether the name or an alias occurs in the text as a whole word, ignoring case.
    bool matches(std::string_view text) const;

    static RelationshipPerson fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::relationships

template <>
struct velmora::records::EnumTable<velmora::relationships::RelationshipRole> {
    using R = velmora::relationships::RelationshipRole;
    static constexpr std::array<std::pair<R, std::string_view>, 7> cases{{{R::unconfirmed, "unconfirmed"},
                                                                          {R::pastRomantic, "pastRomantic"},
                                                                          {R::currentRomantic, "currentRomantic"},
                                                                          {R::family, "family"},
                                                                          {R::friend_, "friend"},
                                                                          {R::coworker, "coworker"},
                                                                          {R::other, "other"}}};
};

namespace velmora::relationships {
// JSON date in the stores' form: ISO-8601 in UTC with whole seconds.
Json writeDate(Date date);
Date readDate(const Json& value, std::string_view path);
}  // namespace velmora::relationships
