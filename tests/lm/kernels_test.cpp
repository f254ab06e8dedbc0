#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "lm/kernels.h"
#include "lm/thread_pool.h"

namespace velmora::lm {
namespace {

constexpr TensorType kEveryType[] = {TensorType::f32,  TensorType::f16,  TensorType::bf16, TensorType::q4_0,
                                     TensorType::q4_1, TensorType::q5_0, TensorType::q5_1, TensorType::q8_0,
                                     TensorType::q4_K, TensorType::q5_K, TensorType::q6_K};

void putHalf(std::byte* p, float value) {
    const std::uint16_t bits = floatToHalf(value);
    std::memcpy(p, &bits, 2);
}

// Random rows of a type: random quant bits, with every scale a finite half-precision value.
std::vector<std::byte> randomRows(TensorType type, std::size_t columns, std::size_t rows, std::mt19937& random) {
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(type));
    const std::size_t rowBytes = columns / traits.blockValues * traits.blockBytes;
    std::vector<std::byte> data(rowBytes * rows);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (auto& b : data) b = static_cast<std::byte>(random() & 0xff);
    const std::size_t values = columns * rows;
    switch (type) {
        case TensorType::f32:
            for (std::size_t i = 0; i < values; ++i) { const float v = uniform(random); std::memcpy(data.data() + 4 * i, &v, 4); }
            break;
        case TensorType::f16:
            for (std::size_t i = 0; i < values; ++i) putHalf(data.data() + 2 * i, uniform(random));
            break;
        case TensorType::bf16:
            for (std::size_t i = 0; i < values; ++i) {
                const float v = uniform(random);
                std::uint32_t bits;
                std::memcpy(&bits, &v, 4);
                const auto high = static_cast<std::uint16_t>(bits >> 16);
                std::memcpy(data.data() + 2 * i, &high, 2);
            }
            break;
        default:
            for (std::size_t b = 0; b < data.size() / traits.blockBytes; ++b) {
                std::byte* block = data.data() + b * traits.blockBytes;
                if (type == TensorType::q6_K) {
                    putHalf(block + 208, uniform(random) * 0.01f);
                } else {
                    putHalf(block, uniform(random) * 0.05f);
                    if (type != TensorType::q4_0 && type != TensorType::q5_0 && type != TensorType::q8_0) {
                        putHalf(block + 2, uniform(random) * 0.05f);
                    }
                }
            }
    }
    return data;
}

struct Products {
    std::vector<float> values;     // [row][token]
    std::vector<float> magnitude;  // sum of |w| |x| per [row][token], the scale of rounding errors
};

// Activations with a spread of magnitudes, some blocks all zero.
std::vector<float> randomActivations(std::size_t tokens, std::size_t columns, std::mt19937& random) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(tokens * columns);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 32) % 7 == 3 ? 0.0f : normal(random) * (1.0f + static_cast<float>(i % 5));
    return x;
}

Products rowDots(const Kernels& k, const WeightMatrix& w, const std::vector<float>& x, std::size_t tokens) {
    const std::size_t stride = activationRowBytes(w.type, w.columns);
    std::vector<std::byte> activations(stride * tokens);
    for (std::size_t t = 0; t < tokens; ++t) quantizeActivations(w.type, x.data() + t * w.columns, w.columns, activations.data() + t * stride);
    Products p;
    p.values.resize(w.rows * tokens);
    for (std::size_t r = 0; r < w.rows; ++r) {
        k.rowDot[static_cast<std::size_t>(w.type)](w.data + r * w.rowBytes, activations.data(), stride, tokens, w.columns,
                                                   p.values.data() + r * tokens);
    }
    return p;
}

std::vector<const Kernels*> simdTables() {
    std::vector<const Kernels*> tables;
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    return tables;
}

