#pragma once
#include <optional>
#include <string>

#include "records/enum_coding.h"
#include "records/json_value.h"

namespace velmora::records {

// A trait's category: any text, trimmed, with "-" and " " made "_", upper-cased.
class TraitCategory {
public:
    explicit TraitCategory(std::string_view text = {});
    const std::string& rawValue() const { return rawValue_; }
    bool operator==(const TraitCategory&) const = default;

    static TraitCategory hobby() { return TraitCategory("HOBBY"); }
    static TraitCategory interest() { return TraitCategory("INTEREST"); }
    static TraitCategory interests() { return TraitCategory("INTERESTS"); }
    static TraitCategory lifestyle() { return TraitCategory("LIFESTYLE"); }
    static TraitCategory preference() { return TraitCategory("PREFERENCE"); }
    static TraitCategory personality() { return TraitCategory("PERSONALITY"); }
    static TraitCategory values() { return TraitCategory("VALUES"); }
    static TraitCategory physical() { return TraitCategory("PHYSICAL"); }
    static TraitCategory sexual() { return TraitCategory("SEXUAL"); }

    std::string displayName() const;
    std::string contextBucketDisplayName() const;

private:
    std::string rawValue_;
};

struct TraitDefinition {
    std::string id;
    std::string name;
    std::optional<TraitCategory> category;

    bool operator==(const TraitDefinition&) const = default;
    static TraitDefinition fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct VelmoraTrait {
    std::string id;
    std::string userId;
    std::string traitId;
    double value = 0;
    TraitDefinition trait;

    bool operator==(const VelmoraTrait&) const = default;
    static VelmoraTrait fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct MemoryEvidence {
    std::string id;
    std::string content;

    bool operator==(const MemoryEvidence&) const = default;
    static MemoryEvidence fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct VelmoraMemory {
    std::string id;
    std::string userId;
    std::string value;
    std::optional<std::string> category;
    std::string source;
    std::optional<MemoryEvidence> evidence;

    bool operator==(const VelmoraMemory&) const = default;
    static VelmoraMemory fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

enum class ConnectionProvider {
    youtube, pinterest, twitter, eventbrite, tiktok, googleCalendar, appleMusic, chatgpt, location, photos, tazelCalls
};

template <>
struct EnumTable<ConnectionProvider> {
    static constexpr std::array<std::pair<ConnectionProvider, std::string_view>, 11> cases{{
        {ConnectionProvider::youtube, "YOUTUBE"},
        {ConnectionProvider::pinterest, "PINTEREST"},
        {ConnectionProvider::twitter, "TWITTER"},
        {ConnectionProvider::eventbrite, "EVENTBRITE"},
        {ConnectionProvider::tiktok, "TIKTOK"},
        {ConnectionProvider::googleCalendar, "GOOGLE_CALENDAR"},
        {ConnectionProvider::appleMusic, "APPLE_MUSIC"},
        {ConnectionProvider::chatgpt, "CHATGPT"},
        {ConnectionProvider::location, "LOCATION"},
        {ConnectionProvider::photos, "PHOTOS"},
        {ConnectionProvider::tazelCalls, "TAZEL_CALLS"}}};
};

// The provider's name as the user knows it.
std::string_view label(ConnectionProvider provider);

enum class ConnectionStatus { connected, disconnected, error, pending };

template <>
struct EnumTable<ConnectionStatus> {
    static constexpr std::array<std::pair<ConnectionStatus, std::string_view>, 4> cases{{
        {ConnectionStatus::connected, "CONNECTED"},
        {ConnectionStatus::disconnected, "DISCONNECTED"},
        {ConnectionStatus::error, "ERROR"},
        {ConnectionStatus::pending, "PENDING"}}};
};

struct ConnectionSummary {
    std::string id;
    std::string userId;
    ConnectionProvider provider = ConnectionProvider::youtube;
    ConnectionStatus status = ConnectionStatus::pending;
    std::optional<std::string> lastSyncedAt;
    std::string createdAt;
    std::string updatedAt;

    bool operator==(const ConnectionSummary&) const = default;
    static ConnectionSummary fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// A connected app's raw data; "data" must be present, and null there is the null value.
struct ConnectionPayload {
    ConnectionProvider provider = ConnectionProvider::youtube;
    JSONValue data;

    bool operator==(const ConnectionPayload&) const = default;
    static ConnectionPayload fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct ConnectionDetail {
    ConnectionSummary summary;  // the seven members of a summary
    std::optional<ConnectionPayload> data;

    bool operator==(const ConnectionDetail&) const = default;
    static ConnectionDetail fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
