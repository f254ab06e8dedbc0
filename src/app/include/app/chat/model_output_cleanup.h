#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/chat/reply_lenses.h"

// Splits a local model's raw output into its thinking and its answer, cleans the answer,
// and classifies the failures of a private reply. Pure functions.
namespace velmora::app::chat {

struct LocalModelOutputParts {
    std::string answer;                   // may be empty while the model still thinks
    std::optional<std::string> thinking;  // at most 900 characters and "…"
    bool operator==(const LocalModelOutputParts&) const = default;
};

// Byte range [first, second) of a match.
using TextRange = std::pair<std::size_t, std::size_t>;

LocalModelOutputParts separateLocalModelOutput(std::string_view raw);

// The parts of a finished reply. A reply that only thought (a thinking block and no answer
// after it) keeps its thinking and answers with a sentence saying the model gave no answer; one
// whose only "thinking" is a heading the split takes for it ("Analysis:") keeps its whole
// cleaned text as the answer, so it is shown and stored like any other reply.
LocalModelOutputParts finishedLocalModelOutput(std::string_view raw);

// Removes every block of one delimited pair from text and collects the blocks.
void extractDelimitedThinking(std::string& text, std::string_view startToken, std::string_view endToken,
                              std::vector<std::string>& blocks);
// At most one section of one marker pair.
void extractMarkerThinking(std::string& text, std::string_view startMarker, std::string_view endMarker,
                           std::vector<std::string>& blocks);
// The answer marker that starts first at or after the position.
std::optional<TextRange> firstAnswerMarkerRange(std::string_view text, std::size_t after);

// Model text as a view shows it: trimmed, without a leading answer label or trailing tokenizer
// noise, and without what cannot be drawn (bytes that are not UTF-8, U+FFFD, control characters
// but line breaks and tabs). Streamed updates are whole texts so far, so a character cut at the
// end of one is left out until the next brings it whole.
std::string cleanedLocalModelAnswerText(std::string_view text);
std::string removingTrailingTokenizerNoise(std::string_view text);
bool isLikelyTokenizerNoise(std::string_view character);

std::vector<std::string> thinkingHighlights(const std::vector<std::string>& highlights,
                                            const std::optional<LocalPlaygroundReplyLens>& lens);

// The user stopped the reply: the transport's cancellation, or a description naming a cancel.
bool isCancellation(const std::exception& error);
bool isBackendInitializationFailure(std::string_view message);

}  // namespace velmora::app::chat
