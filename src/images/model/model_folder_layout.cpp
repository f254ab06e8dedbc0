#include "images/model_folder_layout.h"

#include <string>

namespace velmora::images::layout {

std::optional<std::filesystem::path> weightsFile(const std::filesystem::path& modelFolder, std::string_view component) {
    const bool transformers = component == "text_encoder" || component == "safety_checker";
    const std::string stem = transformers ? "model" : "diffusion_pytorch_model";
    std::error_code error;
    for (const char* suffix : {".safetensors", ".fp16.safetensors"}) {
        const auto path = modelFolder / std::string(component) / (stem + suffix);
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
}

bool hasSafetyChecker(const std::filesystem::path& modelFolder) {
    std::error_code error;
    return std::filesystem::exists(modelFolder / std::string(kSafetyCheckerConfig), error) ||
           weightsFile(modelFolder, "safety_checker").has_value();
}

}  // namespace velmora::images::layout
