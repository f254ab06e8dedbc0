#include "platform/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <vector>

namespace velmora::platform {

std::optional<FileStamp> fileStampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error = errno) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open folder to sync it", folder);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0) fail("cannot sync folder", folder, error);
}

std::string temporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

// Whether path still names the file open on fd.
bool sameFile(int fd, const fs::path& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

std::vector<fs::path> temporaryFilesBeside(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = temporaryPrefix(target);
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) found.push_back(it->path());
    }
    return found;
}

}  // namespace

void createPrivateDirectories(const fs::path& folder) {
    if (folder.empty()) return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) fail("not a folder", folder, ENOTDIR);
        return;
    }
    createPrivateDirectories(folder.parent_path() == folder ? fs::path() : folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create folder", folder);
}

std::string readFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open file", path);
    struct stat info {};
    std::size_t expected = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        expected = static_cast<std::size_t>(info.st_size);
    }
    // Read straight into the result; a file that grows meanwhile is read to its end.
    std::string data(expected + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2 + 4096);
        const ssize_t n = ::read(fd, data.data() + size, data.size() - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            fail("cannot read file", path, error);
        }
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(size);
    return data;
}

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    // A cleaner may take the lock of a file created a moment ago, before this writer locks
    // it, and remove it; the writer then sees its name gone and makes another.
    for (int attempt = 0;; ++attempt) {
        std::string pattern = (folder / (temporaryPrefix(target_) + "XXXXXX")).string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) fail("cannot create temporary file", target_);
        temporary_ = pattern;
        if (::fchmod(fd_, 0600) != 0) {
            const int error = errno;
            ::close(fd_);
            ::unlink(temporary_.c_str());
            fail("cannot protect temporary file", temporary_, error);
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && sameFile(fd_, temporary_)) return;
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (attempt == 8) fail("cannot lock temporary file", temporary_, error == 0 ? EAGAIN : error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::write(std::string_view data) {
    synced_ = false;
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write file", temporary_);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFileWriter::sync() {
    if (::fsync(fd_) != 0) fail("cannot sync file", temporary_);
    synced_ = true;
}

void AtomicFileWriter::commit() {
    if (!synced_) sync();
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail("cannot close file", temporary_);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot replace file", target_);
    committed_ = true;
    fs::path folder = target_.parent_path();
    syncFolder(folder.empty() ? fs::path(".") : folder);
}

void writeFileAtomically(const fs::path& target, std::string_view data) {
    AtomicFileWriter writer(target);
    writer.write(data);
    writer.commit();
}

std::size_t removeAbandonedTemporaryFiles(const fs::path& target) {
    std::size_t removed = 0;
    for (const auto& path : temporaryFilesBeside(target)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Removed while the lock is held here, so no writer can take the file meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path) && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

std::size_t removeTemporaryFiles(const fs::path& target) {
    std::size_t removed = 0;
    for (const auto& path : temporaryFilesBeside(target)) {
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace velmora::platform
