// Writes llama-shaped GGUF models of about a billion random weights, so the runtime benchmark needs
// no download: one in Q8_0 and one in a mix of Q4_K and Q6_K (attention values, every other feed-forward
// down projection and the output in Q6_K). Run: lm-make-random-model <folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lm/tensor_type.h"

namespace {

using velmora::lm::TensorType;

struct Shape {
    std::size_t embedding = 2048, layers = 16, heads = 32, kvHeads = 8, feedForward = 8192, vocabulary = 32000;
};

struct Tensor {
    std::string name;
    std::vector<std::uint64_t> dims;
    TensorType type;
};

class Random {
public:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }   // [0, 1)

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
};

void putBytes(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    out.insert(out.end(), bytes, bytes + n);
}
void putU32(std::vector<unsigned char>& out, std::uint32_t v) { putBytes(out, &v, 4); }
void putU64(std::vector<unsigned char>& out, std::uint64_t v) { putBytes(out, &v, 8); }
void putString(std::vector<unsigned char>& out, const std::string& s) {
    putU64(out, s.size());
    putBytes(out, s.data(), s.size());
}

std::size_t tensorBytes(const Tensor& t) {
    const auto traits = *velmora::lm::tensorTypeTraits(static_cast<std::uint32_t>(t.type));
    std::size_t values = 1;
    for (auto d : t.dims) values *= d;
    return values / traits.blockValues * traits.blockBytes;
}

void putHalf(unsigned char* p, float v) {
    const std::uint16_t bits = velmora::lm::floatToHalf(v);
    std::memcpy(p, &bits, 2);
}

// Random quant bits with scales small enough for activations to stay in a sane range.
void fillTensor(const Tensor& t, std::vector<unsigned char>& data, Random& random) {
    data.resize(tensorBytes(t));
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        const std::uint64_t v = random.next();
        std::memcpy(data.data() + i, &v, 8);
    }
    if (t.type == TensorType::f32) {   // norm weights
        for (std::size_t i = 0; i < data.size() / 4; ++i) {
            const float one = 1.0f;
            std::memcpy(data.data() + 4 * i, &one, 4);
        }
        return;
    }
    const auto traits = *velmora::lm::tensorTypeTraits(static_cast<std::uint32_t>(t.type));
    for (std::size_t b = 0; b < data.size() / traits.blockBytes; ++b) {
        unsigned char* block = data.data() + b * traits.blockBytes;
        switch (t.type) {
            case TensorType::q8_0: putHalf(block, 0.0002f + 0.0002f * random.uniform()); break;
            case TensorType::q4_K:
                putHalf(block, 0.0002f + 0.0002f * random.uniform());
                putHalf(block + 2, 0.0002f * random.uniform());
                break;
            case TensorType::q6_K: putHalf(block + 208, 0.00002f + 0.00002f * random.uniform()); break;
            default: break;
        }
    }
}

void writeModel(const std::filesystem::path& path, const Shape& s, bool mixed) {
    const TensorType main = mixed ? TensorType::q4_K : TensorType::q8_0;
    const TensorType high = mixed ? TensorType::q6_K : TensorType::q8_0;
    const std::size_t kvWidth = s.kvHeads * (s.embedding / s.heads);
    std::vector<Tensor> tensors;
    tensors.push_back({"token_embd.weight", {s.embedding, s.vocabulary}, main});
    tensors.push_back({"output_norm.weight", {s.embedding}, TensorType::f32});
    tensors.push_back({"output.weight", {s.embedding, s.vocabulary}, high});
    for (std::size_t l = 0; l < s.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        tensors.push_back({p + "attn_norm.weight", {s.embedding}, TensorType::f32});
        tensors.push_back({p + "attn_q.weight", {s.embedding, s.embedding}, main});
        tensors.push_back({p + "attn_k.weight", {s.embedding, kvWidth}, main});
        tensors.push_back({p + "attn_v.weight", {s.embedding, kvWidth}, high});
        tensors.push_back({p + "attn_output.weight", {s.embedding, s.embedding}, main});
        tensors.push_back({p + "ffn_norm.weight", {s.embedding}, TensorType::f32});
        tensors.push_back({p + "ffn_gate.weight", {s.embedding, s.feedForward}, main});
        tensors.push_back({p + "ffn_up.weight", {s.embedding, s.feedForward}, main});
        tensors.push_back({p + "ffn_down.weight", {s.feedForward, s.embedding}, l % 2 == 0 ? high : main});
    }

    std::vector<unsigned char> header;
    putBytes(header, "GGUF", 4);
    putU32(header, 3);
    putU64(header, tensors.size());
    const std::pair<std::string, std::uint64_t> sizes[] = {
        {"llama.context_length", 4096},         {"llama.embedding_length", s.embedding},
        {"llama.block_count", s.layers},        {"llama.feed_forward_length", s.feedForward},
        {"llama.attention.head_count", s.heads}, {"llama.attention.head_count_kv", s.kvHeads},
    };
    putU64(header, 2 + std::size(sizes));
    putString(header, "general.architecture");
    putU32(header, 8);
    putString(header, "llama");
    putString(header, "general.name");
    putU32(header, 8);
    putString(header, mixed ? "random 1B Q4_K/Q6_K" : "random 1B Q8_0");
    for (const auto& [key, value] : sizes) {
        putString(header, key);
        putU32(header, 4);
        putU32(header, static_cast<std::uint32_t>(value));
    }
    std::uint64_t offset = 0;
    for (const auto& t : tensors) {
        putString(header, t.name);
        putU32(header, static_cast<std::uint32_t>(t.dims.size()));
        for (auto d : t.dims) putU64(header, d);
        putU32(header, static_cast<std::uint32_t>(t.type));
        putU64(header, offset);
        offset += (tensorBytes(t) + 31) / 32 * 32;
    }
    header.resize((header.size() + 31) / 32 * 32, 0);

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(header.data(), 1, header.size(), out);
    Random random;
    std::vector<unsigned char> data;
    for (const auto& t : tensors) {
        fillTensor(t, data, random);
        data.resize((data.size() + 31) / 32 * 32, 0);
        std::fwrite(data.data(), 1, data.size(), out);
    }
    if (std::fclose(out) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::printf("%s: %.2f GB\n", path.c_str(), static_cast<double>(std::filesystem::file_size(path)) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Shape shape;
    writeModel(folder / "random-1b-q8_0.gguf", shape, false);
    writeModel(folder / "random-1b-q4_k_m.gguf", shape, true);
    return 0;
}
