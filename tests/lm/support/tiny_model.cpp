#include "support/tiny_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace velmora::lm::test {

namespace {

// Encodes values in the given type and returns what a reader must decode them to.
std::vector<float> encode(TensorType type, const std::vector<float>& values, std::vector<std::byte>& out) {
    std::vector<float> decoded(values.size());
    switch (type) {
        case TensorType::f16:
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::uint16_t h = floatToHalf(values[i]);
                out.push_back(static_cast<std::byte>(h & 0xff));
                out.push_back(static_cast<std::byte>(h >> 8));
                decoded[i] = halfToFloat(h);
            }
            return decoded;
        case TensorType::bf16:
            for (std::size_t i = 0; i < values.size(); ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &values[i], 4);
                const std::uint16_t h = static_cast<std::uint16_t>(bits >> 16);   // truncation is a valid encoding
                out.push_back(static_cast<std::byte>(h & 0xff));
                out.push_back(static_cast<std::byte>(h >> 8));
                const std::uint32_t back = static_cast<std::uint32_t>(h) << 16;
                std::memcpy(&decoded[i], &back, 4);
            }
            return decoded;
        case TensorType::q8_0:
            for (std::size_t b = 0; b < values.size() / 32; ++b) {
                float amax = 0.0f;
                for (std::size_t j = 0; j < 32; ++j) amax = std::max(amax, std::fabs(values[32 * b + j]));
                const std::uint16_t dh = floatToHalf(amax / 127.0f);
                const float d = halfToFloat(dh);
                out.push_back(static_cast<std::byte>(dh & 0xff));
                out.push_back(static_cast<std::byte>(dh >> 8));
                for (std::size_t j = 0; j < 32; ++j) {
                    const int q = d == 0.0f ? 0 : std::clamp(static_cast<int>(std::lround(values[32 * b + j] / d)), -127, 127);
                    out.push_back(static_cast<std::byte>(static_cast<std::int8_t>(q)));
                    decoded[32 * b + j] = d * static_cast<float>(q);
                }
            }
            return decoded;
        default: {
            const auto bytes = floatBytes(values);
            out.insert(out.end(), bytes.begin(), bytes.end());
            return values;
        }
    }
}

class Builder {
public:
    explicit Builder(TinyModel& model) : model_(model), random_(model.spec.seed) {}

    void matrix(const std::string& name, std::size_t columns, std::size_t rows) {
        const float bound = 1.0f / std::sqrt(static_cast<float>(columns));
        tensor(name, {columns, rows}, model_.spec.matrixType, uniform(columns * rows, -bound, bound));
    }
    void vector(const std::string& name, std::size_t length, float low, float high,
                std::vector<std::uint64_t> dims = {}) {
        tensor(name, dims.empty() ? std::vector<std::uint64_t>{length} : std::move(dims), TensorType::f32,
               uniform(length, low, high));
    }
    void values(const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& v) {
        tensor(name, std::move(dims), TensorType::f32, v);
    }
    // `count` matrices of `rows` x `columns` stacked in one tensor.
    void matrix3(const std::string& name, std::size_t columns, std::size_t rows, std::size_t count) {
        const float bound = 1.0f / std::sqrt(static_cast<float>(columns));
        tensor(name, {columns, rows, count}, model_.spec.matrixType, uniform(columns * rows * count, -bound, bound));
    }

private:
    std::vector<float> uniform(std::size_t n, float low, float high) {
        std::uniform_real_distribution<float> distribution(low, high);
        std::vector<float> v(n);
        for (auto& x : v) x = distribution(random_);
        return v;
    }
    void tensor(const std::string& name, std::vector<std::uint64_t> dims, TensorType type, const std::vector<float>& values) {
        std::vector<std::byte> bytes;
        model_.values[name] = encode(type, values, bytes);
        model_.writer.addTensor(name, std::move(dims), static_cast<std::uint32_t>(type), std::move(bytes));
    }

    TinyModel& model_;
    std::mt19937 random_;
};

std::vector<std::int32_t> int32s(const std::vector<std::size_t>& values) {
    return std::vector<std::int32_t>(values.begin(), values.end());
}

