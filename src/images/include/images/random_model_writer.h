#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "images/clip_text_encoder.h"
#include "images/safety_checker.h"
#include "images/unet.h"
#include "images/vae_decoder.h"

namespace velmora::images {

// A model folder in the diffusers layout with random weights, for the tests and the benchmark: the
// shapes are whatever the configs ask, the tokenizer knows the single bytes and a few merges.
struct RandomModelSpec {
    ClipTextConfig text;
    UNetConfig unet;
    VaeConfig vae;
    bool secondGeneration = false;  // SD 2.x: exact GELU, "!" as padding
    bool halfPrecision = false;     // write the weights as F16 ("*.fp16.safetensors")
    std::uint32_t seed = 1;
    // A safety checker folder, with every concept's threshold set to safetyThreshold (above 1 it
    // never fires, below -1 it always does).
    std::optional<SafetyCheckerConfig> safetyChecker;
    float safetyThreshold = 2.0f;

    // A model small enough for a unit test (about a megabyte); the SD 1.x one has a safety checker.
    static RandomModelSpec tiny(bool secondGeneration);
    // Stable Diffusion 1.5's real shapes.
    static RandomModelSpec stableDiffusion15();
};

void writeRandomModel(const std::filesystem::path& folder, const RandomModelSpec& spec);

}  // namespace velmora::images
