#pragma once
#include "records/enum_coding.h"

// The assistant's persona, stance and memory depth as a stored conversation names them.
// All three are read strictly.
namespace velmora::records {

enum class AssistantResident { tolva };
enum class AssistantMode { companion, builder, romantic, strategy, lore };
enum class AssistantMemoryPolicy { light, steady, deep };

template <>
struct EnumTable<AssistantResident> {
    static constexpr std::array<std::pair<AssistantResident, std::string_view>, 1> cases{{
        {AssistantResident::tolva, "tolva"}}};
};
template <>
struct EnumTable<AssistantMode> {
    static constexpr std::array<std::pair<AssistantMode, std::string_view>, 5> cases{{
        {AssistantMode::companion, "companion"},
        {AssistantMode::builder, "builder"},
        {AssistantMode::romantic, "romantic"},
        {AssistantMode::strategy, "strategy"},
        {AssistantMode::lore, "lore"}}};
};
template <>
struct EnumTable<AssistantMemoryPolicy> {
    static constexpr std::array<std::pair<AssistantMemoryPolicy, std::string_view>, 3> cases{{
        {AssistantMemoryPolicy::light, "light"},
        {AssistantMemoryPolicy::steady, "steady"},
        {AssistantMemoryPolicy::deep, "deep"}}};
};

}  // namespace velmora::records
