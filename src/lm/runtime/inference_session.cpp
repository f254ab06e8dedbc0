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

std::span<const float> InferenceSession::run(std::span<const TokenId> tokens, bool logits, GivenEmbeddings given,
                                             std::uint64_t identity) {
    std::span<const float> result;
    if (logits) result = transformer_.forwardBatch(tokens, cache_, activations_, given);
    else transformer_.prefill(tokens, cache_, activations_, given);
    cachedTokens_.insert(cachedTokens_.end(), tokens.begin(), tokens.end());
    cachedSources_.resize(cachedTokens_.size(), 0);
    if (given.count > 0) {
        std::fill_n(cachedSources_.end() - static_cast<std::ptrdiff_t>(tokens.size() - given.first), given.count, identity);
    }
    return result;
}

std::size_t InferenceSession::prefill(std::span<const TokenId> tokens, const std::atomic<bool>& cancelled, std::size_t chunk) {
    if (tokens.size() >= cache_.capacity()) return 0;
    std::size_t shared = 0;
    while (shared < cachedTokens_.size() && shared < tokens.size() && cachedTokens_[shared] == tokens[shared] &&
           cachedSources_[shared] == 0) {
        ++shared;
    }
    cache_.truncate(shared);
    cachedTokens_.resize(shared);
    cachedSources_.resize(shared);
    for (std::size_t i = shared; i < tokens.size();) {
        throwIfCancelled(cancelled);
        const std::size_t end = std::min(i + (chunk > 0 ? chunk : prefillChunk_), tokens.size());
        run(tokens.subspan(i, end - i), false);
        i = end;
    }
    return tokens.size();
}

GenerationResult InferenceSession::generate(std::span<const TokenId> prompt, const Tokenizer& tokenizer,
                                            Sampler& sampler, std::int64_t maxOutputTokens,
                                            const std::atomic<bool>& cancelled,
                                            const std::function<void(std::string_view)>& onChunk,
                                            std::span<const PromptEmbeddings> embedded) {
    if (prompt.empty()) throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "The prompt is empty.");
    if (prompt.size() >= cache_.capacity()) {
        throw LmError(ErrorFamily::conversation, ErrorKind::contextWindowExceeded,
                      "The prompt has " + std::to_string(prompt.size()) + " tokens, more than the context window of " +
                          std::to_string(cache_.capacity()) + " tokens allows.");
    }
    GenerationResult result;
    result.promptTokens = static_cast<std::int64_t>(prompt.size());

    const std::size_t width = transformer_.config().embedding;
    std::vector<std::uint64_t> sources(prompt.size(), 0);
    for (const auto& image : embedded) {
        if (image.count == 0 || image.position + image.count > prompt.size() || image.rows.size() != image.count * width) {
            throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "The image's embeddings do not fit the prompt.");
        }
        std::fill_n(sources.begin() + static_cast<std::ptrdiff_t>(image.position), image.count, image.identity);
    }

    // Keep the cached prefix the prompt shares (tokens and embeddings alike); its last position is run
    // again for fresh logits.
    std::size_t shared = 0;
    while (shared < cachedTokens_.size() && shared < prompt.size() && cachedTokens_[shared] == prompt[shared] &&
           cachedSources_[shared] == sources[shared]) {
        ++shared;
    }
    std::size_t reused = std::min(shared, prompt.size() - 1);
    // Rerunning an image's last row alone would need the rows before it: the whole image runs again.
    for (const auto& image : embedded) {
        if (reused > image.position && reused < image.position + image.count) reused = image.position;
    }
    cache_.truncate(reused);
    cachedTokens_.resize(reused);
    cachedSources_.resize(reused);
    result.reusedTokens = static_cast<std::int64_t>(reused);

    // Chunks never straddle an image's edge, so each holds at most one run of given embeddings; an
    // image seen both ways is one chunk however long.
    std::span<const float> logits;
    for (std::size_t i = reused; i < prompt.size();) {
        throwIfCancelled(cancelled);
        std::size_t end = std::min(i + prefillChunk_, prompt.size());
        GivenEmbeddings given;
        std::uint64_t identity = 0;
        for (const auto& image : embedded) {
            if (image.position > i && image.position < end) end = image.position;
            if (i >= image.position && i < image.position + image.count) {
                end = image.bothWays ? image.position + image.count : std::min(end, image.position + image.count);
                given = {0, end - i, image.rows.data() + (i - image.position) * width, image.bothWays};
                identity = image.identity;
            }
        }
        // Only the last chunk's logits are read.
        logits = run(prompt.subspan(i, end - i), end == prompt.size(), given, identity);
        i = end;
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
