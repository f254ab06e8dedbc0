#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "lm/kernels.h"
#include "lm/kv_cache.h"
#include "lm/tile_product.h"
#include "lm/transformer.h"
#include "support/gguf_writer.h"

namespace velmora::lm {
namespace {

constexpr TensorType kIntegerTypes[] = {TensorType::q4_0, TensorType::q4_1, TensorType::q5_0, TensorType::q5_1,
                                        TensorType::q8_0, TensorType::q4_K, TensorType::q5_K, TensorType::q6_K};

std::string name(TensorType type) { return tensorTypeName(static_cast<std::uint32_t>(type)); }

float readHalf(const std::byte* p) {
    std::uint16_t bits;
    std::memcpy(&bits, p, 2);
    return halfToFloat(bits);
}
void writeHalf(std::byte* p, float value) {
    const std::uint16_t bits = floatToHalf(value);
    std::memcpy(p, &bits, 2);
}

// Where a block keeps its scale and its minimum (or offset), and the minimum's ratio to the scale that
// centres the block's values on zero; -1 when the format has none.
struct ScaleFields {
    std::size_t scale;
    long minimum;
    float centre;
};
ScaleFields scaleFields(TensorType type) {
    switch (type) {
        case TensorType::q4_1: return {0, 2, -7.5f};
        case TensorType::q5_1: return {0, 2, -15.5f};
        case TensorType::q4_K: return {0, 2, 7.5f};
        case TensorType::q5_K: return {0, 2, 15.5f};
        case TensorType::q6_K: return {208, -1, 0.0f};
        default: return {0, -1, 0.0f};
    }
}

// A matrix of random quant bits whose block scales give its values a standard deviation of about
// `deviation` and a mean of about zero; `values` receives what it decodes to.
std::vector<std::byte> randomMatrix(TensorType type, std::size_t columns, std::size_t rows, float deviation,
                                    std::mt19937& random, std::vector<float>& values) {
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(type));
    std::vector<std::byte> data(columns / traits.blockValues * traits.blockBytes * rows);
    for (auto& b : data) b = static_cast<std::byte>(random() & 0xff);
    const ScaleFields fields = scaleFields(type);
    std::uniform_real_distribution<float> spread(0.5f, 1.5f);
    for (std::size_t b = 0; b < data.size() / traits.blockBytes; ++b) {
        std::byte* block = data.data() + b * traits.blockBytes;
        const float d = spread(random);
        writeHalf(block + fields.scale, d);
        if (fields.minimum >= 0) writeHalf(block + fields.minimum, fields.centre * d);
    }
    values.resize(columns * rows);
    dequantize(type, data.data(), values.data(), values.size());
    double squares = 0.0;
    for (float v : values) squares += static_cast<double>(v) * v;
    const auto factor = static_cast<float>(deviation / std::sqrt(squares / static_cast<double>(values.size())));
    for (std::size_t b = 0; b < data.size() / traits.blockBytes; ++b) {
        std::byte* block = data.data() + b * traits.blockBytes;
        writeHalf(block + fields.scale, readHalf(block + fields.scale) * factor);
        if (fields.minimum >= 0) writeHalf(block + fields.minimum, readHalf(block + fields.minimum) * factor);
    }
    dequantize(type, data.data(), values.data(), values.size());
    return data;
}

std::vector<float> randomActivations(std::size_t tokens, std::size_t columns, std::mt19937& random) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(tokens * columns);
    // A spread of magnitudes, and whole blocks of zeros.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 32) % 7 == 3 ? 0.0f : normal(random) * (1.0f + static_cast<float>(i % 5));
    return x;
}

std::vector<const Kernels*> everyTable() {
    std::vector<const Kernels*> tables = {&referenceKernels()};
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    return tables;
}

struct TileCase {
    std::size_t rows, tokens;
};

