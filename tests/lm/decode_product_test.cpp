#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "lm/kernels.h"
#include "lm/matrix_product.h"
#include "lm/thread_pool.h"
#include "support/kernel_tables.h"

namespace velmora::lm {
namespace {

// Rows of Q4_0 (random nibbles, small finite scales) or BF16 (random values), `columns` wide.
std::vector<std::byte> randomWeightRows(TensorType type, std::size_t columns, std::size_t rows, std::mt19937& random) {
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    if (type == TensorType::bf16) {
        std::vector<std::byte> data(2 * columns * rows);
        for (std::size_t i = 0; i < columns * rows; ++i) {
            const float v = uniform(random);
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            const auto high = static_cast<std::uint16_t>(bits >> 16);
            std::memcpy(data.data() + 2 * i, &high, 2);
        }
        return data;
    }
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(type));
    std::vector<std::byte> data(columns / traits.blockValues * traits.blockBytes * rows);
    for (auto& b : data) b = static_cast<std::byte>(random() & 0xff);
    for (std::size_t b = 0; b < data.size() / traits.blockBytes; ++b) {
        std::byte* block = data.data() + b * traits.blockBytes;
        const std::uint16_t scale = floatToHalf(uniform(random) * (type == TensorType::q6_K ? 0.01f : 0.05f));
        std::memcpy(type == TensorType::q6_K ? block + 208 : block, &scale, 2);
    }
    return data;
}

std::vector<float> randomInput(std::size_t columns, std::mt19937& random) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(columns);
    for (float& v : x) v = normal(random);
    return x;
}

// Each table's several-row kernels against its own row dots over the same activations, for row counts
// that leave every remainder of the row blocks and rows that end in a partial vector. Only the order of
// float sums differs.
TEST(DecodeProductTest, RowsDotKernelsMatchTheirRowDots) {
    struct Case {
        TensorType type;
        std::size_t columns;
    };
    const Case cases[] = {{TensorType::bf16, 7}, {TensorType::bf16, 16}, {TensorType::bf16, 33}, {TensorType::bf16, 1536}};
    std::mt19937 random(41);
    for (const Kernels* table : test::everyKernelTable()) {
        for (const Case& c : cases) {
            const auto number = static_cast<std::size_t>(c.type);
            if (table->rowsDot[number] == nullptr) continue;
            constexpr std::size_t kRows = 13;
            const auto data = randomWeightRows(c.type, c.columns, kRows, random);
            const std::size_t rowBytes = data.size() / kRows;
            const auto x = randomInput(c.columns, random);
            std::vector<std::byte> activations(activationRowBytes(c.type, c.columns));
            quantizeActivations(c.type, x.data(), c.columns, activations.data());
            for (std::size_t count = 1; count <= kRows; ++count) {
                std::vector<float> actual(count + 1, -7.0f);
                table->rowsDot[number](data.data(), rowBytes, count, activations.data(), c.columns, actual.data());
                EXPECT_EQ(actual[count], -7.0f) << "wrote past the rows";
                for (std::size_t r = 0; r < count; ++r) {
                    float expected = 0.0f;
                    table->rowDot[number](data.data() + r * rowBytes, activations.data(), 0, 1, c.columns, &expected);
                    EXPECT_NEAR(actual[r], expected, 1e-5 * (std::fabs(expected) + std::sqrt(static_cast<double>(c.columns))))
                        << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(c.type)) << " " << c.columns
                        << " columns, " << count << " rows: row " << r;
                }
            }
        }
    }
}

