#include "records/account_payloads.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "records/text.h"

namespace velmora::records {

namespace {

// A tolerated member: anything that does not read leaves it absent.
template <class Read>
std::optional<ReadResult<Read>> tolerated(const ObjectReader& object, std::string_view key, Read read) {
    try {
        return object.optionalRecord(key, read);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

VelmoraRole::VelmoraRole(std::string_view text) : rawValue_(text::uppercased(text::trimmed(text))) {
    if (rawValue_.empty()) rawValue_ = "USER";
}

UserProfile UserProfile::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    UserProfile profile;
    profile.id = object.optionalString("id");
    profile.name = object.optionalString("name");
    profile.birthday = object.optionalString("birthday");
    profile.occupation = object.optionalString("occupation");
    profile.relationshipTerm = tolerated(object, "relationshipTerm", [](const Json& value, std::string_view at) {
        return readList(value, at, readStrictEnum<RelationshipTerm>);
    });
    return profile;
}

Json UserProfile::toJSON() const {
    Json out = Json::object();
    putIfPresent(out, "id", id);
    putIfPresent(out, "name", name);
    putIfPresent(out, "birthday", birthday);
    putIfPresent(out, "occupation", occupation);
    if (relationshipTerm) out["relationshipTerm"] = writeList(*relationshipTerm, writeEnum<RelationshipTerm>);
    return out;
}

Bio Bio::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("content"), object.string("createdAt"), object.string("updatedAt")};
}

Json Bio::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["content"] = content;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

VelmoraUser VelmoraUser::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    VelmoraUser user;
    user.id = object.string("id");
    if (const auto role = object.optionalString("role")) user.role = VelmoraRole(*role);
    user.email = object.optionalString("email");
    user.phone = object.optionalString("phone");
    user.waitlisted = object.optionalBoolean("waitlisted").value_or(false);
    user.acceptedPrivacyPolicy = object.optionalBoolean("acceptedPrivacyPolicy").value_or(false);
    user.acceptedAiDataPolicy = object.optionalBoolean("acceptedAiDataPolicy").value_or(false);
    user.createdAt = object.optionalString("createdAt").value_or("");
    user.updatedAt = object.optionalString("updatedAt").value_or("");
    user.profile = tolerated(object, "profile", &UserProfile::fromJSON);
    user.bios = tolerated(object, "bios", [](const Json& value, std::string_view at) {
        return readList(value, at, &Bio::fromJSON);
    });
    return user;
}

Json VelmoraUser::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["role"] = role.rawValue();
    putIfPresent(out, "email", email);
    putIfPresent(out, "phone", phone);
    out["waitlisted"] = waitlisted;
    out["acceptedPrivacyPolicy"] = acceptedPrivacyPolicy;
    out["acceptedAiDataPolicy"] = acceptedAiDataPolicy;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    if (profile) out["profile"] = profile->toJSON();
    if (bios) out["bios"] = writeList(*bios, [](const Bio& bio) { return bio.toJSON(); });
    return out;
}

std::string VelmoraUser::displayName() const {
    if (profile && profile->name && !profile->name->empty()) return *profile->name;
    if (email && !email->empty()) return *email;
    if (phone && !phone->empty()) return *phone;
    return "You";
}

std::vector<std::string> VelmoraUser::localConversationOwnerKeys(const std::optional<std::string>& id,
                                                                 const std::optional<std::string>& email,
                                                                 const std::optional<std::string>& phone,
                                                                 const std::optional<std::string>& profileID) {
    std::optional<std::string> normalizedPhone;
    if (phone) {
        const std::string digits = text::numericCharacters(*phone);
        const std::size_t count = codePointCount(digits);
        if (count == 10) normalizedPhone = "+1" + digits;
        if (count == 11 && digits.front() == '1') normalizedPhone = "+" + digits;
    }
    std::vector<std::string> keys;
    std::set<std::string> seen;
    const std::optional<std::string>* candidates[] = {&id, &email, &phone, &normalizedPhone, &profileID};
    for (const auto* candidate : candidates) {
        if (!*candidate) continue;
        std::string trimmed = text::trimmed(**candidate);
        if (trimmed.empty()) continue;
        if (!seen.insert(text::lowercased(trimmed)).second) continue;
        keys.push_back(std::move(trimmed));
    }
    return keys;
}

Json LocalVelmoraSignupProfile::toJSON() const {
    Json out = Json::object();
    out["name"] = name;
    out["birthday"] = birthday;
    putIfPresent(out, "occupation", occupation);
    out["relationshipTerm"] = writeList(relationshipTerm, writeEnum<RelationshipTerm>);
    out["dealbreaker"] = dealbreaker;
    return out;
}

std::optional<LocalVelmoraSignupProfile> LocalVelmoraSignupProfile::fromSignupForm(std::string_view name, int month,
                                                                                   int day, int year,
                                                                                   std::string_view occupation) {
    LocalVelmoraSignupProfile profile;
    profile.name = text::trimmed(name);
    if (profile.name.empty()) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    char birthday[16];
    std::snprintf(birthday, sizeof birthday, "%04d-%02d-%02d", year, month, day);
    profile.birthday = birthday;
    std::string trimmedOccupation = text::trimmed(occupation);
    if (!trimmedOccupation.empty()) profile.occupation = std::move(trimmedOccupation);
    return profile;
}

AuthPayload AuthPayload::fromJSON(const Json& json, std::string_view path) {
    AuthPayload payload{AuthUserOnlyPayload::fromJSON(json, path).user, {}};
    for (const char* key : {"tokens", "auth", "session"}) {
        try {
            const ObjectReader object(json, std::string(path));
            payload.tokens = object.record(key, &TokenPair::fromJSON);
            return payload;
        } catch (const DecodingError&) {
        }
    }
    payload.tokens = TokenPair::fromJSON(json, path);
    return payload;
}

AuthUserOnlyPayload AuthUserOnlyPayload::fromJSON(const Json& json, std::string_view path) {
    try {
        const ObjectReader object(json, std::string(path));
        return {object.record("user", &VelmoraUser::fromJSON)};
    } catch (const DecodingError&) {
        return {VelmoraUser::fromJSON(json, path)};
    }
}

AuthEnvelope AuthEnvelope::fromJSON(const Json& json) {
    const ObjectReader object(json, "");
    AuthEnvelope envelope;
    envelope.success = object.boolean("success");
    std::optional<DecodingError> firstFailure;
    try {
        envelope.data = object.record("data", &AuthPayload::fromJSON);
        return envelope;
    } catch (const DecodingError& error) {
        firstFailure = error;
    }
    envelope.data.user = object.record("data", &AuthUserOnlyPayload::fromJSON).user;
    try {
        envelope.data.tokens = object.record("tokens", &TokenPair::fromJSON);
    } catch (const DecodingError&) {
        try {
            envelope.data.tokens = TokenPair::fromJSON(json);
        } catch (const DecodingError&) {
            throw *firstFailure;
        }
    }
    return envelope;
}

}  // namespace velmora::records
