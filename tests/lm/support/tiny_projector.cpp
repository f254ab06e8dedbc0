#include "support/tiny_projector.h"

#include <cmath>

#include "lm/tensor_type.h"
#include "support/projector_metadata.h"
#include "support/random_weights.h"

namespace velmora::lm::test {

GgufWriter buildTinyProjector(const TinyProjectorSpec& s) {
    RandomWeights random(s.seed);
    const auto values = [&](std::size_t count, float centre, float spread) { return random.uniform(count, centre, spread); };
    const auto half = [&](std::size_t count, float spread) { return random.half(count, spread); };
    const auto f16 = static_cast<std::uint32_t>(TensorType::f16);
    const std::size_t e = s.embedding, p = s.patchSize, headDim = e / s.heads;

    GgufWriter g;
    const auto f32 = [&](const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& v) {
        if (name != s.omitTensor) g.addF32(name, std::move(dims), v);
    };
    addProjectorMetadata(g, {s.projectorType, e, s.heads, s.feedForward, s.layers, p, s.poolKernel, s.textEmbedding,
                             {0.5f, 0.4f, 0.3f}, {0.5f, 0.6f, 0.7f}});

    if (s.omitTensor != "v.patch_embd.weight") g.addTensor("v.patch_embd.weight", {p, p, 3, e}, f16, half(p * p * 3 * e, 0.3f));
    f32("v.position_embd.weight", {e, s.positionSlots, 2}, values(e * s.positionSlots * 2, 0.0f, 0.5f));
    const auto matrix = [&](const std::string& base, std::size_t columns, std::size_t rows) {
        const auto data = half(columns * rows, 1.0f / std::sqrt(static_cast<float>(columns)));
        if (base + ".weight" != s.omitTensor) g.addTensor(base + ".weight", {columns, rows}, f16, data);
    };
    const auto scalar = [&](const std::string& name, float value) { f32(name, {1}, {value}); };
    for (std::size_t l = 0; l < s.layers; ++l) {
        const std::string b = "v.blk." + std::to_string(l) + ".";
        f32(b + "ln1.weight", {e}, values(e, 1.0f, 0.3f));
        matrix(b + "attn_q", e, e);
        matrix(b + "attn_k", e, e);
        matrix(b + "attn_v", e, e);
        f32(b + "attn_q_norm.weight", {headDim}, values(headDim, 1.0f, 0.3f));
        f32(b + "attn_k_norm.weight", {headDim}, values(headDim, 1.0f, 0.3f));
        matrix(b + "attn_out", e, e);
        f32(b + "attn_post_norm.weight", {e}, values(e, 1.0f, 0.3f));
        f32(b + "ln2.weight", {e}, values(e, 1.0f, 0.3f));
        matrix(b + "ffn_gate", e, s.feedForward);
        matrix(b + "ffn_up", e, s.feedForward);
        matrix(b + "ffn_down", s.feedForward, e);
        f32(b + "ffn_post_norm.weight", {e}, values(e, 1.0f, 0.3f));
        scalar(b + "out_scale.weight", 0.8f);
        if (s.clamps) {
            scalar(b + "attn_q.input_min", -1.5f);
            scalar(b + "attn_q.input_max", 1.5f);
            scalar(b + "ffn_down.output_min", -0.4f);
            scalar(b + "ffn_down.output_max", 0.4f);
            // Gate and up clamp their shared input alike (one product), and only up its output.
            for (const char* name : {"ffn_gate", "ffn_up"}) {
                scalar(b + name + ".input_min", -1.2f);
                scalar(b + name + ".input_max", 1.2f);
            }
            scalar(b + "ffn_up.output_min", -0.5f);
            scalar(b + "ffn_up.output_max", 0.5f);
        }
    }
    if (s.standardise) {
        f32("v.std_bias", {e}, values(e, 0.0f, 0.5f));
        f32("v.std_scale", {e}, values(e, 1.0f, 0.5f));
    }
    matrix("mm.input_projection", e, s.textEmbedding);
    if (s.clamps) scalar("mm.input_projection.input_max", 2.0f);
    return g;
}

}  // namespace velmora::lm::test
