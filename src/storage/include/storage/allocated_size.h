#pragma once
#include <cstdint>
#include <filesystem>
#include <stop_token>

namespace velmora::storage {

// Bytes a file or folder occupies on disk (allocated blocks, else the file size), without
// following symbolic links. A folder counts every item of a recursive walk that skips
// hidden names; the walk stops with its partial sum when stop is requested. Anything that
// cannot be measured counts 0; nothing throws.
std::uint64_t allocatedSizeBytes(const std::filesystem::path& path, std::stop_token stop = {});

}  // namespace velmora::storage