void writeNewFamilyMetadata(const TinyModelSpec& s, GgufWriter& w) {
    const std::string a = s.architecture + ".";
    const auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
    if (s.architecture == "gemma4") {
        const std::size_t local = s.headDimLocal ? s.headDimLocal : s.headDim;
        w.addUint32(a + "attention.sliding_window", u32(s.slidingWindow));
        std::vector<bool> pattern(s.layers);
        for (std::size_t l = 0; l < s.layers; ++l) pattern[l] = tinyIsSliding(s, l);
        w.addBoolArray(a + "attention.sliding_window_pattern", pattern);
        w.addUint32(a + "attention.key_length", u32(s.headDim));
        w.addUint32(a + "attention.value_length", u32(s.headDim));
        w.addUint32(a + "attention.key_length_swa", u32(local));
        w.addUint32(a + "attention.value_length_swa", u32(local));
        w.addUint32(a + "rope.dimension_count", u32(s.headDim));
        w.addUint32(a + "rope.dimension_count_swa", u32(local));
        w.addFloat32(a + "rope.freq_base_swa", 10000.0f);
        w.addUint32(a + "embedding_length_per_layer_input", u32(s.perLayerEmbedding));
    }
    if (s.architecture == "gemma3n") {
        w.addUint32(a + "attention.sliding_window", u32(s.slidingWindow));
        w.addFloat32(a + "rope.freq_base_swa", 10000.0f);
        w.addUint32(a + "embedding_length_per_layer_input", u32(s.perLayerEmbedding));
        w.addUint32(a + "altup.num_inputs", 4);
        w.addUint32(a + "altup.active_idx", 0);
    }
    if (s.sharedKvLayers > 0) w.addUint32(a + "attention.shared_kv_layers", u32(s.sharedKvLayers));
    if (s.finalSoftCap > 0.0f) w.addFloat32(a + "final_logit_softcapping", s.finalSoftCap);
    if (s.architecture == "lfm2") w.addUint32(a + "shortconv.l_cache", 3);
}

void writeMetadata(const TinyModelSpec& s, GgufWriter& w) {
    const std::string a = s.architecture + ".";
    const bool perLayerShapes = s.architecture == "gemma4" || s.architecture == "lfm2";
    w.addString("general.architecture", s.architecture);
    w.addString("general.name", "tiny " + s.architecture);
    w.addUint32(a + "context_length", 64);
    w.addUint32(a + "embedding_length", static_cast<std::uint32_t>(s.embedding));
    w.addUint32(a + "block_count", static_cast<std::uint32_t>(s.layers));
    if (s.feedForwardPerLayer.empty()) {
        w.addUint32(a + "feed_forward_length", static_cast<std::uint32_t>(s.feedForward));
    } else {
        w.addInt32Array(a + "feed_forward_length", int32s(s.feedForwardPerLayer));
    }
    w.addUint32(a + "attention.head_count", static_cast<std::uint32_t>(s.heads));
    if (s.architecture == "lfm2") {
        std::vector<std::size_t> kvHeads(s.layers);
        for (std::size_t l = 0; l < s.layers; ++l) kvHeads[l] = tinyIsConvolution(s, l) ? 0 : s.kvHeads;
        w.addInt32Array(a + "attention.head_count_kv", int32s(kvHeads));
    } else {
        w.addUint32(a + "attention.head_count_kv", static_cast<std::uint32_t>(s.kvHeads));
    }
    if (s.headDim * s.heads != s.embedding && s.writeHeadLengths && !perLayerShapes) {
        w.addUint32(a + "attention.key_length", static_cast<std::uint32_t>(s.headDim));
        w.addUint32(a + "attention.value_length", static_cast<std::uint32_t>(s.headDim));
    }
    w.addFloat32(a + "attention.layer_norm_rms_epsilon", s.normEpsilon);
    w.addFloat32(a + "rope.freq_base", s.ropeBase);
    if (s.linearRopeScale > 0.0f) {
        w.addString(a + "rope.scaling.type", "linear");
        w.addFloat32(a + "rope.scaling.factor", s.linearRopeScale);
    }
    if (s.yarnFactor > 0.0f) {
        w.addString(a + "rope.scaling.type", "yarn");
        w.addFloat32(a + "rope.scaling.factor", s.yarnFactor);
        w.addUint32(a + "rope.scaling.original_context_length", 16);
    }
    if (s.architecture == "gemma2") {
        w.addUint32(a + "attention.sliding_window", static_cast<std::uint32_t>(s.slidingWindow));
        w.addFloat32(a + "attn_logit_softcapping", 2.0f);   // small caps so they matter at these scales
        w.addFloat32(a + "final_logit_softcapping", 1.5f);
    }
    if (s.architecture == "gemma3") w.addUint32(a + "attention.sliding_window", static_cast<std::uint32_t>(s.slidingWindow));
    if (s.architecture == "phi3") w.addUint32(a + "rope.scaling.original_context_length", 32);
    writeNewFamilyMetadata(s, w);
    if (s.extraMetadata) s.extraMetadata(w);
}

}  // namespace

