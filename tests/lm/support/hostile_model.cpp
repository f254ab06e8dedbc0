#include "support/hostile_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/chat_model.h"

namespace velmora::lm::test {

namespace {

constexpr std::size_t kEmbedding = 2, kHeadDim = 2, kFeedForward = 2;

}  // namespace

std::filesystem::path writeHostileModel(const std::filesystem::path& folder, const HostileShape& shape) {
    const test::TinyModelSpec spec = test::chatModelSpec("llama");
    test::GgufWriter w;
    w.addString("general.architecture", "llama");
    w.addUint32("llama.embedding_length", kEmbedding);
    w.addUint32("llama.block_count", static_cast<std::uint32_t>(shape.layers));
    w.addUint32("llama.attention.head_count", static_cast<std::uint32_t>(shape.heads));
    w.addUint32("llama.attention.head_count_kv", static_cast<std::uint32_t>(shape.kvHeads));
    w.addUint32("llama.attention.key_length", kHeadDim);
    w.addUint32("llama.attention.value_length", kHeadDim);
    w.addUint32("llama.feed_forward_length", kFeedForward);
    w.addUint32("llama.context_length", 1u << 20);
    spec.extraMetadata(w);
    const auto f16 = static_cast<std::uint32_t>(TensorType::f16);
    const std::uint64_t q = shape.heads * kHeadDim, kv = shape.kvHeads * kHeadDim;
    const std::uint64_t widest = std::max<std::uint64_t>({kEmbedding * q, kEmbedding * spec.vocabulary, kEmbedding * kv});
    w.addTensor("token_embd.weight", {kEmbedding, spec.vocabulary}, f16, std::vector<std::byte>(2 * widest));
    w.addF32("output_norm.weight", {kEmbedding}, std::vector<float>(kEmbedding, 1.0f));
    for (std::size_t l = 0; l < shape.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        w.addSharedTensor(p + "attn_norm.weight", {kEmbedding}, static_cast<std::uint32_t>(TensorType::f32), "output_norm.weight");
        w.addSharedTensor(p + "ffn_norm.weight", {kEmbedding}, static_cast<std::uint32_t>(TensorType::f32), "output_norm.weight");
        w.addSharedTensor(p + "attn_q.weight", {kEmbedding, q}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_k.weight", {kEmbedding, kv}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_v.weight", {kEmbedding, kv}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_output.weight", {q, kEmbedding}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_gate.weight", {kEmbedding, kFeedForward}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_up.weight", {kEmbedding, kFeedForward}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_down.weight", {kFeedForward, kEmbedding}, f16, "token_embd.weight");
    }
    const auto path = folder / ("hostile-" + std::to_string(shape.layers) + "-" + std::to_string(shape.heads) + "-" +
                                std::to_string(shape.kvHeads) + ".gguf");
    w.write(path);
    return path;
}

}  // namespace velmora::lm::test
