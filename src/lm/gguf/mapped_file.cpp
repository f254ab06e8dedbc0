#include "lm/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "lm/error.h"

namespace velmora::lm {

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { if (fd >= 0) ::close(fd); }
    int release() { return std::exchange(fd, -1); }
};

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    // Non-blocking, so a FIFO without a writer is refused below instead of holding the caller.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        throw LmError(ErrorFamily::engine, error == ENOENT ? ErrorKind::notFound : ErrorKind::invalidArgument,
                      "The model file " + path.string() + " cannot be opened: " + std::strerror(error) + ".");
    }
    map(file.fd, path);
    descriptor_ = file.release();
}

MappedFile::MappedFile(int descriptor, const std::filesystem::path& path) {
    map(descriptor, path);
    // A duplicate of our own: the caller may close theirs once the model is loaded.
    descriptor_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
}

void MappedFile::map(int descriptor, const std::filesystem::path& path) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw LmError(ErrorFamily::engine, ErrorKind::invalidArgument,
                      "The model path " + path.string() + " is not a regular file.");
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ == 0) return;  // an empty file maps to nothing; the reader rejects it
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapped == MAP_FAILED) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted,
                      "The model file " + path.string() + " cannot be mapped into memory: " +
                          std::strerror(errno) + ".");
    }
    data_ = static_cast<const std::byte*>(mapped);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), size_);
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool MappedFile::copy(std::size_t offset, std::size_t size, std::byte* out) const {
    if (offset > size_ || size > size_ - offset) return false;
    if (descriptor_ < 0) {
        std::memcpy(out, data_ + offset, size);
        return true;
    }
    while (size > 0) {
        const ssize_t n = ::pread(descriptor_, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        const auto read = static_cast<std::size_t>(n);
        out += read;
        offset += read;
        size -= read;
    }
    return true;
}

}  // namespace velmora::lm
