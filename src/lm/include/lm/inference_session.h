#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lm/kv_cache.h"
#include "lm/sampler.h"
#include "lm/tokenizer.h"
#include "lm/transformer.h"

namespace velmora::lm {

struct GenerationResult {
    std::string text;
    std::int64_t promptTokens = 0;
    std::int64_t reusedTokens = 0;   // prompt tokens whose keys and values were already cached
    std::int64_t outputTokens = 0;
    std::vector<TokenId> outputIds;  // the sampled tokens, without the end-of-generation one
};

// One stream of tokens through a model: its KV cache, the tokens the cache holds and the working
// buffers. A later prompt that starts with the cached tokens only runs the tokens after them.
class InferenceSession final {
public:
    // Prompts run `prefillChunk` tokens at a time (matrix by matrix), checking cancellation between chunks.
    static constexpr std::size_t kDefaultPrefillChunk = 256;
    InferenceSession(const Transformer& transformer, std::size_t capacity,
                     std::size_t prefillChunk = kDefaultPrefillChunk);

    // Runs the prompt, then samples until an end-of-generation token, maxOutputTokens or a full
    // context window. onChunk (may be empty) gets each piece of new text. Cancellation is checked before
    // every token: LmError(conversation, cancelled). A prompt that leaves no room for a reply:
    // LmError(conversation, contextWindowExceeded).
    GenerationResult generate(std::span<const TokenId> prompt, const Tokenizer& tokenizer, Sampler& sampler,
                              std::int64_t maxOutputTokens, const std::atomic<bool>& cancelled,
                              const std::function<void(std::string_view)>& onChunk);

    std::size_t capacity() const { return cache_.capacity(); }
    const Transformer& transformer() const { return transformer_; }
    // Tokens whose keys and values the cache holds, from the start.
    std::size_t cachedLength() const { return cachedTokens_.size(); }

private:
    // Runs tokens into the cache; without `logits` the result is empty and the work that only leads to them is skipped.
    std::span<const float> run(std::span<const TokenId> tokens, bool logits);

    const Transformer& transformer_;
    KvCache cache_;
    Activations activations_;
    std::vector<TokenId> cachedTokens_;
    std::size_t prefillChunk_;
};

}  // namespace velmora::lm
