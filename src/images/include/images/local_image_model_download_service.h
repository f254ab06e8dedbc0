#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "inference/local_image_model_descriptor.h"
#include "models/model_download_service.h"

namespace velmora::images {

class LocalImageModelDownloadError final : public std::runtime_error {
public:
    static LocalImageModelDownloadError httpFailure(int status);
    int status() const noexcept { return status_; }

private:
    LocalImageModelDownloadError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status_;
};

// Where each catalog image model's diffusers folder is published on the model hub.
struct ImageModelSource {
    std::string_view descriptorID;
    std::string_view repository;
    bool safetyChecker = false;  // the repository publishes a safety_checker folder
};
const std::vector<ImageModelSource>& imageModelSources();

// Fetches an image model's published folder file by file (half-precision weights) through the
// model download service, so every file is resumed after a dropped connection and checked for
// size. Returns the assembled folder, which the image model store installs (and consumes).
class LocalImageModelDownloadService final {
public:
    // Bytes of the whole model: the total counts each file at its announced size once its
    // transfer starts, and at about its published size until then.
    using Progress = std::function<void(const models::DownloadProgress& received)>;

    // downloadsRoot: where the per-file downloads and the assembled folders go (default: the
    // application's cache folder "TolvaGemmaLocalImageDownloads", private to the user).
    explicit LocalImageModelDownloadService(models::ModelHubSettings settings = {},
                                            std::optional<std::filesystem::path> downloadsRoot = std::nullopt);

    // The files every model publishes, as paths inside the model folder.
    static const std::vector<std::string_view>& publishedFiles();
    // Those files and, where the model publishes one, its safety checker.
    static std::vector<std::string_view> publishedFiles(const inference::LocalImageModelDescriptor& descriptor);
    std::string fileURL(const inference::LocalImageModelDescriptor& descriptor, std::string_view file) const;

    // Throws LocalImageModelDownloadError::httpFailure for a status outside 200 to 299,
    // LocalImageModelInstallError::missingCoreMLResources for a file that is not what the
    // pipeline opens under its name, and the model download service's errors (storage,
    // transport, cancellation); nothing is left behind.
    std::filesystem::path download(const inference::LocalImageModelDescriptor& descriptor, const Progress& progress,
                                   std::stop_token stop = {}) const;

    const std::filesystem::path& downloadsRoot() const { return root_; }
    // Removes what downloads left in the folder: the files of one that was stopped and the
    // folders assembled but never installed.
    void clearTemporaryDownloads() const;
    models::ModelDownloadService& files() { return files_; }

private:
    models::ModelHubSettings settings_;
    std::filesystem::path root_;
    models::ModelDownloadService files_;
};

}  // namespace velmora::images
