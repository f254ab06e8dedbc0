#pragma once
#include <filesystem>
#include <string>

#include "support/tiny_model.h"

namespace velmora::lm::test {

// A tiny random-weight model with a SentencePiece-style vocabulary (byte fallback, a few pieces and
// the family's turn markers), ready for the engine and conversations.
TinyModelSpec chatModelSpec(const std::string& architecture = "gemma");
void writeChatModel(const std::filesystem::path& path, const TinyModelSpec& spec);

}  // namespace velmora::lm::test
