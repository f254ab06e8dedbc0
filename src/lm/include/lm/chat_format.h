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
};

enum class ChatFormat { gemma, chatml, llama3, phi3, plain };

// From the file's chat template when it identifies one, else from the architecture name
// ("gemma*" -> gemma; "qwen2*","qwen3*" -> chatml; "llama" -> llama3 if the
// vocabulary has <|start_header_id|>, else plain; "phi3" -> phi3; anything else -> plain).
ChatFormat chatFormatFor(std::string_view architecture, const Vocabulary& vocabulary);

// Token ids of the conversation so far, ending with the model's turn opener when
// addGenerationPrompt. Template markers are encoded as specials, turn texts never. Gemma has no
// system role: the system text goes into the first user turn. BOS added when the vocabulary says so.
std::vector<TokenId> encodeChat(const Tokenizer& tokenizer, ChatFormat format,
                                const std::vector<ChatTurn>& turns, bool addGenerationPrompt);

}  // namespace velmora::lm
