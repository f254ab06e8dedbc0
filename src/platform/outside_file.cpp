#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velmora::platform {
namespace fs = std::filesystem;
namespace {

std::string describe(OutsideFileError::Kind kind, const fs::path& path) {
    const std::string name = path.string();
    switch (kind) {
    case OutsideFileError::Kind::missing: return name + " does not exist.";
    case OutsideFileError::Kind::accessDenied: return name + " cannot be read: access is denied.";
    case OutsideFileError::Kind::notRegular: return name + " is not a regular file.";
    case OutsideFileError::Kind::tooLarge: return name + " is too large to read.";
    case OutsideFileError::Kind::readFailed: break;
    }
    return name + " could not be read.";
}

OutsideFileError::Kind kindOf(int error) {
    if (error == ENOENT || error == ENOTDIR) return OutsideFileError::Kind::missing;
    if (error == EACCES || error == EPERM) return OutsideFileError::Kind::accessDenied;
    if (error == ELOOP || error == ENXIO || error == EISDIR) return OutsideFileError::Kind::notRegular;
    return OutsideFileError::Kind::readFailed;
}

}  // namespace

OutsideFileError::OutsideFileError(Kind kind, const fs::path& path) : std::runtime_error(describe(kind, path)), kind_(kind) {}

OutsideFile OutsideFile::open(const fs::path& path, std::uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw OutsideFileError(kindOf(errno), path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw OutsideFileError(OutsideFileError::Kind::notRegular, path);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes) {
        ::close(fd);
        throw OutsideFileError(OutsideFileError::Kind::tooLarge, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OutsideFile(fd, size, path);
}

OutsideFile::~OutsideFile() {
    if (fd_ >= 0) ::close(fd_);
}

OutsideFile::OutsideFile(OutsideFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), position_(other.position_), path_(std::move(other.path_)) {}

std::size_t OutsideFile::read(char* into, std::size_t capacity) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - position_));
    if (wanted == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, into, wanted);
        if (n >= 0) {
            position_ += static_cast<std::uint64_t>(n);
            // A file cut short while read ends there.
            if (n == 0) size_ = position_;
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) throw OutsideFileError(OutsideFileError::Kind::readFailed, path_);
    }
}

std::string OutsideFile::readAll() {
    std::string data(static_cast<std::size_t>(size_ - position_), '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        const std::size_t n = read(data.data() + filled, data.size() - filled);
        if (n == 0) break;
        filled += n;
    }
    data.resize(filled);
    return data;
}

void OutsideFile::copyTo(const fs::path& destination) {
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) throw OutsideFileError(OutsideFileError::Kind::readFailed, destination);
    char buffer[1 << 16];
    bool ok = true;
    try {
        for (std::size_t n; ok && (n = read(buffer, sizeof buffer)) > 0;) {
            for (std::size_t written = 0; ok && written < n;) {
                const ssize_t w = ::write(out, buffer + written, n - written);
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                if (ok) written += static_cast<std::size_t>(w);
            }
        }
    } catch (...) {
        ::close(out);
        ::unlink(destination.c_str());
        throw;
    }
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(destination.c_str());
        throw OutsideFileError(OutsideFileError::Kind::readFailed, destination);
    }
}

std::string readOutsideFile(const fs::path& path, std::uint64_t maxBytes) {
    return OutsideFile::open(path, maxBytes).readAll();
}

std::optional<std::string> readFirstLine(const fs::path& path) {
    try {
        auto file = OutsideFile::open(path, 1 << 16);
        OutsideLineReader lines(file, 4096);
        std::string_view line;
        bool truncated = false;
        if (!lines.next(line, truncated)) return std::nullopt;
        return std::string(line);
    } catch (const OutsideFileError&) {
        return std::nullopt;
    }
}

OutsideLineReader::OutsideLineReader(OutsideFile& file, std::size_t maxLineBytes)
    : file_(file), maxLineBytes_(maxLineBytes), buffer_(maxLineBytes + (1 << 16), '\0') {}

bool OutsideLineReader::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t n = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) eof_ = true;
    end_ += n;
    return n > 0;
}

bool OutsideLineReader::next(std::string_view& line, bool& truncated) {
    truncated = false;
    std::size_t searched = begin_;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
        if (found) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            line = std::string_view(start, std::min(length, maxLineBytes_));
            truncated = length > maxLineBytes_;
            begin_ += length + 1;
            return true;
        }
        if (end_ - begin_ > maxLineBytes_) {
            // An over-long line: keep its head, drop the rest up to its end.
            line_.assign(start, maxLineBytes_);
            begin_ = end_;
            for (;;) {
                if (!fill()) break;
                const void* nl = std::memchr(buffer_.data(), '\n', end_);
                if (nl) {
                    begin_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
                    break;
                }
                begin_ = end_;
            }
            line = line_;
            truncated = true;
            return true;
        }
        searched = end_;
        const std::size_t before = begin_;
        if (!fill()) {
            if (end_ == begin_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
        searched -= before - begin_;
    }
}

}  // namespace velmora::platform
