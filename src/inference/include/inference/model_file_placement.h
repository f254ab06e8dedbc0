#pragma once
#include <filesystem>

namespace velmora::inference {

// Moves source to destination, whose folder exists. Across file systems the file is copied
// to a hidden temporary file beside destination, synced, renamed over it, and only then is
// source removed. Whatever stood at destination stays until the new file is complete.
// Throws std::filesystem::filesystem_error; source is kept on failure.
void placeModelFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// Moves the folder source to destination, which does not exist yet; its parent does. Across file
// systems the folders and regular files are copied (links and other entries are left out) into a
// hidden folder beside destination, which is renamed to it once complete; only then is source
// removed. Throws std::filesystem::filesystem_error; source is kept on failure.
void placeModelFolder(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace velmora::inference
