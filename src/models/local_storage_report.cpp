#include "models/local_storage_report.h"

#include <algorithm>

#include "inference/allocated_size.h"
#include "platform/linux_wording.h"
#include "records/number_text.h"

namespace velmora::models {
namespace {

std::string gigabytes(double value) { return records::text::fixed(value, 1) + " GB"; }

}  // namespace

std::string LocalModelStorageBlock::shortMessage() const {
    return platform::linuxWording("Need {}; this Mac has {} free.",
                                  {gigabytes(requiredStorageGB), gigabytes(availableStorageGB)});
}

std::string LocalModelStorageBlock::alertMessage() const {
    return platform::linuxWording("{} Open System Settings > General > Storage to free up about {}.",
                                  {shortMessage(), gigabytes(std::max(requiredStorageGB - availableStorageGB, 0.0))});
}

double LocalModelStorageBlock::storageNeededGB(const inference::LocalModelDescriptor& descriptor) {
    return descriptor.estimatedStorageGB + kReserveGB;
}

std::optional<LocalModelStorageBlock> LocalModelStorageBlock::evaluate(
    const inference::LocalModelDescriptor& descriptor, double availableStorageGB) {
    const double required = storageNeededGB(descriptor);
    if (availableStorageGB >= required) return std::nullopt;
    return LocalModelStorageBlock{descriptor, required, availableStorageGB};
}

std::optional<LocalStorageReport> countLocalStorage(const LocalStorageCountRequest& request, std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;
    LocalStorageReport report;
    for (const auto& descriptor : request.modelStore.installedDescriptors()) {
        if (stop.stop_requested()) break;
        const auto file = request.modelStore.installedModelURL(descriptor);
        std::int64_t bytes = file ? inference::tolvaAllocatedSize(*file, stop) : 0;
        // A model's vision projector belongs to it and is deleted with it.
        if (const auto projector = request.modelStore.installedProjectorURL(descriptor)) {
            bytes += inference::tolvaAllocatedSize(*projector, stop);
        }
        report.modelItems.push_back({descriptor, bytes, descriptor == request.activeDescriptor});
    }
    std::stable_sort(report.modelItems.begin(), report.modelItems.end(), [](const auto& a, const auto& b) {
        if (a.isActive != b.isActive) return a.isActive;
        return a.bytes > b.bytes;
    });
    if (stop.stop_requested()) return std::nullopt;
    for (const auto& path : request.localDataPaths) report.localDataBytes += inference::tolvaAllocatedSize(path, stop);
    report.localSessionsBytes = request.localSessionsBytes;
    if (stop.stop_requested()) return std::nullopt;
    for (const auto& folder : request.temporaryDownloadFolders) {
        report.temporaryDownloadsBytes += inference::tolvaAllocatedSize(folder, stop);
    }
    if (stop.stop_requested()) return std::nullopt;
    return report;
}

}  // namespace velmora::models
