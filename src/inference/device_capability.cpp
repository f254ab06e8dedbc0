#include "inference/device_capability.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/xdg.h"

namespace velmora::inference {
namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}


}  // namespace

double gigabytes(std::uint64_t bytes) { return static_cast<double>(bytes) * 0x1p-30; }

double availableStorageGB(const fs::path& folder) {
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) != 0) return 0;
    return gigabytes(static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize));
}

fs::path modelStorageFolder() {
    // The models folder may not exist yet: its nearest existing folder is on the same volume
    // until a mount point in between, which a fresh home does not have.
    for (fs::path folder = platform::xdg::applicationSupportFolder() / "Models"; !folder.empty();
         folder = folder.parent_path()) {
        if (isFolder(folder)) return folder;
        if (folder == folder.root_path()) break;
    }
    return fs::path("/");
}

double DeviceCapabilityService::physicalMemoryGB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return gigabytes(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

double DeviceCapabilityService::availableStorageGB() const { return inference::availableStorageGB(modelStorageFolder()); }

DeviceCapabilitySnapshot DeviceCapabilityService::currentSnapshot() const {
    return DeviceCapabilitySnapshot{physicalMemoryGB(), availableStorageGB()};
}

ModelFit fit(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot& snapshot) {
    const double memory = snapshot.memoryGB - static_cast<double>(descriptor.minimumMemoryGB);
    const double storage = snapshot.availableStorageGB - (descriptor.estimatedStorageGB + 3);
    if (memory >= 1.5 && storage >= 1) return ModelFit::good;
    if (memory >= 0 && storage >= 0) return ModelFit::caution;
    return ModelFit::poor;
}

std::string_view fitBadgeText(ModelFit fit) {
    switch (fit) {
        case ModelFit::good:
            return "Good fit";
        case ModelFit::caution:
            return "Pushing it";
        case ModelFit::poor:
            return "Likely rough";
    }
    return "Likely rough";
}

}  // namespace velmora::inference
