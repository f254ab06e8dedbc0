#include <gtest/gtest.h>

#include <cmath>

#include "lm/error.h"
#include "lm/kv_cache.h"
#include "lm/transformer.h"
#include "support/reference_model.h"
#include "support/tiny_model.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

using test::TinyModelSpec;

struct FamilyCase {
    const char* label;
    TinyModelSpec spec;
    std::size_t contextTokens = 64;
};

TinyModelSpec spec(const char* architecture, auto&& adjust) {
    TinyModelSpec s;
    s.architecture = architecture;
    adjust(s);
    return s;
}

std::vector<FamilyCase> familyCases() {
    auto none = [](TinyModelSpec&) {};
    return {
        {"llama", spec("llama", none)},
        {"llama_rope_freqs_linear_scaling", spec("llama", [](auto& s) { s.ropeFreqs = true; s.linearRopeScale = 4.0f; s.ropeBase = 500.0f; })},
        {"llama_q8_0_tied", spec("llama", [](auto& s) { s.matrixType = TensorType::q8_0; s.tiedOutput = true; })},
        {"qwen2_biases_f16", spec("qwen2", [](auto& s) { s.matrixType = TensorType::f16; s.kvHeads = 1; })},
        {"qwen2_bf16", spec("qwen2", [](auto& s) { s.matrixType = TensorType::bf16; })},
        {"qwen2_yarn", spec("qwen2", [](auto& s) { s.yarnFactor = 4.0f; s.ropeBase = 10.0f; })},
        {"qwen3_qk_norm_wide_heads", spec("qwen3", [](auto& s) { s.headDim = 16; s.ropeBase = 1000000.0f; })},
        {"gemma_tied", spec("gemma", [](auto& s) { s.tiedOutput = true; s.kvHeads = 1; s.headDim = 16; })},
        {"gemma2_softcap_sliding", spec("gemma2", [](auto& s) { s.tiedOutput = true; s.layers = 4; })},
        {"gemma3_local_and_global", spec("gemma3", [](auto& s) { s.tiedOutput = true; s.layers = 7; s.ropeBase = 1000000.0f; s.linearRopeScale = 8.0f; })},
        {"phi3_fused", spec("phi3", [](auto& s) { s.kvHeads = 4; })},
        {"phi3_split_short_factors", spec("phi3", [](auto& s) { s.fusedPhi3Weights = false; s.ropeFreqs = true; }), 32},
        {"phi3_long_factors", spec("phi3", [](auto& s) { s.ropeFreqs = true; s.kvHeads = 4; }), 64},
        {"gemma4_per_layer_inputs_shared_tail", spec("gemma4", test::gemma4MiniatureShapes)},
        {"gemma4_plain_q8_0", spec("gemma4", [](auto& s) {
             test::gemma4MiniatureShapes(s);
             s.perLayerEmbedding = 0;
             s.sharedKvLayers = 0;
             s.globalValueIsKey = false;
             s.layerOutputScale = false;
             s.feedForwardPerLayer.clear();
             s.headDim = 32;
             s.headDimLocal = 32;
             s.matrixType = TensorType::q8_0;
         })},
        {"gemma3n_streams_sparsity_shared_tail", spec("gemma3n", [](auto& s) {
             s.layers = 12;
             s.heads = 2;
             s.kvHeads = 1;
             s.headDim = 16;
             s.perLayerEmbedding = 256;
             s.sharedKvLayers = 2;
             s.finalSoftCap = 2.0f;
             s.tiedOutput = true;
             s.ropeBase = 1000000.0f;
         })},
        {"lfm2_convolutions_and_attention", spec("lfm2", [](auto& s) {
             s.layers = 5;
             s.convLayers = {true, true, false, true, false};
             s.tiedOutput = true;
             s.ropeBase = 1000000.0f;
         })},
    };
}

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.label; }

class FamilyTest : public ::testing::TestWithParam<FamilyCase> {};

