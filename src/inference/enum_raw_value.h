#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora::inference {

// The case whose rawValue() is exactly text, among all of an enumeration's cases.
template <class Enum, std::size_t N>
std::optional<Enum> caseWithRawValue(const Enum (&allCases)[N], std::string_view text) {
    for (const Enum value : allCases) {
        if (rawValue(value) == text) return value;
    }
    return std::nullopt;
}

}  // namespace velmora::inference
