#include "app/chat/model_output_cleanup.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>

#include "assistant/prompt_text.h"
#include "assistant/text.h"
#include "app/chat/chat_text.h"
#include "inference/local_gemma_driver_error.h"

namespace velmora::app::chat {

namespace {

using text::findIgnoringCase;
using text::npos;

constexpr std::pair<std::string_view, std::string_view> kDelimitedPairs[] = {
    {"<think>", "</think>"},       {"<thinking>", "</thinking>"}, {"<analysis>", "</analysis>"},
    {"[thinking]", "[/thinking]"}, {"[analysis]", "[/analysis]"},
};
constexpr std::pair<std::string_view, std::string_view> kMarkerPairs[] = {
    {"Thinking:", "Answer:"},  {"Thinking:", "Final:"},  {"Thought:", "Answer:"},  {"Thought:", "Final:"},
    {"Reasoning:", "Answer:"}, {"Reasoning:", "Final:"}, {"Analysis:", "Answer:"}, {"Analysis:", "Final:"},
};
constexpr std::string_view kAnswerMarkers[] = {"Answer:", "Final:"};
constexpr std::string_view kSentenceEnds[] = {".", "?", "!", "\xE2\x80\xA6"};
constexpr std::string_view kBackendStartFailures[] = {
    "could not create a gpu engine", "could not create a cpu engine", "could not create gpu engine",
    "could not create cpu engine",   "failed to start streaming",
};
constexpr std::size_t kThinkingLimit = 900;
constexpr std::string_view kNoAnswerSentence =
    "The model only thought this through and gave no answer. Try asking again, perhaps in other words.";

using assistant::text::isBlank;
using assistant::text::trimmed;

void appendIfNotBlank(std::vector<std::string>& blocks, std::string_view block) {
    if (!isBlank(block)) blocks.emplace_back(block);
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != npos; at = text.find(from, start)) {
        result.append(text.substr(start, at - start));
        result.append(to);
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

bool isNoiseScalar(char32_t c) { return (c >= 0x00C0 && c <= 0x024F) || c == 0xFFFD; }

// What a model emits that cannot be drawn as text goes: bytes that are not UTF-8 (overlong forms,
// surrogates, stray continuation bytes, a character cut at the end of a streamed update, which the
// next update brings whole), the U+FFFD a transport put in their place, and control characters,
// which draw as boxes; only line breaks and tabs carry meaning.
std::string drawableText(std::string_view input) {
    std::string kept;
    kept.reserve(input.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(input.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(input.data(), i, length, c);
        const bool control = (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
        if (c < 0 || control || c == 0xFFFD) continue;
        kept.append(input.data() + start, static_cast<std::size_t>(i - start));
    }
    return kept;
}

}  // namespace

LocalModelOutputParts separateLocalModelOutput(std::string_view raw) {
    std::string working(raw);
    std::vector<std::string> blocks;
    for (const auto& [start, end] : kDelimitedPairs) extractDelimitedThinking(working, start, end, blocks);
    for (const auto& [start, end] : kMarkerPairs) extractMarkerThinking(working, start, end, blocks);

    LocalModelOutputParts parts;
    parts.answer = cleanedLocalModelAnswerText(working);
    std::string joined;
    for (const auto& block : blocks) {
        const auto cleaned = cleanedLocalModelAnswerText(block);
        if (cleaned.empty()) continue;
        if (!joined.empty()) joined += "\n\n";
        joined += cleaned;
    }
    joined = trimmed(joined);
    if (!joined.empty()) parts.thinking = assistant::AssistantPromptBuilder::truncated(joined, kThinkingLimit);
    return parts;
}

LocalModelOutputParts finishedLocalModelOutput(std::string_view raw) {
    auto parts = separateLocalModelOutput(raw);
    if (!parts.answer.empty()) return parts;
    // A thinking block the model opened and never followed with an answer: its thinking goes in
    // its disclosure, and the reply says plainly that there was no answer, never the raw tags.
    const bool thoughtAloud = std::any_of(std::begin(kDelimitedPairs), std::end(kDelimitedPairs),
                                          [&](const auto& pair) { return findIgnoringCase(raw, pair.first) != npos; });
    if (thoughtAloud) {
        parts.answer = std::string(kNoAnswerSentence);
        return parts;
    }
    // A reply under a heading the split takes for thinking ("Analysis:") is the answer.
    auto whole = cleanedLocalModelAnswerText(raw);
    if (!whole.empty()) return {std::move(whole), std::nullopt};
    return parts;
}

void extractDelimitedThinking(std::string& text, std::string_view startToken, std::string_view endToken,
                              std::vector<std::string>& blocks) {
    for (;;) {
        const std::size_t start = findIgnoringCase(text, startToken);
        if (start == npos) return;
        const std::size_t inner = start + startToken.size();
        const std::size_t end = findIgnoringCase(text, endToken, inner);
        if (end != npos) {
            appendIfNotBlank(blocks, std::string_view(text).substr(inner, end - inner));
            text.erase(start, end + endToken.size() - start);
            continue;
        }
        if (const auto marker = firstAnswerMarkerRange(text, inner)) {
            appendIfNotBlank(blocks, std::string_view(text).substr(inner, marker->first - inner));
            text.erase(start, marker->second - start);
        } else {
            appendIfNotBlank(blocks, std::string_view(text).substr(inner));
            text.erase(start);
        }
        return;
    }
}

void extractMarkerThinking(std::string& text, std::string_view startMarker, std::string_view endMarker,
                           std::vector<std::string>& blocks) {
    const std::size_t start = findIgnoringCase(text, startMarker);
    if (start == npos) return;
    const std::size_t inner = start + startMarker.size();
    if (const std::size_t end = findIgnoringCase(text, endMarker, inner); end != npos) {
        appendIfNotBlank(blocks, std::string_view(text).substr(inner, end - inner));
        text.erase(start, end + endMarker.size() - start);
        return;
    }
    if (const auto marker = firstAnswerMarkerRange(text, inner)) {
        appendIfNotBlank(blocks, std::string_view(text).substr(inner, marker->first - inner));
        text.erase(start, marker->second - start);
        return;
    }
    // A label in the middle of a reply is part of the answer.
    if (!isBlank(std::string_view(text).substr(0, start))) return;
    appendIfNotBlank(blocks, std::string_view(text).substr(inner));
    text.erase(start);
}

std::optional<TextRange> firstAnswerMarkerRange(std::string_view text, std::size_t after) {
    std::optional<TextRange> best;
    for (const auto marker : kAnswerMarkers) {
        const std::size_t at = findIgnoringCase(text, marker, after);
        if (at != npos && (!best || at < best->first)) best = TextRange{at, at + marker.size()};
    }
    return best;
}

std::string cleanedLocalModelAnswerText(std::string_view input) {
    std::string text = replacingAll(input, "\r\n", "\n");
    text = drawableText(text);
    text = trimmed(text);
    for (const auto marker : kAnswerMarkers) {
        if (text::startsWithIgnoringCase(text, marker)) {
            text = trimmed(std::string_view(text).substr(marker.size()));
            break;
        }
    }
    return trimmed(removingTrailingTokenizerNoise(text));
}

std::string removingTrailingTokenizerNoise(std::string_view input) {
    if (input.empty()) return std::string(input);
    const auto chars = text::characters(input);
    std::size_t noise = 0;
    std::size_t cut = input.size();
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        if (noise == 0 && text::isWhitespace(*it)) {
            cut = static_cast<std::size_t>(it->data() - input.data());
        } else if (isLikelyTokenizerNoise(*it)) {
            ++noise;
            cut = static_cast<std::size_t>(it->data() - input.data());
        } else {
            break;
        }
    }
    if (noise < 2) return std::string(input);
    auto kept = trimmed(input.substr(0, cut));
    for (const auto end : kSentenceEnds) {
        if (kept.size() >= end.size() && std::string_view(kept).substr(kept.size() - end.size()) == end) return kept;
    }
    return std::string(input);
}

bool isLikelyTokenizerNoise(std::string_view character) { return text::allScalars(character, isNoiseScalar); }

std::vector<std::string> thinkingHighlights(const std::vector<std::string>& highlights,
                                            const std::optional<LocalPlaygroundReplyLens>& lens) {
    if (!lens) return highlights;
    auto list = highlights;
    list.push_back("Lens: " + lens->title);
    return assistant::text::uniqued(list);
}

bool isCancellation(const std::exception& error) {
    if (dynamic_cast<const inference::PrivateInferenceCancelled*>(&error)) return true;
    return assistant::text::lowercased(error.what()).find("cancel") != npos;
}

bool isBackendInitializationFailure(std::string_view message) {
    const auto lowered = assistant::text::lowercased(message);
    for (const auto phrase : kBackendStartFailures) {
        if (lowered.find(phrase) != npos) return true;
    }
    return false;
}

}  // namespace velmora::app::chat
