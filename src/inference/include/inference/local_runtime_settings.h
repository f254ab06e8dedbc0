#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "inference/device_capability.h"
#include "inference/local_model_descriptor.h"

namespace velmora::inference {

// Which processor the service should prefer; stored and sent as its case name.
enum class LocalRuntimeBackendPreference { automatic, gpuOnly, cpuOnly };

inline constexpr LocalRuntimeBackendPreference kAllBackendPreferences[] = {
    LocalRuntimeBackendPreference::automatic, LocalRuntimeBackendPreference::gpuOnly,
    LocalRuntimeBackendPreference::cpuOnly};

std::string_view rawValue(LocalRuntimeBackendPreference preference);
// Exactly one of the three case names, else absent.
std::optional<LocalRuntimeBackendPreference> backendPreferenceFromRawValue(std::string_view text);
// "Balanced", "Speed" or "Stable".
std::string_view title(LocalRuntimeBackendPreference preference);

// A closed range lowerBound...upperBound.
template <class T>
struct ClosedRange {
    T lowerBound;
    T upperBound;
    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

// What one model allows.
struct LocalRuntimeLimits {
    std::vector<LocalRuntimeBackendPreference> backendPreferences;
    ClosedRange<std::int64_t> contextWindowRange;
    ClosedRange<std::int64_t> maxOutputRange;
    ClosedRange<double> temperatureRange;
    ClosedRange<std::int64_t> topKRange;
    ClosedRange<double> topPRange;
    ClosedRange<std::int64_t> cpuPrefillChunkRange;

    friend bool operator==(const LocalRuntimeLimits&, const LocalRuntimeLimits&) = default;

    // preference when allowed; else automatic when allowed; else the first allowed one.
    LocalRuntimeBackendPreference sanitizedBackendPreference(LocalRuntimeBackendPreference preference) const;
};

// The generation settings of one model.
struct LocalRuntimeSettings {
    LocalRuntimeBackendPreference backendPreference = LocalRuntimeBackendPreference::automatic;
    std::int64_t contextWindowTokens = 3072;
    std::int64_t maxOutputTokens = 768;
    double temperature = 0.7;
    std::int64_t topK = 64;
    double topP = 0.95;
    std::int64_t cpuPrefillChunkSize = 256;

    friend bool operator==(const LocalRuntimeSettings&, const LocalRuntimeSettings&) = default;

    // The model's bounds; the snapshot does not change them.
    static LocalRuntimeLimits limits(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot& snapshot);

    // Within the model's limits, on grids that start at each limit's lower bound.
    LocalRuntimeSettings clamped(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot& snapshot) const;
    // On the fixed grids that do not depend on the model; the backend is kept.
    LocalRuntimeSettings normalized() const;
    // "Stable mode • 4096 ctx • 768 reply".
    std::string summary() const;

    // The seven fields under their names. Reading needs every key with its JSON type and a
    // known backend name; absent otherwise.
    nlohmann::ordered_json toJSON() const;
    static std::optional<LocalRuntimeSettings> fromJSON(const nlohmann::ordered_json& json);
};

// The four named presets; stored as their case names.
enum class LocalRuntimePreset { safe16e, balanced, fast, deeperReplies };

inline constexpr LocalRuntimePreset kAllPresets[] = {LocalRuntimePreset::safe16e, LocalRuntimePreset::balanced,
                                                     LocalRuntimePreset::fast, LocalRuntimePreset::deeperReplies};

std::string_view rawValue(LocalRuntimePreset preset);
std::optional<LocalRuntimePreset> presetFromRawValue(std::string_view text);
// "Safe", "Balanced", "Fast" or "Depth".
std::string_view title(LocalRuntimePreset preset);

// The preset's settings for a model; the snapshot does not change them.
LocalRuntimeSettings presetSettings(LocalRuntimePreset preset, const LocalModelDescriptor& descriptor,
                                    const DeviceCapabilitySnapshot& snapshot);
// The first preset whose settings, as given or as the model's limits bring them, equal the
// normalized settings; absent shows as "Custom".
std::optional<LocalRuntimePreset> matchingPreset(const LocalRuntimeSettings& settings,
                                                 const LocalModelDescriptor& descriptor,
                                                 const DeviceCapabilitySnapshot& snapshot);
// The preset a model starts with: balanced for a large model, deeperReplies otherwise.
LocalRuntimePreset defaultPreset(const LocalModelDescriptor& descriptor);

// The grid rules behind clamping, exposed for the views that preview them.
namespace runtime_grid {
// value brought into range, then onto the grid lowerBound + k × step (halves away from
// zero); the upper bound stays reachable even off the grid. A step below 1 only bounds.
std::int64_t clamp(std::int64_t value, ClosedRange<std::int64_t> range, std::int64_t step);
double clamp(double value, ClosedRange<double> range, double step);
// The allowed value nearest to value, the smaller on a tie; value itself when none.
std::int64_t nearestAllowedValue(std::int64_t value, const std::vector<std::int64_t>& allowed);
// [128, 1024] (more than 8.5 GB of memory) or [128] for gemma4E2B; absent for other models.
std::optional<std::vector<std::int64_t>> supportedPrefillChunks(const LocalModelDescriptor& descriptor,
                                                                 const DeviceCapabilitySnapshot& snapshot);
}  // namespace runtime_grid

}  // namespace velmora::inference
