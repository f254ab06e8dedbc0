#pragma once
#include <filesystem>
#include <optional>

namespace velmora::platform {

// An advisory lock (flock) on a lock file inside a folder, held for as long as the value lives
// and dropped by the kernel when the process ends, also when it crashes. One copy of the
// program holds its data folder this way; another copy that cannot take it writes nothing there.
class FolderLock final {
public:
    static constexpr const char* kLockFileName = ".velmora-local.lock";

    // Creates the folder (0700) and the lock file (0600) where missing and takes the lock
    // without waiting; nullopt while another open lock file holds it (in this process too).
    // Throws std::system_error when the folder or the file cannot be made or opened.
    static std::optional<FolderLock> tryTake(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace velmora::platform
