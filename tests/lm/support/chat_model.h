#pragma once
#include <filesystem>
#include <string>

#include "support/tiny_model.h"

namespace velmora::lm::test {

// A tiny random-weight model with a SentencePiece-style vocabulary (byte fallback, a few pieces and
// the family's turn markers), ready for the engine and conversations.
TinyModelSpec chatModelSpec(const std::string& architecture = "gemma");
// The same with letter-pair pieces, so that app-sized prompts (a few thousand characters) fit a
// 4096-token window.
TinyModelSpec chatModelSpec(const std::string& architecture, bool letterPairs);
// The same with a Gemma 4 vocabulary: byte-pair merges over raw text with U+2581 for spaces, byte
// tokens, and Gemma 4's turn and thought-channel markers.
TinyModelSpec gemma4ChatModelSpec();
// The same with Gemma 4's image markers, <|image> and <image|>, at the end of the vocabulary.
TinyModelSpec gemma4ChatModelSpec(bool imageMarkers);
// A tiny Gemma 3n (altup streams, per-layer inputs, a shared tail) with the SentencePiece-style chat
// vocabulary and Gemma 3's image markers, <start_of_image> and <end_of_image>, at its end.
TinyModelSpec gemma3nChatModelSpec();
void writeChatModel(const std::filesystem::path& path, const TinyModelSpec& spec);

}  // namespace velmora::lm::test
