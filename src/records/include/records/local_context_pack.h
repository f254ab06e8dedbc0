#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/enum_coding.h"
#include "records/message_source.h"

namespace velmora::records {

// What one line of a context pack stands for.
enum class LocalContextPackItemKind { privacy, localModel, stance, memoryPolicy, personalSignal, vaultDocument };

template <>
struct EnumTable<LocalContextPackItemKind> {
    static constexpr std::array<std::pair<LocalContextPackItemKind, std::string_view>, 6> cases{{
        {LocalContextPackItemKind::privacy, "privacy"},
        {LocalContextPackItemKind::localModel, "localModel"},
        {LocalContextPackItemKind::stance, "stance"},
        {LocalContextPackItemKind::memoryPolicy, "memoryPolicy"},
        {LocalContextPackItemKind::personalSignal, "personalSignal"},
        {LocalContextPackItemKind::vaultDocument, "vaultDocument"}}};
};

struct LocalContextPackItem {
    std::string id;
    LocalContextPackItemKind kind = LocalContextPackItemKind::privacy;
    std::string title;
    std::string preview;
    MessageSourceDestination destination = MessageSourceDestination::none;

    bool operator==(const LocalContextPackItem&) const = default;
    static LocalContextPackItem fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// What local context one reply drew on. Every field is required.
struct LocalContextPack {
    std::string id;
    std::string sourceTitle;
    std::string intentTitle;
    std::string depthTitle;
    std::string summary;
    std::string privacyNote;
    std::int64_t signalCount = 0;
    std::int64_t vaultDocumentCount = 0;
    std::vector<LocalContextPackItem> items;

    bool operator==(const LocalContextPack&) const = default;
    static LocalContextPack fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
