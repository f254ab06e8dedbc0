#include "inference/local_runtime_settings_store.h"

#include "platform/app_identity.h"
#include "stored_json.h"

namespace velmora::inference {

LocalRuntimeSettingsStore::LocalRuntimeSettingsStore(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string LocalRuntimeSettingsStore::byModelKey() { return platform::bundleScoped(".local-runtime-settings-by-model"); }

std::string LocalRuntimeSettingsStore::legacyKey() { return platform::bundleScoped(".local-runtime-settings"); }

nlohmann::ordered_json LocalRuntimeSettingsStore::storedMap() const { return storedJSONObject(*defaults_, byModelKey()); }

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
    const auto encodedMap = encodedJSON(map);
    const auto encodedSettings = encodedJSON(normalized.toJSON());
    if (!encodedMap || !encodedSettings) return;  // an id that is not UTF-8 cannot be stored
    defaults_->setData(byModelKey(), *encodedMap);
    defaults_->setData(legacyKey(), *encodedSettings);
}

std::optional<LocalRuntimeSettings> LocalRuntimeSettingsStore::loadLegacy() const {
    const auto json = storedJSON(*defaults_, legacyKey());
    if (!json) return std::nullopt;
    const auto settings = LocalRuntimeSettings::fromJSON(*json);
    if (!settings) return std::nullopt;
    return settings->normalized();
}

}  // namespace velmora::inference
