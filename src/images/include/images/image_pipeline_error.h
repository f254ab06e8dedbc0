#pragma once
#include <stdexcept>
#include <string>

namespace velmora::images {

// Failures of the diffusion pipeline itself: a model folder it cannot read or a weight file that
// breaks its format. The message names the file and what is wrong with it.
class ImagePipelineError final : public std::runtime_error {
public:
    enum class Kind { missingFile, damagedFile, unsupportedModel, invalidRequest };

    ImagePipelineError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The caller cancelled a generation between two steps.
class ImageGenerationCancelled final : public std::runtime_error {
public:
    ImageGenerationCancelled() : std::runtime_error("The image generation was cancelled.") {}
};

}  // namespace velmora::images
