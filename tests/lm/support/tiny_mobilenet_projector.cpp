#include "support/tiny_mobilenet_projector.h"

#include <algorithm>
#include <cmath>

#include "lm/tensor_type.h"
#include "support/random_weights.h"

namespace velmora::lm::test {

std::size_t tinyMobileNetTokens(const TinyMobileNetSpec& spec) {
    const std::size_t side = std::min<std::size_t>(spec.imageSize / 16, 16);
    return side * side;
}

GgufWriter buildTinyMobileNetProjector(const TinyMobileNetSpec& s) {
    RandomWeights random(s.seed);
    const auto values = [&](std::size_t count, float centre, float spread) { return random.uniform(count, centre, spread); };
    GgufWriter g;
    const auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
    g.addString("general.architecture", "clip");
    g.addUint32("general.file_type", 1);
    g.addBool("clip.has_vision_encoder", true);
    g.addString("clip.vision.projector_type", "gemma3nv");
    g.addUint32("clip.vision.projection_dim", u32(s.textEmbedding));
    g.addUint32("clip.vision.image_size", u32(s.imageSize));
    g.addUint32("clip.vision.patch_size", u32(s.patchSize ? s.patchSize : s.imageSize / tinyMobileNetTokens(s)));
    g.addUint32("clip.vision.embedding_length", u32(s.embedding));
    g.addUint32("clip.vision.feed_forward_length", u32(s.embedding * 4));
    g.addUint32("clip.vision.block_count", 128);
    g.addUint32("clip.vision.attention.head_count", 8);
    g.addFloat32Array("clip.vision.image_mean", {0.0f, 0.0f, 0.0f});
    g.addFloat32Array("clip.vision.image_std", {1.0f, 1.0f, 1.0f});
    g.addFloat32("clip.vision.attention.layer_norm_epsilon", 1e-6f);

    const auto f32 = [&](const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& v) {
        if (name != s.omitTensor) g.addF32(name, std::move(dims), v);
    };
    const auto f16 = [&](const std::string& name, std::vector<std::uint64_t> dims, float spread) {
        std::size_t count = 1;
        for (auto d : dims) count *= static_cast<std::size_t>(d);
        auto bytes = random.half(count, spread);
        if (name != s.omitTensor) g.addTensor(name, std::move(dims), static_cast<std::uint32_t>(TensorType::f16), std::move(bytes));
    };
    const auto norm = [&](const std::string& name, std::size_t channels) { f32(name, {channels}, values(channels, 1.0f, 0.3f)); };
    // Spreads that keep each product's output near unit size.
    const auto spread = [](std::size_t fanIn) { return 1.5f / std::sqrt(static_cast<float>(fanIn)); };
    const auto pointwise = [&](const std::string& name, std::size_t in, std::size_t out) { f16(name, {1, 1, in, out}, spread(in)); };
    const auto depthwise = [&](const std::string& name, std::size_t k, std::size_t channels) {
        f16(name, {k, k, 1, channels}, spread(k * k));
    };
    const auto layerScale = [&](const std::string& name, std::size_t channels) {
        f32(name, {1, 1, channels, 1}, values(channels, 0.5f, 0.3f));
    };

    const std::size_t stem = s.stemChannels;
    f32("v.conv_stem.conv.weight", {3, 3, 3, stem}, values(3 * 3 * 3 * stem, 0.0f, spread(27)));
    f32("v.conv_stem.conv.bias", {1, 1, stem, 1}, values(stem, 0.0f, 0.2f));
    norm("v.conv_stem.bn.weight", stem);

    const auto edge = [&](const std::string& p, std::size_t in, std::size_t mid, std::size_t out) {
        f16(p + "conv_exp.weight", {3, 3, in, mid}, spread(9 * in));
        norm(p + "bn1.weight", mid);
        pointwise(p + "conv_pwl.weight", mid, out);
        norm(p + "bn2.weight", out);
    };
    // Kernels of the depthwise start and middle (0: none), then the expansion and output widths.
    const auto inverted = [&](const std::string& p, std::size_t start, std::size_t middle, std::size_t in, std::size_t mid,
                              std::size_t out, bool scaled) {
        if (start > 0) {
            depthwise(p + "dw_start.conv.weight", start, in);
            norm(p + "dw_start.bn.weight", in);
        }
        pointwise(p + "pw_exp.conv.weight", in, mid);
        norm(p + "pw_exp.bn.weight", mid);
        if (middle > 0) {
            depthwise(p + "dw_mid.conv.weight", middle, mid);
            norm(p + "dw_mid.bn.weight", mid);
        }
        pointwise(p + "pw_proj.conv.weight", mid, out);
        norm(p + "pw_proj.bn.weight", out);
        if (scaled) layerScale(p + "layer_scale.gamma", out);
    };
    const auto attention = [&](const std::string& p, std::size_t channels, std::size_t heads, std::size_t headDim, bool down) {
        norm(p + "norm.weight", channels);
        pointwise(p + "attn.query.proj.weight", channels, heads * headDim);
        for (const char* side : {"key", "value"}) {
            const std::string b = p + "attn." + side + ".";
            if (down) {
                depthwise(b + "down_conv.weight", 3, channels);
                norm(b + "norm.weight", channels);
            }
            pointwise(b + "proj.weight", channels, headDim);
        }
        pointwise(p + "attn.output.proj.weight", heads * headDim, channels);
        layerScale(p + "layer_scale.gamma", channels);
    };

    edge("v.blk.0.0.", stem, 16, 12);
    edge("v.blk.0.1.", 12, 24, 12);
    inverted("v.blk.1.0.", 3, 5, 12, 24, 16, true);
    inverted("v.blk.1.1.", 0, 0, 16, 32, 16, true);
    inverted("v.blk.2.0.", 5, 3, 16, 32, 20, false);
    attention("v.blk.2.1.", 20, 2, 8, true);
    inverted("v.blk.2.2.", 0, 0, 20, 40, 20, true);
    inverted("v.blk.3.0.", 0, 5, 20, 48, 24, false);
    attention("v.blk.3.1.", 24, 3, 8, false);
    inverted("v.blk.3.2.", 0, 0, 24, 48, 24, true);

    pointwise("v.msfa.ffn.pw_exp.conv.weight", 20 + 24, 48);
    norm("v.msfa.ffn.pw_exp.bn.weight", 48);
    pointwise("v.msfa.ffn.pw_proj.conv.weight", 48, s.embedding);
    norm("v.msfa.ffn.pw_proj.bn.weight", s.embedding);
    norm("v.msfa.norm.weight", s.embedding);
    norm("mm.soft_emb_norm.weight", s.embedding);
    f16("mm.input_projection.weight", {s.embedding, s.textEmbedding}, spread(s.embedding));
    return g;
}

}  // namespace velmora::lm::test
