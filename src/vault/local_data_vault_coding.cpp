#include "vault/local_data_vault_coding.h"

#include <cmath>
#include <limits>

namespace velmora::vault {
namespace {

using Json = nlohmann::ordered_json;

const Json& member(const Json& json, const char* key) {
    if (!json.is_object()) throw LocalDataVaultCodingError(std::string("expected an object holding ") + key);
    auto found = json.find(key);
    if (found == json.end()) throw LocalDataVaultCodingError(std::string("missing ") + key);
    return *found;
}

const Json* optionalMember(const Json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string text(const Json& value, const char* key) {
    if (!value.is_string()) throw LocalDataVaultCodingError(std::string(key) + " is not a string");
    return value.get<std::string>();
}

std::string requiredText(const Json& json, const char* key) { return text(member(json, key), key); }

std::optional<std::string> optionalText(const Json& json, const char* key) {
    const Json* value = optionalMember(json, key);
    if (!value) return std::nullopt;
    return text(*value, key);
}

int requiredInt(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (!value.is_number_integer()) throw LocalDataVaultCodingError(std::string(key) + " is not an integer");
    auto number = value.get<long long>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        throw LocalDataVaultCodingError(std::string(key) + " is out of range");
    }
    return static_cast<int>(number);
}

constexpr auto kFraction = records::SecondFraction::kept;

Date dateValue(const Json& value, const char* key) {
    if (value.is_string()) {
        if (auto date = records::parseISO8601(value.get_ref<const std::string&>(), kFraction)) return *date;
    }
    throw LocalDataVaultCodingError(std::string(key) + " is not a date");
}

std::vector<std::string> textList(const Json& json, const char* key) {
    const Json& value = member(json, key);
    if (!value.is_array()) throw LocalDataVaultCodingError(std::string(key) + " is not a list");
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const auto& item : value) list.push_back(text(item, key));
    return list;
}

LocalDataVaultSourceKind kindValue(const Json& json, const char* key) {
    std::string raw = requiredText(json, key);
    if (auto kind = sourceKindFromRawValue(raw)) return *kind;
    throw LocalDataVaultCodingError("unknown source kind " + raw);
}

std::optional<ConnectionProvider> providerValue(const Json& json) {
    auto raw = optionalText(json, "provider");
    if (!raw) return std::nullopt;
    if (auto provider = connectionProviderFromRawValue(*raw)) return provider;
    throw LocalDataVaultCodingError("unknown provider " + *raw);
}

void putProvider(Json& json, const std::optional<ConnectionProvider>& provider) {
    if (provider) json["provider"] = std::string(rawValue(*provider));
}

}  // namespace

LocalDataVaultCodingError::LocalDataVaultCodingError(std::string detail)
    : std::runtime_error("The local data vault could not be read. It was left unchanged on this device."),
      detail_(std::move(detail)) {}

Json encodeJSON(const LocalTolvaTrait& trait) {
    Json json = Json::object();
    json["id"] = trait.id;
    json["title"] = trait.title;
    json["confidence"] = trait.confidence;
    json["summary"] = trait.summary;
    json["evidence"] = trait.evidence;
    return json;
}

Json encodeJSON(const LocalDataVaultDocument& document) {
    Json json = Json::object();
    json["id"] = document.id;
    json["sourceID"] = document.sourceID;
    json["sourceKind"] = std::string(rawValue(document.sourceKind));
    json["sourceTitle"] = document.sourceTitle;
    putProvider(json, document.provider);
    json["title"] = document.title;
    if (document.subtitle) json["subtitle"] = *document.subtitle;
    json["preview"] = document.preview;
    json["body"] = document.body;
    json["tags"] = document.tags;
    if (document.updatedAt) json["updatedAt"] = records::iso8601Text(*document.updatedAt, kFraction);
    return json;
}

Json encodeJSON(const LocalDataVaultSourceBackup& source) {
    Json json = Json::object();
    json["id"] = source.id;
    json["kind"] = std::string(rawValue(source.kind));
    json["title"] = source.title;
    json["subtitle"] = source.subtitle;
    putProvider(json, source.provider);
    json["lastSyncedAt"] = records::iso8601Text(source.lastSyncedAt, kFraction);
    json["recordCount"] = source.recordCount;
    json["documentCount"] = source.documentCount;
    json["summary"] = source.summary;
    Json documents = Json::array();
    for (const auto& document : source.documents) documents.push_back(encodeJSON(document));
    json["documents"] = std::move(documents);
    if (source.rawPayload) json["rawPayload"] = *source.rawPayload;
    if (source.interpretedTraits) {
        Json traits = Json::array();
        for (const auto& trait : *source.interpretedTraits) traits.push_back(encodeJSON(trait));
        json["interpretedTraits"] = std::move(traits);
    }
    return json;
}