// Every table's tiles against the exact product of the decoded weights with unquantised activations:
// an activation rounded to its token's step d = max|x| / kActivationLevels is off by at most d / 2, so a product is off
// by at most the sum of |w| d / 2 over the row (plus 1e-5 of the sum of |w x| for float rounding). Row
// and token counts off the tile sizes, and rows of 32 values past a multiple of 64, are covered.
TEST(TileProductTest, EveryTableStaysWithinHalfAStepOfTheExactProduct) {
    std::mt19937 random(17);
    for (TensorType type : kIntegerTypes) {
        const std::size_t superBlock = tensorTypeTraits(static_cast<std::uint32_t>(type))->blockValues;
        for (std::size_t columns : {superBlock == 256 ? std::size_t{256} : std::size_t{96}, std::size_t{768}}) {
            for (const TileCase c : {TileCase{1, 1}, TileCase{5, 3}, TileCase{16, 4}, TileCase{7, 17}, TileCase{37, 7}}) {
                std::vector<float> weights;
                const auto data = randomMatrix(type, columns, c.rows, 0.05f, random, weights);
                const auto x = randomActivations(c.tokens, columns, random);
                DecodedRowsBuffer rows;
                decodeRows(type, data.data(), data.size() / c.rows, c.rows, columns, rows);
                QuantisedTokensBuffer tokens;
                reserveTokens(tokens, c.tokens, columns);
                for (std::size_t t = 0; t < c.tokens; ++t) quantizeToken(x.data() + t * columns, t, tokens);
                for (const Kernels* table : everyTable()) {
                    const std::size_t stride = c.rows + 2;   // the output rows are wider than the matrix
                    std::vector<float> out(c.tokens * stride, -7.0f);
                    table->tileProduct(rows.view, tokens.view, out.data(), stride);
                    for (std::size_t t = 0; t < c.tokens; ++t) {
                        EXPECT_EQ(out[t * stride + c.rows], -7.0f) << "wrote past the rows";
                        double largest = 0.0;
                        for (std::size_t i = 0; i < columns; ++i) largest = std::max(largest, std::fabs(double{x[t * columns + i]}));
                        const double step = largest / kActivationLevels;
                        for (std::size_t r = 0; r < c.rows; ++r) {
                            double exact = 0.0, bound = 0.0, magnitude = 0.0;
                            for (std::size_t i = 0; i < columns; ++i) {
                                const double w = weights[r * columns + i], v = x[t * columns + i];
                                exact += w * v;
                                magnitude += std::fabs(w * v);
                                bound += std::fabs(w) * step / 2.0;
                            }
                            ASSERT_NEAR(out[t * stride + r], exact, bound + 1e-5 * magnitude + 1e-6)
                                << table->name << " " << name(type) << " columns " << columns << " row " << r << " of " << c.rows
                                << " token " << t << " of " << c.tokens;
                        }
                    }
                }
            }
        }
    }
}

// Every table lays out a group's rows alike: pair p of row r at (p * kGroupRows + r) * 2.
TEST(TileProductTest, EveryTableInterleavesRowsAlike) {
    std::mt19937 random(29);
    for (std::size_t columns : {32u, 96u, 2048u}) {
        std::vector<std::int8_t> rows(kGroupRows * columns);
        for (auto& v : rows) v = static_cast<std::int8_t>(random() & 0xff);
        for (const Kernels* table : everyTable()) {
            std::vector<std::int16_t> out(rows.size(), 999);
            table->interleaveRows(rows.data(), columns, out.data());
            for (std::size_t r = 0; r < kGroupRows; ++r) {
                for (std::size_t i = 0; i < columns; ++i) {
                    ASSERT_EQ(out[(i / 2 * kGroupRows + r) * 2 + i % 2], rows[r * columns + i])
                        << table->name << " columns " << columns << " row " << r << " column " << i;
                }
            }
        }
    }
}

// Every table with byte tiles lays out a group's rows for them alike: word q of row r at (q * kGroupRows + r) * 4.
TEST(TileProductTest, EveryTableInterleavesQuadsAlike) {
    std::mt19937 random(43);
    for (std::size_t columns : {32u, 96u, 2048u}) {
        std::vector<std::int8_t> rows(kGroupRows * columns);
        for (auto& v : rows) v = static_cast<std::int8_t>(random() & 0xff);
        std::vector<std::int8_t> expected(rows.size());
        detail::portableInterleaveQuads(rows.data(), columns, expected.data());
        for (std::size_t r = 0; r < kGroupRows; ++r) {
            for (std::size_t i = 0; i < columns; ++i) {
                ASSERT_EQ(expected[(i / 4 * kGroupRows + r) * 4 + i % 4], rows[r * columns + i]) << columns << " " << r << " " << i;
            }
        }
        for (const Kernels* table : everyTable()) {
            if (table->interleaveQuads == nullptr) continue;
            std::vector<std::int8_t> out(rows.size(), 99);
            table->interleaveQuads(rows.data(), columns, out.data());
            EXPECT_EQ(out, expected) << table->name << " columns " << columns;
        }
    }
}

