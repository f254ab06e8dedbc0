#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace velmora::vault {

// The vault's source kinds in their fixed order; the stored form is the case name.
enum class LocalDataVaultSourceKind {
    profile,
    traits,
    tolvaRead,
    localChatGPT,
    relationshipReplay,
    calendar,
    reminders,
    contacts,
    activity,
    mail,
    discord,
    browserHistory,
    generatedImages,
    memories,
    threads,
    connectedApp,
};

inline constexpr std::size_t kSourceKindCount = 16;

inline constexpr std::array<LocalDataVaultSourceKind, kSourceKindCount> kAllSourceKinds = {
    LocalDataVaultSourceKind::profile,        LocalDataVaultSourceKind::traits,
    LocalDataVaultSourceKind::tolvaRead,      LocalDataVaultSourceKind::localChatGPT,
    LocalDataVaultSourceKind::relationshipReplay, LocalDataVaultSourceKind::calendar,
    LocalDataVaultSourceKind::reminders,      LocalDataVaultSourceKind::contacts,
    LocalDataVaultSourceKind::activity,       LocalDataVaultSourceKind::mail,
    LocalDataVaultSourceKind::discord,        LocalDataVaultSourceKind::browserHistory,
    LocalDataVaultSourceKind::generatedImages, LocalDataVaultSourceKind::memories,
    LocalDataVaultSourceKind::threads,        LocalDataVaultSourceKind::connectedApp,
};

std::string_view rawValue(LocalDataVaultSourceKind kind);
// The display title, e.g. "Calendar rhythm".
std::string_view title(LocalDataVaultSourceKind kind);
// Exact, case-sensitive lookup by case name.
std::optional<LocalDataVaultSourceKind> sourceKindFromRawValue(std::string_view raw);

}  // namespace velmora::vault

template <>
struct std::hash<velmora::vault::LocalDataVaultSourceKind> {
    std::size_t operator()(velmora::vault::LocalDataVaultSourceKind kind) const noexcept {
        return static_cast<std::size_t>(kind);
    }
};
