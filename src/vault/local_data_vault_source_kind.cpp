#include "vault/local_data_vault_source_kind.h"

namespace velmora::vault {
namespace {

struct KindNames {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<KindNames, kSourceKindCount> kNames = {{
    {"profile", "Profile"},
    {"traits", "Traits"},
    {"tolvaRead", "Tolva's read"},
    {"localChatGPT", "Private ChatGPT"},
    {"relationshipReplay", "Relationship Replay"},
    {"calendar", "Calendar rhythm"},
    {"reminders", "Plans & reminders"},
    {"contacts", "People"},
    {"activity", "Activity rhythm"},
    {"mail", "Correspondence"},
    {"discord", "Discord"},
    {"browserHistory", "Web rhythm"},
    {"generatedImages", "Generated images"},
    {"memories", "Memories"},
    {"threads", "Threads"},
    {"connectedApp", "Connected app"},
}};

}  // namespace

std::string_view rawValue(LocalDataVaultSourceKind kind) { return kNames[static_cast<std::size_t>(kind)].raw; }

std::string_view title(LocalDataVaultSourceKind kind) { return kNames[static_cast<std::size_t>(kind)].title; }

std::optional<LocalDataVaultSourceKind> sourceKindFromRawValue(std::string_view raw) {
    for (LocalDataVaultSourceKind kind : kAllSourceKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

}  // namespace velmora::vault