// Every table quantises a token to the same values and scale, and sums it alike; a token of zeros
// gets a zero scale.
TEST(TileProductTest, EveryTableQuantisesATokenAlike) {
    std::mt19937 random(37);
    const std::size_t columns = 96;
    std::vector<float> token = randomActivations(1, columns, random);
    for (const std::vector<float>& x : {token, std::vector<float>(columns, 0.0f)}) {
        std::vector<std::int16_t> expected(columns);
        std::vector<float> expectedSums(columns / 16);
        const float d = referenceKernels().quantizeToken(x.data(), columns, expected.data(), expectedSums.data());
        for (const Kernels* table : everyTable()) {
            std::vector<std::int16_t> q(columns);
            std::vector<float> sums(columns / 16);
            EXPECT_EQ(table->quantizeToken(x.data(), columns, q.data(), sums.data()), d) << table->name;
            EXPECT_EQ(q, expected) << table->name;
            for (std::size_t g = 0; g < sums.size(); ++g) EXPECT_NEAR(sums[g], expectedSums[g], 1e-5) << table->name << " " << g;
        }
    }
}

// The same tiles on every table agree to float rounding: they add the same integers.
TEST(TileProductTest, SimdTablesMatchThePortableOne) {
    std::mt19937 random(23);
    constexpr std::size_t kColumns = 512, kRows = 9, kTokens = 6;
    for (TensorType type : kIntegerTypes) {
        std::vector<float> weights;
        const auto data = randomMatrix(type, kColumns, kRows, 0.05f, random, weights);
        const auto x = randomActivations(kTokens, kColumns, random);
        DecodedRowsBuffer rows;
        decodeRows(type, data.data(), data.size() / kRows, kRows, kColumns, rows);
        QuantisedTokensBuffer tokens;
        reserveTokens(tokens, kTokens, kColumns);
        for (std::size_t t = 0; t < kTokens; ++t) quantizeToken(x.data() + t * kColumns, t, tokens);
        std::vector<float> expected(kTokens * kRows);
        referenceKernels().tileProduct(rows.view, tokens.view, expected.data(), kRows);
        for (const Kernels* table : everyTable()) {
            std::vector<float> out(kTokens * kRows);
            table->tileProduct(rows.view, tokens.view, out.data(), kRows);
            for (std::size_t i = 0; i < out.size(); ++i) {
                double magnitude = 0.0;
                const std::size_t r = i % kRows, t = i / kRows;
                for (std::size_t c = 0; c < kColumns; ++c) magnitude += std::fabs(weights[r * kColumns + c] * x[t * kColumns + c]);
                ASSERT_NEAR(out[i], expected[i], 1e-5 * magnitude + 1e-6) << table->name << " " << name(type) << " " << i;
            }
        }
    }
}

