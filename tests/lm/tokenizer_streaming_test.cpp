#include <gtest/gtest.h>

#include "lm/tokenizer.h"
#include "tokenizer_test_vocabularies.h"

namespace velmora::lm {
namespace {

using testing::idOf;

const std::string kReplacement = "\xEF\xBF\xBD";

Vocabulary streamingVocabulary() {
    return testing::sentencePieceVocabulary({{"\xE2\x96\x81x", -1}, {"x", -2}, {"é", -2}});
}

std::vector<TokenId> byteTokens(const Vocabulary& v, const std::string& bytes) {
    std::vector<TokenId> ids;
    for (char byte : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", static_cast<unsigned char>(byte));
        ids.push_back(idOf(v, text));
    }
    return ids;
}

// Every chunk is whole UTF-8: a lead byte is followed by all its continuation bytes.
bool wholeUtf8(const std::string& chunk) {
    for (std::size_t i = 0; i < chunk.size();) {
        const auto lead = static_cast<unsigned char>(chunk[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > chunk.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(chunk[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(StreamingDetokenizer, HoldsBytesUntilTheCharacterIsComplete) {
    const Vocabulary v = streamingVocabulary();
    const Tokenizer tokenizer(v);
    struct Case {
        const char* name;
        std::string bytes;                 // fed one <0xXX> token per byte
        std::vector<std::string> chunks;   // what each push returns
        std::string flushed;
    };
    const std::vector<Case> cases = {
        {"emoji over four tokens", "\xF0\x9F\x98\x80", {"", "", "", "😀"}, ""},
        {"accent then ascii", "\xC3\xA9" "a", {"", "é", "a"}, ""},
        {"cut short at the end", "a\xE4\xBD", {"a", "", ""}, kReplacement},
        {"broken sequence", "\xF0\x9F" "a", {"", "", kReplacement + "a"}, ""},
        {"stray bytes", "\xFF\x80", {kReplacement, kReplacement}, ""},
        {"surrogate", "\xED\xA0\x80", {"", kReplacement + kReplacement, kReplacement}, ""},
    };
    for (const auto& c : cases) {
        StreamingDetokenizer detokenizer(tokenizer);
        std::vector<std::string> chunks;
        for (TokenId id : byteTokens(v, c.bytes)) chunks.push_back(detokenizer.push(id));
        EXPECT_EQ(chunks, c.chunks) << c.name;
        EXPECT_EQ(detokenizer.flush(), c.flushed) << c.name;
    }
}

TEST(StreamingDetokenizer, ChunksJoinToTheTextAndNeverSplitACharacter) {
    const Vocabulary v = streamingVocabulary();
    const Tokenizer tokenizer(v);
    const std::string text = "x é Привет 你好 مرحبا 😀👍🏽 x";
    StreamingDetokenizer detokenizer(tokenizer);
    std::string joined;
    for (TokenId id : tokenizer.encode(text, false)) {
        const std::string chunk = detokenizer.push(id);
        EXPECT_TRUE(wholeUtf8(chunk)) << chunk;
        joined += chunk;
    }
    joined += detokenizer.flush();
    // Streamed continuation text keeps the encoder's leading space; only decode drops it.
    EXPECT_EQ(joined, " " + text);
    EXPECT_EQ(tokenizer.decode(tokenizer.encode(text, false)), text);
}

TEST(StreamingDetokenizer, ControlTokensAddNothing) {
    const Vocabulary v = streamingVocabulary();
    const Tokenizer tokenizer(v);
    StreamingDetokenizer detokenizer(tokenizer);
    EXPECT_EQ(detokenizer.push(idOf(v, "<0xC3>")), "");
    EXPECT_EQ(detokenizer.push(idOf(v, "</s>")), "");
    EXPECT_EQ(detokenizer.push(idOf(v, "<0xA9>")), "é");
    EXPECT_EQ(detokenizer.push(idOf(v, "\xE2\x96\x81x")), " x");
}

}  // namespace
}  // namespace velmora::lm
