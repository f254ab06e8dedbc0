#include "records/profile_data_payloads.h"

#include "records/text.h"

namespace velmora::records {

TraitCategory::TraitCategory(std::string_view raw) {
    std::string normalized = text::replacingAll(text::trimmed(raw), "-", "_");
    rawValue_ = text::uppercased(text::replacingAll(normalized, " ", "_"));
}

std::string TraitCategory::displayName() const {
    static const std::pair<TraitCategory, const char*> kNamed[] = {
        {hobby(), "Hobby"},           {interest(), "Interest"},       {interests(), "Interests"},
        {lifestyle(), "Lifestyle"},   {preference(), "Preference"},   {personality(), "Personality"},
        {values(), "Values"},         {physical(), "Physical"},       {sexual(), "Sexual"}};
    for (const auto& [category, name] : kNamed) {
        if (category == *this) return name;
    }
    return text::capitalizedWords(text::replacingAll(rawValue_, "_", " "));
}

std::string TraitCategory::contextBucketDisplayName() const {
    if (*this == hobby() || *this == interest() || *this == interests() || *this == preference()) return "Interests";
    return displayName();
}

TraitDefinition TraitDefinition::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    TraitDefinition definition{object.string("id"), object.string("name"), std::nullopt};
    if (const auto category = object.optionalString("category")) definition.category = TraitCategory(*category);
    return definition;
}

Json TraitDefinition::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    if (category) out["category"] = category->rawValue();
    return out;
}

VelmoraTrait VelmoraTrait::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("userId"), object.string("traitId"), object.number("value"),
            object.record("trait", &TraitDefinition::fromJSON)};
}

Json VelmoraTrait::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["userId"] = userId;
    out["traitId"] = traitId;
    out["value"] = value;
    out["trait"] = trait.toJSON();
    return out;
}

MemoryEvidence MemoryEvidence::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("content")};
}

Json MemoryEvidence::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["content"] = content;
    return out;
}

VelmoraMemory VelmoraMemory::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    VelmoraMemory memory;
    memory.id = object.string("id");
    memory.userId = object.string("userId");
    memory.value = object.string("value");
    memory.category = object.optionalString("category");
    memory.source = object.string("source");
    memory.evidence = object.optionalRecord("evidence", &MemoryEvidence::fromJSON);
    return memory;
}

Json VelmoraMemory::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["userId"] = userId;
    out["value"] = value;
    putIfPresent(out, "category", category);
    out["source"] = source;
    if (evidence) out["evidence"] = evidence->toJSON();
    return out;
}

std::string_view label(ConnectionProvider provider) {
    switch (provider) {
        case ConnectionProvider::youtube: return "YouTube";
        case ConnectionProvider::pinterest: return "Pinterest";
        case ConnectionProvider::twitter: return "Twitter";
        case ConnectionProvider::eventbrite: return "Eventbrite";
        case ConnectionProvider::tiktok: return "TikTok";
        case ConnectionProvider::googleCalendar: return "Google Calendar";
        case ConnectionProvider::appleMusic: return "Apple Music";
        case ConnectionProvider::chatgpt: return "ChatGPT";
        case ConnectionProvider::location: return "Location";
        case ConnectionProvider::photos: return "Photos";
        case ConnectionProvider::tazelCalls: return "Tazel calls";
    }
    return {};
}

ConnectionSummary ConnectionSummary::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ConnectionSummary summary;
    summary.id = object.string("id");
    summary.userId = object.string("userId");
    summary.provider = object.record("provider", readStrictEnum<ConnectionProvider>);
    summary.status = object.record("status", readStrictEnum<ConnectionStatus>);
    summary.lastSyncedAt = object.optionalString("lastSyncedAt");
    summary.createdAt = object.string("createdAt");
    summary.updatedAt = object.string("updatedAt");
    return summary;
}

Json ConnectionSummary::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["userId"] = userId;
    out["provider"] = writeEnum(provider);
    out["status"] = writeEnum(status);
    putIfPresent(out, "lastSyncedAt", lastSyncedAt);
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

ConnectionPayload ConnectionPayload::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ConnectionPayload payload;
    payload.provider = object.record("provider", readStrictEnum<ConnectionProvider>);
    if (!object.contains("data")) object.required("data");
    payload.data = JSONValue::fromJSON(object.json()["data"], object.pathTo("data"));
    return payload;
}

Json ConnectionPayload::toJSON() const {
    Json out = Json::object();
    out["provider"] = writeEnum(provider);
    out["data"] = data.toJSON();
    return out;
}

ConnectionDetail ConnectionDetail::fromJSON(const Json& json, std::string_view path) {
    ConnectionDetail detail{ConnectionSummary::fromJSON(json, path), std::nullopt};
    detail.data = ObjectReader(json, std::string(path)).optionalRecord("data", &ConnectionPayload::fromJSON);
    return detail;
}

Json ConnectionDetail::toJSON() const {
    Json out = summary.toJSON();
    if (data) out["data"] = data->toJSON();
    return out;
}

}  // namespace velmora::records
