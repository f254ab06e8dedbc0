#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/user_defaults.h"

#include "records/assistant_settings.h"


// Who answers, in which stance, and how much continuity carries between turns.
namespace velmora::assistant {

using records::AssistantMemoryPolicy;
using records::AssistantMode;
using records::AssistantResident;

inline constexpr std::array kAllModes = {AssistantMode::companion, AssistantMode::builder, AssistantMode::romantic,
                                         AssistantMode::strategy, AssistantMode::lore};
inline constexpr std::array kAllMemoryPolicies = {AssistantMemoryPolicy::light, AssistantMemoryPolicy::steady,
                                                  AssistantMemoryPolicy::deep};

std::string_view rawValue(AssistantResident resident);
std::string_view rawValue(AssistantMode mode);
std::string_view rawValue(AssistantMemoryPolicy policy);
// Exact, case-sensitive raw values.
std::optional<AssistantResident> residentFromRaw(std::string_view raw);
std::optional<AssistantMode> modeFromRaw(std::string_view raw);
std::optional<AssistantMemoryPolicy> memoryPolicyFromRaw(std::string_view raw);

std::string_view title(AssistantResident resident);
std::string_view title(AssistantMode mode);
std::string_view subtitle(AssistantMode mode);
std::string_view title(AssistantMemoryPolicy policy);
std::string_view subtitle(AssistantMemoryPolicy policy);

const std::vector<std::string>& promptInstructions(AssistantResident resident);
const std::vector<std::string>& promptInstructions(AssistantMode mode);
const std::vector<std::string>& promptInstructions(AssistantMemoryPolicy policy);

struct AssistantIdentitySettings {
    AssistantResident resident = AssistantResident::tolva;
    AssistantMode mode = AssistantMode::companion;
    AssistantMemoryPolicy memoryPolicy = AssistantMemoryPolicy::steady;
    bool operator==(const AssistantIdentitySettings&) const = default;
};

nlohmann::ordered_json toJson(const AssistantIdentitySettings& settings);
// All three keys required with exact raw values; nullopt otherwise (no per-field fallback).
std::optional<AssistantIdentitySettings> identitySettingsFromJson(const nlohmann::json& json);

// Keeps the identity settings in the user defaults under "assistantIdentitySettings".
class AssistantIdentitySettingsStore final {
public:
    static constexpr std::string_view kKey = "assistantIdentitySettings";

    explicit AssistantIdentitySettingsStore(platform::UserDefaults& defaults) : defaults_(defaults) {}

    // Missing or undecodable data gives the default settings.
    AssistantIdentitySettings load() const;
    // False when the settings cannot be coded or, written now, the preferences could not be written;
    // the stored value is then unchanged.
    bool save(const AssistantIdentitySettings& settings, platform::PreferenceWrite write = platform::PreferenceWrite::now);

private:
    platform::UserDefaults& defaults_;
};

}  // namespace velmora::assistant
