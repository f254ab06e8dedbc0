#pragma once
// The metadata keys of a Gemma 4 vision projector file as the reference converter writes them, for any
// GGUF writer with the usual add* methods (the tests' writer and the benchmarks' streaming one).
#include <array>
#include <cstdint>
#include <string>

namespace velmora::lm::test {

struct ProjectorMetadata {
    std::string projectorType = "gemma4v";
    std::size_t embedding = 0, heads = 0, feedForward = 0, layers = 0, patchSize = 0, poolKernel = 3, textEmbedding = 0;
    std::array<float, 3> mean{}, deviation{1.0f, 1.0f, 1.0f};
};

template <class Writer>
void addProjectorMetadata(Writer& g, const ProjectorMetadata& m) {
    const auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
    g.addString("general.architecture", "clip");
    g.addUint32("general.file_type", 1);
    g.addBool("clip.has_vision_encoder", true);
    g.addString("clip.projector_type", m.projectorType);
    g.addUint32("clip.vision.projection_dim", u32(m.textEmbedding));
    g.addUint32("clip.vision.image_size", 224);
    g.addUint32("clip.vision.patch_size", u32(m.patchSize));
    g.addUint32("clip.vision.embedding_length", u32(m.embedding));
    g.addUint32("clip.vision.feed_forward_length", u32(m.feedForward));
    g.addUint32("clip.vision.block_count", u32(m.layers));
    g.addUint32("clip.vision.attention.head_count", u32(m.heads));
    g.addFloat32Array("clip.vision.image_mean", {m.mean[0], m.mean[1], m.mean[2]});
    g.addFloat32Array("clip.vision.image_std", {m.deviation[0], m.deviation[1], m.deviation[2]});
    g.addFloat32("clip.vision.attention.layer_norm_epsilon", 1e-6f);
    g.addBool("clip.use_gelu", true);
    g.addUint32("clip.vision.projector.scale_factor", u32(m.poolKernel));
}

}  // namespace velmora::lm::test
