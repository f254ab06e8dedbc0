#pragma once
#include <cstdint>
#include <filesystem>

#include "inference/channel/unique_fd.h"

namespace velmora::inference {

// The logical size of a regular file. Anything else (a folder, a pipe, a device) fails with
// unsupportedModel "Tolva can only inspect a bounded local image file."; a file that cannot be
// examined fails with the file system's error (std::filesystem::filesystem_error).
std::int64_t privateInferenceLogicalFileSize(const std::filesystem::path& path);

// An image file opened for the channel. The file is opened first and the open handle is
// checked, so a file swapped after the check cannot slip through and a pipe cannot block.
struct PrivateInferenceImageFile {
    UniqueFd handle;
    std::int64_t size = 0;
};
// Fails like privateInferenceLogicalFileSize, and with unsupportedModel "That selected image is
// too large for the bounded private vision channel." beyond the channel's image limit.
PrivateInferenceImageFile openPrivateInferenceImage(const std::filesystem::path& path);

}  // namespace velmora::inference
