#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "inference/local_model_descriptor.h"

namespace velmora::inference {

// Installed memory and free storage of this machine, in GB of 2^30 bytes.
struct DeviceCapabilitySnapshot {
    double memoryGB = 0;
    double availableStorageGB = 0;

    friend bool operator==(const DeviceCapabilitySnapshot&, const DeviceCapabilitySnapshot&) = default;
};

// Reads a fresh snapshot on every call; keeps no state.
class DeviceCapabilityService final {
public:
    DeviceCapabilitySnapshot currentSnapshot() const;
    // Free space on the volume that will hold downloaded models; 0 when it cannot be read.
    double availableStorageGB() const;
    // Installed memory (installedMemoryBytes) in GB.
    static double physicalMemoryGB();
};

// The memory installed in this machine, as it was sold ("8 GB"): the memory blocks the kernel
// has online, each a whole block; else the kernel's total (MemTotal, which leaves out what the
// firmware and the kernel keep) rounded up to the block size; else that total. sysRoot and
// procRoot stand in for /sys and /proc in tests.
std::uint64_t installedMemoryBytes(const std::filesystem::path& sysRoot = "/sys",
                                   const std::filesystem::path& procRoot = "/proc");

// Bytes as GB of 2^30 bytes, unrounded.
double gigabytes(std::uint64_t bytes);

// Space an unprivileged user may still fill on the volume that holds folder; 0 on failure.
double availableStorageGB(const std::filesystem::path& folder);

// The folder that models are installed into (in the application's data folder), or its nearest
// folder that exists. Only measured, never written to.
std::filesystem::path modelStorageFolder();

// How well a model fits this machine.
enum class ModelFit { good, caution, poor };

// good with 1.5 GB of memory and 1 GB of storage to spare (storage counts the model plus
// 3 GB), caution when both needs are just met, poor otherwise.
ModelFit fit(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot& snapshot);

// "Good fit", "Pushing it" or "Likely rough".
std::string_view fitBadgeText(ModelFit fit);

}  // namespace velmora::inference
