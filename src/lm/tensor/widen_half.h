#pragma once
// Included only by the portable sources: each instruction-set variant is compiled with its own flags,
// and an inline function with external linkage could be merged across them.
#include <bit>
#include <cstdint>

namespace velmora::lm {
namespace {

// halfToFloat without branches, so a loop over many values becomes vector code (with internal linkage,
// so it is inlined into such loops): the half's exponent and mantissa in a float's place, scaled by 2^112
// to move the exponent's bias (a subnormal half lands as a subnormal float, which the scaling normalises
// exactly); infinities and NaNs get the all-ones exponent back.
float widenHalf(std::uint16_t bits) {
    const float scaled = std::bit_cast<float>(static_cast<std::uint32_t>(bits & 0x7fffu) << 13) * 0x1p112f;
    const std::uint32_t special = (bits & 0x7c00u) == 0x7c00u ? 0x7f800000u : 0u;
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(scaled) | special | sign);
}

}  // namespace
}  // namespace velmora::lm