// Logits after every token of a prompt and of several decode steps match the double-precision
// reference. Float accumulation over these widths stays well inside the tolerance. Both keep keys and
// values at half precision; where the runtime's own value lies near a rounding edge the two round it
// apart, which Q8_0's quantised activations carry to about 2e-3 on Gemma 4's unscaled scores.
TEST_P(FamilyTest, LogitsMatchReferenceOverPromptAndDecode) {
    constexpr double kTolerance = 3e-3;
    const FamilyCase& c = GetParam();
    const auto model = test::buildTinyModel(c.spec);
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer transformer(file, static_cast<std::int64_t>(c.contextTokens));
    KvCache cache(transformer.config(), c.contextTokens);
    Activations activations(transformer.config(), c.contextTokens);
    test::ReferenceModel reference(model, c.contextTokens);

    std::vector<int> tokens = {3, 17, 5, 22, 9, 1, 40};   // the prompt
    const std::size_t promptLength = tokens.size(), steps = promptLength + 4;
    for (std::size_t step = 0; step < steps; ++step) {
        const int token = tokens[step];
        const auto logits = transformer.forward(token, cache, activations);
        const auto expected = reference.forward(token);
        ASSERT_EQ(logits.size(), expected.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(logits[i] - expected[i]));
        ASSERT_LT(worst, kTolerance) << "step " << step;
        if (step + 1 >= promptLength) {   // decode: feed back the reference's greedy choice
            tokens.push_back(static_cast<int>(std::max_element(expected.begin(), expected.end()) - expected.begin()));
        }
    }
    EXPECT_EQ(cache.length(), steps);
}

// A prompt run in chunks (every product matrix by matrix, over several threads) leaves the same keys,
// values and logits as the same prompt run one token at a time, also when the chunks before the last
// skip what only leads to logits.
TEST_P(FamilyTest, ChunkedPromptMatchesTokenByToken) {
    const FamilyCase& c = GetParam();
    const auto model = test::buildTinyModel(c.spec);
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer single(file, static_cast<std::int64_t>(c.contextTokens), 1);
    const Transformer threaded(file, static_cast<std::int64_t>(c.contextTokens), 3);
    const std::vector<std::int32_t> prompt = {3, 17, 5, 22, 9, 1, 40, 2, 11, 30, 7};
    KvCache oneCache(single.config(), c.contextTokens);
    Activations oneActivations(single.config(), c.contextTokens);
    std::vector<float> expected;
    for (std::int32_t token : prompt) {
        const auto logits = single.forward(token, oneCache, oneActivations);
        expected.assign(logits.begin(), logits.end());
    }
    const std::int32_t next = 4;
    const auto afterExpected = single.forward(next, oneCache, oneActivations);
    const std::vector<float> expectedNext(afterExpected.begin(), afterExpected.end());
    for (const bool withoutLogits : {false, true}) {
        for (std::size_t chunk : {2u, 5u, 11u}) {
            KvCache cache(threaded.config(), c.contextTokens);
            Activations activations(threaded.config(), c.contextTokens);
            std::span<const float> logits;
            for (std::size_t i = 0; i < prompt.size(); i += chunk) {
                const auto part = std::span(prompt).subspan(i, std::min(chunk, prompt.size() - i));
                if (withoutLogits && i + part.size() < prompt.size()) threaded.prefill(part, cache, activations);
                else logits = threaded.forwardBatch(part, cache, activations);
            }
            ASSERT_EQ(cache.length(), prompt.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_NEAR(logits[i], expected[i], 1e-5) << "chunk " << chunk << " without logits " << withoutLogits;
            }
            const auto nextLogits = threaded.forward(next, cache, activations);   // decode continues from the chunks' cache
            for (std::size_t i = 0; i < expectedNext.size(); ++i) {
                ASSERT_NEAR(nextLogits[i], expectedNext[i], 1e-5) << chunk << " without logits " << withoutLogits;
            }
        }
    }
}