void gemma4MiniatureShapes(TinyModelSpec& s) {
    s.architecture = "gemma4";
    s.layers = 6;
    s.heads = 4;
    s.kvHeads = 1;
    s.headDim = 16;
    s.headDimLocal = 8;
    s.slidingPattern = {true, true, true, false, true, false};
    s.perLayerEmbedding = 8;
    s.sharedKvLayers = 2;
    s.globalValueIsKey = true;
    s.layerOutputScale = true;
    s.feedForwardPerLayer = {64, 64, 64, 64, 96, 96};
    s.finalSoftCap = 2.0f;
    s.tiedOutput = true;
    s.ropeBase = 1000000.0f;
}

bool tinyIsSliding(const TinyModelSpec& spec, std::size_t l) {
    const std::string& a = spec.architecture;
    if (a == "gemma2") return l % 2 == 0;
    if (a == "gemma3") return (l + 1) % 6 != 0;
    if (a == "gemma3n") return (l + 1) % 5 != 0;
    if (a == "gemma4") return !spec.slidingPattern.empty() && spec.slidingPattern[l];
    return false;
}

std::size_t tinyHeadDim(const TinyModelSpec& spec, std::size_t l) {
    return spec.architecture == "gemma4" && spec.headDimLocal && tinyIsSliding(spec, l) ? spec.headDimLocal : spec.headDim;
}

std::size_t tinyFeedForward(const TinyModelSpec& spec, std::size_t l) {
    return spec.feedForwardPerLayer.empty() ? spec.feedForward : spec.feedForwardPerLayer[l];
}

bool tinyIsConvolution(const TinyModelSpec& spec, std::size_t l) {
    return spec.architecture == "lfm2" && !spec.convLayers.empty() && spec.convLayers[l];
}

std::size_t tinyKvSource(const TinyModelSpec& spec, std::size_t l) {
    const std::size_t firstShared = spec.layers - spec.sharedKvLayers;
    if (spec.sharedKvLayers == 0 || l < firstShared) return l;
    std::size_t source = firstShared - 1;
    while (tinyIsSliding(spec, source) != tinyIsSliding(spec, l)) --source;
    return source;
}

namespace {

void addNewFamilyLayer(Builder& b, const TinyModelSpec& spec, std::size_t l) {
    const std::string p = "blk." + std::to_string(l) + ".";
    const std::string& arch = spec.architecture;
    const std::size_t e = spec.embedding, hd = tinyHeadDim(spec, l), ff = tinyFeedForward(spec, l);
    const std::size_t q = spec.heads * hd, kv = spec.kvHeads * hd;
    b.vector(p + "attn_norm.weight", e, 0.8f, 1.2f);
    if (tinyIsConvolution(spec, l)) {
        b.vector(p + "shortconv.conv.weight", 3 * e, -0.6f, 0.6f, {3, e});
        b.matrix(p + "shortconv.in_proj.weight", e, 3 * e);
        b.matrix(p + "shortconv.out_proj.weight", e, e);
    } else {
        const bool ownCache = tinyKvSource(spec, l) == l || arch == "gemma3n";
        b.matrix(p + "attn_q.weight", e, q);
        if (ownCache) {
            b.matrix(p + "attn_k.weight", e, kv);
            if (!(spec.globalValueIsKey && !tinyIsSliding(spec, l))) b.matrix(p + "attn_v.weight", e, kv);
        }
        b.vector(p + "attn_q_norm.weight", hd, 0.8f, 1.2f);
        if (ownCache) b.vector(p + "attn_k_norm.weight", hd, 0.8f, 1.2f);
        b.matrix(p + "attn_output.weight", q, e);
    }
    if (arch != "lfm2") b.vector(p + "post_attention_norm.weight", e, 0.8f, 1.2f);
    b.vector(p + "ffn_norm.weight", e, 0.8f, 1.2f);
    b.matrix(p + "ffn_gate.weight", e, ff);
    b.matrix(p + "ffn_up.weight", e, ff);
    b.matrix(p + "ffn_down.weight", ff, e);
    if (arch != "lfm2") b.vector(p + "post_ffw_norm.weight", e, 0.8f, 1.2f);
    if (spec.perLayerEmbedding > 0) {
        b.matrix(p + "inp_gate.weight", e, spec.perLayerEmbedding);
        b.matrix(p + "proj.weight", spec.perLayerEmbedding, e);
        b.vector(p + "post_norm.weight", e, 0.8f, 1.2f);
    }
    if (spec.layerOutputScale) b.vector(p + "layer_output_scale.weight", 1, 0.5f, 1.5f);
    if (arch == "gemma3n") {
        b.vector(p + "altup_correct_coef.weight", 16, -0.5f, 0.5f, {4, 4});
        b.vector(p + "altup_correct_scale.weight", e, 0.8f, 1.2f);
        b.vector(p + "altup_predict_coef.weight", 64, -0.5f, 0.5f, {4, 16});
        b.vector(p + "altup_router.weight", 4 * e, -1.0f, 1.0f, {e, 4});
        b.vector(p + "altup_router_norm.weight", e, 0.8f, 1.2f);
        b.matrix(p + "laurel_l.weight", e, 64);
        b.matrix(p + "laurel_r.weight", 64, e);
        b.vector(p + "laurel_post_norm.weight", e, 0.8f, 1.2f);
    }
}

void addNewFamilyGlobals(Builder& b, const TinyModelSpec& spec) {
    const std::size_t e = spec.embedding, width = spec.perLayerEmbedding * spec.layers;
    if (spec.architecture == "gemma4") {
        // Proportional rope: the first half of a global head's pairs turn, the rest barely.
        std::vector<float> factors(spec.headDim / 2, 1.0f);
        for (std::size_t i = factors.size() / 2; i < factors.size(); ++i) factors[i] = 1e6f;
        b.values("rope_freqs.weight", {spec.headDim / 2}, factors);
    }
    if (spec.perLayerEmbedding > 0) {
        b.matrix("per_layer_token_embd.weight", width, spec.vocabulary);
        b.matrix("per_layer_model_proj.weight", e, width);
        b.vector("per_layer_proj_norm.weight", spec.perLayerEmbedding, 0.8f, 1.2f);
    }
    if (spec.architecture == "gemma3n") {
        b.matrix3("altup_proj.weight", e, e, 3);
        b.matrix3("altup_unembd_proj.weight", e, e, 3);
    }
}

}  // namespace

