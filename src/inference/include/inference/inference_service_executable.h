#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::inference {

inline constexpr std::string_view kInferenceServiceProgramName = "private-tolva-inference-service";

// The folder of the running program (from /proc/self/exe); absent when it cannot be read.
std::optional<std::filesystem::path> applicationExecutableFolder();

// The inference service program installed beside the application: <folder>/<name>, or in a
// build tree <folder>/../<name>/<name>. Only an executable regular file counts; checked
// afresh on every call.
std::optional<std::filesystem::path> privateInferenceServiceExecutable(const std::filesystem::path& applicationFolder);
std::optional<std::filesystem::path> privateInferenceServiceExecutable();

}  // namespace velmora::inference
