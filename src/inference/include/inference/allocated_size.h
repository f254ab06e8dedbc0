#pragma once
#include <cstdint>
#include <filesystem>
#include <stop_token>

namespace velmora::inference {

// Bytes a file or folder occupies on disk: a folder counts every item below it (hidden
// names and what lies under them are skipped, links are not followed). Never fails:
// missing or unreadable items count 0. A stop request ends the walk with the sum so far
// (0 when requested before it starts).
std::int64_t tolvaAllocatedSize(const std::filesystem::path& path, std::stop_token stop = {});

// Bytes one item occupies (its allocated blocks, else its size); 0 when unreadable.
std::int64_t tolvaAllocatedFileSize(const std::filesystem::path& path);

}  // namespace velmora::inference
