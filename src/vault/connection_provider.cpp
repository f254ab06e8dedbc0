#include "vault/connection_provider.h"

#include <cstddef>

namespace velmora::vault {
namespace {

struct ProviderNames {
    std::string_view raw;
    std::string_view label;
};

constexpr std::array<ProviderNames, 11> kNames = {{
    {"YOUTUBE", "YouTube"},
    {"PINTEREST", "Pinterest"},
    {"TWITTER", "Twitter"},
    {"EVENTBRITE", "Eventbrite"},
    {"TIKTOK", "TikTok"},
    {"GOOGLE_CALENDAR", "Google Calendar"},
    {"APPLE_MUSIC", "Apple Music"},
    {"CHATGPT", "ChatGPT"},
    {"LOCATION", "Location"},
    {"PHOTOS", "Photos"},
    {"TAZEL_CALLS", "Tazel calls"},
}};

}  // namespace

std::string_view rawValue(ConnectionProvider provider) { return kNames[static_cast<std::size_t>(provider)].raw; }

std::string_view label(ConnectionProvider provider) { return kNames[static_cast<std::size_t>(provider)].label; }

std::optional<ConnectionProvider> connectionProviderFromRawValue(std::string_view raw) {
    for (ConnectionProvider provider : kAllConnectionProviders) {
        if (rawValue(provider) == raw) return provider;
    }
    return std::nullopt;
}

}  // namespace velmora::vault
