#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "records/json_coding.h"

// Enumerations written as their raw values. Each enumeration specialises EnumTable with
// its cases in declaration order; construction from raw text is always an exact match.
namespace velmora::records {

template <class E>
struct EnumTable;  // static constexpr std::array<std::pair<E, std::string_view>, N> cases;

template <class E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [candidate, text] : EnumTable<E>::cases) {
        if (candidate == value) return text;
    }
    return {};
}

template <class E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [candidate, raw] : EnumTable<E>::cases) {
        if (raw == text) return candidate;
    }
    return std::nullopt;
}

template <class E>
constexpr auto allCases() {
    std::array<E, EnumTable<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumTable<E>::cases[i].first;
    return out;
}

// Strict JSON reading: a string holding exactly one of the raw values.
template <class E>
E readStrictEnum(const Json& value, std::string_view path) {
    const std::string text = readString(value, path);
    if (const auto found = fromRawValue<E>(text)) return *found;
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path),
                        "Cannot initialize from invalid raw value \"" + text + "\".");
}

template <class E>
Json writeEnum(E value) {
    return std::string(rawValue(value));
}

}  // namespace velmora::records
