#include "app/chat/model_output_cleanup.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "inference/local_gemma_driver_error.h"

namespace velmora::app::chat {
namespace {

struct SeparationCase {
    const char* name;
    std::string raw;
    std::string answer;
    std::optional<std::string> thinking;
};

TEST(ModelOutputCleanup, SeparatesThinkingFromTheAnswer) {
    const std::string thousand(1000, 'x');
    const std::string nineHundred(900, 'y');
    const SeparationCase cases[] = {
        {"closed think block", "<think>plan</think>Hello.", "Hello.", "plan"},
        {"tokens in any case", "<THINK>plan</Think>Hello.", "Hello.", "plan"},
        {"unclosed block while streaming", "<think>plan", "", "plan"},
        {"two blocks joined by a blank line", "<think>a</think><think>b</think>Hi.", "Hi.", "a\n\nb"},
        {"unclosed block with an answer marker", "<think>plan Answer: Hi", "Hi", "plan"},
        {"unclosed block after the answer", "Hi. <analysis>x", "Hi.", "x"},
        {"bracketed tokens", "[thinking]step[/thinking] Sure.", "Sure.", "step"},
        {"thinking and answer labels", "Thinking: x\nAnswer: y", "y", "x"},
        {"reasoning and final labels", "Reasoning: x\nFinal: y", "y", "x"},
        {"only a thinking label", "Thinking: x", "", "x"},
        {"a heading taken as thinking", "Analysis: whole reply", "", "whole reply"},
        {"a label inside the answer stays", "Hi. Thinking: x", "Hi. Thinking: x", std::nullopt},
        {"a lone closing token stays", "</think>Hi", "</think>Hi", std::nullopt},
        {"only a leading Answer: goes", "Answer: Final: x", "Final: x", std::nullopt},
        {"Final: in the middle stays", "It is Final: really", "It is Final: really", std::nullopt},
        {"line feeds and replacement characters", "a\r\nb\xEF\xBF\xBD", "a\nb", std::nullopt},
        {"long thinking is cut", "<think>" + thousand + "</think>Ok", "Ok", std::string(900, 'x') + "\xE2\x80\xA6"},
        {"900 characters of thinking stay whole", "<think>" + nineHundred + "</think>Ok", "Ok", nineHundred},
        {"blank thinking is dropped", "<think>  \n</think>Ok", "Ok", std::nullopt},
        {"empty output", "", "", std::nullopt},
        {"white space only", "  \n", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = separateLocalModelOutput(c.raw);
        EXPECT_EQ(parts.answer, c.answer) << c.name;
        EXPECT_EQ(parts.thinking, c.thinking) << c.name;
    }
}

TEST(ModelOutputCleanup, StreamedUpdatesSettleOnTheAnswer) {
    const char* updates[] = {"<think>p", "<think>p</think>He", "<think>p</think>Hello"};
    const char* answers[] = {"", "He", "Hello"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto parts = separateLocalModelOutput(updates[i]);
        EXPECT_EQ(parts.answer, answers[i]);
        EXPECT_EQ(parts.thinking, "p");
    }
}

// A finished reply that only thought says so and keeps the thinking for its disclosure; one
// under a heading the split takes for thinking keeps its whole text.
TEST(ModelOutputCleanup, AFinishedReplyWithoutAnAnswerSaysSoOrKeepsItsWholeText) {
    const std::string noAnswer =
        "The model only thought this through and gave no answer. Try asking again, perhaps in other words.";
    const SeparationCase cases[] = {
        {"heading reply", "Analysis: the whole reply", "Analysis: the whole reply", std::nullopt},
        {"thinking only", "<think>just thoughts</think>", noAnswer, "just thoughts"},
        {"thinking never closed", "<THINKING>still going", noAnswer, "still going"},
        {"blank thinking", "<think> \n</think>", noAnswer, std::nullopt},
        {"thinking, then a heading", "<think>a</think>Analysis: b", noAnswer, "a\n\nb"},
        {"normal reply unchanged", "<think>p</think>Hello", "Hello", "p"},
        {"nothing at all", "  ", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = finishedLocalModelOutput(c.raw);
        EXPECT_EQ(parts.answer, c.answer) << c.name;
        EXPECT_EQ(parts.thinking, c.thinking) << c.name;
    }
}

TEST(ModelOutputCleanup, TrailingTokenizerNoise) {
    const struct {
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"Done.\xC3\x83\xC3\x82", "Done."},              // two noise characters after a sentence
        {"Done.\xC3\x83\xC3\x82  ", "Done."},            // spaces after the noise
        {"Done\xC3\x83\xC3\x82", "Done\xC3\x83\xC3\x82"},  // no sentence end: kept
        {"Done.\xC3\x83", "Done.\xC3\x83"},              // a single noise character stays
        {"caf\xC3\xA9", "caf\xC3\xA9"},                  // an accented word is a word
        {"Why?\xC8\x80\xC8\x81\xC8\x82", "Why?"},
        {"\xC3\x83\xC3\x82", "\xC3\x83\xC3\x82"},        // nothing before the noise
    };
    for (const auto& c : cases) EXPECT_EQ(cleanedLocalModelAnswerText(c.text), c.cleaned) << c.text;
    EXPECT_TRUE(isLikelyTokenizerNoise("\xC3\x80"));
    EXPECT_TRUE(isLikelyTokenizerNoise("\xC9\x8F"));   // U+024F
    EXPECT_FALSE(isLikelyTokenizerNoise("\xC9\x90"));  // U+0250
    EXPECT_FALSE(isLikelyTokenizerNoise("a"));
}

TEST(ModelOutputCleanup, HostileInputsNeverThrowAndKeepTheText) {
    const std::string inputs[] = {
        "<think><think><think>",
        "</think></think>answer",
        "Answer:",
        "Thinking:Answer:Final:",
        std::string("\xFF\xFE broken bytes \xC3"),
        "<think>" + std::string(5000, '<') + "Answer: ok",
        "<|im_start|>assistant\nHello<|im_end|>",
    };
    for (const auto& input : inputs) {
        LocalModelOutputParts finished;
        EXPECT_NO_THROW(finished = finishedLocalModelOutput(input)) << input;
        // Whatever the shape, a finished reply with visible text keeps some of it.
        if (input != "Answer:") {
            EXPECT_FALSE(finished.answer.empty()) << input;
        }
    }
    EXPECT_EQ(separateLocalModelOutput("<think>" + std::string(5000, '<') + "Answer: ok").answer, "ok");
}

TEST(ModelOutputCleanup, HighlightsAddTheLensOnce) {
    const LocalPlaygroundReplyLens tender = LocalPlaygroundReplyLens::defaults().front();
    const std::vector<std::string> doubled{"a", "a"};
    EXPECT_EQ(thinkingHighlights(doubled, std::nullopt), doubled);
    EXPECT_EQ(thinkingHighlights(doubled, tender), (std::vector<std::string>{"a", "Lens: Tender"}));
    EXPECT_EQ(thinkingHighlights({"Lens: Tender", "b"}, tender), (std::vector<std::string>{"Lens: Tender", "b"}));
}

TEST(ModelOutputCleanup, ControlCharactersAreDroppedButLineBreaksAndTabsStay) {
    const struct {
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"Hi\x01 there\x1B[0m", "Hi there[0m"},                  // C0 controls
        {"bell\x07 and\x7F delete", "bell and delete"},           // BEL and DEL
        {"one\ntwo\tthree", "one\ntwo\tthree"},                   // newline and tab kept
        {"lone\rreturn", "lonereturn"},                             // a carriage return alone
        {"C1\xC2\x85 next\xC2\x9F line", "C1 next line"},         // C1 controls (NEL, APC)
        {"caf\xC3\xA9 \xC2\xA0non-breaking", "caf\xC3\xA9 \xC2\xA0non-breaking"},  // U+00A0 is text
        {"\x02<think>p\x03</think>Hello\x04", "Hello"},
    };
    for (const auto& c : cases) EXPECT_EQ(separateLocalModelOutput(c.text).answer, c.cleaned) << c.text;
    EXPECT_EQ(separateLocalModelOutput("<think>a\x01" "b</think>ok").thinking, "ab");
}

TEST(ModelOutputCleanup, BytesThatAreNotUTF8AreDropped) {
    const struct {
        const char* name;
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"valid multibyte", "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x92\x9C", "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x92\x9C"},
        {"truncated at the end", "Hello \xF0\x9F\x92", "Hello"},
        {"lead byte alone at the end", "ok\xC3", "ok"},
        {"invalid in the middle", "a\xFF" "b\xFE" "c", "abc"},
        {"stray continuation bytes", "a\x80\xBF" "b", "ab"},
        {"lead byte without its continuation", "a\xC3" "b", "ab"},
        {"overlong encodings", "a\xC0\xAF" "b\xE0\x80\xAF" "c", "abc"},
        {"surrogate", "a\xED\xA0\x80" "b", "ab"},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80" "b", "ab"},
        {"replacement characters a transport put in", "a\xEF\xBF\xBD" "b", "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanedLocalModelAnswerText(c.text), c.cleaned) << c.name;
        EXPECT_EQ(finishedLocalModelOutput("<think>" + c.text + "</think>" + c.text).thinking.value_or(""), c.cleaned)
            << c.name;
    }
}

// Each update is the whole text so far: a character cut between two chunks is left out until the
// update that completes it, never shown as replacement characters.
TEST(ModelOutputCleanup, ACharacterSplitBetweenStreamedChunksWaitsUntilWhole) {
    const std::string chunks[] = {"Gr", "\xC3", "\xBC\xC3\x9F" "e \xE2\x80", "\xA6 \xF0\x9F", "\x92\x9C"};
    const std::string shown[] = {"Gr", "Gr", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\xA6",
                                 "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\xA6 \xF0\x9F\x92\x9C"};
    std::string sofar;
    for (std::size_t i = 0; i < std::size(chunks); ++i) {
        sofar += chunks[i];
        EXPECT_EQ(separateLocalModelOutput(sofar).answer, shown[i]) << i;
    }
    EXPECT_EQ(finishedLocalModelOutput(sofar).answer, shown[std::size(shown) - 1]);
}

TEST(ModelOutputCleanup, ClassifiesFailures) {
    EXPECT_TRUE(isCancellation(inference::PrivateInferenceCancelled()));
    EXPECT_TRUE(isCancellation(std::runtime_error("Request CANCELLED by peer")));
    EXPECT_TRUE(isCancellation(std::runtime_error("uncancellable")));
    EXPECT_FALSE(isCancellation(inference::LocalGemmaDriverError::requestTimedOut()));

    EXPECT_TRUE(isBackendInitializationFailure("Failed to start streaming"));
    EXPECT_TRUE(isBackendInitializationFailure("could not create a GPU engine: no device"));
    EXPECT_FALSE(isBackendInitializationFailure("engine broke"));
}

}  // namespace
}  // namespace velmora::app::chat
