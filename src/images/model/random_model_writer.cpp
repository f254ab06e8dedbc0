#include "images/random_model_writer.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "images/clip_tokenizer.h"
#include "images/safetensors_writer.h"

namespace velmora::images {
namespace fs = std::filesystem;
namespace {

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Norm scales near one, biases and other weights small, so activations stay in range through
// every layer of an untrained network.
void writeWeights(const fs::path& path, const SafetensorsFile& recorder, std::mt19937& random, bool half,
                  const std::map<std::string, float>& constants = {}) {
    SafetensorsWriter writer;
    for (const auto& [name, shape] : recorder.recorded()) {
        if (const auto constant = constants.find(name); constant != constants.end()) {
            writer.addGenerated(name, shape, [value = constant->second](std::span<float> values) {
                std::fill(values.begin(), values.end(), value);
            });
            continue;
        }
        std::size_t fanIn = 1;
        for (std::size_t i = 1; i < shape.size(); ++i) fanIn *= std::size_t(shape[i]);
        const bool isNorm = name.find("norm") != std::string::npos && shape.size() == 1;
        const bool isBias = name.size() > 5 && name.compare(name.size() - 5, 5, ".bias") == 0;
        const bool isEmbedding = shape.size() == 2 && name.find("embedding.weight") != std::string::npos;
        const float scale = isBias ? 0.02f : isNorm ? 0.1f : isEmbedding ? 0.5f : 1.0f / std::sqrt(float(fanIn));
        const float offset = isNorm && !isBias ? 1.0f : 0.0f;
        const std::uint32_t seed = random();
        writer.addGenerated(name, shape, [=](std::span<float> values) {
            std::mt19937 generator(seed);
            std::normal_distribution<float> normal(0.0f, 1.0f);
            for (auto& v : values) v = offset + scale * normal(generator);
        });
    }
    writer.write(path, half);
}

}  // namespace

RandomModelSpec RandomModelSpec::tiny(bool secondGeneration) {
    RandomModelSpec spec;
    spec.secondGeneration = secondGeneration;
    spec.text.hiddenSize = 16;
    spec.text.intermediateSize = 32;
    spec.text.heads = 2;
    spec.text.layers = 2;
    spec.text.quickGelu = !secondGeneration;
    spec.unet.blockOutChannels = {8, 16};
    spec.unet.downCrossAttention = {true, false};
    spec.unet.headCounts = secondGeneration ? std::vector<std::size_t>{2, 4} : std::vector<std::size_t>{2, 2};
    spec.unet.layersPerBlock = 1;
    spec.unet.groups = 4;
    spec.unet.crossAttentionDim = 16;
    spec.unet.linearProjection = secondGeneration;
    spec.unet.sampleSize = 8;
    spec.vae.blockOutChannels = {8, 8};
    spec.vae.layersPerBlock = 1;
    spec.vae.groups = 4;
    if (!secondGeneration) {
        SafetyCheckerConfig checker;
        checker.hiddenSize = 16;
        checker.intermediateSize = 32;
        checker.heads = 2;
        checker.layers = 2;
        checker.imageSize = 28;
        checker.patchSize = 14;
        checker.projectionDim = 8;
        spec.safetyChecker = checker;
    }
    return spec;
}

RandomModelSpec RandomModelSpec::stableDiffusion15() { return RandomModelSpec{}; }

void writeRandomModel(const fs::path& folder, const RandomModelSpec& spec) {
    std::mt19937 random(spec.seed);
    // Tokenizer: every byte symbol alone and closing a word, a few merges, the special tokens.
    nlohmann::ordered_json vocabulary = nlohmann::ordered_json::object();
    std::vector<std::string> symbols;
    for (int b = 0; b < 256; ++b) symbols.push_back(ClipTokenizer::byteSymbol(std::uint8_t(b)));
    for (const auto& s : symbols) vocabulary[s] = vocabulary.size();
    for (const auto& s : symbols) vocabulary[s + "</w>"] = vocabulary.size();
    const std::string merges = "#version: 0.2\nc a\nca t</w>\nd o\ndo g</w>\n";
    for (const char* merged : {"ca", "cat</w>", "do", "dog</w>"}) vocabulary[merged] = vocabulary.size();
    vocabulary["<|startoftext|>"] = vocabulary.size();
    vocabulary["<|endoftext|>"] = vocabulary.size();
    writeText(folder / "tokenizer" / "vocab.json", vocabulary.dump());
    writeText(folder / "tokenizer" / "merges.txt", merges);
    writeText(folder / "tokenizer" / "special_tokens_map.json",
              nlohmann::json{{"pad_token", spec.secondGeneration ? "!" : "<|endoftext|>"}}.dump());

    ClipTextConfig text = spec.text;
    text.vocabulary = vocabulary.size();
    writeText(folder / "model_index.json",
              nlohmann::json{{"_class_name", "StableDiffusionPipeline"}, {"_diffusers_version", "0.21.0"}}.dump());
    writeText(folder / "scheduler" / "scheduler_config.json",
              nlohmann::json{{"_class_name", "PNDMScheduler"}, {"beta_start", 0.00085}, {"beta_end", 0.012},
                             {"beta_schedule", "scaled_linear"}, {"num_train_timesteps", 1000}, {"steps_offset", 1}}
                  .dump());
    writeText(folder / "text_encoder" / "config.json",
              nlohmann::json{{"hidden_size", text.hiddenSize}, {"intermediate_size", text.intermediateSize},
                             {"num_attention_heads", text.heads}, {"num_hidden_layers", text.layers},
                             {"max_position_embeddings", text.positions}, {"vocab_size", text.vocabulary},
                             {"hidden_act", text.quickGelu ? "quick_gelu" : "gelu"}}
                  .dump());
    nlohmann::json downTypes = nlohmann::json::array(), upTypes = nlohmann::json::array();
    for (bool cross : spec.unet.downCrossAttention) downTypes.push_back(cross ? "CrossAttnDownBlock2D" : "DownBlock2D");
    for (auto it = spec.unet.downCrossAttention.rbegin(); it != spec.unet.downCrossAttention.rend(); ++it)
        upTypes.push_back(*it ? "CrossAttnUpBlock2D" : "UpBlock2D");
    writeText(folder / "unet" / "config.json",
              nlohmann::json{{"in_channels", spec.unet.inChannels}, {"out_channels", spec.unet.outChannels},
                             {"layers_per_block", spec.unet.layersPerBlock}, {"norm_num_groups", spec.unet.groups},
                             {"block_out_channels", spec.unet.blockOutChannels},
                             {"cross_attention_dim", spec.unet.crossAttentionDim},
                             {"attention_head_dim", spec.unet.headCounts}, {"down_block_types", downTypes},
                             {"up_block_types", upTypes}, {"use_linear_projection", spec.unet.linearProjection},
                             {"sample_size", spec.unet.sampleSize}}
                  .dump());
    writeText(folder / "vae" / "config.json",
              nlohmann::json{{"latent_channels", spec.vae.latentChannels}, {"out_channels", 3},
                             {"layers_per_block", spec.vae.layersPerBlock}, {"norm_num_groups", spec.vae.groups},
                             {"block_out_channels", spec.vae.blockOutChannels}, {"scaling_factor", spec.vae.scalingFactor}}
                  .dump());

    const std::string suffix = spec.halfPrecision ? ".fp16.safetensors" : ".safetensors";
    {
        const auto recorder = SafetensorsFile::recorder();
        ClipTextEncoder<float> encoder(text, recorder);
        writeWeights(folder / "text_encoder" / ("model" + suffix), recorder, random, spec.halfPrecision);
    }
    {
        const auto recorder = SafetensorsFile::recorder();
        UNet<float> unet(spec.unet, recorder);
        writeWeights(folder / "unet" / ("diffusion_pytorch_model" + suffix), recorder, random, spec.halfPrecision);
    }
    {
        const auto recorder = SafetensorsFile::recorder();
        VaeDecoder<float> vae(spec.vae, recorder);
        writeWeights(folder / "vae" / ("diffusion_pytorch_model" + suffix), recorder, random, spec.halfPrecision);
    }
    if (const auto& checker = spec.safetyChecker) {
        writeText(folder / "safety_checker" / "config.json",
                  nlohmann::json{{"projection_dim", checker->projectionDim},
                                 {"vision_config",
                                  {{"hidden_size", checker->hiddenSize},
                                   {"intermediate_size", checker->intermediateSize},
                                   {"num_attention_heads", checker->heads},
                                   {"num_hidden_layers", checker->layers},
                                   {"image_size", checker->imageSize},
                                   {"patch_size", checker->patchSize},
                                   {"hidden_act", checker->quickGelu ? "quick_gelu" : "gelu"}}}}
                      .dump());
        const auto recorder = SafetensorsFile::recorder();
        SafetyChecker<float> network(*checker, recorder);
        writeWeights(folder / "safety_checker" / ("model" + suffix), recorder, random, spec.halfPrecision,
                     {{"concept_embeds_weights", spec.safetyThreshold}, {"special_care_embeds_weights", spec.safetyThreshold}});
    }
}

}  // namespace velmora::images
