#include "app/platform_environment.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "inference/device_capability.h"
#include "platform/outside_file.h"

namespace velmora::app {

namespace {

std::optional<long long> number(const std::filesystem::path& file) {
    const auto line = platform::readFirstLine(file);
    if (!line) return std::nullopt;
    try {
        return std::stoll(*line);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One thermal zone against its own trip points: past "critical" is critical, past "hot" or
// "passive" (where the kernel starts throttling) is serious.
ThermalState zoneState(const std::filesystem::path& zone) {
    const auto temperature = number(zone / "temp");
    if (!temperature) return ThermalState::nominal;
    ThermalState state = ThermalState::nominal;
    for (int trip = 0; trip < 32; ++trip) {
        const auto type = platform::readFirstLine(zone / ("trip_point_" + std::to_string(trip) + "_type"));
        if (!type) break;
        const auto limit = number(zone / ("trip_point_" + std::to_string(trip) + "_temp"));
        if (!limit || *limit <= 0 || *temperature < *limit) continue;
        if (*type == "critical") return ThermalState::critical;
        if (*type == "hot" || *type == "passive") state = ThermalState::serious;
    }
    return state;
}

}  // namespace

LinuxPlatformEnvironment::LinuxPlatformEnvironment(std::filesystem::path sysRoot, std::filesystem::path procRoot)
    : sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)) {}

std::uint64_t LinuxPlatformEnvironment::physicalMemoryBytes() const {
    // Counted once: it reads a file per memory block, and what is installed stays while we run.
    std::call_once(memoryCounted_, [this] { memoryBytes_ = inference::installedMemoryBytes(sysRoot_, procRoot_); });
    return memoryBytes_;
}

double LinuxPlatformEnvironment::availableStorageGB() const {
    return inference::DeviceCapabilityService().availableStorageGB();
}

ThermalState LinuxPlatformEnvironment::thermalState() const {
    ThermalState worst = ThermalState::nominal;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot_ / "class" / "thermal", error)) {
        if (entry.path().filename().string().rfind("thermal_zone", 0) != 0) continue;
        worst = std::max(worst, zoneState(entry.path()));
    }
    return worst;
}

// power-profiles-daemon puts the firmware's platform profile to "low-power" in power-saver mode.
bool LinuxPlatformEnvironment::isLowPowerModeEnabled() const {
    const auto profile = platform::readFirstLine(sysRoot_ / "firmware" / "acpi" / "platform_profile");
    return profile && *profile == "low-power";
}

}  // namespace velmora::app
