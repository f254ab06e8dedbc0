#pragma once
#include <cstdint>
#include <filesystem>

#include "images/clip_text_encoder.h"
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

    // A model small enough for a unit test (about a megabyte).
    static RandomModelSpec tiny(bool secondGeneration);
    // Stable Diffusion 1.5's real shapes.
    static RandomModelSpec stableDiffusion15();
};

void writeRandomModel(const std::filesystem::path& folder, const RandomModelSpec& spec);

}  // namespace velmora::images
