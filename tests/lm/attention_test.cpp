#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lm/attention.h"
#include "lm/kv_cache.h"
#include "lm/transformer.h"
#include "support/kernel_tables.h"
#include "support/tiny_model.h"

namespace velmora::lm {
namespace {

struct AttentionCase {
    std::size_t tokens, firstPosition, heads, kvHeads, headDim, valueDim, window;
    float softCap;
};

// A case's random queries, keys and values, keys and values in rows wider than their heads.
struct AttentionInputs {
    AttentionCase c;
    std::size_t positions, keyStride, valueStride, queryStride, outStride;
    std::vector<float> queries, keys, values;

    AttentionProblem problem(float* out) const {
        return {queries.data(), queryStride, c.tokens, c.firstPosition, keys.data(), keyStride, values.data(), valueStride,
                c.heads, c.kvHeads, c.headDim, c.valueDim, c.window, c.softCap, out, outStride};
    }
};

AttentionInputs randomInputs(const AttentionCase& c, std::mt19937& random) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const auto values = [&](std::size_t n) {
        std::vector<float> v(n);
        for (float& x : v) x = normal(random);
        return v;
    };
    const std::size_t positions = c.firstPosition + c.tokens;
    const std::size_t keyStride = c.kvHeads * c.headDim + 3, valueStride = c.kvHeads * c.valueDim + 1;
    const std::size_t queryStride = c.heads * c.headDim;
    auto queries = values(c.tokens * queryStride);
    auto keys = values(positions * keyStride);
    return {c, positions, keyStride, valueStride, queryStride, c.heads * c.valueDim, std::move(queries), std::move(keys),
            values(positions * valueStride)};
}

// Tiles against rows on random queries, keys and values: chunks that start inside a block of keys and
// cross into the next, several tiles of queries, sliding windows shorter and longer than a block,
// grouped heads, values of another width than keys, soft-capped scores, and decoded tokens whose spans
// the rows split into parts.
TEST(AttentionTest, TilesMatchRowsOnOddSizes) {
    const AttentionCase cases[] = {
        {1, 0, 4, 4, 8, 8, 0, 0.0f},      {17, 0, 4, 2, 8, 8, 0, 0.0f},       {45, 37, 8, 2, 72, 72, 0, 0.0f},
        {33, 100, 4, 1, 16, 16, 5, 0.0f}, {40, 90, 4, 2, 16, 16, 70, 2.0f},   {20, 3, 2, 1, 8, 24, 0, 0.0f},
        {130, 64, 2, 2, 8, 8, 0, 1.5f},   {50, 200, 6, 3, 40, 40, 129, 0.0f},
        // One or two tokens over long spans: rows split each span over the threads and merge the parts.
        {1, 300, 4, 1, 16, 16, 0, 0.0f},  {1, 300, 4, 1, 16, 16, 0, 2.0f},   {1, 200, 6, 2, 40, 24, 129, 0.0f},
        {2, 130, 8, 1, 8, 8, 0, 0.0f},    {1, 500, 8, 2, 72, 136, 0, 0.0f},
    };
    std::mt19937 random(41);
    ThreadPool pool(3);
    for (const AttentionCase& c : cases) {
        const AttentionInputs in = randomInputs(c, random);
        for (const Kernels* table : test::everyKernelTable()) {
            std::vector<float> expected(c.tokens * in.outStride, -1.0f), actual(c.tokens * in.outStride, -1.0f);
            AttentionProblem problem = in.problem(expected.data());
            AttentionRows rows;
            attendByRows(pool, *table, problem, rows);
            problem.out = actual.data();
            attendByTiles(pool, *table, problem);
            for (std::size_t i = 0; i < actual.size(); ++i) {
                ASSERT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                    << table->name << " case of " << c.tokens << " tokens from " << c.firstPosition << ", value " << i;
            }
        }
    }
}

// The cache's half-precision keys and values give what floats of the same values give, by rows and by
// tiles on every table: one token over split spans, chunks across blocks, grouped heads, windows,
// soft-capping, and heads whose widths leave partial vectors.
TEST(AttentionTest, HalfKeysAndValuesMatchTheFloatsTheyHold) {
    const AttentionCase cases[] = {
        {1, 300, 4, 1, 16, 16, 0, 0.0f}, {1, 500, 8, 2, 72, 136, 0, 0.0f}, {2, 130, 8, 1, 8, 8, 0, 2.0f},
        {45, 37, 8, 2, 72, 72, 0, 0.0f}, {40, 90, 4, 2, 16, 16, 70, 2.0f}, {20, 3, 2, 1, 8, 24, 0, 0.0f},
        {33, 70, 4, 2, 12, 20, 0, 0.0f}, {1, 90, 4, 2, 12, 20, 0, 0.0f},
    };
    std::mt19937 random(47);
    ThreadPool pool(3);
    for (const AttentionCase& c : cases) {
        AttentionInputs in = randomInputs(c, random);
        std::vector<std::uint16_t> keys(in.keys.size()), values(in.values.size());
        for (std::size_t i = 0; i < keys.size(); ++i) in.keys[i] = halfToFloat(keys[i] = floatToHalf(in.keys[i]));
        for (std::size_t i = 0; i < values.size(); ++i) in.values[i] = halfToFloat(values[i] = floatToHalf(in.values[i]));
        for (const Kernels* table : test::everyKernelTable()) {
            for (const bool tiles : {false, true}) {
                std::vector<float> expected(c.tokens * in.outStride, -1.0f), actual(c.tokens * in.outStride, -1.0f);
                const AttentionProblem floats = in.problem(expected.data());
                HalfAttentionProblem halves{floats.queries, floats.queryStride, c.tokens, c.firstPosition, keys.data(),
                                            in.keyStride, values.data(), in.valueStride, c.heads, c.kvHeads, c.headDim,
                                            c.valueDim, c.window, c.softCap, actual.data(), in.outStride};
                AttentionRows rows;
                if (tiles) {
                    attendByTiles(pool, *table, floats);
                    attendByTiles(pool, *table, halves);
                } else {
                    attendByRows(pool, *table, floats, rows);
                    attendByRows(pool, *table, halves, rows);
                }
                for (std::size_t i = 0; i < actual.size(); ++i) {
                    ASSERT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                        << table->name << (tiles ? " tiles" : " rows") << ", case of " << c.tokens << " tokens from "
                        << c.firstPosition << ", value " << i;
                }
            }
        }
    }
}

// Without a mask every token sees every position, against a plain softmax in double: one token; a tile
// of queries and blocks of keys both cut short; grouped heads with values of another width; queries
// that start after earlier positions (all still seen); a window, which the unmasked mode does not use.
TEST(AttentionTest, UnmaskedTilesMatchAPlainSoftmaxOverEveryPosition) {
    const AttentionCase cases[] = {
        {1, 0, 2, 2, 8, 8, 0, 0.0f},     {70, 0, 3, 3, 16, 16, 0, 0.0f},  {130, 0, 4, 2, 8, 24, 0, 0.0f},
        {20, 45, 2, 1, 72, 72, 0, 0.0f}, {66, 0, 2, 2, 8, 8, 5, 0.0f},
    };
    std::mt19937 random(43);
    ThreadPool pool(3);
    for (const AttentionCase& c : cases) {
        const AttentionInputs in = randomInputs(c, random);
        const std::size_t group = c.heads / c.kvHeads, positions = in.positions, outStride = in.outStride;
        std::vector<double> expected(c.tokens * outStride);
        for (std::size_t t = 0; t < c.tokens; ++t) {
            for (std::size_t h = 0; h < c.heads; ++h) {
                const std::size_t kv = h / group;
                std::vector<double> scores(positions);
                for (std::size_t p = 0; p < positions; ++p) {
                    for (std::size_t d = 0; d < c.headDim; ++d) {
                        scores[p] += double{in.queries[t * in.queryStride + h * c.headDim + d]} * in.keys[p * in.keyStride + kv * c.headDim + d];
                    }
                }
                const double top = *std::max_element(scores.begin(), scores.end());
                double total = 0.0;
                for (double& s : scores) total += (s = std::exp(s - top));
                for (std::size_t v = 0; v < c.valueDim; ++v) {
                    double sum = 0.0;
                    for (std::size_t p = 0; p < positions; ++p) sum += scores[p] * in.values[p * in.valueStride + kv * c.valueDim + v];
                    expected[t * outStride + h * c.valueDim + v] = sum / total;
                }
            }
        }
        for (const Kernels* table : test::everyKernelTable()) {
            std::vector<float> actual(c.tokens * outStride, -1.0f);
            attendByTiles(pool, *table, in.problem(actual.data()), AttentionMask::none);
            for (std::size_t i = 0; i < actual.size(); ++i) {
                ASSERT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                    << table->name << " case of " << c.tokens << " tokens from " << c.firstPosition << ", value " << i;
            }
        }
    }
}

// A chunk seen both ways (an image on a sliding layer): every token sees the chunk's later tokens up to
// visibleEnd, still within its window, against a plain double-precision loop; tiles and rows alike.
TEST(AttentionTest, AChunkSeenBothWaysSeesItsLaterTokensWithinTheWindow) {
    struct Case {
        std::size_t tokens, firstPosition, window, visibleEnd;
    };
    const Case cases[] = {{5, 0, 0, 5}, {20, 7, 0, 27}, {40, 30, 6, 70}, {70, 0, 129, 70}, {9, 12, 4, 21}, {6, 3, 0, 0}};
    const std::size_t heads = 4, kvHeads = 2, headDim = 8, valueDim = 8;
    std::mt19937 random(43);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    ThreadPool pool(3);
    for (const Case& c : cases) {
        const std::size_t positions = c.firstPosition + c.tokens, kvWidth = kvHeads * headDim, qWidth = heads * headDim;
        std::vector<float> queries(c.tokens * qWidth), keys(positions * kvWidth), values(positions * kvWidth);
        for (auto* v : {&queries, &keys, &values}) {
            for (float& x : *v) x = normal(random);
        }
        std::vector<double> expected(c.tokens * qWidth);
        for (std::size_t t = 0; t < c.tokens; ++t) {
            const std::size_t position = c.firstPosition + t;
            const std::size_t first = c.window > 0 && position + 1 > c.window ? position + 1 - c.window : 0;
            const std::size_t end = std::max(position + 1, c.visibleEnd);
            for (std::size_t h = 0; h < heads; ++h) {
                const std::size_t kv = h / (heads / kvHeads);
                std::vector<double> weights;
                for (std::size_t p = first; p < end; ++p) {
                    double dot = 0.0;
                    for (std::size_t d = 0; d < headDim; ++d) dot += queries[t * qWidth + h * headDim + d] * keys[p * kvWidth + kv * headDim + d];
                    weights.push_back(dot);
                }
                const double top = *std::max_element(weights.begin(), weights.end());
                double total = 0.0;
                for (double& w : weights) total += (w = std::exp(w - top));
                for (std::size_t p = first; p < end; ++p) {
                    for (std::size_t d = 0; d < valueDim; ++d) {
                        expected[t * qWidth + h * valueDim + d] += weights[p - first] / total * values[p * kvWidth + kv * valueDim + d];
                    }
                }
            }
        }
        for (const Kernels* table : test::everyKernelTable()) {
            std::vector<float> rows(c.tokens * qWidth), tiles(c.tokens * qWidth);
            AttentionProblem problem{queries.data(), qWidth, c.tokens, c.firstPosition, keys.data(), kvWidth, values.data(),
                                     kvWidth, heads, kvHeads, headDim, valueDim, c.window, 0.0f, rows.data(), qWidth, c.visibleEnd};
            AttentionRows scratch;
            attendByRows(pool, *table, problem, scratch);
            problem.out = tiles.data();
            attendByTiles(pool, *table, problem);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_NEAR(rows[i], expected[i], 1e-5) << table->name << " " << c.tokens << " tokens from " << c.firstPosition << ", value " << i;
                ASSERT_NEAR(tiles[i], expected[i], 1e-5) << table->name << " " << c.tokens << " tokens from " << c.firstPosition << ", value " << i;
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