// The byte tiles' plain loops against the exact product of the decoded weights with unquantised
// activations: an activation rounded to its block's step d = max|x| / kByteLevels over its 32 values is off
// by at most d / 2, so a product is off by at most the sum of |w| d / 2 over the row (plus float
// rounding). Every table with byte tiles quantises tokens to the same bytes and multiplies them as the
// plain loops do.
TEST(TileProductTest, ByteTilesStayWithinHalfABlockStepAndMatchThePlainLoops) {
    std::mt19937 random(41);
    for (TensorType type : kIntegerTypes) {
        const std::size_t superBlock = tensorTypeTraits(static_cast<std::uint32_t>(type))->blockValues;
        for (std::size_t columns : {superBlock == 256 ? std::size_t{256} : std::size_t{96}, std::size_t{768}}) {
            for (const TileCase c : {TileCase{1, 1}, TileCase{16, 4}, TileCase{7, 17}, TileCase{37, 7}}) {
                std::vector<float> weights;
                const auto data = randomMatrix(type, columns, c.rows, 0.05f, random, weights);
                const auto x = randomActivations(c.tokens, columns, random);
                DecodedRowsBuffer rows;
                decodeRows(type, data.data(), data.size() / c.rows, c.rows, columns, rows, true);
                QuantisedTokensBuffer tokens;
                reserveTokens(tokens, c.tokens, columns, true);
                for (std::size_t t = 0; t < c.tokens; ++t) {
                    detail::portableQuantizeTokenBytes(x.data() + t * columns, columns, tokens.bytes.data() + t * columns,
                                                       tokens.blockScales.data() + t * columns / 32,
                                                       tokens.sums.data() + t * columns / 16);
                }
                const std::size_t stride = c.rows + 2;   // the output rows are wider than the matrix
                std::vector<float> expected(c.tokens * stride, -7.0f);
                detail::portableByteTileProduct(rows.view, tokens.view, expected.data(), stride);
                std::vector<double> magnitudes(c.tokens * c.rows);
                for (std::size_t t = 0; t < c.tokens; ++t) {
                    for (std::size_t r = 0; r < c.rows; ++r) {
                        double exact = 0.0, bound = 0.0, magnitude = 0.0;
                        for (std::size_t i = 0; i < columns; ++i) {
                            double largest = 0.0;
                            for (std::size_t j = i / 32 * 32; j < i / 32 * 32 + 32; ++j) {
                                largest = std::max(largest, std::fabs(double{x[t * columns + j]}));
                            }
                            const double w = weights[r * columns + i], v = x[t * columns + i];
                            exact += w * v;
                            magnitude += std::fabs(w * v);
                            bound += std::fabs(w) * largest / kByteLevels / 2.0;
                        }
                        magnitudes[t * c.rows + r] = magnitude;
                        ASSERT_NEAR(expected[t * stride + r], exact, bound + 1e-5 * magnitude + 1e-6)
                            << name(type) << " columns " << columns << " row " << r << " token " << t;
                    }
                    EXPECT_EQ(expected[t * stride + c.rows], -7.0f) << "wrote past the rows";
                }
                for (const Kernels* table : everyTable()) {
                    if (table->byteTileProduct == nullptr) continue;
                    QuantisedTokensBuffer own;
                    reserveTokens(own, c.tokens, columns, true);
                    for (std::size_t t = 0; t < c.tokens; ++t) {
                        table->quantizeTokenBytes(x.data() + t * columns, columns, own.bytes.data() + t * columns,
                                                  own.blockScales.data() + t * columns / 32, own.sums.data() + t * columns / 16);
                    }
                    ASSERT_EQ(own.bytes, tokens.bytes) << table->name;
                    ASSERT_EQ(own.blockScales, tokens.blockScales) << table->name;
                    for (std::size_t i = 0; i < own.sums.size(); ++i) ASSERT_NEAR(own.sums[i], tokens.sums[i], 1e-4) << table->name;
                    std::vector<float> out(c.tokens * stride, -7.0f);
                    table->byteTileProduct(rows.view, own.view, out.data(), stride);
                    for (std::size_t t = 0; t < c.tokens; ++t) {
                        EXPECT_EQ(out[t * stride + c.rows], -7.0f) << table->name << " wrote past the rows";
                        for (std::size_t r = 0; r < c.rows; ++r) {
                            ASSERT_NEAR(out[t * stride + r], expected[t * stride + r], 1e-5 * magnitudes[t * c.rows + r] + 1e-5)
                                << table->name << " " << name(type) << " columns " << columns << " row " << r << " token " << t;
                        }
                    }
                }
            }
        }
    }
}

// A llama-shaped model with random weights in every integer format (two layers, so each format has a
// place), written once as it is and once decoded to F32: the float path of the same weights.
struct RandomModelPair {
    std::vector<std::byte> quantised, floats;
};

