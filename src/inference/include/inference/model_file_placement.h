#pragma once
#include <filesystem>

namespace velmora::inference {

// Moves source to destination, whose folder exists. Across file systems the file is copied
// to a hidden temporary file beside destination, synced, renamed over it, and only then is
// source removed. Whatever stood at destination stays until the new file is complete.
// Throws std::filesystem::filesystem_error; source is kept on failure.
void placeModelFile(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace velmora::inference
