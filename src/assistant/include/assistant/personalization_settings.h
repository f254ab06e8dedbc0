#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/user_defaults.h"


namespace velmora::assistant {

// The user's switches for which kinds of personal context may enter a prompt.
struct PersonalizationSettings {
    bool includeTraits = true;
    bool includeMemories = true;
    bool includeConnectedSources = true;
    bool includeLifeThreads = true;
    bool includeRecentSoloThread = true;
    bool includeChatGPTTopics = true;
    bool includeChatGPTCustomInstructions = true;
    bool operator==(const PersonalizationSettings&) const = default;
};

nlohmann::ordered_json toJson(const PersonalizationSettings& settings);
// Keeps every switch that reads as a boolean; only a missing or mistyped switch takes its
// default, so a record written before a switch existed keeps the user's opt-outs.
// Anything that is not an object gives the defaults.
PersonalizationSettings personalizationSettingsFromJson(const nlohmann::json& json);

// Keeps the switches in the user defaults under the bundle identifier + ".personalization-settings".
class PersonalizationSettingsStore final {
public:
    explicit PersonalizationSettingsStore(platform::UserDefaults& defaults) : defaults_(defaults) {}

    static std::string key();

    PersonalizationSettings load() const;
    // False when the settings cannot be coded or, written now, the preferences could not be written;
    // the stored value is then unchanged.
    bool save(const PersonalizationSettings& settings, platform::PreferenceWrite write = platform::PreferenceWrite::now);

private:
    platform::UserDefaults& defaults_;
};

}  // namespace velmora::assistant
