#include "lm/inference_session.h"

#include <algorithm>

#include "lm/error.h"

namespace velmora::lm {

namespace {

void throwIfCancelled(const std::atomic<bool>& cancelled) {
    if (cancelled.load(std::memory_order_acquire)) {
        throw LmError(ErrorFamily::conversation, ErrorKind::cancelled, "The generation was cancelled.");
    }
}

}  // namespace

InferenceSession::InferenceSession(const Transformer& transformer, std::size_t capacity, std::size_t prefillChunk)
    : transformer_(transformer), cache_(transformer.config(), capacity),
      activations_(transformer.config(), capacity, transformer.threads()),
      prefillChunk_(std::max<std::size_t>(prefillChunk, 1)) {}

std::span<const float> InferenceSession::run(std::span<const TokenId> tokens, bool logits) {
    std::span<const float> result;
    if (logits) result = transformer_.forwardBatch(tokens, cache_, activations_);
    else transformer_.prefill(tokens, cache_, activations_);
    cachedTokens_.insert(cachedTokens_.end(), tokens.begin(), tokens.end());
    return result;
}

GenerationResult InferenceSession::generate(std::span<const TokenId> prompt, const Tokenizer& tokenizer,
                                            Sampler& sampler, std::int64_t maxOutputTokens,
                                            const std::atomic<bool>& cancelled,
                                            const std::function<void(std::string_view)>& onChunk) {
    if (prompt.empty()) throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "The prompt is empty.");
    if (prompt.size() >= cache_.capacity()) {
        throw LmError(ErrorFamily::conversation, ErrorKind::contextWindowExceeded,
                      "The prompt has " + std::to_string(prompt.size()) + " tokens, more than the context window of " +
                          std::to_string(cache_.capacity()) + " tokens allows.");
    }
    GenerationResult result;
    result.promptTokens = static_cast<std::int64_t>(prompt.size());

    // Keep the cached prefix the prompt shares; its last token is run again for fresh logits.
    const auto mismatch = std::mismatch(cachedTokens_.begin(), cachedTokens_.end(), prompt.begin(), prompt.end());
    const std::size_t reused = std::min(static_cast<std::size_t>(mismatch.first - cachedTokens_.begin()), prompt.size() - 1);
    cache_.truncate(reused);
    cachedTokens_.resize(reused);
    result.reusedTokens = static_cast<std::int64_t>(reused);

    std::span<const float> logits;
    for (std::size_t i = reused; i < prompt.size(); i += prefillChunk_) {
        throwIfCancelled(cancelled);
        const auto chunk = prompt.subspan(i, std::min(prefillChunk_, prompt.size() - i));
        // Only the last chunk's logits are read.
        logits = run(chunk, i + chunk.size() == prompt.size());
    }

    StreamingDetokenizer detokenizer(tokenizer);
    auto emit = [&](const std::string& chunk) {
        if (chunk.empty()) return;
        result.text += chunk;
        if (onChunk) onChunk(chunk);
    };
    while (result.outputTokens < maxOutputTokens) {
        throwIfCancelled(cancelled);
        // Files may pad the embeddings beyond the vocabulary; those rows are never sampled.
        const TokenId token = sampler.sample(logits.first(std::min(logits.size(), tokenizer.size())));
        if (tokenizer.isEndOfGeneration(token)) break;
        ++result.outputTokens;
        result.outputIds.push_back(token);
        emit(detokenizer.push(token));
        if (result.outputTokens == maxOutputTokens || cache_.length() >= cache_.capacity()) break;
        throwIfCancelled(cancelled);
        logits = run(std::span(&token, 1), true);
    }
    emit(detokenizer.flush());
    return result;
}

}  // namespace velmora::lm
