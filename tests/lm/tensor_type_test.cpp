#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "lm/tensor_type.h"

namespace velmora::lm {
namespace {

struct Block {
    std::vector<std::byte> bytes;
    explicit Block(std::size_t size) : bytes(size) {}
    Block& u8(std::size_t at, std::uint8_t value) { bytes[at] = std::byte{value}; return *this; }
    Block& half(std::size_t at, std::uint16_t bits) { return u8(at, bits & 0xff).u8(at + 1, bits >> 8); }
};

struct KnownValue { std::size_t index; float value; };
struct BlockCase {
    const char* label;
    TensorType type;
    Block block;
    std::vector<KnownValue> expected;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.label; }

// Blocks worked out by hand from the layouts; every other value of the block is checked against the
// value its all-zero quants give.
std::vector<BlockCase> blockCases() {
    return {
        {"q4_0", TensorType::q4_0, Block(18).half(0, 0x3800).u8(2, 0x21),   // d = 0.5
         {{0, -3.5f}, {16, -3.0f}, {1, -4.0f}, {31, -4.0f}}},
        {"q4_1", TensorType::q4_1, Block(20).half(0, 0x4000).half(2, 0xBC00).u8(4 + 3, 0xF0),   // d = 2, m = -1
         {{3, -1.0f}, {19, 29.0f}, {0, -1.0f}}},
        {"q5_0", TensorType::q5_0, Block(22).half(0, 0x3C00).u8(2, 0x01).u8(4, 0x02).u8(6, 0x0F).u8(7, 0x30),
         {{0, 15.0f}, {16, -16.0f}, {1, -16.0f}, {17, 3.0f}}},
        {"q5_1", TensorType::q5_1, Block(24).half(0, 0x3800).half(2, 0x3C00).u8(7, 0x80).u8(8 + 15, 0x20),
         {{31, 10.0f}, {15, 1.0f}, {0, 1.0f}}},
        {"q8_0", TensorType::q8_0, Block(34).half(0, 0x3400).u8(2, 0xFC).u8(33, 127),   // d = 0.25
         {{0, -1.0f}, {31, 31.75f}, {5, 0.0f}}},
        {"q4_K", TensorType::q4_K,
         Block(144).half(0, 0x3C00).half(2, 0x3800)          // d = 1, dmin = 0.5
             .u8(4 + 0, 0x40 | 2).u8(4 + 4, 3)                // sub-block 0: scale 2, min 3 (top bits feed sub-block 4)
             .u8(4 + 1, 5).u8(4 + 5, 1)                       // sub-block 1: scale 5, min 1
             .u8(4 + 8, 0x21)                                 // sub-block 4: scale 1 | 16, min 2
             .u8(16 + 0, 0x97).u8(16 + 64, 0x0A),
         {{0, 12.5f}, {32, 44.5f}, {1, -1.5f}, {128, 169.0f}, {129, -1.0f}, {64, 0.0f}}},
        {"q5_K", TensorType::q5_K,
         Block(176).half(0, 0x3C00).half(2, 0x3C00)
             .u8(4 + 0, 1).u8(4 + 3, 2).u8(4 + 7, 1)          // sub-block 0 scale 1; sub-block 3 scale 2, min 1
             .u8(16 + 0, 0x01).u8(16 + 5, 0x08)               // fifth bits: value 0 (chunk 0 low), value 101 (chunk 1 high)
             .u8(48 + 0, 0x03).u8(48 + 32 + 5, 0x40),
         {{0, 19.0f}, {101, 39.0f}, {100, -1.0f}, {1, 0.0f}}},
        {"q6_K", TensorType::q6_K,
         Block(210).half(208, 0x3800)                         // d = 0.5
             .u8(192 + 0, 2).u8(192 + 2, 0xFF).u8(192 + 4, 1).u8(192 + 9, 3)   // scales 2, -1, 1, 3
             .u8(0, 0x21).u8(128, 0x03)
             .u8(64 + 16, 0x05).u8(128 + 32 + 16, 0x01),
         {{0, 17.0f}, {32, 16.0f}, {64, -15.0f}, {144, -16.5f}, {1, -32.0f}}},
    };
}

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, DequantisesHandWorkedBlock) {
    const BlockCase& c = GetParam();
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(c.type));
    ASSERT_EQ(c.block.bytes.size(), traits.blockBytes);
    std::vector<float> values(traits.blockValues);
    dequantize(c.type, c.block.bytes.data(), values.data(), values.size());
    for (const auto& known : c.expected) EXPECT_FLOAT_EQ(values[known.index], known.value) << "value " << known.index;
}

INSTANTIATE_TEST_SUITE_P(EveryQuantisedType, BlockTest, ::testing::ValuesIn(blockCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TensorTypeTest, HalfPrecisionConversions) {
    const std::vector<std::pair<std::uint16_t, float>> known = {
        {0x3C00, 1.0f}, {0xC000, -2.0f}, {0x7BFF, 65504.0f}, {0x0001, std::ldexp(1.0f, -24)},
        {0x03FF, std::ldexp(1023.0f, -24)}, {0x3555, 0.333251953125f}, {0x8000, -0.0f}};
    for (const auto& [bits, value] : known) {
        EXPECT_EQ(halfToFloat(bits), value) << std::hex << bits;
        EXPECT_EQ(floatToHalf(value), bits) << value;
    }
    EXPECT_TRUE(std::isinf(halfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(halfToFloat(0xFE01)), 0xFFC02000u);   // a NaN keeps its payload
    // Every finite half survives a round trip; ties round to even.
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        if ((bits & 0x7C00) == 0x7C00) continue;
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<std::uint16_t>(bits))), bits);
    }
    EXPECT_EQ(floatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C00);       // halfway, even stays
    EXPECT_EQ(floatToHalf(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3C02);   // halfway, odd rounds up
    EXPECT_EQ(floatToHalf(1e6f), 0x7C00);
    // Dequantising half-precision values (a loop the compiler turns into vector code) gives the same bits
    // as the conversion of one value, for every half.
    std::vector<std::uint16_t> halves(0x10000);
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) halves[bits] = static_cast<std::uint16_t>(bits);
    std::vector<float> widened(halves.size());
    dequantize(TensorType::f16, reinterpret_cast<const std::byte*>(halves.data()), widened.data(), widened.size());
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(widened[bits]), std::bit_cast<std::uint32_t>(halfToFloat(static_cast<std::uint16_t>(bits))))
            << std::hex << bits;
    }
    EXPECT_EQ(bfloat16ToFloat(0x3F80), 1.0f);
    EXPECT_EQ(bfloat16ToFloat(0xC040), -3.0f);
}

TEST(TensorTypeTest, TypeNumbers) {
    EXPECT_EQ(tensorTypeTraits(14)->blockBytes, 210u);
    EXPECT_EQ(tensorTypeTraits(30)->blockValues, 1u);
    EXPECT_FALSE(tensorTypeTraits(10));   // Q2_K: a real type this runtime does not run
    EXPECT_TRUE(isKnownTensorTypeNumber(10));
    EXPECT_FALSE(isKnownTensorTypeNumber(4));
    EXPECT_FALSE(isKnownTensorTypeNumber(1000));
}

}  // namespace
}  // namespace velmora::lm
