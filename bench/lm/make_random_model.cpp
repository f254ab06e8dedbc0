// Writes GGUF models of random weights, so the runtime benchmark needs no download.
//   llama (the default): about a billion weights, one model in Q8_0 and one in a mix of Q4_K and Q6_K
//     (attention values, every other feed-forward down projection and the output in Q6_K).
//   gemma4-e2b: Gemma 4 E2B's shapes in Q4_0, stored as a Q4_0 quantisation of the published model
//     stores them: matrices in Q4_0, the tied token embeddings and the per-layer token embeddings in Q6_K,
//     the per-layer model projection in BF16, norms, output scales and rope factors in F32. A synthetic
//     vocabulary of Gemma 4's size (byte tokens, letters and letter pairs) lets both runtimes tokenise.
//   gemma4-e2b-projector: the vision tower and projector of Gemma 4 E2B in the layout the reference
//     converter writes for its projector file: f16 patch embedding and matrices, f32 norms and positions.
//   gemma3n-e2b-projector: a vision tower of Gemma 3n's shapes (MobileNetV5-300M: a 64-channel stem,
//     stages of 128, 256, 640 and 1280 channels with attention in the last two, the fusion adapter to
//     2048 and the projection to E2B's 2048) in the converter's layout: f32 stem, f16 convolutions and
//     projection, f32 norms and layer scales. The block counts of the two attention stages follow the
//     published definition as closely as known here: figures from it are for direction.
// Run: lm-make-random-model <folder> [llama | gemma4-e2b | gemma4-e2b-projector | gemma3n-e2b-projector]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "random_gguf.h"
#include "support/projector_metadata.h"

