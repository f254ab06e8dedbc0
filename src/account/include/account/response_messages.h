#pragma once
#include <optional>
#include <string>
#include <string_view>

// Texts the client builds from an answer's body.
namespace velmora::account::response_messages {

// The top-level "message" when the body is a JSON object holding it as text.
std::optional<std::string> errorMessage(std::string_view body);
// For a top-level "success": false, the "message" beside it or the fixed sentence; nothing
// when the body is not such an object or its "success"/"message" have other types.
std::optional<std::string> applicationFailureMessage(std::string_view body);
// The first six top-level keys in code-point order, joined by ", ".
std::optional<std::string> topLevelKeySummary(std::string_view body);
std::string decodingFailureMessage(long statusCode, std::string_view body, std::string_view errorDescription);

inline constexpr std::string_view kApplicationFailure = "Velmora could not complete the request.";

}  // namespace velmora::account::response_messages
