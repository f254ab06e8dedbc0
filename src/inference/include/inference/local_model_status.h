#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "inference/local_model_descriptor.h"

namespace velmora::inference {

// Whether a model's file is on this machine and whether it can run now.
class LocalModelStatus final {
public:
    enum class Kind { notInstalled, unsupported, installedButRuntimeUnavailable, ready };

    static LocalModelStatus notInstalled(LocalModelDescriptor descriptor) {
        return {Kind::notInstalled, std::move(descriptor), std::nullopt};
    }
    static LocalModelStatus unsupported(LocalModelDescriptor descriptor, std::optional<std::filesystem::path> file) {
        return {Kind::unsupported, std::move(descriptor), std::move(file)};
    }
    static LocalModelStatus installedButRuntimeUnavailable(LocalModelDescriptor descriptor, std::filesystem::path file) {
        return {Kind::installedButRuntimeUnavailable, std::move(descriptor), std::move(file)};
    }
    static LocalModelStatus ready(LocalModelDescriptor descriptor, std::filesystem::path file) {
        return {Kind::ready, std::move(descriptor), std::move(file)};
    }

    // The status of a descriptor given its installed file (if any) and whether the
    // inference service is available.
    static LocalModelStatus of(const LocalModelDescriptor& descriptor, std::optional<std::filesystem::path> file,
                               bool runtimeAvailable);

    Kind kind() const noexcept { return kind_; }
    const LocalModelDescriptor& descriptor() const noexcept { return descriptor_; }
    const std::optional<std::filesystem::path>& fileURL() const noexcept { return file_; }

    bool isInstalled() const noexcept;
    std::string title() const;
    std::string detail() const;

    friend bool operator==(const LocalModelStatus&, const LocalModelStatus&) = default;

private:
    LocalModelStatus(Kind kind, LocalModelDescriptor descriptor, std::optional<std::filesystem::path> file)
        : kind_(kind), descriptor_(std::move(descriptor)), file_(std::move(file)) {}

    Kind kind_;
    LocalModelDescriptor descriptor_;
    std::optional<std::filesystem::path> file_;
};

}  // namespace velmora::inference