namespace {

using velmora::lm::TensorType;
using velmora::lm::bench::RandomGguf;

struct LlamaShape {
    std::size_t embedding = 2048, layers = 16, heads = 32, kvHeads = 8, feedForward = 8192, vocabulary = 32000;
};

void writeLlama(const std::filesystem::path& path, const LlamaShape& s, bool mixed) {
    const TensorType main = mixed ? TensorType::q4_K : TensorType::q8_0;
    const TensorType high = mixed ? TensorType::q6_K : TensorType::q8_0;
    const std::size_t kvWidth = s.kvHeads * (s.embedding / s.heads);
    RandomGguf g;
    g.addString("general.architecture", "llama");
    g.addString("general.name", mixed ? "random 1B Q4_K/Q6_K" : "random 1B Q8_0");
    g.addUint32("llama.context_length", 4096);
    g.addUint32("llama.embedding_length", static_cast<std::uint32_t>(s.embedding));
    g.addUint32("llama.block_count", static_cast<std::uint32_t>(s.layers));
    g.addUint32("llama.feed_forward_length", static_cast<std::uint32_t>(s.feedForward));
    g.addUint32("llama.attention.head_count", static_cast<std::uint32_t>(s.heads));
    g.addUint32("llama.attention.head_count_kv", static_cast<std::uint32_t>(s.kvHeads));
    g.addTensor({"token_embd.weight", {s.embedding, s.vocabulary}, main, {}});
    g.addTensor({"output_norm.weight", {s.embedding}, TensorType::f32, {}});
    g.addTensor({"output.weight", {s.embedding, s.vocabulary}, high, {}});
    for (std::size_t l = 0; l < s.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        g.addTensor({p + "attn_norm.weight", {s.embedding}, TensorType::f32, {}});
        g.addTensor({p + "attn_q.weight", {s.embedding, s.embedding}, main, {}});
        g.addTensor({p + "attn_k.weight", {s.embedding, kvWidth}, main, {}});
        g.addTensor({p + "attn_v.weight", {s.embedding, kvWidth}, high, {}});
        g.addTensor({p + "attn_output.weight", {s.embedding, s.embedding}, main, {}});
        g.addTensor({p + "ffn_norm.weight", {s.embedding}, TensorType::f32, {}});
        g.addTensor({p + "ffn_gate.weight", {s.embedding, s.feedForward}, main, {}});
        g.addTensor({p + "ffn_up.weight", {s.embedding, s.feedForward}, main, {}});
        g.addTensor({p + "ffn_down.weight", {s.feedForward, s.embedding}, l % 2 == 0 ? high : main, {}});
    }
    g.write(path);
}

// Gemma 4 E2B's text model as its published configuration gives it.
struct Gemma4Shape {
    std::size_t embedding = 1536, layers = 35, heads = 8, kvHeads = 1;
    std::size_t headDimSliding = 256, headDimGlobal = 512;
    std::size_t globalEvery = 5;          // layers 4, 9, 14, ... attend to the whole context
    std::size_t slidingWindow = 512;
    std::size_t feedForward = 6144;       // twice as wide in the layers that share caches
    std::size_t perLayerInput = 256;
    std::size_t sharedKvLayers = 20;      // the last 20 layers read the caches of layers 13 and 14
    std::size_t vocabulary = 262144;
    std::size_t context = 131072;
    float ropeBase = 1000000.0f, ropeBaseSliding = 10000.0f;
    float globalRotatedFraction = 0.25f;  // proportional rope: a quarter of a global head turns
    float finalSoftCap = 30.0f;
};

// Gemma 4's special tokens at their ids, byte tokens, letters, a word-start piece before each letter
// and every letter pair as merges, then unreachable filler up to the vocabulary's size.
void addGemma4Vocabulary(RandomGguf& g, std::size_t size) {
    constexpr std::int32_t kNormal = 1, kUnknown = 2, kControl = 3, kByte = 6;
    std::vector<std::string> tokens, merges;
    std::vector<std::int32_t> types;
    const auto add = [&](std::string text, std::int32_t type) {
        tokens.push_back(std::move(text));
        types.push_back(type);
    };
    for (const char* control : {"<pad>", "<eos>", "<bos>", "<unk>", "<mask>", "<|turn>", "<turn|>", "<|channel>",
                                "<channel|>", "<|think|>"}) {
        add(control, std::string(control) == "<unk>" ? kUnknown : kControl);
    }
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        add(text, kByte);
    }
    const std::string space = "\xE2\x96\x81";
    add(space, kNormal);
    for (const char* text : {"\n", "\n\n", ".", ",", "!", "?", "'"}) add(text, kNormal);
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c), kNormal);
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c), kNormal);
    for (char a = 'a'; a <= 'z'; ++a) {
        merges.push_back(space + " " + a);
        add(space + a, kNormal);
        for (char b = 'a'; b <= 'z'; ++b) {
            merges.push_back(std::string{a, ' ', b});
            add(std::string{a, b}, kNormal);
        }
    }
    while (tokens.size() < size) add("filler" + std::to_string(tokens.size()), kNormal);
    g.addString("tokenizer.ggml.model", "gemma4");
    g.addStringArray("tokenizer.ggml.tokens", tokens);
    g.addFloat32Array("tokenizer.ggml.scores", std::vector<float>(tokens.size(), 0.0f));
    g.addInt32Array("tokenizer.ggml.token_type", types);
    g.addStringArray("tokenizer.ggml.merges", merges);
    g.addUint32("tokenizer.ggml.bos_token_id", 2);
    g.addUint32("tokenizer.ggml.eos_token_id", 1);
    g.addUint32("tokenizer.ggml.unknown_token_id", 3);
    g.addUint32("tokenizer.ggml.padding_token_id", 0);
    g.addBool("tokenizer.ggml.add_space_prefix", false);
    g.addBool("tokenizer.ggml.add_bos_token", true);
}

