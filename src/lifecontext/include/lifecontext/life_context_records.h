#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/json_coding.h"
#include "vault/local_data_vault_source_kind.h"
#include "vault/vault_date.h"

// The shared vocabulary of the life-context sources: which sources exist, how the service
// reports their access, and the entries a reader hands to the builder.
namespace velmora::lifecontext {

using Date = vault::Date;

enum class LocalLifeContextSource { calendar, reminders, contacts, photos, mail, browserHistory, activity };

inline constexpr std::array<LocalLifeContextSource, 7> kAllLifeContextSources = {
    LocalLifeContextSource::calendar, LocalLifeContextSource::reminders,      LocalLifeContextSource::contacts,
    LocalLifeContextSource::photos,   LocalLifeContextSource::mail,           LocalLifeContextSource::browserHistory,
    LocalLifeContextSource::activity,
};

std::string_view rawValue(LocalLifeContextSource source);
// Exact case name only ("Calendar" gives none).
std::optional<LocalLifeContextSource> lifeContextSourceFromRawValue(std::string_view raw);
// "local-photos" for photos, otherwise "local-life-" + the case name.
std::string vaultSourceID(LocalLifeContextSource source);
std::string_view title(LocalLifeContextSource source);
vault::LocalDataVaultSourceKind vaultSourceKind(LocalLifeContextSource source);

// What the service reports for a source; `unavailable` carries the user-facing reason.
struct LocalLifeContextAccessState {
    enum class Kind { unavailable, notConnected, connected, denied };
    Kind kind = Kind::notConnected;
    std::string message;  // only for unavailable

    static LocalLifeContextAccessState unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
    static LocalLifeContextAccessState notConnected() { return {Kind::notConnected, {}}; }
    static LocalLifeContextAccessState connected() { return {Kind::connected, {}}; }
    static LocalLifeContextAccessState denied() { return {Kind::denied, {}}; }
    bool operator==(const LocalLifeContextAccessState&) const = default;
};

struct LocalCalendarContextEvent {
    std::string id;
    std::string title;
    std::string calendarName;
    Date startDate{};
    Date endDate{};
    bool isAllDay = false;
    bool operator==(const LocalCalendarContextEvent&) const = default;
};

struct LocalReminderContextItem {
    std::string id;
    std::string title;
    std::string listName;
    std::optional<Date> dueDate;
    std::optional<Date> completionDate;
    bool isCompleted = false;
    bool operator==(const LocalReminderContextItem&) const = default;
};

struct LocalContactContextPerson {
    std::string id;
    std::string displayName;
    std::optional<std::string> nickname;
    std::optional<std::string> organizationName;
    std::vector<std::string> relationships;
    std::optional<int> birthdayMonth;
    std::optional<int> birthdayDay;
    bool operator==(const LocalContactContextPerson&) const = default;
};

struct LocalActivityContextEntry {
    std::string dayKey;
    std::string appName;
    std::optional<std::string> bundleIdentifier;
    double duration = 0;
    bool operator==(const LocalActivityContextEntry&) const = default;
};
records::Json encode(const LocalActivityContextEntry& entry);
// Throws records::DecodingError for a missing key or a value of the wrong type.
LocalActivityContextEntry decodeActivityEntry(const records::Json& json, std::string_view path);

struct LocalPhotoContextAsset {
    std::optional<Date> creationDate;
    bool isFavorite = false;
    bool isScreenshot = false;
    bool isLive = false;
    bool isPortrait = false;
    bool isPanorama = false;
    bool operator==(const LocalPhotoContextAsset&) const = default;
};

struct LocalMailContextInteraction {
    enum class Direction { received, sent };
    std::string displayName;
    Direction direction = Direction::received;
    Date observedAt{};
    bool operator==(const LocalMailContextInteraction&) const = default;
};
std::string_view rawValue(LocalMailContextInteraction::Direction direction);
std::optional<LocalMailContextInteraction::Direction> mailDirectionFromRawValue(std::string_view raw);

struct LocalBrowserHistoryContextVisit {
    std::string domain;
    std::string browserName;
    Date visitedAt{};
    int visitCount = 1;
    bool operator==(const LocalBrowserHistoryContextVisit&) const = default;
};

}  // namespace velmora::lifecontext
