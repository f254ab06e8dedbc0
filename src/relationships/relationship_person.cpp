#include "relationships/relationship_person.h"

#include <set>

#include "relationships/photo_thumbnail_cache.h"
#include "relationships/whole_word_pattern.h"

namespace velmora::relationships {

using records::DecodingError;
using records::ObjectReader;

Json writeDate(Date date) { return records::iso8601Text(wholeSeconds(date), records::SecondFraction::kept); }

Date readDate(const Json& value, std::string_view path) {
    const std::string text = records::readString(value, path);
    if (const auto date = records::parseISO8601(text, records::SecondFraction::kept)) return *date;
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path),
                        "Expected date string to be ISO8601-formatted.");
}

namespace {
std::optional<Date> optionalDate(const ObjectReader& r, std::string_view key) {
    const Json* value = r.optional(key);
    if (!value) return std::nullopt;
    return readDate(*value, r.pathTo(key));
}
std::vector<std::string> stringList(const ObjectReader& r, std::string_view key) {
    return r.optionalList(key, records::readString).value_or(std::vector<std::string>{});
}
}  // namespace

RelationshipKeepsake RelationshipKeepsake::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader r(json, std::string(path));
    return {r.string("id"), r.string("text"), r.string("sourceLabel"),
            readDate(r.required("occurredAt"), r.pathTo("occurredAt"))};
}

Json RelationshipKeepsake::toJSON() const {
    Json json = Json::object();
    json["id"] = id;
    json["text"] = text;
    json["sourceLabel"] = sourceLabel;
    json["occurredAt"] = writeDate(occurredAt);
    return json;
}

RelationshipPerson RelationshipPerson::make(std::string id, std::string_view name,
                                            const std::vector<std::string>& aliases,
                                            std::int64_t messagesConversationID,
                                            const std::vector<std::string>& photoAssetIdentifiers,
                                            std::optional<std::string> velmoraUserID, bool prefersVelmoraPhoto,
                                            std::vector<RelationshipKeepsake> keepsakes, RelationshipRole role,
                                            std::optional<Date> relationshipRoleConfirmedAt, Date createdAt,
                                            Date updatedAt) {
    RelationshipPerson p;
    p.id = std::move(id);
    p.name = text::trimmed(name);
    p.aliases = normalizedAliases(aliases, name);
    p.messagesConversationID = messagesConversationID;
    p.photoAssetIdentifiers = normalizedPhotoAssetIdentifiers(photoAssetIdentifiers);
    p.velmoraUserID = std::move(velmoraUserID);
    p.prefersVelmoraPhoto = prefersVelmoraPhoto;
    if (keepsakes.size() > kMaximumKeepsakes) keepsakes.resize(kMaximumKeepsakes);
    p.keepsakes = std::move(keepsakes);
    p.relationshipRole = role;
    if (role != RelationshipRole::unconfirmed) p.relationshipRoleConfirmedAt = relationshipRoleConfirmedAt.value_or(updatedAt);
    p.createdAt = createdAt;
    p.updatedAt = updatedAt;
    return p;
}

std::vector<std::string> RelationshipPerson::normalizedAliases(const std::vector<std::string>& aliases,
                                                               std::string_view excluding) {
    std::set<std::string> seen{text::lowercased(text::trimmed(excluding))};
    std::vector<std::string> out;
    for (const auto& alias : aliases) {
        std::string trimmedAlias = text::trimmed(alias);
        if (text::characterCount(trimmedAlias) < 2) continue;
        if (!seen.insert(text::lowercased(trimmedAlias)).second) continue;
        out.push_back(std::move(trimmedAlias));
    }
    return out;
}

std::vector<std::string> RelationshipPerson::normalizedPhotoAssetIdentifiers(const std::vector<std::string>& identifiers) {
    auto out = wantedPhotoIdentifiers(identifiers);
    if (out.size() > kMaximumPhotoAssetIdentifiers) out.resize(kMaximumPhotoAssetIdentifiers);
    return out;
}

std::vector<std::string> RelationshipPerson::terms() const {
    std::vector<std::string> out{name};
    out.insert(out.end(), aliases.begin(), aliases.end());
    return out;
}

bool RelationshipPerson::matches(std::string_view text) const {
    for (const auto& term : terms()) {
        if (WholeWordPattern(term).matches(text)) return true;
    }
    return false;
}

RelationshipPerson RelationshipPerson::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader r(json, std::string(path));
    RelationshipPerson p;
    p.id = r.string("id");
    p.name = r.string("name");
    p.aliases = stringList(r, "aliases");
    p.messagesConversationID = r.int64("messagesConversationID");
    p.photoAssetIdentifiers = normalizedPhotoAssetIdentifiers(stringList(r, "photoAssetIdentifiers"));
    p.velmoraUserID = r.optionalString("velmoraUserID");
    p.prefersVelmoraPhoto = r.optionalBoolean("prefersVelmoraPhoto").value_or(false);
    p.keepsakes = r.optionalList("keepsakes", [](const Json& v, std::string_view p2) {
                       return RelationshipKeepsake::fromJSON(v, p2);
                   }).value_or(std::vector<RelationshipKeepsake>{});
    if (p.keepsakes.size() > kMaximumKeepsakes) p.keepsakes.resize(kMaximumKeepsakes);
    if (const Json* role = r.optional("relationshipRole")) {
        p.relationshipRole = records::readStrictEnum<RelationshipRole>(*role, r.pathTo("relationshipRole"));
    }
    if (p.relationshipRole != RelationshipRole::unconfirmed) {
        p.relationshipRoleConfirmedAt = optionalDate(r, "relationshipRoleConfirmedAt");
    }
    p.createdAt = readDate(r.required("createdAt"), r.pathTo("createdAt"));
    p.updatedAt = readDate(r.required("updatedAt"), r.pathTo("updatedAt"));
    return p;
}

Json RelationshipPerson::toJSON() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["aliases"] = aliases;
    json["messagesConversationID"] = messagesConversationID;
    if (!photoAssetIdentifiers.empty()) json["photoAssetIdentifiers"] = photoAssetIdentifiers;
    if (velmoraUserID) json["velmoraUserID"] = *velmoraUserID;
    json["prefersVelmoraPhoto"] = prefersVelmoraPhoto;
    Json list = Json::array();
    for (const auto& k : keepsakes) list.push_back(k.toJSON());
    json["keepsakes"] = std::move(list);
    json["relationshipRole"] = records::writeEnum(relationshipRole);
    if (relationshipRoleConfirmedAt) json["relationshipRoleConfirmedAt"] = writeDate(*relationshipRoleConfirmedAt);
    json["createdAt"] = writeDate(createdAt);
    json["updatedAt"] = writeDate(updatedAt);
    return json;
}

}  // namespace velmora::relationships