// A conversation that cuts its cache back to a shared prefix and runs on from there sees what a fresh
// run of the same tokens sees: the caches and LFM2's convolution rows are cut together.
TEST_P(FamilyTest, TruncatedCacheRunsOnLikeAFreshOne) {
    const FamilyCase& c = GetParam();
    const auto model = test::buildTinyModel(c.spec);
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer transformer(file, static_cast<std::int64_t>(c.contextTokens), 2);
    const std::vector<std::int32_t> first = {3, 17, 5, 22, 9, 1, 40}, second = {3, 17, 5, 8, 30, 12};
    KvCache cache(transformer.config(), c.contextTokens);
    Activations activations(transformer.config(), c.contextTokens);
    transformer.forwardBatch(first, cache, activations);
    cache.truncate(3);
    const auto resumed = transformer.forwardBatch(std::span(second).subspan(3), cache, activations);
    const std::vector<float> resumedLogits(resumed.begin(), resumed.end());

    KvCache freshCache(transformer.config(), c.contextTokens);
    Activations freshActivations(transformer.config(), c.contextTokens);
    const auto fresh = transformer.forwardBatch(second, freshCache, freshActivations);
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_NEAR(resumedLogits[i], fresh[i], 1e-5) << i;
}

// Matrices copied out of the map (read from the file, or copied from bytes in memory) give the very
// logits the map gives, and the copies are what the transformer reads.
TEST_P(FamilyTest, ResidentWeightsRunAsTheMapDoes) {
    const FamilyCase& c = GetParam();
    const auto model = test::buildTinyModel(c.spec);
    velmora::test::TempFolder folder;
    model.writer.write(folder / "model.gguf");
    const auto bytes = model.writer.bytes();
    const std::vector<std::int32_t> prompt = {3, 17, 5, 22, 9, 1, 40, 2, 11, 30, 7};
    const auto logitsOf = [&](const Transformer& transformer) {
        KvCache cache(transformer.config(), c.contextTokens);
        Activations activations(transformer.config(), c.contextTokens);
        transformer.forwardBatch(prompt, cache, activations);
        const auto next = transformer.forward(4, cache, activations);
        return std::vector<float>(next.begin(), next.end());
    };
    for (const bool mapped : {true, false}) {
        const auto file = mapped ? GgufFile::open(folder / "model.gguf") : GgufFile::parse(bytes);
        const Transformer inMap(file, static_cast<std::int64_t>(c.contextTokens), 2);
        Transformer resident(file, static_cast<std::int64_t>(c.contextTokens), 2);
        resident.keepWeightsResident(file);
        ASSERT_GT(resident.residentBytes(), 0u);
        const auto& down = resident.weights().layers.front().down;
        const auto& fileDown = inMap.weights().layers.front().down;
        if (down.data != nullptr) {
            EXPECT_NE(down.data, fileDown.data) << "still read from the file";
        }
        EXPECT_EQ(resident.weights().tokenEmbedding.data, inMap.weights().tokenEmbedding.data);   // looked up by rows
        EXPECT_EQ(logitsOf(resident), logitsOf(inMap)) << (mapped ? "read from the file" : "copied from memory");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FamilyTest, ::testing::ValuesIn(familyCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TransformerTest, FamilyTraitsComeFromMetadata) {
    const auto gemma2 = test::buildTinyModel(spec("gemma2", [](auto& s) { s.layers = 4; s.slidingWindow = 5; }));
    const auto bytes = gemma2.writer.bytes();
    const auto config = readModelConfig(GgufFile::parse(bytes), 64);
    EXPECT_EQ(config.slidingWindow, 5u);
    EXPECT_EQ(config.slidingLayers, (std::vector<bool>{true, false, true, false}));
    EXPECT_FLOAT_EQ(config.attentionSoftCap, 2.0f);
    EXPECT_FLOAT_EQ(config.finalSoftCap, 1.5f);
    EXPECT_TRUE(config.scaleEmbeddings);
    EXPECT_EQ(config.activation, FeedForwardActivation::geluTanh);

    const auto gemma3 = test::buildTinyModel(spec("gemma3", [](auto& s) { s.layers = 12; }));
    const auto bytes3 = gemma3.writer.bytes();
    const auto config3 = readModelConfig(GgufFile::parse(bytes3), 64);
    for (std::size_t l = 0; l < 12; ++l) EXPECT_EQ(config3.slidingLayers[l], l != 5 && l != 11) << l;
    EXPECT_FLOAT_EQ(config3.ropeBaseLocal, 10000.0f);
}

TEST(TransformerTest, Gemma4LayerShapesComeFromMetadata) {
    const auto model = test::buildTinyModel(spec("gemma4", test::gemma4MiniatureShapes));
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const auto config = readModelConfig(file, 64);
    struct Expected {
        bool sliding;
        std::size_t headDim, feedForward, kvSource;
    };
    // The shared tail reads the last layer of its kind before it.
    const std::vector<Expected> expected = {{true, 8, 64, 0},  {true, 8, 64, 1},  {true, 8, 64, 2},
                                            {false, 16, 64, 3}, {true, 8, 96, 2}, {false, 16, 96, 3}};
    for (std::size_t l = 0; l < expected.size(); ++l) {
        const LayerShape& s = config.shape(l);
        EXPECT_EQ(s.sliding, expected[l].sliding) << l;
        EXPECT_EQ(s.headDim, expected[l].headDim) << l;
        EXPECT_EQ(s.ropeDims, expected[l].headDim) << l;
        EXPECT_EQ(s.feedForward, expected[l].feedForward) << l;
        EXPECT_EQ(s.kvSource, expected[l].kvSource) << l;
    }
    EXPECT_FLOAT_EQ(config.attentionScale, 1.0f);
    EXPECT_FLOAT_EQ(config.finalSoftCap, 2.0f);
    EXPECT_TRUE(config.valueNorm);
    const auto weights = loadModelWeights(file, config);
    EXPECT_TRUE(weights.layers[3].valueIsKey);
    EXPECT_FALSE(weights.layers[2].valueIsKey);
    EXPECT_EQ(weights.ropeFactors.size(), 8u);
}

// Files whose experts this runtime cannot run are refused by name, whether the metadata or only the
// tensors tell.
TEST(TransformerTest, MixtureOfExpertsIsRefusedByName) {
    auto model = test::buildTinyModel(spec("gemma4", test::gemma4MiniatureShapes));
    model.writer.addF32("blk.0.ffn_gate_inp.weight", {32, 4}, std::vector<float>(128));
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    try {
        loadModelWeights(file, readModelConfig(file, 64));
        FAIL() << "loaded";
    } catch (const LmError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::unsupported);
        EXPECT_NE(std::string(error.what()).find("mixture-of-experts build of \"gemma4\""), std::string::npos);
    }
}

TEST(TransformerTest, BadTokensAreOutOfRangeAndAFullCacheExceedsTheWindow) {
    const auto model = test::buildTinyModel({});
    const auto bytes = model.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer transformer(file, 2);
    KvCache cache(transformer.config(), 2);
    Activations activations(transformer.config(), 2);
    for (int token : {-1, 48, 1000}) {
        try {
            transformer.forward(token, cache, activations);
            ADD_FAILURE() << token;
        } catch (const LmError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::outOfRange);
        }
    }
    transformer.forward(1, cache, activations);
    transformer.forward(2, cache, activations);
    try {
        transformer.forward(3, cache, activations);
        ADD_FAILURE() << "a full cache";
    } catch (const LmError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::contextWindowExceeded);
    }
    cache.truncate(1);   // a shorter prefix can be extended again
    EXPECT_NO_THROW(transformer.forward(3, cache, activations));
    cache.truncate(0);
    const std::vector<std::int32_t> tooLong = {1, 2, 3}, badToken = {1, 48};
    EXPECT_THROW(transformer.forwardBatch(tooLong, cache, activations), LmError);
    EXPECT_THROW(transformer.forwardBatch(badToken, cache, activations), LmError);
    EXPECT_EQ(cache.length(), 0u);   // a rejected batch runs nothing
}

}  // namespace
}  // namespace velmora::lm
