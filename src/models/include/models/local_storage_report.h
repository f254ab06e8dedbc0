#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "inference/local_model_descriptor.h"
#include "inference/local_model_store.h"

namespace velmora::models {

// One installed language model and the space its file takes.
struct LocalModelStorageItem {
    inference::LocalModelDescriptor descriptor;
    std::int64_t bytes = 0;
    bool isActive = false;

    friend bool operator==(const LocalModelStorageItem&, const LocalModelStorageItem&) = default;
};

// How much disk space the private workspace takes.
struct LocalStorageReport {
    std::vector<LocalModelStorageItem> modelItems;  // active first, then larger first
    std::int64_t localDataBytes = 0;
    std::int64_t localSessionsBytes = 0;
    std::int64_t temporaryDownloadsBytes = 0;

    static LocalStorageReport empty() { return {}; }
    friend bool operator==(const LocalStorageReport&, const LocalStorageReport&) = default;
};

// A download refused because the disk lacks the space for it.
struct LocalModelStorageBlock {
    inference::LocalModelDescriptor descriptor;
    double requiredStorageGB = 0;
    double availableStorageGB = 0;

    friend bool operator==(const LocalModelStorageBlock&, const LocalModelStorageBlock&) = default;

    std::string shortMessage() const;
    std::string alertMessage() const;

    // Free space a download leaves untouched.
    static constexpr double kReserveGB = 2.0;
    // The space a download of the model needs: its size plus the reserve.
    static double storageNeededGB(const inference::LocalModelDescriptor& descriptor);
    // The block for a download that does not fit in the free space, none when it fits.
    static std::optional<LocalModelStorageBlock> evaluate(const inference::LocalModelDescriptor& descriptor,
                                                          double availableStorageGB);
};

// What one storage count measures; the controller gathers the owner's files from the stores.
struct LocalStorageCountRequest {
    inference::LocalModelStore modelStore;  // a copy: the count runs off the main thread
    inference::LocalModelDescriptor activeDescriptor;
    std::vector<std::filesystem::path> localDataPaths;  // files and folders, summed in order
    std::int64_t localSessionsBytes = 0;
    std::vector<std::filesystem::path> temporaryDownloadFolders;
};

// Counts the report off the main thread; absent when stopped before it is complete.
std::optional<LocalStorageReport> countLocalStorage(const LocalStorageCountRequest& request, std::stop_token stop = {});

}  // namespace velmora::models
