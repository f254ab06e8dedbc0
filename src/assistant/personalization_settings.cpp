#include "assistant/personalization_settings.h"

#include "platform/app_identity.h"
#include "platform/user_defaults.h"

namespace velmora::assistant {
namespace {

struct Switch {
    const char* key;
    bool PersonalizationSettings::*field;
};

constexpr Switch kSwitches[] = {
    {"includeTraits", &PersonalizationSettings::includeTraits},
    {"includeMemories", &PersonalizationSettings::includeMemories},
    {"includeConnectedSources", &PersonalizationSettings::includeConnectedSources},
    {"includeLifeThreads", &PersonalizationSettings::includeLifeThreads},
    {"includeRecentSoloThread", &PersonalizationSettings::includeRecentSoloThread},
    {"includeChatGPTTopics", &PersonalizationSettings::includeChatGPTTopics},
    {"includeChatGPTCustomInstructions", &PersonalizationSettings::includeChatGPTCustomInstructions},
};

}  // namespace

nlohmann::ordered_json toJson(const PersonalizationSettings& settings) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& s : kSwitches) json[s.key] = settings.*s.field;
    return json;
}

PersonalizationSettings personalizationSettingsFromJson(const nlohmann::json& json) {
    PersonalizationSettings settings;
    if (!json.is_object()) return settings;
    for (const auto& s : kSwitches) {
        auto it = json.find(s.key);
        if (it != json.end() && it->is_boolean()) settings.*s.field = it->get<bool>();
    }
    return settings;
}

std::string PersonalizationSettingsStore::key() { return platform::bundleScoped(".personalization-settings"); }

PersonalizationSettings PersonalizationSettingsStore::load() const {
    const auto data = defaults_.data(key());
    if (!data) return {};
    return personalizationSettingsFromJson(nlohmann::json::parse(*data, nullptr, false));
}

bool PersonalizationSettingsStore::save(const PersonalizationSettings& settings, platform::PreferenceWrite write) {
    try {
        defaults_.setData(key(), toJson(settings).dump(), write);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmora::assistant
