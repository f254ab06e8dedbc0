#include "inference/model_file_placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace velmora::inference {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void syncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

void copyContents(int from, int to, const fs::path& source) {
    bool useCopyRange = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = -1;
        if (useCopyRange) {
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                useCopyRange = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot copy the model file", source, errno);
            if (n == 0) return;
            continue;
        }
        n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read the model file", source, errno);
        if (n == 0) return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail("cannot write the model file", source, errno);
            written += w;
        }
    }
}

// A new empty hidden file in folder, open for writing.
int createTemporaryFile(const fs::path& folder, fs::path& path) {
    std::string pattern = (folder / ".install-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail("cannot create a file for the model", folder, errno);
    path = pattern;
    return fd;
}

// A complete, synced copy of source in a hidden temporary file of folder.
fs::path stageCopy(const fs::path& source, const fs::path& folder) {
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (from.get() < 0) fail("cannot open the downloaded model", source, errno);
    struct stat info {};
    if (::fstat(from.get(), &info) != 0) fail("cannot read the downloaded model", source, errno);
    if (!S_ISREG(info.st_mode)) fail("the downloaded model is not a file", source, EINVAL);

    fs::path staged;
    FileDescriptor to(createTemporaryFile(folder, staged));
    try {
        copyContents(from.get(), to.get(), source);
        if (::fsync(to.get()) != 0) fail("cannot save the model file", staged, errno);
        if (::close(to.release()) != 0) fail("cannot save the model file", staged, errno);
    } catch (...) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        throw;
    }
    return staged;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

}  // namespace

void placeModelFile(const fs::path& source, const fs::path& destination) {
    const fs::path folder = destination.parent_path();
    const bool folderInTheWay = isFolder(destination);
    if (!folderInTheWay && ::rename(source.c_str(), destination.c_str()) == 0) {
        syncFolder(folder);
        return;
    }
    if (!folderInTheWay && errno != EXDEV) fail("cannot install the model file", source, errno);

    // Another file system, or a folder standing where the file goes: stage beside it first.
    bool sameFileSystem = false;
    fs::path staged;
    if (folderInTheWay) {
        FileDescriptor placeholder(createTemporaryFile(folder, staged));
        if (::rename(source.c_str(), staged.c_str()) == 0) {
            sameFileSystem = true;
        } else {
            const int error = errno;
            std::error_code ignored;
            fs::remove(staged, ignored);
            if (error != EXDEV) fail("cannot install the model file", source, error);
        }
    }
    if (!sameFileSystem) staged = stageCopy(source, folder);
    const auto unstage = [&] {
        std::error_code ignored;
        if (sameFileSystem) {
            fs::rename(staged, source, ignored);
        } else {
            fs::remove(staged, ignored);
        }
    };
    try {
        if (folderInTheWay) fs::remove_all(destination);
        if (::rename(staged.c_str(), destination.c_str()) != 0) fail("cannot install the model file", destination, errno);
    } catch (...) {
        unstage();
        throw;
    }
    syncFolder(folder);
    if (!sameFileSystem) {
        std::error_code ignored;  // the model is in place; a leftover download is only clutter
        fs::remove(source, ignored);
    }
}

void placeModelFolder(const fs::path& source, const fs::path& destination) {
    const fs::path folder = destination.parent_path();
    if (::rename(source.c_str(), destination.c_str()) == 0) {
        syncFolder(folder);
        return;
    }
    if (errno != EXDEV) fail("cannot install the model folder", source, errno);

    // Another file system: the copy is built under a hidden name, so no half folder is ever seen.
    std::string pattern = (folder / ".install-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot create a folder for the model", folder, errno);
    const fs::path staged = pattern;
    try {
        for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path target = staged / it->path().lexically_relative(source);
            const auto type = it->symlink_status().type();
            if (type == fs::file_type::directory) {
                fs::create_directory(target);
                fs::permissions(target, fs::perms::owner_all);
            } else if (type == fs::file_type::regular) {
                const fs::path copy = stageCopy(it->path(), target.parent_path());
                if (::rename(copy.c_str(), target.c_str()) != 0) {
                    const int error = errno;
                    std::error_code ignored;
                    fs::remove(copy, ignored);
                    fail("cannot install the model file", target, error);
                }
            }
        }
        if (::rename(staged.c_str(), destination.c_str()) != 0) fail("cannot install the model folder", destination, errno);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        throw;
    }
    syncFolder(folder);
    std::error_code ignored;  // the model is in place; a leftover download is only clutter
    fs::remove_all(source, ignored);
}

}  // namespace velmora::inference