RandomModelPair randomModelPair() {
    constexpr std::size_t kEmbedding = 256, kKv = 128, kFeedForward = 512, kVocabulary = 512;
    test::GgufWriter quantised, floats;
    for (test::GgufWriter* w : {&quantised, &floats}) {
        w->addString("general.architecture", "llama");
        w->addUint32("llama.context_length", 4096);
        w->addUint32("llama.embedding_length", kEmbedding);
        w->addUint32("llama.block_count", 2);
        w->addUint32("llama.feed_forward_length", kFeedForward);
        w->addUint32("llama.attention.head_count", 4);
        w->addUint32("llama.attention.head_count_kv", 2);
        w->addFloat32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
        w->addFloat32("llama.rope.freq_base", 10000.0f);
    }
    std::mt19937 random(29);
    const auto matrix = [&](const std::string& tensor, TensorType type, std::size_t columns, std::size_t rows, float gain) {
        std::vector<float> values;
        auto data = randomMatrix(type, columns, rows, gain / std::sqrt(static_cast<float>(columns)), random, values);
        quantised.addTensor(tensor, {columns, rows}, static_cast<std::uint32_t>(type), std::move(data));
        floats.addF32(tensor, {columns, rows}, values);
    };
    const auto norm = [&](const std::string& tensor) {
        std::uniform_real_distribution<float> around(0.8f, 1.2f);
        std::vector<float> values(kEmbedding);
        for (auto& v : values) v = around(random);
        quantised.addF32(tensor, {kEmbedding}, values);
        floats.addF32(tensor, {kEmbedding}, values);
    };
    using T = TensorType;
    matrix("token_embd.weight", T::q8_0, kEmbedding, kVocabulary, 16.0f);
    norm("output_norm.weight");
    matrix("output.weight", T::q6_K, kEmbedding, kVocabulary, 4.0f);
    const T types[2][7] = {{T::q4_K, T::q4_0, T::q6_K, T::q8_0, T::q4_K, T::q8_0, T::q6_K},
                           {T::q5_K, T::q4_1, T::q5_0, T::q5_1, T::q6_K, T::q4_0, T::q4_K}};
    for (std::size_t l = 0; l < 2; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        const auto& t = types[l];
        norm(p + "attn_norm.weight");
        matrix(p + "attn_q.weight", t[0], kEmbedding, kEmbedding, 1.0f);
        matrix(p + "attn_k.weight", t[1], kEmbedding, kKv, 1.0f);
        matrix(p + "attn_v.weight", t[2], kEmbedding, kKv, 1.0f);
        matrix(p + "attn_output.weight", t[3], kEmbedding, kEmbedding, 1.0f);
        norm(p + "ffn_norm.weight");
        matrix(p + "ffn_gate.weight", t[4], kEmbedding, kFeedForward, 1.0f);
        matrix(p + "ffn_up.weight", t[5], kEmbedding, kFeedForward, 1.0f);
        matrix(p + "ffn_down.weight", t[6], kFeedForward, kEmbedding, 1.0f);
    }
    return {quantised.bytes(), floats.bytes()};
}

// Logits after every token of `sequences` random prompts, run in chunks of odd sizes (by the row dots
// decode uses with `rowDots`).
std::vector<float> everyLogit(const Transformer& transformer, std::size_t sequences, std::size_t length,
                              bool rowDots = false) {
    constexpr std::size_t kChunk = 90;
    const std::size_t vocabulary = transformer.config().vocabulary;
    std::mt19937 random(31);
    std::vector<float> logits;
    KvCache cache(transformer.config(), length);
    Activations activations(transformer.config(), length, transformer.threads());
    activations.everyLogit = true;
    activations.scratch.quantisedPrefill = !rowDots;
    for (std::size_t s = 0; s < sequences; ++s) {
        std::vector<std::int32_t> prompt(length);
        for (auto& token : prompt) token = static_cast<std::int32_t>(random() % vocabulary);
        cache.truncate(0);
        for (std::size_t i = 0; i < length; i += kChunk) {
            const auto chunk = std::span(prompt).subspan(i, std::min(kChunk, length - i));
            const auto out = transformer.forwardBatch(chunk, cache, activations);
            logits.insert(logits.end(), out.begin(), out.end());
        }
    }
    return logits;
}

