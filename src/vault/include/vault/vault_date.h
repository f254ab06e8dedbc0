#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::vault {

using Date = std::chrono::system_clock::time_point;

// ISO-8601 internet date-time in UTC, "2024-05-01T09:30:00Z"; a fraction of a second is
// written only when present ("...:00.25Z"), so stored dates come back equal.
std::string formatVaultDate(Date date);
// Accepts "Z" or a numeric offset and an optional fraction; nullopt for anything else.
std::optional<Date> parseVaultDate(std::string_view text);

}  // namespace velmora::vault