// A decoded token's products (rows split into tasks by thread count, several matrices sharing the input,
// types with and without several-row kernels) against the portable row dots one row at a time, for
// ragged row counts and 1, 3 and 8 threads. Nothing is written past a matrix's rows.
TEST(DecodeProductTest, SingleTokenProductsMatchThePlainPathForAnyRowsAndThreads) {
    constexpr std::size_t kColumns = 256;
    constexpr TensorType kTypes[] = {TensorType::q4_0, TensorType::bf16, TensorType::q6_K};
    const std::vector<std::size_t> rowCounts[] = {{1}, {3, 5}, {17, 1, 130}, {1001, 64, 7}};
    std::mt19937 random(43);
    const auto x = randomInput(kColumns, random);
    for (const std::size_t threads : {1u, 3u, 8u}) {
        ThreadPool pool(threads);
        for (const Kernels* table : test::everyKernelTable()) {
            for (const TensorType type : kTypes) {
                for (const auto& rows : rowCounts) {
                    std::vector<std::vector<std::byte>> data;
                    std::vector<WeightMatrix> matrices;
                    std::vector<std::vector<float>> out;
                    for (const std::size_t r : rows) {
                        data.push_back(randomWeightRows(type, kColumns, r, random));
                        out.emplace_back(r + 1, -7.0f);
                    }
                    std::vector<MatrixProductJob> jobs;
                    for (std::size_t j = 0; j < rows.size(); ++j) {
                        matrices.push_back({type, data[j].data(), kColumns, rows[j], data[j].size() / rows[j]});
                    }
                    for (std::size_t j = 0; j < rows.size(); ++j) jobs.push_back({&matrices[j], out[j].data(), rows[j]});
                    MatrixProductScratch scratch;
                    multiplyMatrices(pool, *table, jobs, x.data(), kColumns, 1, scratch);

                    std::vector<std::byte> activations(activationRowBytes(type, kColumns));
                    quantizeActivations(type, x.data(), kColumns, activations.data());
                    for (std::size_t j = 0; j < rows.size(); ++j) {
                        ASSERT_EQ(out[j][rows[j]], -7.0f) << "wrote past the rows";
                        for (std::size_t r = 0; r < rows[j]; ++r) {
                            float expected = 0.0f;
                            referenceKernels().rowDot[static_cast<std::size_t>(type)](
                                data[j].data() + r * matrices[j].rowBytes, activations.data(), 0, 1, kColumns, &expected);
                            ASSERT_NEAR(out[j][r], expected, 1e-4 * (1.0 + std::fabs(expected)))
                                << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(type)) << ", " << threads
                                << " threads, matrix " << j << " of " << rows.size() << ", row " << r << " of " << rows[j];
                        }
                    }
                }
            }
        }
    }
}