// Quantised prefill measured as the field measures it: over a few thousand positions, the quantised
// path picks the float path's top token and its distribution stays close (mean KL divergence).
TEST(QuantisedPrefillTest, AgreesWithTheFloatPathOverThousandsOfPositions) {
    const RandomModelPair pair = randomModelPair();
    const GgufFile quantisedFile = GgufFile::parse(pair.quantised), floatFile = GgufFile::parse(pair.floats);
    const Transformer quantised(quantisedFile, 512, 2), floats(floatFile, 512, 2);
    std::vector<const Kernels*> tables;
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    // Plain loops at the sanitizers' speed only run a short prompt.
    const std::size_t sequences = tables.empty() ? 1 : 4, length = tables.empty() ? 200 : 512;
    if (tables.empty()) tables.push_back(&referenceKernels());
    const Kernels& before = kernels();
    const std::vector<float> expected = everyLogit(floats, sequences, length);
    const std::size_t vocabulary = floats.config().vocabulary, positions = expected.size() / vocabulary;
    // Top-1 agreement and mean KL divergence of logits against the float path's.
    const auto measure = [&](const std::vector<float>& actual) {
        std::size_t agreed = 0;
        double divergence = 0.0, spread = 0.0;
        for (std::size_t p = 0; p < positions; ++p) {
            const float* e = expected.data() + p * vocabulary;
            const float* a = actual.data() + p * vocabulary;
            agreed += std::max_element(e, e + vocabulary) == e + (std::max_element(a, a + vocabulary) - a);
            const auto logSoftmax = [&](const float* logits, std::vector<double>& out) {
                const double top = *std::max_element(logits, logits + vocabulary);
                double sum = 0.0;
                for (std::size_t i = 0; i < vocabulary; ++i) sum += std::exp(logits[i] - top);
                out.resize(vocabulary);
                for (std::size_t i = 0; i < vocabulary; ++i) out[i] = logits[i] - top - std::log(sum);
            };
            std::vector<double> pe, pa;
            logSoftmax(e, pe);
            logSoftmax(a, pa);
            for (std::size_t i = 0; i < vocabulary; ++i) divergence += std::exp(pe[i]) * (pe[i] - pa[i]);
            double mean = 0.0, squares = 0.0;
            for (std::size_t i = 0; i < vocabulary; ++i) mean += e[i];
            mean /= static_cast<double>(vocabulary);
            for (std::size_t i = 0; i < vocabulary; ++i) squares += (e[i] - mean) * (e[i] - mean);
            spread += std::sqrt(squares / static_cast<double>(vocabulary));
        }
        return std::array<double, 3>{static_cast<double>(agreed) / static_cast<double>(positions),
                                     divergence / static_cast<double>(positions), spread / static_cast<double>(positions)};
    };
    for (const Kernels* table : tables) {
        setKernels(*table);
        const std::vector<float> actual = everyLogit(quantised, sequences, length);
        ASSERT_EQ(actual.size(), expected.size());
        const auto [top1, meanKl, spread] = measure(actual);
        std::printf("[ %s ] %zu positions: top-1 agreement %.4f, mean KL %.2e (logit spread %.2f)\n", table->name,
                    positions, top1, meanKl, spread);
        EXPECT_GT(meanKl, 0.0) << table->name << ": the quantised path was not taken";
        if (table->byteTileProduct == nullptr) {
            EXPECT_GE(top1, 0.99) << table->name;
            EXPECT_LE(meanKl, 0.002) << table->name;
            continue;
        }
        // 8-bit tokens, as the reference runtime's prompts have: at least as close to the float path
        // as the row dots every decoded token runs through.
        [[maybe_unused]] const auto [decodeTop1, decodeKl, decodeSpread] = measure(everyLogit(quantised, sequences, length, true));
        std::printf("[ %s ] the row dots: top-1 agreement %.4f, mean KL %.2e\n", table->name, decodeTop1, decodeKl);
        EXPECT_GE(top1, decodeTop1) << table->name;
        EXPECT_LE(meanKl, decodeKl) << table->name;
        EXPECT_LE(meanKl, 0.002) << table->name;
    }
    setKernels(before);
}

}  // namespace
}  // namespace velmora::lm
