#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Decoders of the archived body of a Messages message. The blobs come from another
// application's database and are untrusted: every length, count and nesting depth is
// checked against the blob and against fixed caps, and anything out of shape gives no text.
namespace velmora::messages {

// Bodies above this size are not decoded.
inline constexpr std::size_t kMaximumBodyBytes = 4 * 1024 * 1024;

// The plain text of a body in either archive form, told apart by its first bytes only:
// a keyed archive (binary property list) or the older typed stream.
std::optional<std::string> attributedBodyText(std::span<const std::uint8_t> blob);

// The text of a keyed archive whose root is a string or an attributed string.
std::optional<std::string> keyedArchiveText(std::span<const std::uint8_t> blob);

// The text of a typed stream whose first object is an attributed string or a string.
std::optional<std::string> typedStreamText(std::span<const std::uint8_t> blob);

}  // namespace velmora::messages
