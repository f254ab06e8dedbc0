#pragma once
#include <cstddef>
#include <filesystem>
#include <string_view>

// A fresh 0700 folder for plain copies of another program's files (a database and its -wal,
// read where the program's lock cannot reach): removed with its contents when the copy ends.
// While it lives it holds a lock, so removeStale can tell folders a killed reader left behind
// from ones in use, in this process or another.
namespace velmora::platform {

class PrivateCopyFolder final {
public:
    // Creates root (0700) if needed and a folder named prefix + six random characters in it.
    // Throws std::filesystem::filesystem_error.
    PrivateCopyFolder(const std::filesystem::path& root, std::string_view prefix);
    ~PrivateCopyFolder();
    PrivateCopyFolder(const PrivateCopyFolder&) = delete;
    PrivateCopyFolder& operator=(const PrivateCopyFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }

    // Removes the folders named prefix... under root that no live copy holds. Returns how many.
    static std::size_t removeStale(const std::filesystem::path& root, std::string_view prefix);

private:
    std::filesystem::path folder_;
    int lock_ = -1;
};

}  // namespace velmora::platform