// Every instruction-set variant agrees with the portable kernels for every type and every token count.
// Both multiply the same quantised activations, so only float summation order differs: the tolerance
// is 1e-5 of the sum of |w| |x|.
TEST(KernelsTest, SimdVariantsMatchPortableKernelsForEveryType) {
    const auto tables = simdTables();
    if (tables.empty()) GTEST_SKIP() << "this CPU has no SIMD variant";
    std::mt19937 random(7);
    constexpr std::size_t kColumns = 512, kRows = 6;
    for (TensorType type : kEveryType) {
        const auto data = randomRows(type, kColumns, kRows, random);
        const WeightMatrix w{type, data.data(), kColumns, kRows, data.size() / kRows};
        std::vector<float> dequantised(kColumns * kRows);
        dequantize(type, data.data(), dequantised.data(), dequantised.size());
        for (std::size_t tokens = 1; tokens <= kRowDotTokens; ++tokens) {
            const auto x = randomActivations(tokens, kColumns, random);
            const auto expected = rowDots(referenceKernels(), w, x, tokens);
            for (const Kernels* table : tables) {
                const auto actual = rowDots(*table, w, x, tokens);
                for (std::size_t r = 0; r < kRows; ++r) {
                    for (std::size_t t = 0; t < tokens; ++t) {
                        double magnitude = 0.0;
                        for (std::size_t c = 0; c < kColumns; ++c) {
                            magnitude += std::fabs(dequantised[r * kColumns + c] * x[t * kColumns + c]);
                        }
                        EXPECT_NEAR(actual.values[r * tokens + t], expected.values[r * tokens + t], 1e-5 * magnitude + 1e-6)
                            << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(type)) << " row " << r
                            << " token " << t << " of " << tokens;
                    }
                }
            }
        }
    }
}

// The portable kernels against the exact product of the dequantised weights with unquantised
// activations. An activation rounded to a block step d = max|x| / 127 (32767 for 16-bit ones) is off by
// at most d / 2, so the product is off by at most sum(|w| d / 2) over the row (plus 1e-5 of sum |w| |x|
// for float rounding).
TEST(KernelsTest, QuantisedActivationsStayWithinHalfAStepOfTheExactProduct) {
    std::mt19937 random(11);
    constexpr std::size_t kColumns = 768, kRows = 4;
    for (TensorType type : kEveryType) {
        const auto data = randomRows(type, kColumns, kRows, random);
        const WeightMatrix w{type, data.data(), kColumns, kRows, data.size() / kRows};
        std::vector<float> dequantised(kColumns * kRows);
        dequantize(type, data.data(), dequantised.data(), dequantised.size());
        const auto x = randomActivations(1, kColumns, random);
        const auto actual = rowDots(referenceKernels(), w, x, 1);
        const ActivationFormat format = activationFormat(type);
        const std::size_t block = format == ActivationFormat::q8SuperBlocks ? 256 : format == ActivationFormat::f32 ? 0 : 32;
        const double levels = format == ActivationFormat::q16Blocks ? 32767.0 : 127.0;
        for (std::size_t r = 0; r < kRows; ++r) {
            double exact = 0.0, bound = 0.0, magnitude = 0.0;
            for (std::size_t c = 0; c < kColumns; ++c) {
                const double wv = dequantised[r * kColumns + c];
                exact += wv * x[c];
                magnitude += std::fabs(wv * x[c]);
                if (block != 0) {
                    float largest = 0.0f;
                    for (std::size_t i = c / block * block; i < c / block * block + block; ++i) largest = std::max(largest, std::fabs(x[i]));
                    bound += std::fabs(wv) * largest / levels / 2.0;
                }
            }
            EXPECT_NEAR(actual.values[r], exact, bound + 1e-5 * magnitude + 1e-6)
                << tensorTypeName(static_cast<std::uint32_t>(type)) << " row " << r;
        }
    }
}

// Decode quantises its input with the table's own quantiser and the row dots were checked against the
// portable bytes, so every table must write exactly those bytes: blocks of zeros, of one value, of
// values landing on half steps (the rounding ties), of wide and tiny magnitudes, and random ones.
TEST(KernelsTest, BlockQuantisersOfEveryTableWriteThePortableBytes) {
    std::mt19937 random(5);
    std::vector<float> x;
    const auto addBlock = [&x](auto&& value) {
        for (int i = 0; i < 32; ++i) x.push_back(value(i));
    };
    addBlock([](int) { return 0.0f; });
    addBlock([](int i) { return i == 7 ? -3.5f : 0.0f; });
    addBlock([](int i) { return 127.0f - static_cast<float>(i) - 0.5f; });           // d = 1: every value a tie
    addBlock([](int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * (static_cast<float>(i) + 0.5f) / 4.0f; });
    addBlock([](int i) { return i == 0 ? 1e30f : static_cast<float>(i); });
    addBlock([](int i) { return 1e-30f * static_cast<float>(i - 16); });
    for (int b = 0; b < 26; ++b) {
        const float scale = std::pow(10.0f, static_cast<float>(b % 7) - 3.0f);
        addBlock([&](int) { return std::uniform_real_distribution<float>(-scale, scale)(random); });
    }
    const std::size_t blocks = x.size() / 32;
    std::vector<std::byte> expected(activationRowBytes(TensorType::q4_1, x.size()));
    quantizeActivations(TensorType::q4_1, x.data(), x.size(), expected.data());
    for (const Kernels* table : simdTables()) {
        for (std::size_t columns : {std::size_t{32}, x.size()}) {
            std::vector<ActivationBlock> actual(blocks);
            table->quantizeBlocks(x.data(), columns, actual.data());
            EXPECT_EQ(std::memcmp(actual.data(), expected.data(), columns / 32 * sizeof(ActivationBlock)), 0)
                << table->name << " over " << columns << " values";
        }
    }
}

