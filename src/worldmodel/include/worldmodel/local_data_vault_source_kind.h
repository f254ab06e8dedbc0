#pragma once
#include <array>
#include <string_view>

#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

// The vault's source kinds, in their fixed order; evidence records name the kind they came from.
enum class LocalDataVaultSourceKind {
    profile, traits, tolvaRead, localChatGPT, relationshipReplay, calendar, reminders, contacts,
    activity, mail, discord, browserHistory, generatedImages, memories, threads, connectedApp,
};

template <>
struct RawValues<LocalDataVaultSourceKind> {
    static constexpr std::array<std::string_view, 16> names{
        "profile", "traits", "tolvaRead", "localChatGPT", "relationshipReplay", "calendar", "reminders", "contacts",
        "activity", "mail", "discord", "browserHistory", "generatedImages", "memories", "threads", "connectedApp",
    };
};

}  // namespace velmora::worldmodel
