#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Files the application did not write itself (another program's database, a file the user
// chose, an export, a model folder): opened without blocking, refused unless they are regular
// files, and never read past the reader's cap. A FIFO, device, socket or directory in place of
// such a file must not hang or flood the reader.
namespace velmora::platform {

class OutsideFileError final : public std::runtime_error {
public:
    enum class Kind { missing, accessDenied, notRegular, tooLarge, readFailed };
    OutsideFileError(Kind kind, const std::filesystem::path& path);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// An open, regular, size-checked outside file. Reads never go past the size it had when opened
// (so a file that grows meanwhile still stays under the cap).
class OutsideFile final {
public:
    // Follows symbolic links (to regular files only). Throws OutsideFileError.
    static OutsideFile open(const std::filesystem::path& path, std::uint64_t maxBytes);
    ~OutsideFile();
    OutsideFile(OutsideFile&& other) noexcept;
    OutsideFile& operator=(OutsideFile&&) = delete;
    OutsideFile(const OutsideFile&) = delete;
    OutsideFile& operator=(const OutsideFile&) = delete;

    std::uint64_t size() const noexcept { return size_; }
    int descriptor() const noexcept { return fd_; }
    // Up to capacity bytes from the current position; 0 at the end.
    std::size_t read(char* into, std::size_t capacity);
    // The rest of the file.
    std::string readAll();
    // Copies the whole file to a new file (created 0600, never over an existing one).
    void copyTo(const std::filesystem::path& destination);

private:
    OutsideFile(int fd, std::uint64_t size, std::filesystem::path path) : fd_(fd), size_(size), path_(std::move(path)) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::filesystem::path path_;
};

// The whole file in one call.
std::string readOutsideFile(const std::filesystem::path& path, std::uint64_t maxBytes);
// The first line of a small text file such as a kernel attribute, without its "\n"; none when
// the file is empty or cannot be read.
std::optional<std::string> readFirstLine(const std::filesystem::path& path);

// Reads an outside file line by line in fixed memory: a line longer than maxLineBytes comes out
// cut to that length with truncated set, its rest passed over unread into memory.
class OutsideLineReader final {
public:
    OutsideLineReader(OutsideFile& file, std::size_t maxLineBytes);
    // The next line without its "\n" (a trailing "\r" is kept); false at the end.
    bool next(std::string_view& line, bool& truncated);

private:
    bool fill();
    OutsideFile& file_;
    std::size_t maxLineBytes_;
    std::string buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::string line_;
    bool eof_ = false;
};

}  // namespace velmora::platform
