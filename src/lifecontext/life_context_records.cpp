#include "lifecontext/life_context_records.h"

namespace velmora::lifecontext {

using vault::LocalDataVaultSourceKind;

std::string_view rawValue(LocalLifeContextSource source) {
    switch (source) {
        case LocalLifeContextSource::calendar: return "calendar";
        case LocalLifeContextSource::reminders: return "reminders";
        case LocalLifeContextSource::contacts: return "contacts";
        case LocalLifeContextSource::photos: return "photos";
        case LocalLifeContextSource::mail: return "mail";
        case LocalLifeContextSource::browserHistory: return "browserHistory";
        case LocalLifeContextSource::activity: return "activity";
    }
    return "calendar";
}

std::optional<LocalLifeContextSource> lifeContextSourceFromRawValue(std::string_view raw) {
    for (const auto source : kAllLifeContextSources)
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

std::string vaultSourceID(LocalLifeContextSource source) {
    if (source == LocalLifeContextSource::photos) return "local-photos";
    return "local-life-" + std::string(rawValue(source));
}

std::string_view title(LocalLifeContextSource source) {
    switch (source) {
        case LocalLifeContextSource::calendar: return "Calendar rhythm";
        case LocalLifeContextSource::reminders: return "Plans & reminders";
        case LocalLifeContextSource::contacts: return "People";
        case LocalLifeContextSource::photos: return "Photo rhythm";
        case LocalLifeContextSource::mail: return "Correspondence";
        case LocalLifeContextSource::browserHistory: return "Web rhythm";
        case LocalLifeContextSource::activity: return "Activity rhythm";
    }
    return "";
}

LocalDataVaultSourceKind vaultSourceKind(LocalLifeContextSource source) {
    switch (source) {
        case LocalLifeContextSource::calendar: return LocalDataVaultSourceKind::calendar;
        case LocalLifeContextSource::reminders: return LocalDataVaultSourceKind::reminders;
        case LocalLifeContextSource::contacts: return LocalDataVaultSourceKind::contacts;
        case LocalLifeContextSource::photos: return LocalDataVaultSourceKind::connectedApp;
        case LocalLifeContextSource::mail: return LocalDataVaultSourceKind::mail;
        case LocalLifeContextSource::browserHistory: return LocalDataVaultSourceKind::browserHistory;
        case LocalLifeContextSource::activity: return LocalDataVaultSourceKind::activity;
    }
    return LocalDataVaultSourceKind::calendar;
}

records::Json encode(const LocalActivityContextEntry& entry) {
    records::Json json = records::Json::object();
    json["dayKey"] = entry.dayKey;
    json["appName"] = entry.appName;
    if (entry.bundleIdentifier) json["bundleIdentifier"] = *entry.bundleIdentifier;
    json["duration"] = entry.duration;
    return json;
}

LocalActivityContextEntry decodeActivityEntry(const records::Json& json, std::string_view path) {
    if (!json.is_object()) records::throwTypeMismatch(path, "object", json);
    const auto required = [&](const char* key) -> const records::Json& {
        const auto found = json.find(key);
        if (found == json.end())
            throw records::DecodingError(records::DecodingError::Kind::keyNotFound, records::childPath(path, key),
                                         std::string("No value for key \"") + key + "\".");
        return *found;
    };
    LocalActivityContextEntry entry;
    entry.dayKey = records::readString(required("dayKey"), records::childPath(path, "dayKey"));
    entry.appName = records::readString(required("appName"), records::childPath(path, "appName"));
    if (const auto found = json.find("bundleIdentifier"); found != json.end() && !found->is_null())
        entry.bundleIdentifier = records::readString(*found, records::childPath(path, "bundleIdentifier"));
    entry.duration = records::readDouble(required("duration"), records::childPath(path, "duration"));
    return entry;
}

std::string_view rawValue(LocalMailContextInteraction::Direction direction) {
    return direction == LocalMailContextInteraction::Direction::sent ? "sent" : "received";
}

std::optional<LocalMailContextInteraction::Direction> mailDirectionFromRawValue(std::string_view raw) {
    if (raw == "received") return LocalMailContextInteraction::Direction::received;
    if (raw == "sent") return LocalMailContextInteraction::Direction::sent;
    return std::nullopt;
}

}  // namespace velmora::lifecontext
