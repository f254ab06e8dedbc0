#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "lm/kernels.h"
#include "lm/matrix_product.h"
#include "lm/panel_product.h"
#include "lm/thread_pool.h"
#include "support/kernel_tables.h"

namespace velmora::lm {
namespace {

// A matrix of the given float type; `values` receives what it decodes to.
std::vector<std::byte> floatMatrix(TensorType type, const std::vector<float>& source, std::vector<float>& values) {
    const std::size_t width = type == TensorType::f32 ? 4 : 2;
    std::vector<std::byte> data(source.size() * width);
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (type == TensorType::f32) {
            std::memcpy(data.data() + 4 * i, &source[i], 4);
            continue;
        }
        std::uint32_t bits;
        std::memcpy(&bits, &source[i], 4);
        const std::uint16_t half = type == TensorType::f16 ? floatToHalf(source[i]) : static_cast<std::uint16_t>(bits >> 16);
        std::memcpy(data.data() + 2 * i, &half, 2);
    }
    values.resize(source.size());
    dequantize(type, data.data(), values.data(), values.size());
    return data;
}

struct PanelCase {
    std::size_t rows, tokens, columns;
};

// Batches of float weights (f32, f16 and bf16 matrices sharing one input, as a layer's products do)
// against the exact product of what the weights decode to, on every table: rows past and short of a
// panel, tokens past and short of a block, a column count no vector divides, and a batch long enough
// that panels split their tokens between threads. Nothing is written past a token's rows.
TEST(PanelProductTest, FloatBatchesOfEveryTableMatchTheExactProduct) {
    const PanelCase cases[] = {
        {1, 16, 5}, {31, 17, 33}, {32, 24, 64}, {33, 25, 7}, {70, 40, 130}, {64, 37, 768}, {40, 400, 24},
    };
    constexpr TensorType kTypes[] = {TensorType::f32, TensorType::f16, TensorType::bf16};
    std::mt19937 random(23);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    ThreadPool pool(3);
    for (const PanelCase& c : cases) {
        std::vector<float> source(c.rows * c.columns), x(c.tokens * (c.columns + 3));
        for (float& v : source) v = normal(random) * 0.1f;
        for (float& v : x) v = normal(random);
        std::vector<std::vector<float>> values(3);
        std::vector<std::vector<std::byte>> data(3);
        std::vector<WeightMatrix> matrices(3);
        for (std::size_t i = 0; i < 3; ++i) {
            data[i] = floatMatrix(kTypes[i], source, values[i]);
            matrices[i] = WeightMatrix{kTypes[i], data[i].data(), c.columns, c.rows, data[i].size() / c.rows};
        }
        const std::size_t xStride = c.columns + 3, outStride = c.rows + 2;
        for (const Kernels* table : test::everyKernelTable()) {
            std::vector<std::vector<float>> out(3, std::vector<float>(c.tokens * outStride, -7.0f));
            std::vector<MatrixProductJob> jobs;
            for (std::size_t i = 0; i < 3; ++i) jobs.push_back({&matrices[i], out[i].data(), outStride});
            MatrixProductScratch scratch;
            multiplyMatrices(pool, *table, jobs, x.data(), xStride, c.tokens, scratch);
            for (std::size_t i = 0; i < 3; ++i) {
                for (std::size_t t = 0; t < c.tokens; ++t) {
                    ASSERT_EQ(out[i][t * outStride + c.rows], -7.0f) << "wrote past the rows";
                    for (std::size_t r = 0; r < c.rows; ++r) {
                        double exact = 0.0, magnitude = 0.0;
                        for (std::size_t k = 0; k < c.columns; ++k) {
                            const double product = double{values[i][r * c.columns + k]} * x[t * xStride + k];
                            exact += product;
                            magnitude += std::fabs(product);
                        }
                        ASSERT_NEAR(out[i][t * outStride + r], exact, 1e-5 * magnitude + 1e-7)
                            << table->name << " " << tensorTypeName(static_cast<std::uint32_t>(kTypes[i])) << " " << c.rows
                            << " rows, " << c.tokens << " tokens, " << c.columns << " columns: row " << r << " token " << t;
                    }
                }
            }
        }
    }
}

// The kernels alone on blocks shorter than a batch takes through them: every token count of a block and
// row count of a panel, against the portable loops (which the test above holds to the exact product).
TEST(PanelProductTest, SimdKernelsMatchThePortableOneOnEveryTail) {
    constexpr std::size_t kColumns = 19;
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> panel(kColumns * kPanelRows), x(2 * kPanelTokens * kColumns);
    for (float& v : panel) v = normal(random);
    for (float& v : x) v = normal(random);
    std::vector<float> packed(packedTokensSize(2 * kPanelTokens, kColumns));
    for (std::size_t b = 0; b < 2; ++b) packTokenBlock(x.data(), kColumns, 2 * kPanelTokens, kColumns, b, packed.data());
    for (const Kernels* table : test::everyKernelTable()) {
        for (std::size_t tokens = 1; tokens <= 2 * kPanelTokens; ++tokens) {
            for (std::size_t rows : {std::size_t{1}, std::size_t{17}, kPanelRows}) {
                std::vector<float> expected(tokens * kPanelRows, -7.0f), actual(tokens * kPanelRows, -7.0f);
                referenceKernels().panelProduct(panel.data(), packed.data(), kColumns, tokens, rows, expected.data(), kPanelRows);
                table->panelProduct(panel.data(), packed.data(), kColumns, tokens, rows, actual.data(), kPanelRows);
                for (std::size_t i = 0; i < actual.size(); ++i) {
                    ASSERT_NEAR(actual[i], expected[i], 1e-5f * (1.0f + std::fabs(expected[i])))
                        << table->name << " " << tokens << " tokens, " << rows << " rows, value " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::lm
