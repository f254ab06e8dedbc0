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

// A run of prompt positions whose input is given embeddings (an image's), not the tokens there.
struct PromptEmbeddings {
    std::size_t position = 0;      // the run's first prompt position
    std::size_t count = 0;
    std::span<const float> rows;   // count x the model's embedding width
    // Runs with one identity hold the same rows, so a later prompt may reuse their cached keys and values.
    std::uint64_t identity = 0;
    // The rows see each other both ways (GivenEmbeddings::bothWays): they run as one chunk of their own.
    bool bothWays = false;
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
                              const std::function<void(std::string_view)>& onChunk,
                              std::span<const PromptEmbeddings> embedded = {});

    // Runs the tokens into the cache without sampling, keeping the cached prefix they share; nothing for
    // tokens that would fill the cache. Cancellation is checked between chunks:
    // LmError(conversation, cancelled), the chunks that ran staying cached. Returns the tokens held of them.
    // `chunk` tokens run at a time (0: the session's own).
    std::size_t prefill(std::span<const TokenId> tokens, const std::atomic<bool>& cancelled, std::size_t chunk = 0);

    std::size_t capacity() const { return cache_.capacity(); }
    const Transformer& transformer() const { return transformer_; }
    // Tokens whose keys and values the cache holds, from the start.
    std::size_t cachedLength() const { return cachedTokens_.size(); }

private:
    // Runs tokens into the cache (`given`: rows of them that come as embeddings, with their identity);
    // without `logits` the result is empty and the work that only leads to them is skipped.
    std::span<const float> run(std::span<const TokenId> tokens, bool logits, GivenEmbeddings given = {},
                               std::uint64_t identity = 0);

    const Transformer& transformer_;
    KvCache cache_;
    Activations activations_;
    std::vector<TokenId> cachedTokens_;
    std::vector<std::uint64_t> cachedSources_;   // per cached position: 0 for a token, else its embeddings' identity
    std::size_t prefillChunk_;
};

}  // namespace velmora::lm