Json encodeJSON(const LocalDataVault& vault) {
    Json json = Json::object();
    json["ownerKey"] = vault.ownerKey;
    json["syncedAt"] = records::iso8601Text(vault.syncedAt, kFraction);
    Json sources = Json::array();
    for (const auto& source : vault.sources) sources.push_back(encodeJSON(source));
    json["sources"] = std::move(sources);
    return json;
}

LocalTolvaTrait decodeTolvaTrait(const Json& json) {
    LocalTolvaTrait trait;
    trait.id = requiredText(json, "id");
    trait.title = requiredText(json, "title");
    const Json& confidence = member(json, "confidence");
    if (!confidence.is_number()) throw LocalDataVaultCodingError("confidence is not a number");
    trait.confidence = confidence.get<double>();
    trait.summary = requiredText(json, "summary");
    trait.evidence = textList(json, "evidence");
    return trait;
}

LocalDataVaultDocument decodeVaultDocument(const Json& json) {
    LocalDataVaultDocument document;
    document.id = requiredText(json, "id");
    document.sourceID = requiredText(json, "sourceID");
    document.sourceKind = kindValue(json, "sourceKind");
    document.sourceTitle = requiredText(json, "sourceTitle");
    document.provider = providerValue(json);
    document.title = requiredText(json, "title");
    document.subtitle = optionalText(json, "subtitle");
    document.preview = requiredText(json, "preview");
    document.body = requiredText(json, "body");
    document.tags = textList(json, "tags");
    if (const Json* updatedAt = optionalMember(json, "updatedAt")) document.updatedAt = dateValue(*updatedAt, "updatedAt");
    return document;
}

LocalDataVaultSourceBackup decodeVaultSource(const Json& json) {
    LocalDataVaultSourceBackup source;
    source.id = requiredText(json, "id");
    source.kind = kindValue(json, "kind");
    source.title = requiredText(json, "title");
    source.subtitle = requiredText(json, "subtitle");
    source.provider = providerValue(json);
    source.lastSyncedAt = dateValue(member(json, "lastSyncedAt"), "lastSyncedAt");
    source.recordCount = requiredInt(json, "recordCount");
    source.documentCount = requiredInt(json, "documentCount");
    source.summary = requiredText(json, "summary");
    const Json& documents = member(json, "documents");
    if (!documents.is_array()) throw LocalDataVaultCodingError("documents is not a list");
    source.documents.reserve(documents.size());
    for (const auto& document : documents) source.documents.push_back(decodeVaultDocument(document));
    if (const Json* raw = optionalMember(json, "rawPayload")) source.rawPayload = *raw;
    if (const Json* traits = optionalMember(json, "interpretedTraits")) {
        if (!traits->is_array()) throw LocalDataVaultCodingError("interpretedTraits is not a list");
        std::vector<LocalTolvaTrait> list;
        for (const auto& trait : *traits) list.push_back(decodeTolvaTrait(trait));
        source.interpretedTraits = std::move(list);
    }
    return source;
}

LocalDataVault decodeVault(const Json& json) {
    LocalDataVault vault;
    vault.ownerKey = requiredText(json, "ownerKey");
    vault.syncedAt = dateValue(member(json, "syncedAt"), "syncedAt");
    const Json& sources = member(json, "sources");
    if (!sources.is_array()) throw LocalDataVaultCodingError("sources is not a list");
    vault.sources.reserve(sources.size());
    for (const auto& source : sources) vault.sources.push_back(decodeVaultSource(source));
    return vault;
}

// Invalid UTF-8 is replaced rather than failing the whole write.
std::string encodeVaultText(const LocalDataVault& vault) {
    return encodeJSON(vault).dump(-1, ' ', false, Json::error_handler_t::replace);
}

LocalDataVault decodeVaultText(std::string_view text) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) throw LocalDataVaultCodingError("not JSON");
    return decodeVault(json);
}

}  // namespace velmora::vault
