#include "inference/private_inference_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "inference/channel/private_inference_channel.h"
#include "inference/local_gemma_driver_error.h"

namespace velmora::inference {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fileSystemError(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

std::int64_t regularFileSize(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        throw LocalGemmaDriverError::unsupportedModel(std::string(driver_messages::kBoundedImageOnly));
    }
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

std::int64_t privateInferenceLogicalFileSize(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fileSystemError("image file", path);
    return regularFileSize(info);
}

PrivateInferenceImageFile openPrivateInferenceImage(const fs::path& path) {
    // Non-blocking so that opening a pipe cannot hang the request.
    UniqueFd handle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!handle) fileSystemError("image file", path);
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0) fileSystemError("image file", path);
    const std::int64_t size = regularFileSize(info);
    if (size > kImageFileLimitBytes) {
        throw LocalGemmaDriverError::unsupportedModel(std::string(driver_messages::kImageTooLarge));
    }
    ::fcntl(handle.get(), F_SETFL, ::fcntl(handle.get(), F_GETFL) & ~O_NONBLOCK);
    return {std::move(handle), size};
}

}  // namespace velmora::inference
