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
    void vector(const std::string& name, std::size_t length, float low, float high) {
        tensor(name, {length}, TensorType::f32, uniform(length, low, high));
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

void writeMetadata(const TinyModelSpec& s, GgufWriter& w) {
    const std::string a = s.architecture + ".";
    w.addString("general.architecture", s.architecture);
    w.addString("general.name", "tiny " + s.architecture);
    w.addUint32(a + "context_length", 64);
    w.addUint32(a + "embedding_length", static_cast<std::uint32_t>(s.embedding));
    w.addUint32(a + "block_count", static_cast<std::uint32_t>(s.layers));
    w.addUint32(a + "feed_forward_length", static_cast<std::uint32_t>(s.feedForward));
    w.addUint32(a + "attention.head_count", static_cast<std::uint32_t>(s.heads));
    w.addUint32(a + "attention.head_count_kv", static_cast<std::uint32_t>(s.kvHeads));
    if (s.headDim * s.heads != s.embedding) {
        w.addUint32(a + "attention.key_length", static_cast<std::uint32_t>(s.headDim));
        w.addUint32(a + "attention.value_length", static_cast<std::uint32_t>(s.headDim));
    }
    w.addFloat32(a + "attention.layer_norm_rms_epsilon", 1e-6f);
    w.addFloat32(a + "rope.freq_base", s.ropeBase);
    if (s.linearRopeScale > 0.0f) {
        w.addString(a + "rope.scaling.type", "linear");
        w.addFloat32(a + "rope.scaling.factor", s.linearRopeScale);
    }
    if (s.architecture == "gemma2") {
        w.addUint32(a + "attention.sliding_window", static_cast<std::uint32_t>(s.slidingWindow));
        w.addFloat32(a + "attn_logit_softcapping", 2.0f);   // small caps so they matter at these scales
        w.addFloat32(a + "final_logit_softcapping", 1.5f);
    }
    if (s.architecture == "gemma3") w.addUint32(a + "attention.sliding_window", static_cast<std::uint32_t>(s.slidingWindow));
    if (s.architecture == "phi3") w.addUint32(a + "rope.scaling.original_context_length", 32);
    if (s.extraMetadata) s.extraMetadata(w);
}

}  // namespace

TinyModel buildTinyModel(const TinyModelSpec& spec) {
    TinyModel model;
    model.spec = spec;
    writeMetadata(spec, model.writer);
    Builder b(model);
    const std::string& arch = spec.architecture;
    const std::size_t e = spec.embedding, q = spec.heads * spec.headDim, kv = spec.kvHeads * spec.headDim;

    b.matrix("token_embd.weight", e, spec.vocabulary);
    b.vector("output_norm.weight", e, 0.8f, 1.2f);
    if (!spec.tiedOutput) b.matrix("output.weight", e, spec.vocabulary);
    if (spec.ropeFreqs && arch == "llama") b.vector("rope_freqs.weight", spec.headDim / 2, 1.0f, 4.0f);
    if (spec.ropeFreqs && arch == "phi3") {
        b.vector("rope_factors_long.weight", spec.headDim / 2, 1.0f, 8.0f);
        b.vector("rope_factors_short.weight", spec.headDim / 2, 1.0f, 2.0f);
    }
    for (std::size_t l = 0; l < spec.layers; ++l) {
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