// Q4_0 rows meet their activations four blocks at a time, so a row whose block count is not a multiple of
// four ends in a partial group. Each table's row dots against the plain sum of the dequantised weights times
// the dequantised 8-bit activations (the same inputs, so only float rounding differs), for rows of 1 to 49
// blocks, every token count, and the last row ending right before an unreadable page, as a mapped file's
// last tensor may.
TEST(KernelsTest, Q4RowDotsMatchPlainSumsForAnyBlockCount) {
    auto tables = simdTables();
    tables.push_back(&referenceKernels());
    std::mt19937 random(13);
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 48u, 49u}) {
        const std::size_t columns = 32 * blocks, rows = 3, rowBytes = 18 * blocks;
        const auto data = randomRows(TensorType::q4_0, columns, rows, random);
        const std::size_t mapped = (data.size() + pageSize - 1) / pageSize * pageSize;
        void* region = mmap(nullptr, mapped + pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(region, MAP_FAILED);
        ASSERT_EQ(mprotect(static_cast<std::byte*>(region) + mapped, pageSize, PROT_NONE), 0);
        std::byte* placed = static_cast<std::byte*>(region) + mapped - data.size();
        std::memcpy(placed, data.data(), data.size());
        std::vector<float> weights(columns * rows);
        dequantize(TensorType::q4_0, data.data(), weights.data(), weights.size());
        for (std::size_t tokens = 1; tokens <= kRowDotTokens; ++tokens) {
            const auto x = randomActivations(tokens, columns, random);
            // What the kernels multiply: each block's 8-bit values times its scale.
            std::vector<ActivationBlock> quantised(blocks * tokens);
            for (std::size_t t = 0; t < tokens; ++t) {
                quantizeActivations(TensorType::q4_1, x.data() + t * columns, columns,
                                    reinterpret_cast<std::byte*>(quantised.data() + t * blocks));
            }
            const std::size_t stride = activationRowBytes(TensorType::q4_0, columns);
            std::vector<std::byte> activations(stride * tokens);
            for (std::size_t t = 0; t < tokens; ++t) {
                quantizeActivations(TensorType::q4_0, x.data() + t * columns, columns, activations.data() + t * stride);
            }
            for (const Kernels* table : tables) {
                for (std::size_t r = 0; r < rows; ++r) {
                    float out[kRowDotTokens];
                    table->rowDot[static_cast<std::size_t>(TensorType::q4_0)](placed + r * rowBytes, activations.data(), stride,
                                                                              tokens, columns, out);
                    for (std::size_t t = 0; t < tokens; ++t) {
                        double exact = 0.0, magnitude = 0.0;
                        for (std::size_t c = 0; c < columns; ++c) {
                            const ActivationBlock& a = quantised[t * blocks + c / 32];
                            const double product = static_cast<double>(weights[r * columns + c]) * a.d * a.q[c % 32];
                            exact += product;
                            magnitude += std::fabs(product);
                        }
                        EXPECT_NEAR(out[t], exact, 1e-5 * magnitude + 1e-6)
                            << table->name << ": " << blocks << " blocks, row " << r << ", token " << t << " of " << tokens;
                    }
                }
            }
        }
        munmap(region, mapped + pageSize);
    }
}

TEST(KernelsTest, MatVecOfEveryTableMatchesRowDots) {
    std::mt19937 random(3);
    constexpr std::size_t kColumns = 256, kRows = 5;
    auto tables = simdTables();
    tables.push_back(&referenceKernels());
    for (TensorType type : {TensorType::q8_0, TensorType::q4_K, TensorType::f16}) {
        const auto data = randomRows(type, kColumns, kRows, random);
        const WeightMatrix w{type, data.data(), kColumns, kRows, data.size() / kRows};
        const auto x = randomActivations(1, kColumns, random);
        for (const Kernels* table : tables) {
            std::vector<float> y(kRows);
            table->matVec(w, x.data(), y.data());
            EXPECT_EQ(y, rowDots(*table, w, x, 1).values) << table->name;
        }
    }
}

