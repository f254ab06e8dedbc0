#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "inference/local_image_model_descriptor.h"

namespace velmora::images {

struct LocalImageGenerationRequest {
    std::string prompt;
    std::string negativePrompt;
    std::int64_t stepCount = 0;
    float guidanceScale = 0;
    std::uint32_t seed = 0;  // 0: draw one
};

struct LocalImageGenerationResult {
    std::string pngData;
    std::uint32_t seed = 0;
    double duration = 0;  // seconds, from loading to the encoded PNG
};

class LocalImageRuntimeError final : public std::runtime_error {
public:
    enum class Kind { unsupportedPlatform, missingModel, generationBlocked, pngEncodingFailed };
    static LocalImageRuntimeError unsupportedPlatform();
    static LocalImageRuntimeError missingModel();
    static LocalImageRuntimeError generationBlocked();
    static LocalImageRuntimeError pngEncodingFailed();
    Kind kind() const noexcept { return kind_; }

private:
    LocalImageRuntimeError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Turns one prompt into one PNG with the pipeline over an installed model folder. Runs one
// generation at a time (a second call waits) and keeps nothing between requests.
class LocalImageGenerationService final {
public:
    using Progress = std::function<void(std::int64_t step, std::int64_t stepCount)>;

    // Throws ImageGenerationCancelled, LocalImageRuntimeError, ImagePipelineError. The progress
    // callback runs on the generating thread after every step.
    LocalImageGenerationResult generate(const inference::LocalImageModelDescriptor& descriptor,
                                        const std::optional<std::filesystem::path>& resourcesURL,
                                        const LocalImageGenerationRequest& request, const Progress& progress,
                                        std::stop_token stop = {});

    // A seed from 1 through 4294967295 from the system's secure random source.
    static std::uint32_t randomSeed();

private:
    std::mutex oneAtATime_;
};

}  // namespace velmora::images
