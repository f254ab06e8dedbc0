#include <unistd.h>

#include <algorithm>

#include "vault/local_export_import.h"

namespace velmora::vault {

std::uint64_t LocalExportReadLimits::boundForPhysicalMemory(std::uint64_t physicalBytes) {
    constexpr std::uint64_t kLeast = std::uint64_t{64} << 20;
    constexpr std::uint64_t kMost = std::uint64_t{1} << 30;
    return std::clamp(physicalBytes / 32, kLeast, kMost);
}

std::uint64_t LocalExportReadLimits::boundForThisMachine() {
    static const std::uint64_t bound = [] {
        long pages = ::sysconf(_SC_PHYS_PAGES);
        long pageSize = ::sysconf(_SC_PAGE_SIZE);
        std::uint64_t physical = pages > 0 && pageSize > 0
                                     ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                     : 0;
        return boundForPhysicalMemory(physical);
    }();
    return bound;
}

}  // namespace velmora::vault
