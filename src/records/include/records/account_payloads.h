#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/enum_coding.h"
#include "records/token_pair.h"

namespace velmora::records {

// An account role: any text, trimmed and upper-cased; an empty text is "USER".
class VelmoraRole {
public:
    explicit VelmoraRole(std::string_view text = {});
    static VelmoraRole user() { return VelmoraRole("USER"); }
    const std::string& rawValue() const { return rawValue_; }
    bool operator==(const VelmoraRole&) const = default;

private:
    std::string rawValue_;
};

enum class RelationshipTerm { longTerm, shortTerm };

template <>
struct EnumTable<RelationshipTerm> {
    static constexpr std::array<std::pair<RelationshipTerm, std::string_view>, 2> cases{{
        {RelationshipTerm::longTerm, "LONG_TERM"}, {RelationshipTerm::shortTerm, "SHORT_TERM"}}};
};

struct UserProfile {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> birthday;
    std::optional<std::string> occupation;
    // Absent when the stored list does not read as a whole.
    std::optional<std::vector<RelationshipTerm>> relationshipTerm;

    bool operator==(const UserProfile&) const = default;
    static UserProfile fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct Bio {
    std::string id;
    std::string content;
    std::string createdAt;
    std::string updatedAt;

    bool operator==(const Bio&) const = default;
    static Bio fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// The signed-in user. Dates are the server's texts, never parsed here.
struct VelmoraUser {
    std::string id;
    VelmoraRole role = VelmoraRole::user();
    std::optional<std::string> email;
    std::optional<std::string> phone;
    bool waitlisted = false;
    bool acceptedPrivacyPolicy = false;
    bool acceptedAiDataPolicy = false;
    std::string createdAt;
    std::string updatedAt;
    std::optional<UserProfile> profile;   // a profile that does not read is left out
    std::optional<std::vector<Bio>> bios; // one bio that does not read drops the list

    bool operator==(const VelmoraUser&) const = default;
    static VelmoraUser fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;

    // The profile name, else the email, else the phone (the first that is not empty), else "You".
    std::string displayName() const;

    // The keys under which the account's local data is filed: id, email, phone, the phone
    // in "+1..." form and the profile id, trimmed, without duplicates by lower case.
    static std::vector<std::string> localConversationOwnerKeys(const std::optional<std::string>& id,
                                                               const std::optional<std::string>& email,
                                                               const std::optional<std::string>& phone,
                                                               const std::optional<std::string>& profileID);
};

// The profile sent when an account is created (written, never read).
struct LocalVelmoraSignupProfile {
    std::string name;
    std::string birthday;  // "yyyy-MM-dd"
    std::optional<std::string> occupation;
    std::vector<RelationshipTerm> relationshipTerm;
    bool dealbreaker = false;

    bool operator==(const LocalVelmoraSignupProfile&) const = default;
    Json toJSON() const;

    // The profile of the create-account form: name and occupation trimmed (no profile for an
    // empty name, no occupation when empty), the birthday from a valid date, no terms.
    static std::optional<LocalVelmoraSignupProfile> fromSignupForm(std::string_view name, int month, int day,
                                                                   int year, std::string_view occupation);
};

// The common wrapper of the account server's answers.
template <class T>
struct Envelope {
    bool success = false;
    T data;
};

template <class Read>
Envelope<ReadResult<Read>> readEnvelope(const Json& json, Read read) {
    const ObjectReader object(json, "");
    Envelope<ReadResult<Read>> envelope{object.boolean("success"), object.record("data", read)};
    return envelope;
}

// A payload that may be absent: "data": null reads as absent; a missing "data" still fails.
template <class Read>
Envelope<std::optional<ReadResult<Read>>> readEnvelopeOfOptional(const Json& json, Read read) {
    const ObjectReader object(json, "");
    const bool success = object.boolean("success");
    if (!object.contains("data")) object.required("data");
    return {success, object.optionalRecord("data", read)};
}

struct AuthPayload {
    VelmoraUser user;
    TokenPair tokens;
    static AuthPayload fromJSON(const Json& json, std::string_view path = {});
};

struct AuthUserOnlyPayload {
    VelmoraUser user;
    static AuthUserOnlyPayload fromJSON(const Json& json, std::string_view path = {});
};

// The answer to a verified phone code, in each of the shapes the server has used.
struct AuthEnvelope {
    bool success = false;
    AuthPayload data;
    static AuthEnvelope fromJSON(const Json& json);
};

}  // namespace velmora::records
