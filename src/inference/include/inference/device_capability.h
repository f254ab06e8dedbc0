#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "inference/local_model_descriptor.h"

namespace velmora::inference {

// Physical memory and free storage of this machine, in GB of 2^30 bytes.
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
    static double physicalMemoryGB();
};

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
