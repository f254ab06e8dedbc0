#include "images/local_image_model_download_service.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"
#include "images/local_image_model_store.h"
#include "images/safetensors_file.h"
#include "inference/private_inference_xpc_transport.h"
#include "platform/atomic_file.h"
#include "platform/xdg.h"

namespace velmora::images {
namespace fs = std::filesystem;
namespace {

// Rough sizes in megabytes, so progress moves with the bytes: the weights are nearly all of it.
double approximateMegabytes(std::string_view file) {
    if (file.rfind("unet/diffusion", 0) == 0) return 1720;
    if (file.rfind("safety_checker/model", 0) == 0) return 608;
    if (file.rfind("text_encoder/model", 0) == 0) return 246;
    if (file.rfind("vae/diffusion", 0) == 0) return 167;
    return 2;
}

constexpr std::uintmax_t kMaximumTextFileBytes = 64u << 20;

// Whether a fetched file is what the pipeline will open under its name: a JSON object, the
// tokenizer's merge list as text, or safetensors weights whose header holds. A mirror's error
// page answered with 200 is none of them.
bool isUsableModelFile(const fs::path& path, std::string_view name) {
    if (name.ends_with(".safetensors")) {
        try {
            return !SafetensorsFile::open(path).tensors().empty();
        } catch (const ImagePipelineError&) {
            return false;
        }
    }
    // Configuration and tokenizer files are small; anything larger is not one of them.
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > kMaximumTextFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (name.ends_with(".json")) {
        const auto json = nlohmann::json::parse(text, nullptr, false);
        return !json.is_discarded() && json.is_object();
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    return text.find('\0') == std::string::npos && first != std::string::npos && text[first] != '<';
}

}  // namespace

LocalImageModelDownloadError LocalImageModelDownloadError::httpFailure(int status) {
    return {status, "The image model download failed with HTTP " + std::to_string(status) + "."};
}

// Found in public sources, not checked against the live hub; a 401 or 404 ends in httpFailure.
const std::vector<ImageModelSource>& imageModelSources() {
    static const std::vector<ImageModelSource> sources{
        {"coreml-sd-2-1-palettized", "stabilityai/stable-diffusion-2-1-base", false},
        {"coreml-sd-2-palettized", "stabilityai/stable-diffusion-2-base", false},
        {"coreml-sd-1-5-palettized", "stable-diffusion-v1-5/stable-diffusion-v1-5", true},
    };
    return sources;
}

const std::vector<std::string_view>& LocalImageModelDownloadService::publishedFiles() {
    static const std::vector<std::string_view> files{
        "model_index.json",
        "scheduler/scheduler_config.json",
        "tokenizer/vocab.json",
        "tokenizer/merges.txt",
        "tokenizer/special_tokens_map.json",
        "text_encoder/config.json",
        "unet/config.json",
        "vae/config.json",
        "text_encoder/model.fp16.safetensors",
        "vae/diffusion_pytorch_model.fp16.safetensors",
        "unet/diffusion_pytorch_model.fp16.safetensors",
    };
    return files;
}

std::vector<std::string_view> LocalImageModelDownloadService::publishedFiles(
    const inference::LocalImageModelDescriptor& descriptor) {
    std::vector<std::string_view> files = publishedFiles();
    for (const auto& source : imageModelSources()) {
        if (source.descriptorID == descriptor.id && source.safetyChecker) {
            files.insert(files.end(), {"safety_checker/config.json", "safety_checker/model.fp16.safetensors"});
        }
    }
    return files;
}

LocalImageModelDownloadService::LocalImageModelDownloadService(models::ModelHubSettings settings,
                                                               std::optional<fs::path> downloadsRoot)
    : settings_(settings),
      root_(downloadsRoot ? *downloadsRoot : platform::xdg::applicationCacheFolder() / "TolvaGemmaLocalImageDownloads"),
      files_(settings, root_ / "files") {}

std::string LocalImageModelDownloadService::fileURL(const inference::LocalImageModelDescriptor& descriptor,
                                                    std::string_view file) const {
    for (const auto& source : imageModelSources())
        if (source.descriptorID == descriptor.id)
            return settings_.hubBaseURL + "/" + std::string(source.repository) + "/resolve/main/" + std::string(file);
    return {};
}

fs::path LocalImageModelDownloadService::download(const inference::LocalImageModelDescriptor& descriptor,
                                                  const Progress& progress, std::stop_token stop) const {
    platform::createPrivateDirectories(root_);
    const fs::path folder = root_ / inference::PrivateInferenceXPCTransport::newRequestID() / descriptor.packageFolderName;
    platform::createPrivateDirectories(folder);
    const auto files = publishedFiles(descriptor);
    constexpr std::uint64_t kMegabyte = 1000 * 1000;
    std::uint64_t expected = 0;  // the files not yet started, at about their published size
    for (const auto file : files) expected += static_cast<std::uint64_t>(approximateMegabytes(file) * kMegabyte);
    std::uint64_t done = 0;
    const auto report = [&](std::uint64_t received, std::uint64_t current) {
        if (progress) progress(models::DownloadProgress{done + received, done + current + expected});
    };
    try {
        bool first = true;
        for (const auto file : files) {
            const std::string url = fileURL(descriptor, file);
            if (url.empty()) throw models::ModelDownloadError::downloadsUnavailable();
            inference::LocalModelDescriptor part;
            part.id = descriptor.id;
            part.displayName = descriptor.displayName;
            part.fileName = fs::path(std::string(file)).filename().string();
            part.downloadURL = url;
            // The whole model must fit; the space is checked once, before the first file.
            part.estimatedStorageGB = first ? descriptor.estimatedStorageGB : 0;
            first = false;
            expected -= static_cast<std::uint64_t>(approximateMegabytes(file) * kMegabyte);
            fs::path fetched;
            try {
                fetched = files_.download(part, std::nullopt, [&](const models::DownloadProgress& received) {
                    report(received.receivedBytes, received.totalBytes);
                }, stop);
            } catch (const models::ModelDownloadError& error) {
                if (error.kind() == models::ModelDownloadError::Kind::httpFailure)
                    throw LocalImageModelDownloadError::httpFailure(error.statusCode());
                throw;
            }
            if (!isUsableModelFile(fetched, file)) {
                std::error_code ignored;
                fs::remove_all(fetched.parent_path(), ignored);
                throw LocalImageModelInstallError::missingCoreMLResources();
            }
            const fs::path target = folder / fs::path(std::string(file));
            platform::createPrivateDirectories(target.parent_path());
            fs::rename(fetched, target);
            fs::remove_all(fetched.parent_path());
            done += fs::file_size(target);
            report(0, 0);
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder.parent_path(), ignored);
        throw;
    }
    return folder;
}

void LocalImageModelDownloadService::clearTemporaryDownloads() const {
    if (fs::symlink_status(root_).type() == fs::file_type::not_found) return;
    fs::remove_all(root_);
}

}  // namespace velmora::images
