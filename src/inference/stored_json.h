#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/user_defaults.h"

// JSON kept as "data" values in the user defaults.
namespace velmora::inference {

// The parsed value under key; absent when there is none or it is not JSON.
std::optional<nlohmann::ordered_json> storedJSON(const platform::UserDefaults& defaults, std::string_view key);

// The value under key when it is a JSON object, else an empty object.
nlohmann::ordered_json storedJSONObject(const platform::UserDefaults& defaults, std::string_view key);

// Compact JSON text; absent when a text in it is not UTF-8.
std::optional<std::string> encodedJSON(const nlohmann::ordered_json& value);

}  // namespace velmora::inference
