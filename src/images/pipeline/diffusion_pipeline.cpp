#include "images/diffusion_pipeline.h"

#include <chrono>
#include <cmath>
#include <random>

#include "images/clip_text_encoder.h"
#include "images/clip_tokenizer.h"
#include "images/dpm_solver_scheduler.h"
#include "images/image_pipeline_error.h"
#include "images/model_folder_layout.h"
#include "images/safety_checker.h"
#include "images/unet.h"
#include "images/vae_decoder.h"
#include "model_json.h"
#include "platform/outside_file.h"

namespace velmora::images {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The configs, vocabulary and merges of a published model are a few megabytes at most.
constexpr std::uint64_t kMaxModelTextBytes = 32ull << 20;

std::string readModelFile(const fs::path& folder, std::string_view relative) {
    const fs::path path = folder / fs::path(std::string(relative));
    try {
        return platform::readOutsideFile(path, kMaxModelTextBytes);
    } catch (const platform::OutsideFileError& error) {
        if (error.kind() == platform::OutsideFileError::Kind::missing)
            throw ImagePipelineError(ImagePipelineError::Kind::missingFile,
                                     "The image model file " + std::string(relative) + " is missing.");
        const char* why = error.kind() == platform::OutsideFileError::Kind::tooLarge     ? "it is too large."
                          : error.kind() == platform::OutsideFileError::Kind::notRegular ? "it is not a regular file."
                                                                                         : "it could not be read.";
        throw ImagePipelineError(ImagePipelineError::Kind::damagedFile,
                                 "The image model file " + std::string(relative) + " cannot be read: " + why);
    }
}

SafetensorsFile openWeights(const fs::path& folder, std::string_view component) {
    const auto path = layout::weightsFile(folder, component);
    if (!path)
        throw ImagePipelineError(ImagePipelineError::Kind::missingFile,
                                 "The image model's " + std::string(component) + " weights are missing.");
    return SafetensorsFile::open(*path);
}

// The padding token: "<|endoftext|>" for the SD 1.x tokenizer, "!" for SD 2.x, as its map says.
std::string padToken(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder / "tokenizer" / "special_tokens_map.json", error)) return "<|endoftext|>";
    const auto json = parseModelJSON(readModelFile(folder, "tokenizer/special_tokens_map.json"),
                                     "tokenizer/special_tokens_map.json");
    const auto pad = json.find("pad_token");
    if (pad != json.end() && pad->is_string()) return pad->get<std::string>();
    if (pad != json.end() && pad->is_object() && pad->contains("content") && (*pad)["content"].is_string())
        return (*pad)["content"].get<std::string>();
    return "<|endoftext|>";
}

}  // namespace

DiffusionPipeline::DiffusionPipeline(fs::path modelFolder) : folder_(std::move(modelFolder)) {}

std::vector<float> DiffusionPipeline::initialNoise(std::uint32_t seed, std::size_t count) {
    std::mt19937 generator(seed);
    const auto uniform = [&] {
        const std::uint32_t a = generator() >> 5, b = generator() >> 6;
        return (a * 67108864.0 + b) / 9007199254740992.0;
    };
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; i += 2) {
        double x1, x2, r2;
        do {
            x1 = 2.0 * uniform() - 1.0;
            x2 = 2.0 * uniform() - 1.0;
            r2 = x1 * x1 + x2 * x2;
        } while (r2 >= 1.0 || r2 == 0.0);
        const double f = std::sqrt(-2.0 * std::log(r2) / r2);
        out[i] = float(f * x2);
        if (i + 1 < count) out[i + 1] = float(f * x1);
    }
    return out;
}