// A decoded token's gated feed-forward in one pass (gate and up rows, act(gate) * up and the down
// projection's quantised input made by the same tasks; up made alongside or given, as a per-layer token
// input is) against the products, the activation and the quantisation done one after another: the same
// bytes, for every down format, widths that leave a partial last group, and 1 and 8 threads. Shapes it
// cannot take are refused untouched.
TEST(DecodeProductTest, GatedProductGivesTheSameValuesAndDownInputAsTheStepsInTurn) {
    constexpr std::size_t kColumns = 256;
    struct Case {
        std::size_t rows;
        TensorType down;
    };
    const Case cases[] = {{160, TensorType::q4_0},  {1536, TensorType::q4_0}, {96, TensorType::q8_0},
                          {512, TensorType::q6_K},  {96, TensorType::q4_1},   {40, TensorType::bf16}};
    std::mt19937 random(47);
    const auto x = randomInput(kColumns, random);
    for (const std::size_t threads : {1u, 8u}) {
        ThreadPool pool(threads);
        for (const Kernels* table : test::everyKernelTable()) {
            for (const Case& c : cases) {
                for (const bool gelu : {true, false}) {
                    const auto gateData = randomWeightRows(TensorType::q4_0, kColumns, c.rows, random);
                    const auto upData = randomWeightRows(TensorType::q4_0, kColumns, c.rows, random);
                    const WeightMatrix gate{TensorType::q4_0, gateData.data(), kColumns, c.rows, gateData.size() / c.rows};
                    const WeightMatrix up{TensorType::q4_0, upData.data(), kColumns, c.rows, upData.size() / c.rows};

                    std::vector<float> expectedGate(c.rows), expectedUp(c.rows);
                    MatrixProductScratch plain;
                    const MatrixProductJob jobs[] = {{&gate, expectedGate.data(), c.rows}, {&up, expectedUp.data(), c.rows}};
                    multiplyMatrices(pool, *table, jobs, x.data(), kColumns, 1, plain);
                    table->gatedActivation(expectedGate.data(), expectedUp.data(), c.rows, gelu);

                    // The up values made by the same tasks, or given (they are then only read).
                    const bool givenUp = gelu;
                    std::vector<float> gateOut(c.rows + 1, -7.0f), upOut(c.rows + 1, -7.0f);
                    if (givenUp) std::copy(expectedUp.begin(), expectedUp.end(), upOut.begin());
                    const std::vector<float> upBefore = upOut;
                    MatrixProductScratch fused;
                    ASSERT_TRUE(multiplyGated(pool, *table, gate, givenUp ? nullptr : &up, x.data(), gelu, gateOut.data(),
                                              upOut.data(), c.down, fused));
                    EXPECT_EQ(gateOut[c.rows], -7.0f) << "wrote past the rows";
                    if (givenUp) {
                        EXPECT_EQ(upOut, upBefore) << "changed the given up values";
                    }
                    gateOut.pop_back();
                    EXPECT_EQ(gateOut, expectedGate) << table->name << " rows " << c.rows;
                    if (activationFormat(c.down) == ActivationFormat::f32) {
                        EXPECT_FALSE(fused.preparedFormat.has_value());
                        continue;
                    }
                    ASSERT_EQ(fused.preparedFormat, activationFormat(c.down));
                    // The down product through the prepared input equals one quantising the values itself.
                    if (c.down == TensorType::q4_0) {
                        MatrixProductScratch own;
                        const auto downData = randomWeightRows(TensorType::q4_0, c.rows, 24, random);
                        const WeightMatrix down{TensorType::q4_0, downData.data(), c.rows, 24, downData.size() / 24};
                        std::vector<float> viaPrepared(24), viaOwn(24);
                        const MatrixProductJob fromPrepared{&down, viaPrepared.data(), 24}, fromOwn{&down, viaOwn.data(), 24};
                        multiplyMatrices(pool, *table, std::span(&fromPrepared, 1), gateOut.data(), c.rows, 1, fused, true);
                        multiplyMatrices(pool, *table, std::span(&fromOwn, 1), expectedGate.data(), c.rows, 1, own);
                        EXPECT_EQ(viaPrepared, viaOwn) << table->name << " rows " << c.rows;
                    }
                    // And the prepared bytes are the row's quantisation block for block.
                    if (c.down != TensorType::q4_0) {
                        std::vector<std::byte> expectedInput(activationRowBytes(c.down, c.rows));
                        quantizeActivations(c.down, expectedGate.data(), c.rows, expectedInput.data());
                        ASSERT_EQ(fused.prepared.size(), expectedInput.size());
                        EXPECT_EQ(std::memcmp(fused.prepared.data(), expectedInput.data(), expectedInput.size()), 0)
                            << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(c.down));
                    }
                }
            }
        }
    }
    // Gate and up of different shapes or types, or a width the down format cannot split: refused.
    const auto data = randomWeightRows(TensorType::q4_0, kColumns, 64, random);
    const WeightMatrix gate{TensorType::q4_0, data.data(), kColumns, 64, data.size() / 64};
    WeightMatrix shorter = gate;
    shorter.rows = 32;
    std::vector<float> g(64), u(64);
    ThreadPool pool(2);
    MatrixProductScratch scratch;
    EXPECT_FALSE(multiplyGated(pool, referenceKernels(), gate, &shorter, x.data(), true, g.data(), u.data(), TensorType::q4_0, scratch));
    EXPECT_FALSE(multiplyGated(pool, referenceKernels(), gate, &gate, x.data(), true, g.data(), u.data(), TensorType::q6_K, scratch));
    EXPECT_FALSE(scratch.preparedFormat.has_value());
}