TinyModel buildTinyModel(const TinyModelSpec& spec) {
    TinyModel model;
    model.spec = spec;
    writeMetadata(spec, model.writer);
    Builder b(model);
    const std::string& arch = spec.architecture;
    const std::size_t e = spec.embedding, q = spec.heads * spec.headDim, kv = spec.kvHeads * spec.headDim;
    const bool newFamily = arch == "gemma4" || arch == "gemma3n" || arch == "lfm2";

    b.matrix("token_embd.weight", e, spec.vocabulary);
    b.vector(arch == "lfm2" ? "token_embd_norm.weight" : "output_norm.weight", e, 0.8f, 1.2f);
    if (!spec.tiedOutput) b.matrix("output.weight", e, spec.vocabulary);
    if (spec.ropeFreqs && arch == "llama") b.vector("rope_freqs.weight", spec.headDim / 2, 1.0f, 4.0f);
    if (spec.ropeFreqs && arch == "phi3") {
        b.vector("rope_factors_long.weight", spec.headDim / 2, 1.0f, 8.0f);
        b.vector("rope_factors_short.weight", spec.headDim / 2, 1.0f, 2.0f);
    }
    if (newFamily) addNewFamilyGlobals(b, spec);
    for (std::size_t l = 0; l < spec.layers; ++l) {
        if (newFamily) {
            addNewFamilyLayer(b, spec, l);
            continue;
        }
        const std::string p = "blk." + std::to_string(l) + ".";
        b.vector(p + "attn_norm.weight", e, 0.8f, 1.2f);
        if (arch == "phi3" && spec.fusedPhi3Weights) {
            b.matrix(p + "attn_qkv.weight", e, q + 2 * kv);
        } else {
            b.matrix(p + "attn_q.weight", e, q);
            b.matrix(p + "attn_k.weight", e, kv);
            b.matrix(p + "attn_v.weight", e, kv);
        }
        if (arch == "qwen2") {
            b.vector(p + "attn_q.bias", q, -0.2f, 0.2f);
            b.vector(p + "attn_k.bias", kv, -0.2f, 0.2f);
            b.vector(p + "attn_v.bias", kv, -0.2f, 0.2f);
        }
        if (arch == "qwen3" || arch == "gemma3") {
            b.vector(p + "attn_q_norm.weight", spec.headDim, 0.8f, 1.2f);
            b.vector(p + "attn_k_norm.weight", spec.headDim, 0.8f, 1.2f);
        }
        b.matrix(p + "attn_output.weight", q, e);
        if (arch == "gemma2" || arch == "gemma3") b.vector(p + "post_attention_norm.weight", e, 0.8f, 1.2f);
        b.vector(p + "ffn_norm.weight", e, 0.8f, 1.2f);
        if (arch == "phi3" && spec.fusedPhi3Weights) {
            b.matrix(p + "ffn_up.weight", e, 2 * spec.feedForward);
        } else {
            b.matrix(p + "ffn_gate.weight", e, spec.feedForward);
            b.matrix(p + "ffn_up.weight", e, spec.feedForward);
        }
        b.matrix(p + "ffn_down.weight", spec.feedForward, e);
        if (arch == "gemma2" || arch == "gemma3") b.vector(p + "post_ffw_norm.weight", e, 0.8f, 1.2f);
    }
    return model;
}

}  // namespace velmora::lm::test
