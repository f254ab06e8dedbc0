#include "images/local_image_generation_service.h"

#include <chrono>
#include <cstring>

#include "images/diffusion_pipeline.h"
#include "images/image_pipeline_error.h"
#include "images/png_encoder.h"
#include "platform/crypto.h"
#include "platform/linux_wording.h"

namespace velmora::images {

LocalImageRuntimeError LocalImageRuntimeError::unsupportedPlatform() {
    return {Kind::unsupportedPlatform, platform::linuxWording("Local image generation is available in the Mac app first.")};
}
LocalImageRuntimeError LocalImageRuntimeError::missingModel() {
    return {Kind::missingModel, "Download a local image model first, then ask Tolva to make images."};
}
LocalImageRuntimeError LocalImageRuntimeError::generationBlocked() {
    return {Kind::generationBlocked, "The local image model did not return an image for that prompt."};
}
LocalImageRuntimeError LocalImageRuntimeError::pngEncodingFailed() {
    return {Kind::pngEncodingFailed, "Tolva generated an image, but could not save it as a PNG."};
}

std::uint32_t LocalImageGenerationService::randomSeed() {
    for (;;) {
        const std::string bytes = platform::crypto::randomBytes(4);
        std::uint32_t seed;
        std::memcpy(&seed, bytes.data(), 4);
        if (seed != 0) return seed;
    }
}

LocalImageGenerationResult LocalImageGenerationService::generate(const inference::LocalImageModelDescriptor&,
                                                                 const std::optional<std::filesystem::path>& resourcesURL,
                                                                 const LocalImageGenerationRequest& request,
                                                                 const Progress& progress, std::stop_token stop) {
    const std::lock_guard lock(oneAtATime_);
    if (stop.stop_requested()) throw ImageGenerationCancelled();
    if (!resourcesURL) throw LocalImageRuntimeError::missingModel();
    const auto started = std::chrono::steady_clock::now();
    if (request.stepCount < 1 || request.stepCount > 1000)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest, "The step count must be between 1 and 1000.");
    DiffusionParameters parameters;
    parameters.prompt = request.prompt;
    parameters.negativePrompt = request.negativePrompt;
    parameters.stepCount = static_cast<int>(request.stepCount);
    parameters.guidanceScale = request.guidanceScale;
    parameters.seed = request.seed != 0 ? request.seed : randomSeed();
    const DiffusionPipeline pipeline(*resourcesURL);
    const auto image = pipeline.generate(
        parameters, [&](int step, int count) { if (progress) progress(step, count); }, stop);
    if (image.rgb.empty()) throw LocalImageRuntimeError::generationBlocked();
    auto png = encodePNG(image.rgb, image.width, image.height);
    if (!png) throw LocalImageRuntimeError::pngEncodingFailed();
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {std::move(*png), parameters.seed, duration};
}

}  // namespace velmora::images