// Logits capped by the tasks that make them equal the product capped afterwards in one pass over each
// token's row, bit for bit: row counts that leave a partial last vector and tasks that start inside
// one, one token and batches on the row dots and on the tile and panel paths, 1, 3 and 8 threads.
TEST(DecodeProductTest, CappedProductsMatchOneCapOverEachRowAfterwards) {
    constexpr std::size_t kColumns = 256;
    constexpr float kCap = 5.0f;
    struct Case {
        TensorType type;
        std::size_t rows, tokens;
    };
    const Case cases[] = {{TensorType::q4_0, 1001, 1}, {TensorType::q4_0, 37, 1},  {TensorType::q6_K, 260, 1},
                          {TensorType::q4_0, 203, 3},  {TensorType::q4_0, 203, 20}, {TensorType::bf16, 203, 20},
                          {TensorType::bf16, 13, 1}};
    std::mt19937 random(53);
    for (const std::size_t threads : {1u, 3u, 8u}) {
        ThreadPool pool(threads);
        for (const Kernels* table : test::everyKernelTable()) {
            for (const Case& c : cases) {
                const auto data = randomWeightRows(c.type, kColumns, c.rows, random);
                const WeightMatrix w{c.type, data.data(), kColumns, c.rows, data.size() / c.rows};
                std::vector<float> x;
                for (std::size_t t = 0; t < c.tokens; ++t) {
                    const auto row = randomInput(kColumns, random);
                    x.insert(x.end(), row.begin(), row.end());
                }
                std::vector<float> expected(c.rows * c.tokens), capped(c.rows * c.tokens);
                MatrixProductScratch plain, fused;
                const MatrixProductJob job{&w, expected.data(), c.rows};
                multiplyMatrices(pool, *table, std::span(&job, 1), x.data(), kColumns, c.tokens, plain);
                for (std::size_t t = 0; t < c.tokens; ++t) table->softCap(expected.data() + t * c.rows, c.rows, kCap);
                const MatrixProductJob cappedJob{&w, capped.data(), c.rows, kCap};
                multiplyMatrices(pool, *table, std::span(&cappedJob, 1), x.data(), kColumns, c.tokens, fused);
                EXPECT_EQ(capped, expected) << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(c.type)) << ", "
                                            << c.rows << " rows, " << c.tokens << " tokens, " << threads << " threads";
                EXPECT_TRUE(std::any_of(capped.begin(), capped.end(), [](float v) { return std::fabs(v) > 0.5f * kCap; }))
                    << "the values should reach the cap's bend";
            }
        }
    }
}

TEST(DecodeProductTest, SoftCapsOfEveryTableMatchTheFormula) {
    std::vector<float> values;
    for (float v = -400.0f; v <= 400.0f; v += 0.37f) values.push_back(v);
    for (float v : {0.0f, 1e-6f, -1e-6f, 1e-3f, 1e30f, -1e30f}) values.push_back(v);
    for (const Kernels* table : test::everyKernelTable()) {
        for (const float cap : {30.0f, 50.0f}) {
            std::vector<float> x = values;
            table->softCap(x.data(), x.size(), cap);
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double exact = std::tanh(static_cast<double>(values[i]) / cap) * cap;
                EXPECT_NEAR(x[i], exact, 4e-6 * cap) << table->name << " " << values[i] << " capped at " << cap;
            }
        }
    }
}

// Every task runs exactly once for task counts around the thread count and far past it, jobs back to
// back, and a job whose first share is slow: the other threads take over its tasks.
TEST(DecodeProductTest, ThreadPoolRunsEveryTaskOnceForAnyThreadCount) {
    for (const std::size_t threads : {1u, 3u, 8u}) {
        ThreadPool pool(threads);
        for (std::size_t count : {1u, 2u, 3u, 7u, 8u, 9u, 24u, 1000u}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> hits(count);
                pool.parallelFor(count, [&](std::size_t i) { hits[i].fetch_add(1, std::memory_order_relaxed); });
                for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " threads, " << count << " tasks";
            }
        }
        std::vector<std::atomic<int>> hits(64);
        pool.parallelFor(hits.size(), [&](std::size_t i) {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hits[i].fetch_add(1, std::memory_order_relaxed);
        });
        for (auto& h : hits) ASSERT_EQ(h.load(), 1) << threads << " threads, a slow first task";
    }
}

}  // namespace
}  // namespace velmora::lm
