#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "lm/tokenizer.h"
#include "lm/vocabulary.h"

namespace velmora::lm {

enum class ChatRole { system, user, model };

struct ChatTurn {
    ChatRole role;
    std::string text;
    std::string extraContext;   // "" = none; placed before the text inside the turn
    // Images at the start of a user turn, as the number of embedding rows each takes (gemma4 and gemma).
    std::vector<std::size_t> imageTokens = {};
};

enum class ChatFormat { gemma, gemma4, chatml, llama3, phi3, deepseekR1, plain };

// From the file's chat template when it identifies one (a DeepSeek-R1 distill's template wins over its
// Qwen architecture), else from the architecture name ("gemma4" -> gemma4; other "gemma*" -> gemma;
// "qwen2*", "qwen3*", "lfm2" -> chatml; "llama" -> llama3 if the vocabulary has <|start_header_id|>,
// else plain; "phi3" -> phi3; anything else -> plain).
ChatFormat chatFormatFor(std::string_view architecture, const Vocabulary& vocabulary);

// Token ids of the conversation so far, ending with the model's turn opener when
// addGenerationPrompt. Template markers are encoded as specials, turn texts never. Gemma has no
// system role: the system text goes into the first user turn. Earlier model turns lose their
// <think>...</think> text where the family's template drops it. BOS added when the vocabulary says so.
std::vector<TokenId> encodeChat(const Tokenizer& tokenizer, ChatFormat format,
                                const std::vector<ChatTurn>& turns, bool addGenerationPrompt);
// The same with each turn's images between their image markers (Gemma 4's <|image> and <image|>; for the
// gemma format <start_of_image> and <end_of_image>): a run of kImageSlotToken per embedding row, whose
// first position is appended to `imagePositions`, image by image in order. Token 0 is also the one whose
// per-layer inputs Gemma 3n and 4 give image rows.
constexpr TokenId kImageSlotToken = 0;
std::vector<TokenId> encodeChat(const Tokenizer& tokenizer, ChatFormat format, const std::vector<ChatTurn>& turns,
                                bool addGenerationPrompt, std::vector<std::size_t>& imagePositions);

}  // namespace velmora::lm