void writeGemma4(const std::filesystem::path& path, const Gemma4Shape& s) {
    const auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
    const std::size_t firstShared = s.layers - s.sharedKvLayers;
    const auto sliding = [&](std::size_t l) { return (l + 1) % s.globalEvery != 0; };
    std::vector<bool> pattern;
    std::vector<std::int32_t> feedForward;
    for (std::size_t l = 0; l < s.layers; ++l) {
        pattern.push_back(sliding(l));
        feedForward.push_back(static_cast<std::int32_t>(l < firstShared ? s.feedForward : 2 * s.feedForward));
    }
    RandomGguf g;
    const std::string a = "gemma4.";
    g.addString("general.architecture", "gemma4");
    g.addString("general.name", "random Gemma 4 E2B shapes Q4_0");
    g.addUint32("general.file_type", 2);   // mostly Q4_0
    g.addUint32(a + "context_length", u32(s.context));
    g.addUint32(a + "embedding_length", u32(s.embedding));
    g.addUint32(a + "block_count", u32(s.layers));
    g.addInt32Array(a + "feed_forward_length", feedForward);
    g.addUint32(a + "attention.head_count", u32(s.heads));
    g.addUint32(a + "attention.head_count_kv", u32(s.kvHeads));
    g.addFloat32(a + "rope.freq_base", s.ropeBase);
    g.addFloat32(a + "rope.freq_base_swa", s.ropeBaseSliding);
    g.addFloat32(a + "attention.layer_norm_rms_epsilon", 1e-6f);
    g.addUint32(a + "attention.key_length", u32(s.headDimGlobal));
    g.addUint32(a + "attention.value_length", u32(s.headDimGlobal));
    g.addFloat32(a + "final_logit_softcapping", s.finalSoftCap);
    g.addUint32(a + "attention.sliding_window", u32(s.slidingWindow));
    g.addUint32(a + "attention.shared_kv_layers", u32(s.sharedKvLayers));
    g.addUint32(a + "embedding_length_per_layer_input", u32(s.perLayerInput));
    g.addBoolArray(a + "attention.sliding_window_pattern", pattern);
    g.addUint32(a + "attention.key_length_swa", u32(s.headDimSliding));
    g.addUint32(a + "attention.value_length_swa", u32(s.headDimSliding));
    g.addUint32(a + "rope.dimension_count", u32(s.headDimGlobal));
    g.addUint32(a + "rope.dimension_count_swa", u32(s.headDimSliding));
    g.addUint32("general.quantization_version", 2);
    addGemma4Vocabulary(g, s.vocabulary);

    const std::size_t e = s.embedding, perLayer = s.perLayerInput * s.layers;
    // Small embeddings: with the tied output, larger ones make a random model repeat its last token.
    g.addTensor({"token_embd.weight", {e, s.vocabulary}, TensorType::q6_K, {}, 0.25f});
    g.addTensor({"per_layer_token_embd.weight", {perLayer, s.vocabulary}, TensorType::q6_K, {}, 0.25f});
    g.addTensor({"per_layer_model_proj.weight", {e, perLayer}, TensorType::bf16, {}});
    g.addTensor({"per_layer_proj_norm.weight", {s.perLayerInput}, TensorType::f32, {}});
    g.addTensor({"output_norm.weight", {e}, TensorType::f32, {}});
    // Only the first pairs of a global head turn; huge factors hold the rest still.
    const std::size_t pairs = s.headDimGlobal / 2;
    const auto turning = static_cast<std::size_t>(static_cast<float>(pairs) * s.globalRotatedFraction);
    std::vector<float> factors(pairs, 1e30f);
    std::fill(factors.begin(), factors.begin() + static_cast<std::ptrdiff_t>(turning), 1.0f);
    g.addTensor({"rope_freqs.weight", {pairs}, TensorType::f32, factors});

    for (std::size_t l = 0; l < s.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        const std::size_t hd = sliding(l) ? s.headDimSliding : s.headDimGlobal;
        const std::size_t ff = static_cast<std::size_t>(feedForward[l]);
        const bool ownCache = l < firstShared;
        g.addTensor({p + "attn_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({p + "attn_q.weight", {e, s.heads * hd}, TensorType::q4_0, {}});
        if (ownCache) {
            g.addTensor({p + "attn_k.weight", {e, s.kvHeads * hd}, TensorType::q4_0, {}});
            g.addTensor({p + "attn_v.weight", {e, s.kvHeads * hd}, TensorType::q4_0, {}});
        }
        g.addTensor({p + "attn_output.weight", {s.heads * hd, e}, TensorType::q4_0, {}});
        g.addTensor({p + "attn_q_norm.weight", {hd}, TensorType::f32, {}});
        if (ownCache) g.addTensor({p + "attn_k_norm.weight", {hd}, TensorType::f32, {}});
        g.addTensor({p + "post_attention_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({p + "layer_output_scale.weight", {1}, TensorType::f32, {}});
        g.addTensor({p + "ffn_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({p + "ffn_gate.weight", {e, ff}, TensorType::q4_0, {}});
        g.addTensor({p + "ffn_up.weight", {e, ff}, TensorType::q4_0, {}});
        g.addTensor({p + "ffn_down.weight", {ff, e}, TensorType::q4_0, {}});
        g.addTensor({p + "post_ffw_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({p + "inp_gate.weight", {e, s.perLayerInput}, TensorType::q4_0, {}});
        g.addTensor({p + "proj.weight", {s.perLayerInput, e}, TensorType::q4_0, {}});
        g.addTensor({p + "post_norm.weight", {e}, TensorType::f32, {}});
    }
    g.write(path);
}

// Gemma 4 E2B's vision tower as its published configuration gives it; E4B differs only in the width it
// projects to (2560).
struct Gemma4VisionShape {
    std::size_t embedding = 768, layers = 16, heads = 12, feedForward = 3072;
    std::size_t patchSize = 16, poolKernel = 3, positionSlots = 10240, textEmbedding = 1536;
};

void writeGemma4Projector(const std::filesystem::path& path, const Gemma4VisionShape& s) {
    const std::size_t e = s.embedding, p = s.patchSize;
    RandomGguf g;
    g.addString("general.name", "random Gemma 4 E2B vision projector");
    velmora::lm::test::addProjectorMetadata(
        g, {"gemma4v", e, s.heads, s.feedForward, s.layers, p, s.poolKernel, s.textEmbedding, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
    g.addTensor({"v.patch_embd.weight", {p, p, 3, e}, TensorType::f16, {}});
    g.addTensor({"v.position_embd.weight", {e, s.positionSlots, 2}, TensorType::f32, {}});
    const std::size_t headDim = e / s.heads;
    for (std::size_t l = 0; l < s.layers; ++l) {
        const std::string b = "v.blk." + std::to_string(l) + ".";
        g.addTensor({b + "ln1.weight", {e}, TensorType::f32, {}});
        for (const char* m : {"attn_q", "attn_k", "attn_v", "attn_out"}) {
            g.addTensor({b + m + ".weight", {e, e}, TensorType::f16, {}});
        }
        g.addTensor({b + "attn_q_norm.weight", {headDim}, TensorType::f32, {}});
        g.addTensor({b + "attn_k_norm.weight", {headDim}, TensorType::f32, {}});
        g.addTensor({b + "attn_post_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({b + "ln2.weight", {e}, TensorType::f32, {}});
        g.addTensor({b + "ffn_gate.weight", {e, s.feedForward}, TensorType::f16, {}});
        g.addTensor({b + "ffn_up.weight", {e, s.feedForward}, TensorType::f16, {}});
        g.addTensor({b + "ffn_down.weight", {s.feedForward, e}, TensorType::f16, {}});
        g.addTensor({b + "ffn_post_norm.weight", {e}, TensorType::f32, {}});
        g.addTensor({b + "out_scale.weight", {1}, TensorType::f32, {}});
    }
    g.addTensor({"mm.input_projection.weight", {e, s.textEmbedding}, TensorType::f16, {}});
    g.write(path);
}

void writeGemma3nProjector(const std::filesystem::path& path) {
    RandomGguf g;
    g.addString("general.name", "random Gemma 3n E2B vision projector");
    g.addString("general.architecture", "clip");
    g.addUint32("general.file_type", 1);
    g.addBool("clip.has_vision_encoder", true);
    g.addString("clip.vision.projector_type", "gemma3nv");
    g.addUint32("clip.vision.projection_dim", 2048);
    g.addUint32("clip.vision.image_size", 768);
    g.addUint32("clip.vision.patch_size", 3);   // 768 / 256 tokens
    g.addUint32("clip.vision.embedding_length", 2048);
    g.addUint32("clip.vision.feed_forward_length", 8192);
    g.addUint32("clip.vision.block_count", 128);
    g.addUint32("clip.vision.attention.head_count", 8);
    g.addFloat32Array("clip.vision.image_mean", {0.0f, 0.0f, 0.0f});
    g.addFloat32Array("clip.vision.image_std", {1.0f, 1.0f, 1.0f});
    g.addFloat32("clip.vision.attention.layer_norm_epsilon", 1e-6f);
    std::vector<float> stem(3 * 3 * 3 * 64);
    for (std::size_t i = 0; i < stem.size(); ++i) stem[i] = static_cast<float>((i * 37) % 19) / 19.0f - 0.5f;
    g.addTensor({"v.conv_stem.conv.weight", {3, 3, 3, 64}, TensorType::f32, stem});
    g.addTensor({"v.conv_stem.conv.bias", {1, 1, 64, 1}, TensorType::f32, std::vector<float>(64, 0.0f)});
    g.addTensor({"v.conv_stem.bn.weight", {64}, TensorType::f32, {}});
    const auto norm = [&](const std::string& name, std::size_t c) { g.addTensor({name, {c}, TensorType::f32, {}}); };
    const auto conv = [&](const std::string& name, std::size_t k, std::size_t in, std::size_t out) {
        g.addTensor({name, {k, k, in, out}, TensorType::f16, {}});
    };
    std::size_t channels = 64;
    const auto edge = [&](const std::string& p, std::size_t out) {
        conv(p + "conv_exp.weight", 3, channels, channels * 4);
        norm(p + "bn1.weight", channels * 4);
        conv(p + "conv_pwl.weight", 1, channels * 4, out);
        norm(p + "bn2.weight", out);
        channels = out;
    };
    const auto inverted = [&](const std::string& p, std::size_t start, std::size_t middle, std::size_t expand, std::size_t out) {
        if (start) {
            conv(p + "dw_start.conv.weight", start, 1, channels);
            norm(p + "dw_start.bn.weight", channels);
        }
        const std::size_t mid = channels * expand;
        conv(p + "pw_exp.conv.weight", 1, channels, mid);
        norm(p + "pw_exp.bn.weight", mid);
        if (middle) {
            conv(p + "dw_mid.conv.weight", middle, 1, mid);
            norm(p + "dw_mid.bn.weight", mid);
        }
        conv(p + "pw_proj.conv.weight", 1, mid, out);
        norm(p + "pw_proj.bn.weight", out);
        g.addTensor({p + "layer_scale.gamma", {1, 1, out, 1}, TensorType::f32, {}});
        channels = out;
    };
    const auto attention = [&](const std::string& p, std::size_t heads, std::size_t headDim, bool down) {
        norm(p + "norm.weight", channels);
        conv(p + "attn.query.proj.weight", 1, channels, heads * headDim);
        for (const char* side : {"key", "value"}) {
            const std::string b = p + "attn." + side + ".";
            if (down) {
                conv(b + "down_conv.weight", 3, 1, channels);
                norm(b + "norm.weight", channels);
            }
            conv(b + "proj.weight", 1, channels, headDim);
        }
        conv(p + "attn.output.proj.weight", 1, heads * headDim, channels);
        g.addTensor({p + "layer_scale.gamma", {1, 1, channels, 1}, TensorType::f32, {}});
    };
    const auto name = [](int stage, int index) { return "v.blk." + std::to_string(stage) + "." + std::to_string(index) + "."; };
    for (int i = 0; i < 3; ++i) edge(name(0, i), 128);
    inverted(name(1, 0), 3, 5, 6, 256);
    for (int i = 1; i < 5; ++i) inverted(name(1, i), i % 2 ? 5 : 3, 0, 4, 256);
    int i = 0;
    inverted(name(2, i++), 5, 5, 6, 640);
    while (i < 8) inverted(name(2, i++), 5, 0, 4, 640);
    inverted(name(2, i++), 0, 0, 1, 640);
    for (int pair = 0; pair < 13; ++pair) {
        attention(name(2, i++), 12, 64, true);
        inverted(name(2, i++), 0, 0, 2, 640);
    }
    i = 0;
    inverted(name(3, i++), 5, 5, 6, 1280);
    for (int pair = 0; pair < 7; ++pair) {
        attention(name(3, i++), 16, 96, false);
        inverted(name(3, i++), 0, 0, 2, 1280);
    }
    conv("v.msfa.ffn.pw_exp.conv.weight", 1, 640 + 1280, 3840);
    norm("v.msfa.ffn.pw_exp.bn.weight", 3840);
    conv("v.msfa.ffn.pw_proj.conv.weight", 1, 3840, 2048);
    norm("v.msfa.ffn.pw_proj.bn.weight", 2048);
    norm("v.msfa.norm.weight", 2048);
    norm("mm.soft_emb_norm.weight", 2048);
    g.addTensor({"mm.input_projection.weight", {2048, 2048}, TensorType::f16, {}});
    g.write(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "llama";
    if (argc < 2 || argc > 3 ||
        (kind != "llama" && kind != "gemma4-e2b" && kind != "gemma4-e2b-projector" && kind != "gemma3n-e2b-projector")) {
        std::fprintf(stderr, "usage: %s <folder> [llama | gemma4-e2b | gemma4-e2b-projector | gemma3n-e2b-projector]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    if (kind == "gemma3n-e2b-projector") {
        writeGemma3nProjector(folder / "random-gemma3n-e2b-mmproj-f16.gguf");
    } else if (kind == "gemma4-e2b-projector") {
        writeGemma4Projector(folder / "random-gemma4-e2b-mmproj-f16.gguf", Gemma4VisionShape{});
    } else if (kind == "gemma4-e2b") {
        writeGemma4(folder / "random-gemma4-e2b-q4_0.gguf", Gemma4Shape{});
    } else {
        writeLlama(folder / "random-1b-q8_0.gguf", LlamaShape{}, false);
        writeLlama(folder / "random-1b-q4_k_m.gguf", LlamaShape{}, true);
    }
    return 0;
}
