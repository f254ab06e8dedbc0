#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace velmora::vault {

// The connected-app providers, in declaration order. Stored by their upper-case wire names.
// Shared with the account records; kept here until that module publishes its own.
enum class ConnectionProvider {
    youtube,
    pinterest,
    twitter,
    eventbrite,
    tiktok,
    googleCalendar,
    appleMusic,
    chatgpt,
    location,
    photos,
    tazelCalls,
};

inline constexpr std::array<ConnectionProvider, 11> kAllConnectionProviders = {
    ConnectionProvider::youtube,    ConnectionProvider::pinterest,      ConnectionProvider::twitter,
    ConnectionProvider::eventbrite, ConnectionProvider::tiktok,         ConnectionProvider::googleCalendar,
    ConnectionProvider::appleMusic, ConnectionProvider::chatgpt,        ConnectionProvider::location,
    ConnectionProvider::photos,     ConnectionProvider::tazelCalls,
};

std::string_view rawValue(ConnectionProvider provider);
std::string_view label(ConnectionProvider provider);
// Exact lookup by wire name.
std::optional<ConnectionProvider> connectionProviderFromRawValue(std::string_view raw);

}  // namespace velmora::vault
