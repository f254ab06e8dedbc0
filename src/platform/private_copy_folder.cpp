#include "platform/private_copy_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"

namespace velmora::platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockName = ".lock";

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

PrivateCopyFolder::PrivateCopyFolder(const fs::path& root, std::string_view prefix) {
    createPrivateDirectories(root);
    std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("cannot create private copy folder", root);
    folder_ = pattern;
    lock_ = ::open((folder_ / kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        errno = error;
        fail("cannot lock private copy folder", folder_);
    }
}

PrivateCopyFolder::~PrivateCopyFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    if (lock_ >= 0) ::close(lock_);
}

std::size_t PrivateCopyFolder::removeStale(const fs::path& root, std::string_view prefix) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        std::error_code ignored;
        if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
        const int lock = ::open((it->path() / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // No lock file: killed between creating the folder and its lock.
        const bool stale = lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (stale && fs::remove_all(it->path(), ignored) > 0) ++removed;
        if (lock >= 0) ::close(lock);
    }
    return removed;
}

}  // namespace velmora::platform
