#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "inference/local_image_model_descriptor.h"

namespace velmora::platform {
class UserDefaults;
}

namespace velmora::images {

using inference::LocalImageModelDescriptor;

// Whether one image model is installed: notInstalled, or ready with the folder generation loads.
struct LocalImageModelStatus {
    enum class Kind { notInstalled, ready };
    Kind kind = Kind::notInstalled;
    LocalImageModelDescriptor descriptor;
    std::filesystem::path folder;  // ready only

    static LocalImageModelStatus notInstalled(LocalImageModelDescriptor d) { return {Kind::notInstalled, std::move(d), {}}; }
    static LocalImageModelStatus ready(LocalImageModelDescriptor d, std::filesystem::path f) {
        return {Kind::ready, std::move(d), std::move(f)};
    }
    bool isReady() const { return kind == Kind::ready; }
    friend bool operator==(const LocalImageModelStatus&, const LocalImageModelStatus&) = default;
};

class LocalImageModelInstallError final : public std::runtime_error {
public:
    enum class Kind { unzipFailed, unsupportedPlatform, missingDownloadedPackage, missingCoreMLResources };

    static LocalImageModelInstallError unzipFailed(std::int32_t status, const std::string& output);
    static LocalImageModelInstallError unsupportedPlatform();
    static LocalImageModelInstallError missingDownloadedPackage();
    static LocalImageModelInstallError missingCoreMLResources();

    Kind kind() const noexcept { return kind_; }

private:
    LocalImageModelInstallError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Where image models live, which one is active, whether one is ready, and how a downloaded model
// becomes an installed one. A model is its published folder in the diffusers layout.
class LocalImageModelStore final {
public:
    // applicationSupport: the folder standing in for the application's data folder (default
    // $XDG_DATA_HOME/TolvaGemmaLocal); the models go to its "ImageModels".
    explicit LocalImageModelStore(platform::UserDefaults& defaults,
                                  std::optional<std::filesystem::path> applicationSupport = std::nullopt);

    static std::string activeModelKey();  // bundle identifier + ".active-local-image-model-id"

    LocalImageModelDescriptor descriptor() const;
    LocalImageModelStatus status(const LocalImageModelDescriptor& descriptor) const;
    const std::filesystem::path& imageModelsDirectory() const { return imageModels_; }

    // Installs a downloaded model: a folder in the diffusers layout (as the download service leaves
    // it) or a ZIP archive holding one. The package is consumed whatever the outcome; the installed
    // folder replaces an earlier one of the same name and the model becomes the active one.
    std::filesystem::path installDownloadedModelPackage(const std::filesystem::path& package,
                                                        const LocalImageModelDescriptor& descriptor);

    // The ready check: every entry the pipeline loads exists (existence only).
    static bool containsPipelineResources(const std::filesystem::path& folder);
    // The first folder holding the resources: root/preferred, root, then a sorted recursive walk.
    static std::optional<std::filesystem::path> resolvedResourcesURL(const std::filesystem::path& root,
                                                                     const std::string& preferredFolderName);
    // Unpacks a ZIP archive; entries that would leave the destination or are links fail the unpack.
    static void unzipPackage(const std::filesystem::path& archive, const std::filesystem::path& destination);

private:
    platform::UserDefaults& defaults_;
    std::filesystem::path applicationSupport_;
    std::filesystem::path imageModels_;
};

}  // namespace velmora::images
