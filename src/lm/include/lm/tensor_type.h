#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::lm {

// Element types of tensors, with the numbers the file format gives them.
enum class TensorType : std::uint32_t {
    f32 = 0, f16 = 1, q4_0 = 2, q4_1 = 3, q5_0 = 6, q5_1 = 7, q8_0 = 8,
    q4_K = 12, q5_K = 13, q6_K = 14, bf16 = 30,
};

struct TensorTypeTraits {
    const char* name;
    std::size_t blockValues;  // values per block
    std::size_t blockBytes;   // bytes per block
};

// Traits of a type number this runtime can run; nullopt for any other number.
std::optional<TensorTypeTraits> tensorTypeTraits(std::uint32_t type);
// True when the number names a type of the format at all (runnable or not).
bool isKnownTensorTypeNumber(std::uint32_t type);
std::string tensorTypeName(std::uint32_t type);

// Dequantises `count` values (a multiple of the type's block size) starting at a block boundary.
void dequantize(TensorType type, const std::byte* data, float* out, std::size_t count);

float halfToFloat(std::uint16_t bits);
std::uint16_t floatToHalf(float value);   // round to nearest even
float bfloat16ToFloat(std::uint16_t bits);

}  // namespace velmora::lm
