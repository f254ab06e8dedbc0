#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lm/vocabulary.h"

namespace velmora::lm {

// A piece of text to encode, and whether control-token texts in it stand for those tokens.
struct TextSegment {
    std::string_view text;
    bool parseSpecial = false;
};

// Turns text into a model's token ids and back, following the file's tokenizer model:
// "llama" (SentencePiece style: score-ordered pair merges, byte fallback) or "gpt2"
// (byte-level BPE: pre-tokenizer expression named by tokenizer.ggml.pre, rank-ordered merges).
// Copies share the prepared tables; every member is safe to call from several threads.
class Tokenizer final {
public:
    // Throws LmError(configuration, unsupported) for another tokenizer model and
    // LmError(configuration, malformed) for inconsistent tables.
    explicit Tokenizer(Vocabulary vocabulary);

    // Text to ids. parseSpecial: control-token texts (template markers) become those tokens;
    // raw user text is encoded with parseSpecial=false so it cannot inject them. No BOS is added.
    std::vector<TokenId> encode(std::string_view text, bool parseSpecial) const;
    // Several segments encoded as one text (neighbouring plain text is tokenised together),
    // each with its own parseSpecial.
    std::vector<TokenId> encode(std::span<const TextSegment> segments) const;

    bool addsBos() const;
    std::optional<TokenId> bos() const;

    // Raw bytes the token stands for ("" for control tokens). Throws LmError(engine, outOfRange).
    std::string tokenBytes(TokenId id) const;
    // Whole text of ids as valid UTF-8, without the space the encoder put in front.
    std::string decode(std::span<const TokenId> ids) const;

    bool isEndOfGeneration(TokenId id) const;   // eos, eot and the family's end-of-turn tokens
    bool isControl(TokenId id) const;           // markers that stand for no text
    std::optional<TokenId> find(std::string_view tokenText) const;   // a token by its exact text

    std::size_t size() const;
    const Vocabulary& vocabulary() const;

    struct Tables;

private:
    std::shared_ptr<const Tables> tables_;
};

// Turns generated ids into text chunk by chunk; a UTF-8 character is never split between chunks.
// The tokenizer must outlive it.
class StreamingDetokenizer final {
public:
    explicit StreamingDetokenizer(const Tokenizer& tokenizer);
    std::string push(TokenId id);   // complete UTF-8 text that became available
    std::string flush();            // what is left (incomplete bytes as U+FFFD)

private:
    const Tokenizer* tokenizer_;
    std::string pending_;
};

}  // namespace velmora::lm