DiffusionImage DiffusionPipeline::generate(const DiffusionParameters& parameters, const Progress& progress,
                                           std::stop_token stop, DiffusionTimings* timings) const {
    DiffusionTimings local;
    DiffusionTimings& time = timings ? *timings : local;
    // The networks' pooled buffers go back to the system however the run ends (cancelled included).
    struct PoolRelease {
        ~PoolRelease() { nn::releasePooledBlocks(); }
    } poolRelease;
    if (stop.stop_requested()) throw ImageGenerationCancelled();

    auto started = Clock::now();
    const auto schedulerConfig = SchedulerConfig::fromJSON(readModelFile(folder_, layout::kSchedulerConfig));
    const auto unetConfig = UNetConfig::fromJSON(readModelFile(folder_, layout::kUNetConfig));
    const auto vaeConfig = VaeConfig::fromJSON(readModelFile(folder_, layout::kVaeConfig));
    const auto textConfig = ClipTextConfig::fromJSON(readModelFile(folder_, layout::kTextEncoderConfig));
    (void)parseModelJSON(readModelFile(folder_, layout::kModelIndex), std::string(layout::kModelIndex));
    const auto tokenizer = ClipTokenizer::load(readModelFile(folder_, layout::kVocabulary),
                                               readModelFile(folder_, layout::kMerges), padToken(folder_));

    const std::size_t vaeFactor = std::size_t(1) << (vaeConfig.blockOutChannels.size() - 1);
    const std::size_t unetFactor = std::size_t(1) << (unetConfig.blockOutChannels.size() - 1);
    const std::size_t width = parameters.width ? parameters.width : unetConfig.sampleSize * vaeFactor;
    const std::size_t height = parameters.height ? parameters.height : unetConfig.sampleSize * vaeFactor;
    if (width % (vaeFactor * unetFactor) != 0 || height % (vaeFactor * unetFactor) != 0 || width > 4096 || height > 4096)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest,
                                 "The image size must be a multiple of " + std::to_string(vaeFactor * unetFactor) +
                                     " and at most 4096.");
    if (parameters.stepCount < 1 || parameters.stepCount > 1000)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest, "The step count must be between 1 and 1000.");
    if (textConfig.hiddenSize != unetConfig.crossAttentionDim)
        throw ImagePipelineError(ImagePipelineError::Kind::unsupportedModel,
                                 "The image model's text encoder does not fit its UNet.");
    const bool guided = parameters.guidanceScale > 1.0f;
    time.load += secondsSince(started);

    // Text: the prompt's context, and with guidance the negative prompt's.
    started = Clock::now();
    std::vector<float> context, unconditional;
    {
        const auto weights = openWeights(folder_, "text_encoder");
        const ClipTextEncoder<float> encoder(textConfig, weights);
        context = encoder.encode(tokenizer.encode(parameters.prompt));
        if (guided) unconditional = encoder.encode(tokenizer.encode(parameters.negativePrompt));
    }
    const std::size_t tokens = ClipTokenizer::kContextLength;
    time.textEncoder += secondsSince(started);
    if (stop.stop_requested()) throw ImageGenerationCancelled();

    started = Clock::now();
    const std::size_t lh = height / vaeFactor, lw = width / vaeFactor;
    std::vector<float> latents = initialNoise(parameters.seed, unetConfig.inChannels * lh * lw);
    DpmSolverMultistepScheduler scheduler(schedulerConfig, parameters.stepCount);
    for (auto& v : latents) v *= scheduler.initialNoiseSigma();
    {
        // The file is unmapped once its weights are converted, so its pages do not stay resident
        // beside them.
        const UNet<float> unet = [&] { return UNet<float>(unetConfig, openWeights(folder_, "unet")); }();
        time.load += secondsSince(started);
        started = Clock::now();
        for (int step = 0; step < parameters.stepCount; ++step) {
            const double timestep = scheduler.timesteps()[std::size_t(step)];
            auto noise = unet.forward(latents, lh, lw, timestep, context, tokens);
            if (guided) {
                const auto base = unet.forward(latents, lh, lw, timestep, unconditional, tokens);
                for (std::size_t i = 0; i < noise.size(); ++i)
                    noise[i] = base[i] + parameters.guidanceScale * (noise[i] - base[i]);
            }
            scheduler.step(noise, step, latents);
            if (progress) progress(step, parameters.stepCount);
            if (stop.stop_requested()) throw ImageGenerationCancelled();
        }
        time.denoising += secondsSince(started);
    }
    nn::releasePooledBlocks();

    started = Clock::now();
    for (auto& v : latents) v = float(v / vaeConfig.scalingFactor);
    std::size_t h = lh, w = lw;
    std::vector<float> pixels;
    {
        const VaeDecoder<float> decoder = [&] { return VaeDecoder<float>(vaeConfig, openWeights(folder_, "vae")); }();
        pixels = decoder.decode(latents, h, w);
    }
    nn::releasePooledBlocks();
    time.decoder += secondsSince(started);
    DiffusionImage image{toRGB8(pixels, h, w), w, h};
    pixels = {};
    // Safety checking is on whenever the model publishes a checker: a half-present one is an error,
    // not a reason to skip it.
    if (layout::hasSafetyChecker(folder_)) {
        started = Clock::now();
        const auto config = SafetyCheckerConfig::fromJSON(readModelFile(folder_, layout::kSafetyCheckerConfig));
        const auto weights = openWeights(folder_, "safety_checker");
        const SafetyChecker<float> checker(config, weights);
        const auto verdict = checker.check(SafetyChecker<float>::preprocess(image.rgb, w, h, config.imageSize));
        time.safetyChecker += secondsSince(started);
        if (verdict.withheld) image.rgb.clear();
    }
    return image;
}

}  // namespace velmora::images
