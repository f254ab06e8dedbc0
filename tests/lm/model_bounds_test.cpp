// Shapes beyond any published model of a family are refused while the metadata is read, before a
// buffer is sized from them; shapes up to the bound are read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/model_config.h"
#include "support/gguf_writer.h"

namespace velmora::lm {
namespace {

using Sizes = std::map<std::string, std::uint64_t>;

// The metadata a config is read from, a small real shape unless `sizes` says otherwise, and token
// embeddings of `embedding_length` x `vocabulary` f16 zeros.
std::vector<std::byte> modelFile(const std::string& architecture, const Sizes& overrides) {
    Sizes sizes{{"embedding_length", 64}, {"block_count", 2},     {"attention.head_count", 4},
                {"attention.head_count_kv", 1}, {"attention.key_length", 16}, {"attention.value_length", 16},
                {"feed_forward_length", 128},   {"vocabulary", 32}};
    if (architecture == "gemma3n") sizes["attention.sliding_window"] = 8;
    for (const auto& [key, value] : overrides) sizes[key] = value;
    test::GgufWriter w;
    w.addString("general.architecture", architecture);
    for (const auto& [key, value] : sizes) {
        if (key != "vocabulary") w.addUint64(architecture + "." + key, value);
    }
    const auto f16 = static_cast<std::uint32_t>(TensorType::f16);
    const std::uint64_t embedding = sizes["embedding_length"], vocabulary = sizes["vocabulary"];
    w.addTensor("token_embd.weight", {embedding, vocabulary}, f16, std::vector<std::byte>(2 * embedding * vocabulary));
    if (architecture == "gemma3n") w.addTensor("blk.0.laurel_l.weight", {embedding, 64}, f16, std::vector<std::byte>(2 * embedding * 64));
    return w.bytes();
}

struct BoundCase {
    const char* label;
    const char* architecture;
    Sizes sizes;
    const char* refusal;   // nullptr: the config is read
    ErrorKind kind = ErrorKind::malformed;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.label; }

class ModelBoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ModelBoundsTest, RefusesShapesBeyondTheFamilyAtOnce) {
    const auto& c = GetParam();
    const auto bytes = modelFile(c.architecture, c.sizes);
    const auto file = GgufFile::parse(bytes);
    if (c.refusal == nullptr) {
        EXPECT_NO_THROW(readModelConfig(file, 16));
        return;
    }
    try {
        readModelConfig(file, 16);
        FAIL() << "read";
    } catch (const LmError& error) {
        EXPECT_EQ(error.family(), ErrorFamily::engine);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(std::string(error.what()), c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelBoundsTest,
    ::testing::Values(
        BoundCase{"small_llama", "llama", {}, nullptr},
        BoundCase{"llama_at_every_width_bound", "llama",
                  {{"embedding_length", 65536}, {"block_count", 1024}, {"attention.head_count", 512},
                   {"attention.key_length", 512}, {"attention.value_length", 512}, {"feed_forward_length", 262144}},
                  nullptr},
        BoundCase{"llama_at_the_vocabulary_bound", "llama", {{"vocabulary", 524288}, {"embedding_length", 4}}, nullptr},
        BoundCase{"llama_embedding", "llama", {{"embedding_length", 65537}},
                  "The model file is malformed: its embedding length of 65537 is beyond any \"llama\" model (at most 65536)."},
        BoundCase{"llama_layers", "llama", {{"block_count", 1025}},
                  "The model file is malformed: its layer count of 1025 is beyond any \"llama\" model (at most 1024)."},
        BoundCase{"llama_heads", "llama", {{"attention.head_count", 513}},
                  "The model file is malformed: its attention head count of 513 is beyond any \"llama\" model (at most 512)."},
        BoundCase{"llama_key_length", "llama", {{"attention.key_length", 514}},
                  "The model file is malformed: its key length of 514 is beyond any \"llama\" model (at most 512)."},
        BoundCase{"llama_value_length", "llama", {{"attention.value_length", 513}},
                  "The model file is malformed: its value length of 513 is beyond any \"llama\" model (at most 512)."},
        BoundCase{"llama_feed_forward", "llama", {{"feed_forward_length", 262145}},
                  "The model file is malformed: its feed-forward length of 262145 is beyond any \"llama\" model (at most 262144)."},
        BoundCase{"llama_vocabulary", "llama", {{"vocabulary", 524289}, {"embedding_length", 4}},
                  "The model file is malformed: its vocabulary of 524289 is beyond any \"llama\" model (at most 524288)."},
        // The hostile files measured: half a million and 131,072 heads of two values over one key head.
        BoundCase{"llama_524288_heads", "llama",
                  {{"attention.head_count", 524288}, {"attention.key_length", 2}, {"attention.value_length", 2}},
                  "The model file is malformed: its attention head count of 524288 is beyond any \"llama\" model (at most 512)."},
        BoundCase{"llama_131072_heads", "llama",
                  {{"attention.head_count", 131072}, {"attention.key_length", 2}, {"attention.value_length", 2}},
                  "The model file is malformed: its attention head count of 131072 is beyond any \"llama\" model (at most 512)."},
        BoundCase{"llama_experts", "llama", {{"expert_count", 8}},
                  "The mixture-of-experts build of \"llama\" is not supported by this runtime.", ErrorKind::unsupported},
        // Each family has its own bounds: heads a llama may have are beyond any Qwen3.
        BoundCase{"qwen3_heads", "qwen3", {{"attention.head_count", 257}},
                  "The model file is malformed: its attention head count of 257 is beyond any \"qwen3\" model (at most 256)."},
        BoundCase{"small_gemma3n", "gemma3n", {}, nullptr},
        BoundCase{"gemma3n_per_layer_input", "gemma3n", {{"embedding_length_per_layer_input", 1025}},
                  "The model file is malformed: its per-layer input length of 1025 is beyond any \"gemma3n\" model (at most 1024)."},
        BoundCase{"small_phi3", "phi3", {}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velmora::lm
