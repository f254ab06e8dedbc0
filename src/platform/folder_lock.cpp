#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"

namespace velmora::platform {

std::optional<FolderLock> FolderLock::tryTake(const std::filesystem::path& folder) {
    createPrivateDirectories(folder);
    const std::filesystem::path path = folder / kLockFileName;
    // Close-on-exec: the inference service the program starts must not keep the folder held.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "lock file " + path.string());
    struct stat info {};
    const bool inspected = ::fstat(fd, &info) == 0;
    if (!inspected || !S_ISREG(info.st_mode)) {
        const int error = inspected ? EINVAL : errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "lock file " + path.string());
    }
    int taken;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        throw std::system_error(error, std::generic_category(), "lock " + path.string());
    }
    return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora::platform
