#include "inference/local_image_model_descriptor.h"

#include "inference/local_model_descriptor.h"

namespace velmora::inference {
namespace {

LocalImageModelDescriptor make(std::string id, std::string displayName, const std::string& repository,
                               std::string packageFolderName, std::string tagline, std::string recommendation,
                               double downloadGB, double storageGB, std::string speedLabel, std::int64_t steps,
                               float guidance) {
    std::string fileName = packageFolderName + ".zip";
    std::string source = std::string(kModelHubBaseURL) + "/" + repository;
    std::string download = source + "/resolve/main/" + fileName + "?download=true";
    return LocalImageModelDescriptor{std::move(id),        std::move(displayName), std::move(fileName),
                                     std::move(packageFolderName), std::move(tagline), std::move(recommendation),
                                     std::move(source),    std::move(download),    downloadGB,
                                     storageGB,            std::move(speedLabel),  steps,
                                     guidance};
}

}  // namespace

const LocalImageModelDescriptor& LocalImageModelDescriptor::coreMLSD21() {
    static const LocalImageModelDescriptor entry = make(
        "coreml-sd-2-1-palettized", "SD 2.1 Core ML", "apple/coreml-stable-diffusion-2-1-base-palettized",
        "coreml-stable-diffusion-2-1-base-palettized_split_einsum_v2_compiled",
        "Best first image model. Public download, no account, built for Apple Core ML.",
        "Start here. It is a one-tap local image model that runs inside Velmora Local after download.", 1.1, 2.8,
        "First", 24, 7.0f);
    return entry;
}

const LocalImageModelDescriptor& LocalImageModelDescriptor::coreMLSD20() {
    static const LocalImageModelDescriptor entry = make(
        "coreml-sd-2-palettized", "SD 2.0 Core ML", "apple/coreml-stable-diffusion-2-base-palettized",
        "coreml-stable-diffusion-2-base-palettized_split_einsum_v2_compiled",
        "Good fallback if SD 2.1 gives your Mac trouble. Public Core ML package.",
        "Use this as the alternate simple download if the first model fails or feels slow.", 1.1, 2.8, "Fallback", 24,
        7.0f);
    return entry;
}

const LocalImageModelDescriptor& LocalImageModelDescriptor::coreMLSD15() {
    static const LocalImageModelDescriptor entry = make(
        "coreml-sd-1-5-palettized", "SD 1.5 Core ML", "apple/coreml-stable-diffusion-v1-5-palettized",
        "coreml-stable-diffusion-v1-5-palettized_split_einsum_v2_compiled",
        "Older-school image style, but still a useful local Core ML option.",
        "Use this if you want the classic SD 1.5 feel or broader prompt/style compatibility.", 1.6, 3.4, "Classic", 24,
        7.5f);
    return entry;
}

const std::vector<LocalImageModelDescriptor>& LocalImageModelDescriptor::catalog() {
    static const std::vector<LocalImageModelDescriptor> entries{coreMLSD21(), coreMLSD20(), coreMLSD15()};
    return entries;
}

const LocalImageModelDescriptor& LocalImageModelDescriptor::recommended() { return coreMLSD21(); }

}  // namespace velmora::inference
