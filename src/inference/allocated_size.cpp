#include "inference/allocated_size.h"

#include <sys/stat.h>

#include <system_error>

namespace velmora::inference {
namespace fs = std::filesystem;

std::int64_t tolvaAllocatedFileSize(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    if (info.st_blocks > 0) return static_cast<std::int64_t>(info.st_blocks) * 512;
    return static_cast<std::int64_t>(info.st_size);
}

std::int64_t tolvaAllocatedSize(const fs::path& path, std::stop_token stop) {
    if (stop.stop_requested()) return 0;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || status.type() == fs::file_type::not_found) return 0;
    if (!fs::is_directory(status)) return tolvaAllocatedFileSize(path);

    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied, error);
    if (error) return 0;
    std::int64_t sum = 0;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) break;
        if (stop.stop_requested()) return sum;
        const fs::path& item = walk->path();
        if (item.filename().native().starts_with('.')) {
            walk.disable_recursion_pending();
            continue;
        }
        sum += tolvaAllocatedFileSize(item);
    }
    return sum;
}

}  // namespace velmora::inference