// Each table with rows of floats (false) and of half-precision bits (true).
std::vector<std::pair<const Kernels*, bool>> tableAndElement(const std::vector<const Kernels*>& tables) {
    std::vector<std::pair<const Kernels*, bool>> out;
    for (const Kernels* table : tables) {
        out.emplace_back(table, false);
        out.emplace_back(table, true);
    }
    return out;
}

// The attention kernels of every table against plain sums, for head sizes on and off the vector width and
// for rows spaced wider than a head (heads of one position lie side by side); rows of floats and the same
// values as the cache's half-precision bits (the rows are rounded to halves first, so both give one sum).
TEST(KernelsTest, AttentionScoresAndWeightedSumsMatchPlainSums) {
    std::mt19937 random(5);
    auto tables = simdTables();
    tables.push_back(&referenceKernels());
    for (std::size_t n : {1u, 7u, 64u, 72u, 80u, 136u, 256u}) {
        for (std::size_t count : {0u, 1u, 9u, 17u}) {
            const std::size_t stride = n + 3;
            const auto x = randomActivations(1, n, random);
            auto rows = randomActivations(count + 1, stride, random);
            std::vector<std::uint16_t> halves(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = halfToFloat(halves[i] = floatToHalf(rows[i]));
            const auto weights = randomActivations(1, count + 1, random);
            for (const auto& [table, half] : tableAndElement(tables)) {
                std::vector<float> scores(count + 1, -1.0f), sum(n, -1.0f);
                if (half) {
                    table->halfDots(x.data(), halves.data(), stride, count, n, scores.data());
                    table->halfWeightedSum(weights.data(), halves.data(), stride, count, n, sum.data());
                } else {
                    table->dots(x.data(), rows.data(), stride, count, n, scores.data());
                    table->weightedSum(weights.data(), rows.data(), stride, count, n, sum.data());
                }
                EXPECT_EQ(scores[count], -1.0f) << "wrote past the last score";
                for (std::size_t s = 0; s < count; ++s) {
                    double exact = 0.0, magnitude = 0.0;
                    for (std::size_t i = 0; i < n; ++i) {
                        exact += static_cast<double>(x[i]) * rows[s * stride + i];
                        magnitude += std::fabs(static_cast<double>(x[i]) * rows[s * stride + i]);
                    }
                    EXPECT_NEAR(scores[s], exact, 1e-5 * magnitude + 1e-6) << table->name << (half ? " halves" : "") << " n " << n << " row " << s;
                }
                for (std::size_t i = 0; i < n; ++i) {
                    double exact = 0.0, magnitude = 0.0;
                    for (std::size_t s = 0; s < count; ++s) {
                        exact += static_cast<double>(weights[s]) * rows[s * stride + i];
                        magnitude += std::fabs(static_cast<double>(weights[s]) * rows[s * stride + i]);
                    }
                    EXPECT_NEAR(sum[i], exact, 1e-5 * magnitude + 1e-6) << table->name << (half ? " halves" : "") << " n " << n << " value " << i;
                }
            }
        }
    }
}

// Every table writes the cache's halves as floatToHalf rounds them: ties to even, values that round up
// into the next exponent or to infinity, subnormals and their ties, zeros of both signs; lengths that
// leave a partial vector. NaN stays NaN (its payload bits may differ).
TEST(KernelsTest, HalvesOfEveryTableRoundAsFloatToHalf) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 65519.0f, 65520.0f, -70000.0f, 1e-8f, -3e-8f,
                                 5.9604645e-8f, 2.9802322e-8f, 8.940697e-8f, 6.1035156e-5f, 6.1e-5f, 1.00048828125f,
                                 1.00146484375f, 2049.0f, 2051.0f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> exponent(-30.0f, 17.0f);
    for (int i = 0; i < 1000; ++i) values.push_back((random() % 2 ? 1.0f : -1.0f) * std::exp2(exponent(random)));
    auto tables = simdTables();
    tables.push_back(&referenceKernels());
    for (const Kernels* table : tables) {
        for (const std::size_t n : {values.size(), std::size_t{5}, std::size_t{13}}) {
            std::vector<std::uint16_t> out(n + 1, 0xabcd);
            table->toHalves(values.data(), n, out.data());
            EXPECT_EQ(out[n], 0xabcd) << table->name << " wrote past the end";
            for (std::size_t i = 0; i < n; ++i) {
                if (std::isnan(values[i])) {
                    EXPECT_TRUE(std::isnan(halfToFloat(out[i]))) << table->name;
                } else {
                    EXPECT_EQ(out[i], floatToHalf(values[i])) << table->name << " " << values[i];
                }
            }
        }
    }
}

