#include "inference/local_runtime_settings_store.h"

#include "platform/app_identity.h"

namespace velmora::inference {

LocalRuntimeSettingsStore::LocalRuntimeSettingsStore(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string LocalRuntimeSettingsStore::byModelKey() { return platform::bundleScoped(".local-runtime-settings-by-model"); }

std::string LocalRuntimeSettingsStore::legacyKey() { return platform::bundleScoped(".local-runtime-settings"); }

nlohmann::ordered_json LocalRuntimeSettingsStore::storedMap() const {
    const auto data = defaults_->data(byModelKey());
    if (!data) return nlohmann::ordered_json::object();
    auto map = nlohmann::ordered_json::parse(*data, nullptr, false);
    if (map.is_discarded() || !map.is_object()) return nlohmann::ordered_json::object();
    return map;
}

std::optional<LocalRuntimeSettings> LocalRuntimeSettingsStore::load(std::string_view modelID) const {
    const auto map = storedMap();
    const auto entry = map.find(std::string(modelID));
    if (entry == map.end()) return std::nullopt;
    const auto settings = LocalRuntimeSettings::fromJSON(*entry);
    if (!settings) return std::nullopt;
    return settings->normalized();
}

void LocalRuntimeSettingsStore::save(const LocalRuntimeSettings& settings, std::string_view modelID) {
    const LocalRuntimeSettings normalized = settings.normalized();
    auto map = storedMap();
    map[std::string(modelID)] = normalized.toJSON();
    std::string encodedMap;
    std::string encodedSettings;
    try {
        encodedMap = map.dump();
        encodedSettings = normalized.toJSON().dump();
    } catch (const nlohmann::json::exception&) {
        return;  // an id that is not UTF-8 cannot be encoded; nothing is written
    }
    defaults_->setData(byModelKey(), encodedMap);
    defaults_->setData(legacyKey(), encodedSettings);
}

std::optional<LocalRuntimeSettings> LocalRuntimeSettingsStore::loadLegacy() const {
    const auto data = defaults_->data(legacyKey());
    if (!data) return std::nullopt;
    const auto json = nlohmann::ordered_json::parse(*data, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    const auto settings = LocalRuntimeSettings::fromJSON(json);
    if (!settings) return std::nullopt;
    return settings->normalized();
}

}  // namespace velmora::inference
