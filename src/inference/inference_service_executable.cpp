#include "inference/inference_service_executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace velmora::inference {
namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> applicationExecutableFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) return std::nullopt;
    return program.parent_path();
}

std::optional<fs::path> privateInferenceServiceExecutable(const fs::path& applicationFolder) {
    const fs::path name(kInferenceServiceProgramName);
    for (const fs::path& candidate : {applicationFolder / name, (applicationFolder / ".." / name / name).lexically_normal()}) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> privateInferenceServiceExecutable() {
    const auto folder = applicationExecutableFolder();
    if (!folder) return std::nullopt;
    return privateInferenceServiceExecutable(*folder);
}

}  // namespace velmora::inference
