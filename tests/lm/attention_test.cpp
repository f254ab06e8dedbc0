#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lm/attention.h"
#include "lm/kv_cache.h"
#include "lm/transformer.h"
#include "support/tiny_model.h"

namespace velmora::lm {
namespace {

struct AttentionCase {
    std::size_t tokens, firstPosition, heads, kvHeads, headDim, valueDim, window;
    float softCap;
};

// Tiles against rows on random queries, keys and values: chunks that start inside a block of keys and
// cross into the next, several tiles of queries, sliding windows shorter and longer than a block,
// grouped heads, values of another width than keys, and soft-capped scores.
TEST(AttentionTest, TilesMatchRowsOnOddSizes) {
    const AttentionCase cases[] = {
        {1, 0, 4, 4, 8, 8, 0, 0.0f},      {17, 0, 4, 2, 8, 8, 0, 0.0f},       {45, 37, 8, 2, 72, 72, 0, 0.0f},
        {33, 100, 4, 1, 16, 16, 5, 0.0f}, {40, 90, 4, 2, 16, 16, 70, 2.0f},   {20, 3, 2, 1, 8, 24, 0, 0.0f},
        {130, 64, 2, 2, 8, 8, 0, 1.5f},   {50, 200, 6, 3, 40, 40, 129, 0.0f},
    };
    std::mt19937 random(41);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    ThreadPool pool(3);
    std::vector<const Kernels*> tables = {&referenceKernels()};
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    for (const AttentionCase& c : cases) {
        const std::size_t positions = c.firstPosition + c.tokens;
        const std::size_t keyStride = c.kvHeads * c.headDim + 3, valueStride = c.kvHeads * c.valueDim + 1;
        const std::size_t queryStride = c.heads * c.headDim, outStride = c.heads * c.valueDim;
        std::vector<float> queries(c.tokens * queryStride), keys(positions * keyStride), values(positions * valueStride);
        for (auto* v : {&queries, &keys, &values}) {
            for (float& x : *v) x = normal(random);
        }
        for (const Kernels* table : tables) {
            std::vector<float> expected(c.tokens * outStride, -1.0f), actual(c.tokens * outStride, -1.0f);
            AttentionProblem problem{queries.data(), queryStride, c.tokens, c.firstPosition, keys.data(), keyStride,
                                     values.data(), valueStride, c.heads, c.kvHeads, c.headDim, c.valueDim, c.window,
                                     c.softCap, expected.data(), outStride};
            std::vector<float> scores(2 * positions);
            attendByRows(pool, *table, problem, scores.data(), 2, positions);
            problem.out = actual.data();
            attendByTiles(pool, *table, problem);
            for (std::size_t i = 0; i < actual.size(); ++i) {
                ASSERT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                    << table->name << " case of " << c.tokens << " tokens from " << c.firstPosition << ", value " << i;
            }
        }
    }
}

test::TinyModelSpec spec(const char* architecture, auto&& adjust) {
    test::TinyModelSpec s;
    s.architecture = architecture;
    adjust(s);
    return s;
}

// Whole models whose chunks are long enough for tiles: the families' attention special cases (grouped
// heads, soft-capping, sliding windows of local layers, a tail that reads earlier layers' caches, values
// that are their keys) give the logits of token-by-token runs. The products keep the precise path here,
// so only attention changes between the two; its sums run in another order, whose rounding three layers
// carry into the uncapped logits at up to a few 1e-5.
TEST(AttentionTest, LongChunksOfEveryAttentionShapeMatchTokenByToken) {
    const auto none = [](test::TinyModelSpec&) {};
    const test::TinyModelSpec specs[] = {
        spec("llama", none),
        spec("llama", [](auto& s) { s.matrixType = TensorType::q8_0; }),
        spec("gemma2", [](auto& s) { s.tiedOutput = true; s.layers = 4; }),
        spec("gemma3", [](auto& s) { s.tiedOutput = true; s.layers = 7; }),
        spec("gemma4", [](auto& s) {
            s.layers = 6;
            s.heads = 4;
            s.kvHeads = 1;
            s.headDim = 16;
            s.headDimLocal = 8;
            s.slidingPattern = {true, true, true, false, true, false};
            s.sharedKvLayers = 2;
            s.globalValueIsKey = true;
            s.finalSoftCap = 2.0f;
            s.tiedOutput = true;
        }),
    };
    constexpr std::size_t kContext = 64;
    std::vector<std::int32_t> prompt(30);
    for (std::size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<std::int32_t>((i * 7 + 3) % 48);
    for (const auto& s : specs) {
        const auto model = test::buildTinyModel(s);
        const auto bytes = model.writer.bytes();
        const auto file = GgufFile::parse(bytes);
        const Transformer single(file, kContext, 1), threaded(file, kContext, 3);
        KvCache oneCache(single.config(), kContext);
        Activations oneActivations(single.config(), kContext);
        std::vector<float> expected;
        for (std::int32_t token : prompt) {
            const auto logits = single.forward(token, oneCache, oneActivations);
            expected.assign(logits.begin(), logits.end());
        }
        for (std::size_t chunk : {17u, 30u}) {
            KvCache cache(threaded.config(), kContext);
            Activations activations(threaded.config(), kContext, threaded.threads());
            activations.scratch.quantisedPrefill = false;
            std::span<const float> logits;
            for (std::size_t i = 0; i < prompt.size(); i += chunk) {
                logits = threaded.forwardBatch(std::span(prompt).subspan(i, std::min(chunk, prompt.size() - i)), cache, activations);
            }
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_NEAR(logits[i], expected[i], 1e-4) << s.architecture << " chunk " << chunk << " logit " << i;
            }
        }
    }
}

}  // namespace
}  // namespace velmora::lm
