#include <cmath>
#include <string>

#include "lm/error.h"
#include "lm/vision_encoder.h"

namespace velmora::lm::vision {

namespace {

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The projector file is malformed: " + message + ".");
}

std::size_t bounded(const GgufFile& file, const std::string& key, std::size_t low, std::size_t high,
                    std::optional<std::size_t> fallback = std::nullopt) {
    const auto value = file.unsignedValue(key);
    if (!value && !fallback) malformed("it has no " + key);
    const std::uint64_t v = value ? *value : *fallback;
    if (v < low || v > high) malformed(key + " is " + std::to_string(v) + ", outside " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<std::size_t>(v);
}

std::array<float, 3> channels(const GgufFile& file, const std::string& key, float fallback) {
    const auto values = file.realArray(key);
    std::array<float, 3> result{fallback, fallback, fallback};
    if (!values) return result;
    if (values->size() < 3) malformed(key + " has fewer than three values");
    for (std::size_t c = 0; c < 3; ++c) {
        result[c] = static_cast<float>((*values)[c]);
        if (!std::isfinite(result[c])) malformed(key + " is not a finite number");
    }
    return result;
}

// Gemma 3n's tower has no ViT hyper-parameters: its blocks are read from the tensors. Its token count
// is written as image_size / patch_size (a count, not a side); the pixels are used as they are.
ProjectorConfig readGemma3nConfig(const GgufFile& file) {
    ProjectorConfig c;
    c.kind = ProjectorKind::gemma3n;
    const std::string v = "clip.vision.";
    c.embedding = bounded(file, v + "embedding_length", 1, 16384);
    c.textEmbedding = bounded(file, v + "projection_dim", 1, 65536);
    c.imageSize = bounded(file, v + "image_size", 32, 1536);
    c.patchSize = bounded(file, v + "patch_size", 1, 1536);
    c.imageTokens = c.imageSize / c.patchSize;
    const auto side = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(c.imageTokens))));
    if (c.imageTokens == 0 || c.imageSize % c.patchSize != 0 || side * side != c.imageTokens) {
        malformed("its image size and patch size do not give a square of tokens");
    }
    // The tower's norms use a fixed epsilon, whatever the file's key says, as the reference runtime's do.
    c.epsilon = 1e-6f;
    c.mean = channels(file, v + "image_mean", 0.0f);
    c.deviation = channels(file, v + "image_std", 1.0f);
    for (float d : c.deviation) {
        if (d == 0.0f) malformed(v + "image_std holds a zero");
    }
    return c;
}

}  // namespace

ProjectorConfig readProjectorConfig(const GgufFile& file) {
    // Files that carry several encoders (Gemma 3n's: vision and audio) name the vision one's kind under
    // the vision prefix.
    auto kind = file.stringValue("clip.projector_type");
    if (!kind) kind = file.stringValue("clip.vision.projector_type");
    const bool vision = file.boolValue("clip.has_vision_encoder") == true;
    if (vision && kind == "gemma3nv") return readGemma3nConfig(file);
    if (kind != "gemma4v" || !vision) {
        throw LmError(ErrorFamily::engine, ErrorKind::unsupported, "This file is not a Gemma 4 or Gemma 3n vision projector.");
    }
    ProjectorConfig c;
    const std::string v = "clip.vision.";
    c.embedding = bounded(file, v + "embedding_length", 8, 16384);
    c.feedForward = bounded(file, v + "feed_forward_length", 1, 65536);
    c.layers = bounded(file, v + "block_count", 1, 256);
    c.heads = bounded(file, v + "attention.head_count", 1, 256);
    c.headDim = bounded(file, v + "attention.head_dim", 4, 1024, c.embedding / c.heads);
    // Half of each head turns with the column, half with the row, each half in pairs.
    if (c.heads * c.headDim != c.embedding || c.headDim % 4 != 0) {
        malformed("its heads do not divide its width into heads of a multiple of four values");
    }
    c.patchSize = bounded(file, v + "patch_size", 1, 64);
    c.poolKernel = bounded(file, v + "projector.scale_factor", 1, 16, 3);
    c.textEmbedding = bounded(file, v + "projection_dim", 1, 65536);
    const auto epsilon = file.realValue(v + "attention.layer_norm_epsilon");
    c.epsilon = epsilon ? static_cast<float>(*epsilon) : 1e-6f;
    if (!(c.epsilon > 0.0f) || !std::isfinite(c.epsilon)) malformed("its norm epsilon is not a positive number");
    c.mean = channels(file, v + "image_mean", 0.0f);
    c.deviation = channels(file, v + "image_std", 1.0f);
    for (float d : c.deviation) {
        if (d == 0.0f) malformed(v + "image_std holds a zero");
    }
    const auto* positions = file.findTensor("v.position_embd.weight");
    if (positions == nullptr) malformed("it has no tensor v.position_embd.weight");
    if (positions->dims.size() != 3 || positions->dims[0] != c.embedding || positions->dims[2] != 2 ||
        positions->dims[1] == 0 || positions->dims[1] > 65536) {
        malformed("tensor v.position_embd.weight does not hold two tables of the encoder's width");
    }
    c.positionSlots = static_cast<std::size_t>(positions->dims[1]);
    return c;
}

bool imageSeenBothWays(const ProjectorConfig& config) {
    return config.kind == ProjectorKind::gemma4 && config.textEmbedding != 1536 && config.textEmbedding != 2560;
}

}  // namespace velmora::lm::vision
