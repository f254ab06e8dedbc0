#pragma once
#include <cstddef>
#include <filesystem>
#include <span>

namespace velmora::lm {

// A read-only memory map of a whole file; the model's weights are read from it in place.
class MappedFile final {
public:
    // Throws LmError(engine, notFound) when the file cannot be opened, (engine, internal) when it cannot be mapped.
    explicit MappedFile(const std::filesystem::path& path);
    // Maps a file the caller holds open (a sandboxed process may not open it by path); `path` names it
    // in messages. The descriptor stays the caller's.
    MappedFile(int descriptor, const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }

    // Copies `size` bytes from `offset` of the file to `out`, reading the file rather than touching its
    // map (first touches of a large map's pages are slow); false when the range or a read fails.
    bool copy(std::size_t offset, std::size_t size, std::byte* out) const;

private:
    void map(int descriptor, const std::filesystem::path& path);
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    int descriptor_ = -1;   // our own, for copy(); -1: copies read the map
};

}  // namespace velmora::lm