// The softmax weights and both activations against the double-precision formulas, from deep in
// either tail through zero, over lengths that leave a partial vector.
TEST(KernelsTest, ExponentialsAndGatedActivationsMatchTheFormulas) {
    auto tables = simdTables();
    tables.push_back(&referenceKernels());
    std::vector<float> values;
    for (float x = -120.0f; x <= 120.0f; x += 0.37f) values.push_back(x);
    for (float x : {0.0f, -0.0f, 1e-30f, -1e-30f, 3.0e4f, -3.0e4f}) values.push_back(x);
    for (const Kernels* table : tables) {
        for (std::size_t n : {values.size(), std::size_t{13}}) {
            std::vector<float> x(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
            const float shift = *std::max_element(x.begin(), x.end());
            const float sum = table->expSum(x.data(), n, shift);
            double exactSum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double exact = std::exp(static_cast<double>(values[i]) - shift);
                exactSum += exact;
                EXPECT_NEAR(x[i], exact, 1e-6 * exact + 1e-30) << table->name << " e^" << values[i] - shift;
            }
            EXPECT_NEAR(sum, exactSum, 1e-6 * exactSum) << table->name;
        }
    }
    for (const bool gelu : {false, true}) {
        for (const Kernels* table : tables) {
            for (std::size_t n : {values.size(), std::size_t{13}}) {
                std::vector<float> gate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)), up(n);
                for (std::size_t i = 0; i < n; ++i) up[i] = 0.5f + static_cast<float>(i % 5);
                table->gatedActivation(gate.data(), up.data(), n, gelu);
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = values[i];
                    const double z = gelu ? 2.0 * std::sqrt(2.0 / M_PI) * (x + 0.044715 * x * x * x) : x;
                    const double exact = x / (1.0 + std::exp(-z)) * up[i];
                    EXPECT_NEAR(gate[i], exact, 2e-5 * std::fabs(exact) + 1e-7 * std::fabs(x * up[i])) << table->name << (gelu ? " gelu " : " silu ") << x;
                }
            }
        }
    }
}

TEST(ThreadPoolTest, RunsEveryTaskOnceForAnySizeAndFromSeveralCallers) {
    ThreadPool pool(4);
    EXPECT_EQ(pool.size(), 4u);
    for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 1000u}) {
        std::vector<std::atomic<int>> hits(count);
        pool.parallelFor(count, [&](std::size_t i) { hits[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << count << " " << i;
    }
    std::atomic<long> total{0};
    auto caller = [&] {
        for (int round = 0; round < 200; ++round) pool.parallelFor(17, [&](std::size_t i) { total += static_cast<long>(i); });
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(total.load(), 2 * 200 * (16 * 17 / 2));
    EXPECT_GE(ThreadPool(0).size(), 1u);
}

TEST(ThreadPoolTest, ACancelSkipsTheTasksNotBegunAndARestartKeepsThePoolWhole) {
    for (std::size_t threads : {1u, 4u}) {
        ThreadPool pool(threads);
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> ran{0};
        {
            const ThreadPool::CancellationScope scope(&stop);
            pool.parallelFor(100000, [&](std::size_t i) {
                ran.fetch_add(1);
                if (i == 10) stop.store(true);
            });
            // Once stopped, whole jobs are skipped.
            const std::size_t before = ran.load();
            pool.parallelFor(1000, [&](std::size_t) { ran.fetch_add(1); });
            EXPECT_EQ(ran.load(), before);
        }
        // Each thread finishes at most the task it is in, plus the ones it began before the stop was seen.
        EXPECT_LT(ran.load(), 1000u) << threads;
        // Outside the scope the stop means nothing.
        std::atomic<std::size_t> after{0};
        pool.parallelFor(1000, [&](std::size_t) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 1000u);

        pool.restart();
        EXPECT_EQ(pool.size(), threads);
        std::vector<std::atomic<int>> hits(1000);
        pool.parallelFor(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
        for (const auto& hit : hits) ASSERT_EQ(hit.load(), 1);
    }
}

}  // namespace
}  // namespace velmora::lm
