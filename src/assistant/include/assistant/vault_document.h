#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/account_records.h"

// The vault's common context document as the turn pipeline reads it.
namespace velmora::assistant {

enum class LocalDataVaultSourceKind {
    profile, traits, tolvaRead, localChatGPT, relationshipReplay, calendar, reminders, contacts,
    activity, mail, discord, browserHistory, generatedImages, memories, threads, connectedApp
};

std::string_view rawValue(LocalDataVaultSourceKind kind);
// Display title, e.g. "Calendar rhythm".
std::string_view title(LocalDataVaultSourceKind kind);

struct LocalDataVaultDocument {
    std::string id;
    std::string sourceID;
    LocalDataVaultSourceKind sourceKind = LocalDataVaultSourceKind::profile;
    std::string sourceTitle;
    std::optional<ConnectionProvider> provider;
    std::string title;
    std::optional<std::string> subtitle;
    std::string preview;
    std::string body;
    std::vector<std::string> tags;
    std::optional<std::chrono::system_clock::time_point> updatedAt;
};

// Source identifier of the per-turn world-model cards.
inline constexpr std::string_view kWorldModelSourceID = "local-world-model";

}  // namespace velmora::assistant
