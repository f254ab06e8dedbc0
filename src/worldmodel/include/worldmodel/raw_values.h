#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora::worldmodel {

// Enumerations are stored under their case names. Each enumeration specialises RawValues
// with its names in declaration order, so the case's index is its position in the list.
template <class E>
struct RawValues;

template <class E>
constexpr std::string_view rawValue(E value) {
    return RawValues<E>::names[static_cast<std::size_t>(value)];
}

// The case whose name equals text exactly (case-sensitive), or nullopt.
template <class E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    const auto& names = RawValues<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace velmora::worldmodel
