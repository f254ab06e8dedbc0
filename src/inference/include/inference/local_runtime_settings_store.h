#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "inference/local_runtime_settings.h"
#include "platform/user_defaults.h"

namespace velmora::inference {

// Each model's runtime settings in the user defaults, keyed by model id, plus a mirror of
// the last saved record under the older single-value key. Everything read or written is
// normalized. Keeps nothing in memory.
//
// An entry that cannot be read (say, an unknown backend name) leaves the other models
// readable and is kept as it is when another model's settings are saved.
class LocalRuntimeSettingsStore final {
public:
    explicit LocalRuntimeSettingsStore(std::shared_ptr<platform::UserDefaults> defaults);

    static std::string byModelKey();  // <bundle id>.local-runtime-settings-by-model
    static std::string legacyKey();   // <bundle id>.local-runtime-settings

    std::optional<LocalRuntimeSettings> load(std::string_view modelID) const;
    // Throws std::filesystem::filesystem_error when the preferences cannot be written.
    void save(const LocalRuntimeSettings& settings, std::string_view modelID);
    std::optional<LocalRuntimeSettings> loadLegacy() const;

private:
    nlohmann::ordered_json storedMap() const;

    std::shared_ptr<platform::UserDefaults> defaults_;
};

}  // namespace velmora::inference
