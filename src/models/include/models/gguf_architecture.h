#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velmora::models {

// The "general.architecture" a GGUF file names, read from its first bytes only; absent when
// the bytes are not GGUF or end before the key. Every length is checked against the bytes.
std::optional<std::string> ggufArchitecture(std::string_view leadingBytes);

// True when the on-device runtime runs models of this architecture.
bool runtimeRunsArchitecture(std::string_view architecture);

}  // namespace velmora::models
