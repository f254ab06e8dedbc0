#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::lm {

using TokenId = std::int32_t;

// Token kinds with the values a GGUF file stores in tokenizer.ggml.token_type.
enum class TokenType : std::int32_t {
    undefined = 0,
    normal = 1,
    unknown = 2,
    control = 3,
    userDefined = 4,
    unused = 5,
    byte = 6,
};

// The tokenizer part of a model file's metadata, as read from its tokenizer.* keys.
struct Vocabulary {
    std::string model;                 // tokenizer.ggml.model: "llama" (SentencePiece style) or "gpt2" (byte-level BPE)
    std::string pre;                   // tokenizer.ggml.pre, may be empty
    std::vector<std::string> tokens;   // tokenizer.ggml.tokens
    std::vector<float> scores;         // tokenizer.ggml.scores, may be empty
    std::vector<TokenType> types;      // tokenizer.ggml.token_type, may be empty
    std::vector<std::string> merges;   // tokenizer.ggml.merges (gpt2): "left right", best first
    std::optional<TokenId> bos, eos, eot, unknown, padding;   // *_token_id keys
    std::optional<bool> addBos, addEos, addSpacePrefix;        // add_bos_token, add_eos_token, add_space_prefix
    std::optional<std::string> chatTemplate;                   // tokenizer.chat_template
};

}  // namespace velmora::lm
