#include "inference/local_runtime_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "enum_raw_value.h"

namespace velmora::inference {
namespace {

using Range = ClosedRange<std::int64_t>;

bool isLargeModel(const LocalModelDescriptor& d) { return d.minimumMemoryGB > 9 || d.estimatedStorageGB >= 8.0; }

std::optional<std::int64_t> readInteger(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return it->get<std::int64_t>();
}

std::optional<double> readDouble(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::string_view rawValue(LocalRuntimeBackendPreference preference) {
    switch (preference) {
        case LocalRuntimeBackendPreference::automatic:
            return "automatic";
        case LocalRuntimeBackendPreference::gpuOnly:
            return "gpuOnly";
        case LocalRuntimeBackendPreference::cpuOnly:
            return "cpuOnly";
    }
    return "automatic";
}

std::optional<LocalRuntimeBackendPreference> backendPreferenceFromRawValue(std::string_view text) {
    return caseWithRawValue(kAllBackendPreferences, text);
}

std::string_view title(LocalRuntimeBackendPreference preference) {
    switch (preference) {
        case LocalRuntimeBackendPreference::automatic:
            return "Balanced";
        case LocalRuntimeBackendPreference::gpuOnly:
            return "Speed";
        case LocalRuntimeBackendPreference::cpuOnly:
            return "Stable";
    }
    return "Balanced";
}

LocalRuntimeBackendPreference LocalRuntimeLimits::sanitizedBackendPreference(LocalRuntimeBackendPreference p) const {
    const auto allows = [this](LocalRuntimeBackendPreference q) {
        return std::find(backendPreferences.begin(), backendPreferences.end(), q) != backendPreferences.end();
    };
    if (allows(p)) return p;
    if (allows(LocalRuntimeBackendPreference::automatic) || backendPreferences.empty()) {
        return LocalRuntimeBackendPreference::automatic;
    }
    return backendPreferences.front();
}

namespace runtime_grid {

std::int64_t clamp(std::int64_t value, Range range, std::int64_t step) {
    const std::int64_t bounded = std::min(std::max(value, range.lowerBound), range.upperBound);
    if (step < 1) return bounded;
    const auto k = static_cast<std::int64_t>(std::round(static_cast<double>(bounded - range.lowerBound) / static_cast<double>(step)));
    return std::min(std::max(range.lowerBound + step * k, range.lowerBound), range.upperBound);
}

double clamp(double value, ClosedRange<double> range, double step) {
    if (std::isnan(value) || value <= range.lowerBound) return range.lowerBound;
    const double k = std::round((std::min(value, range.upperBound) - range.lowerBound) / step);
    const double snapped = k * step + range.lowerBound;
    if (snapped <= range.lowerBound) return range.lowerBound;
    return std::min(snapped, range.upperBound);
}

std::int64_t nearestAllowedValue(std::int64_t value, const std::vector<std::int64_t>& allowed) {
    if (allowed.empty()) return value;
    std::int64_t best = allowed.front();
    for (const std::int64_t candidate : allowed) {
        const auto distance = [value](std::int64_t x) { return x > value ? x - value : value - x; };
        if (distance(candidate) < distance(best) || (distance(candidate) == distance(best) && candidate < best)) {
            best = candidate;
        }
    }
    return best;
}

std::optional<std::vector<std::int64_t>> supportedPrefillChunks(const LocalModelDescriptor& descriptor,
                                                                 const DeviceCapabilitySnapshot& snapshot) {
    if (descriptor.id != LocalModelDescriptor::gemma4E2B().id) return std::nullopt;
    if (snapshot.memoryGB > 8.5) return std::vector<std::int64_t>{128, 1024};
    return std::vector<std::int64_t>{128};
}

}  // namespace runtime_grid

LocalRuntimeLimits LocalRuntimeSettings::limits(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot&) {
    const bool large = isLargeModel(descriptor);
    const std::int64_t contextCap = large ? 8192 : 16384;
    const std::int64_t replyCap = large ? 2048 : 4096;
    const auto window = descriptor.contextWindow();
    const std::int64_t contextUpper = window ? std::max<std::int64_t>(512, std::min(*window, contextCap)) : 4096;
    const std::int64_t contextLower = std::min<std::int64_t>(2048, contextUpper);
    const std::int64_t replyUpper = std::max<std::int64_t>(256, window ? std::min(*window / 4, replyCap) : 1024);
    return LocalRuntimeLimits{
        {LocalRuntimeBackendPreference::automatic, LocalRuntimeBackendPreference::cpuOnly},
        {contextLower, contextUpper},
        {256, replyUpper},
        {0.45, 1.2},
        {16, 128},
        {0.8, 1.0},
        {128, 1024},
    };
}

LocalRuntimeSettings LocalRuntimeSettings::clamped(const LocalModelDescriptor& descriptor,
                                                   const DeviceCapabilitySnapshot& snapshot) const {
    using runtime_grid::clamp;
    const LocalRuntimeLimits l = limits(descriptor, snapshot);
    LocalRuntimeSettings result;
    result.backendPreference = l.sanitizedBackendPreference(backendPreference);
    result.contextWindowTokens = clamp(contextWindowTokens, l.contextWindowRange, 256);
    result.maxOutputTokens = clamp(maxOutputTokens, l.maxOutputRange, 64);
    result.topK = clamp(topK, l.topKRange, 1);
    result.temperature = clamp(temperature, l.temperatureRange, 0.05);
    result.topP = clamp(topP, l.topPRange, 0.01);
    result.cpuPrefillChunkSize = clamp(cpuPrefillChunkSize, l.cpuPrefillChunkRange, 64);
    if (const auto chunks = runtime_grid::supportedPrefillChunks(descriptor, snapshot)) {
        result.cpuPrefillChunkSize = runtime_grid::nearestAllowedValue(result.cpuPrefillChunkSize, *chunks);
    }
    return result;
}

LocalRuntimeSettings LocalRuntimeSettings::normalized() const {
    using runtime_grid::clamp;
    LocalRuntimeSettings result = *this;
    result.contextWindowTokens = clamp(contextWindowTokens, Range{512, 16384}, 256);
    result.maxOutputTokens = clamp(maxOutputTokens, Range{128, 4096}, 64);
    result.temperature = clamp(temperature, ClosedRange<double>{0.0, 1.5}, 0.05);
    result.topK = clamp(topK, Range{1, 128}, 1);
    result.topP = clamp(topP, ClosedRange<double>{0.1, 1.0}, 0.01);
    result.cpuPrefillChunkSize = clamp(cpuPrefillChunkSize, Range{64, 1024}, 64);
    return result;
}

std::string LocalRuntimeSettings::summary() const {
    return std::string(title(backendPreference)) + " mode \u2022 " + std::to_string(contextWindowTokens) +
           " ctx \u2022 " + std::to_string(maxOutputTokens) + " reply";
}

nlohmann::ordered_json LocalRuntimeSettings::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["backendPreference"] = std::string(rawValue(backendPreference));
    json["contextWindowTokens"] = contextWindowTokens;
    json["maxOutputTokens"] = maxOutputTokens;
    json["temperature"] = temperature;
    json["topK"] = topK;
    json["topP"] = topP;
    json["cpuPrefillChunkSize"] = cpuPrefillChunkSize;
    return json;
}

std::optional<LocalRuntimeSettings> LocalRuntimeSettings::fromJSON(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto backend = json.find("backendPreference");
    if (backend == json.end() || !backend->is_string()) return std::nullopt;
    const auto preference = backendPreferenceFromRawValue(backend->get_ref<const std::string&>());
    const auto context = readInteger(json, "contextWindowTokens");
    const auto output = readInteger(json, "maxOutputTokens");
    const auto temperature = readDouble(json, "temperature");
    const auto topK = readInteger(json, "topK");
    const auto topP = readDouble(json, "topP");
    const auto chunk = readInteger(json, "cpuPrefillChunkSize");
    if (!preference || !context || !output || !temperature || !topK || !topP || !chunk) return std::nullopt;
    return LocalRuntimeSettings{*preference, *context, *output, *temperature, *topK, *topP, *chunk};
}

std::string_view rawValue(LocalRuntimePreset preset) {
    switch (preset) {
        case LocalRuntimePreset::safe16e:
            return "safe16e";
        case LocalRuntimePreset::balanced:
            return "balanced";
        case LocalRuntimePreset::fast:
            return "fast";
        case LocalRuntimePreset::deeperReplies:
            return "deeperReplies";
    }
    return "balanced";
}

std::optional<LocalRuntimePreset> presetFromRawValue(std::string_view text) {
    return caseWithRawValue(kAllPresets, text);
}

std::string_view title(LocalRuntimePreset preset) {
    switch (preset) {
        case LocalRuntimePreset::safe16e:
            return "Safe";
        case LocalRuntimePreset::balanced:
            return "Balanced";
        case LocalRuntimePreset::fast:
            return "Fast";
        case LocalRuntimePreset::deeperReplies:
            return "Depth";
    }
    return "Balanced";
}

LocalRuntimeSettings presetSettings(LocalRuntimePreset preset, const LocalModelDescriptor& descriptor,
                                    const DeviceCapabilitySnapshot&) {
    const std::int64_t window = descriptor.contextWindow().value_or(4096);
    const std::int64_t replyCap = window < 1024 ? 256 : std::min<std::int64_t>(window / 4, 4096);
    const bool light = descriptor.minimumMemoryGB < 10;
    std::int64_t context = 0;
    std::int64_t reply = 0;
    LocalRuntimeSettings settings;
    // The temperatures are the multiples of 0.05 that normalizing produces (14 × 0.05 is
    // one unit in the last place above 0.7), so a stored preset still matches.
    switch (preset) {
        case LocalRuntimePreset::safe16e:
            context = std::min<std::int64_t>(window, 4096);
            reply = std::min<std::int64_t>(replyCap, 768);
            settings.temperature = 0.7000000000000001;
            settings.topK = 40;
            settings.topP = 0.9;
            settings.cpuPrefillChunkSize = 256;
            break;
        case LocalRuntimePreset::balanced:
            context = std::min<std::int64_t>(window, light ? 12288 : 8192);
            reply = std::min<std::int64_t>(replyCap, light ? 2560 : 1792);
            settings.temperature = 0.8;
            settings.topK = 64;
            settings.topP = 0.95;
            settings.cpuPrefillChunkSize = 512;
            break;
        case LocalRuntimePreset::fast:
            context = std::min<std::int64_t>(window, light ? 8192 : 4096);
            reply = std::min<std::int64_t>(replyCap, light ? 1024 : 640);
            settings.temperature = 0.6000000000000001;
            settings.topK = 32;
            settings.topP = 0.88;
            settings.cpuPrefillChunkSize = 256;
            break;
        case LocalRuntimePreset::deeperReplies:
            context = std::min<std::int64_t>(window, light ? 16384 : 8192);
            reply = light ? replyCap : std::min<std::int64_t>(replyCap, 2048);
            settings.temperature = 0.9;
            settings.topK = 96;
            settings.topP = 0.98;
            settings.cpuPrefillChunkSize = 1024;
            break;
    }
    settings.backendPreference = LocalRuntimeBackendPreference::cpuOnly;
    settings.contextWindowTokens = runtime_grid::clamp(context, Range{512, 16384}, 256);
    settings.maxOutputTokens = runtime_grid::clamp(reply, Range{128, 4096}, 64);
    return settings;
}

std::optional<LocalRuntimePreset> matchingPreset(const LocalRuntimeSettings& settings,
                                                 const LocalModelDescriptor& descriptor,
                                                 const DeviceCapabilitySnapshot& snapshot) {
    const LocalRuntimeSettings normalized = settings.normalized();
    for (const auto preset : kAllPresets) {
        if (normalized == presetSettings(preset, descriptor, snapshot)) return preset;
    }
    return std::nullopt;
}

LocalRuntimePreset defaultPreset(const LocalModelDescriptor& descriptor) {
    return isLargeModel(descriptor) ? LocalRuntimePreset::balanced : LocalRuntimePreset::deeperReplies;
}

}  // namespace velmora::inference
