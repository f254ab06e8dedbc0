#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora::images {

struct DiffusionParameters {
    std::string prompt, negativePrompt;
    int stepCount = 24;
    float guidanceScale = 7.5f;
    std::uint32_t seed = 1;
    std::size_t width = 0, height = 0;  // 0: the model's own size
};

struct DiffusionImage {
    std::vector<std::uint8_t> rgb;  // interleaved, 8 bits per channel; empty when the safety checker withheld it
    std::size_t width = 0, height = 0;
};

// Times of one run's stages, in seconds, for the benchmark and sd-run.
struct DiffusionTimings {
    double load = 0, textEncoder = 0, denoising = 0, decoder = 0, safetyChecker = 0;
};

// Stable Diffusion 1.x/2.x over a model folder in the diffusers layout: the text encoder runs on the
// prompt and the negative prompt, the UNet denoises seeded latents with classifier-free guidance under
// the DPM-Solver++ scheduler, and the VAE decodes them; the model's safety checker, when it has one,
// looks at the picture last. Each component is memory-mapped, converted and
// freed in turn, so only one is held at a time; nothing stays loaded after generate() returns.
class DiffusionPipeline final {
public:
    // Called after every step with the zero-based index of the step just finished and the step count.
    using Progress = std::function<void(int step, int stepCount)>;

    explicit DiffusionPipeline(std::filesystem::path modelFolder);

    // Throws ImagePipelineError for an unreadable folder or bad parameters, and
    // ImageGenerationCancelled when stop is requested (checked between steps).
    DiffusionImage generate(const DiffusionParameters& parameters, const Progress& progress = {},
                            std::stop_token stop = {}, DiffusionTimings* timings = nullptr) const;

    // The initial latents: NumPy's legacy normal sampler over MT19937 seeded with `seed`.
    static std::vector<float> initialNoise(std::uint32_t seed, std::size_t count);

private:
    std::filesystem::path folder_;
};

}  // namespace velmora::images
