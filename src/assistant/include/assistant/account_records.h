#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The account records that personalization reads, with the fields it touches.
namespace velmora::assistant {

enum class RelationshipTerm { longTerm, shortTerm };

struct UserProfile {
    std::optional<std::string> name;
    std::optional<std::string> occupation;
    std::optional<std::vector<RelationshipTerm>> relationshipTerm;
};

struct Bio {
    std::string content;
};

struct VelmoraUser {
    std::string id;
    std::string role = "USER";
    std::optional<std::string> email;
    std::optional<std::string> phone;
    bool waitlisted = false;
    bool acceptedPrivacyPolicy = false;
    bool acceptedAiDataPolicy = false;
    std::string createdAt;
    std::string updatedAt;
    std::optional<UserProfile> profile;
    std::optional<std::vector<Bio>> bios;

    // The profile name, else the e-mail, else the phone (the first that is not empty), else "You".
    std::string displayName() const;
};

// A trait category: its raw value and the display name the account gives it.
struct TraitCategory {
    std::string rawValue;
    std::string displayName;
    // hobby, interest, interests, preference → "Interests"; personality → "Personality", ...
    std::string contextBucketDisplayName() const;
};

struct TraitDefinition {
    std::string name;
    std::optional<TraitCategory> category;
};

struct VelmoraTrait {
    std::string id;
    double value = 0;
    TraitDefinition trait;
};

struct MemoryEvidence {};

struct VelmoraMemory {
    std::string value;
    std::optional<std::string> category;
    std::optional<MemoryEvidence> evidence;
};

enum class ConnectionProvider {
    youtube, pinterest, twitter, eventbrite, tiktok, googleCalendar, appleMusic, chatgpt, location, photos, tazelCalls
};
std::string_view label(ConnectionProvider provider);

enum class ConnectionStatus { connected, disconnected, error, pending };

struct ConnectionPayload {
    nlohmann::json data;
};

struct ConnectionDetail {
    ConnectionProvider provider = ConnectionProvider::youtube;
    ConnectionStatus status = ConnectionStatus::disconnected;
    std::optional<ConnectionPayload> data;
};

// Key-path readers over a connection payload; anything missing or mistyped gives nothing.
const nlohmann::json* valueAt(const nlohmann::json& value, const std::vector<std::string>& path);
std::vector<std::string> stringsAt(const nlohmann::json& value, const std::vector<std::string>& path);
std::vector<const nlohmann::json*> objectsAt(const nlohmann::json& value, const std::vector<std::string>& path);

struct VelmoraContextFact {
    std::string id, title, value;
};
struct VelmoraStandoutTrait {
    std::string id;
    std::string name;
    double score = 0;
    std::optional<std::string> category;
};
struct VelmoraContextMemory {
    std::string id, summary;
};
struct VelmoraContextRecap {
    std::string id, title, summary;
};

struct VelmoraContextBundle {
    std::string profileSummary;
    std::vector<VelmoraContextFact> profileFacts;
    std::vector<VelmoraStandoutTrait> standoutTraits;
    std::vector<VelmoraContextMemory> memories;
    std::vector<VelmoraContextRecap> recaps;
};

// The newest solo server thread; only its one-line recap is read here.
struct RecentSoloThread {
    std::string recap;
};

}  // namespace velmora::assistant
