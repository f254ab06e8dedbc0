#include "storage/allocated_size.h"

#include <sys/stat.h>

namespace velmora::storage {

namespace fs = std::filesystem;

namespace {

std::uint64_t fileBytes(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    if (info.st_blocks > 0) return static_cast<std::uint64_t>(info.st_blocks) * 512;
    return info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

std::uint64_t allocatedSizeBytes(const fs::path& path, std::stop_token stop) {
    if (stop.stop_requested()) return 0;
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return 0;
    if (!fs::is_directory(status)) return fileBytes(path);

    std::uint64_t total = 0;
    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied, error);
    if (error) return 0;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error || stop.stop_requested()) break;
        if (walk->path().filename().string().starts_with(".")) {
            walk.disable_recursion_pending();
            continue;
        }
        total += fileBytes(walk->path());
    }
    return total;
}

}  // namespace velmora::storage
