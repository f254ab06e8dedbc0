#include "inference/device_capability.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/outside_file.h"
#include "platform/xdg.h"

namespace velmora::inference {
namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The kernel's "MemTotal:  8047576 kB", in bytes; 0 when it cannot be read.
std::uint64_t memTotalBytes(const fs::path& meminfo) {
    std::ifstream in(meminfo);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("MemTotal:")) continue;
        std::string_view rest = std::string_view(line).substr(9);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::uint64_t kilobytes = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
        return error == std::errc{} && end != rest.data() ? kilobytes * 1024 : 0;
    }
    return 0;
}

bool isMemoryBlock(const std::string& name) {
    return name.size() > 6 && name.starts_with("memory") &&
           std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::uint64_t installedMemoryBytes(const fs::path& sysRoot, const fs::path& procRoot) {
    const fs::path memory = sysRoot / "devices" / "system" / "memory";
    std::uint64_t blockSize = 0;
    if (const auto text = platform::readFirstLine(memory / "block_size_bytes")) {
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), blockSize, 16);
        if (error != std::errc{}) blockSize = 0;
    }
    std::uint64_t online = 0;
    if (blockSize > 0) {
        std::error_code error;
        for (fs::directory_iterator it(memory, error), end; !error && it != end; it.increment(error)) {
            if (!isMemoryBlock(it->path().filename().string())) continue;
            if (platform::readFirstLine(it->path() / "online") == "1") ++online;
        }
    }
    if (online > 0) return online * blockSize;
    // MemTotal leaves out what the firmware and the kernel keep for themselves.
    const std::uint64_t total = memTotalBytes(procRoot / "meminfo");
    if (total > 0 && blockSize > 0) return (total + blockSize - 1) / blockSize * blockSize;
    if (total > 0) return total;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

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
    // Counted once: it reads a file per memory block, and what is installed stays while we run.
    static const double installed = gigabytes(installedMemoryBytes());
    return installed;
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
