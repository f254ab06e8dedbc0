#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>

namespace velmora::app {

// How warm the machine runs, in the order the background-work gate compares.
enum class ThermalState { nominal, fair, serious, critical };

// What the controller asks of the machine it runs on, behind one interface so the
// background-work gate can be tested with any machine state.
class PlatformEnvironment {
public:
    virtual ~PlatformEnvironment() = default;
    virtual std::uint64_t physicalMemoryBytes() const = 0;
    // Free storage of the user's volume in units of 2^30 bytes.
    virtual double availableStorageGB() const = 0;
    virtual ThermalState thermalState() const = 0;
    virtual bool isLowPowerModeEnabled() const = 0;
};

// This Linux machine: installed memory, storage of the models folder, temperature
// against the thermal zones' own trip points, low power from the ACPI platform profile.
class LinuxPlatformEnvironment final : public PlatformEnvironment {
public:
    // sysRoot and procRoot stand in for /sys and /proc in tests.
    explicit LinuxPlatformEnvironment(std::filesystem::path sysRoot = "/sys", std::filesystem::path procRoot = "/proc");

    std::uint64_t physicalMemoryBytes() const override;
    double availableStorageGB() const override;
    ThermalState thermalState() const override;
    bool isLowPowerModeEnabled() const override;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path procRoot_;
    mutable std::once_flag memoryCounted_;
    mutable std::uint64_t memoryBytes_ = 0;
};

}  // namespace velmora::app
