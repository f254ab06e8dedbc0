#include <gtest/gtest.h>

#include <cstdio>

#include "../../src/lm/tokenizer/pre_tokenizer.h"
#include "lm/error.h"
#include "lm/tokenizer.h"
#include "tokenizer_test_vocabularies.h"

namespace velmora::lm {
namespace {

using testing::byteLevel;
using testing::bytePairVocabulary;
using testing::idOf;
using testing::textsOf;

std::vector<std::string> mapped(const std::vector<std::string>& texts) {
    std::vector<std::string> result;
    for (const auto& text : texts) result.push_back(byteLevel(text));
    return result;
}

TEST(PreTokenizer, SplitsByTheExpressionTheFileNames) {
    struct Case {
        std::string pre;
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::string sample = "Hello world's 12345 !!\n\nok";
    const std::vector<Case> cases = {
        {"", sample, {"Hello", " world", "'s", " 12345", " !!", "\n", "\n", "ok"}},
        {"gpt-2", "WE'RE(here)", {"WE", "'", "RE", "(", "here", ")"}},
        {"llama-bpe", sample, {"Hello", " world", "'s", " ", "123", "45", " !!\n\n", "ok"}},
        {"llama-bpe", "WE'RE(here)", {"WE", "'RE", "(here", ")"}},
        {"qwen2", sample, {"Hello", " world", "'s", " ", "1", "2", "3", "4", "5", " !!\n\n", "ok"}},
        // GPT-4o's (Phi-4 Mini): contractions stay on their word in any case, capitals start words.
        {"gpt-4o", sample, {"Hello", " world's", " ", "123", "45", " !!\n\n", "ok"}},
        {"gpt-4o", "WE'RE(here)", {"WE'RE", "(here", ")"}},
        {"gpt-4o", "HelloWorld ÉtéJSONData", {"Hello", "World", " Été", "JSONData"}},
        {"", "Привет мир 你好 مرحبا 😀!", {"Привет", " мир", " 你好", " مرحبا", " 😀!"}},
        {"llama-bpe", "Café\tx  y", {"Café", "\tx", " ", " y"}},
        // White space is Unicode's: a vertical tab counts.
        {"", "a \vb", {"a", " ", "\v", "b"}},
        // Bytes that are not UTF-8 stay in the text.
        {"", "a\xFF" "b", {"a", "\xFF", "b"}},
    };
    for (const auto& c : cases) {
        const PreTokenizer pre(c.pre);
        const auto pieces = pre.split(c.text);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.pre << ": " << c.text;
    }
}

// A file naming a split this runtime does not know would tokenise every text differently from its
// training: it is refused rather than run with another split.
TEST(PreTokenizer, UnknownNameIsRefused) {
    try {
        const PreTokenizer pre("some-future-model");
        FAIL() << "accepted";
    } catch (const LmError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::unsupported);
        EXPECT_NE(std::string(error.what()).find("some-future-model"), std::string::npos);
    }
}

TEST(BytePairTokenizer, MergesByRank) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> merges;
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{{"b", "c"}, {"a", "b"}, {"c", "d"}}, "abcd", {"a", "bc", "d"}},
        {{{"a", "b"}, {"c", "d"}, {"b", "c"}}, "abcd", {"ab", "cd"}},
        {{{" ", "h"}, {"e", "l"}, {" h", "el"}, {"l", "o"}, {" hel", "lo"}}, "x hello", {"x", " hello"}},
        // Merges never cross pre-tokenizer pieces.
        {{{"a", " "}, {"a ", "b"}}, "a b", {"a", " ", "b"}},
        // Multi-byte characters merge from their bytes.
        {{{"\xC3", "\xA9"}, {"caf", "é"}, {"c", "a"}, {"ca", "f"}}, "café", {"café"}},
    };
    for (const auto& c : cases) {
        const Vocabulary v = bytePairVocabulary(c.merges);
        EXPECT_EQ(textsOf(v, Tokenizer(v).encode(c.text, false)), mapped(c.expected)) << c.text;
    }
}

TEST(BytePairTokenizer, Llama3KeepsWholePiecesFoundInTheVocabulary) {
    Vocabulary v = bytePairVocabulary({{"h", "e"}});
    v.tokens.push_back(byteLevel("hello"));
    v.types.push_back(TokenType::normal);
    v.pre = "llama-bpe";
    EXPECT_EQ(textsOf(v, Tokenizer(v).encode("hello", false)), mapped({"hello"}));
    v.pre = "qwen2";
    EXPECT_EQ(textsOf(v, Tokenizer(v).encode("hello", false)), mapped({"he", "l", "l", "o"}));
}

Vocabulary llama3Like() {
    Vocabulary v = bytePairVocabulary({{"a", "b"}, {" ", "a"}},
                                      {{"<|begin_of_text|>", TokenType::control},
                                       {"<|start_header_id|>", TokenType::control},
                                       {"<|end_header_id|>", TokenType::control},
                                       {"<|eot_id|>", TokenType::control},
                                       {"<tool_call>", TokenType::userDefined}},
                                      "llama-bpe");
    v.bos = idOf(v, "<|begin_of_text|>");
    v.eos = idOf(v, "<|eot_id|>");
    return v;
}

TEST(BytePairTokenizer, SpecialTokensOnlyWhereParsed) {
    const Vocabulary v = llama3Like();
    const Tokenizer tokenizer(v);
    struct Case {
        std::string text;
        bool parseSpecial;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"<|start_header_id|>ab<|end_header_id|>", true,
         {"<|start_header_id|>", byteLevel("ab"), "<|end_header_id|>"}},
        {"<tool_call>ab", false, {"<tool_call>", byteLevel("ab")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textsOf(v, tokenizer.encode(c.text, c.parseSpecial)), c.expected) << c.text;
    }
    for (const std::string text : {"<|eot_id|>", "ab<|begin_of_text|> a"}) {
        const auto ids = tokenizer.encode(text, false);
        for (TokenId id : ids) EXPECT_FALSE(tokenizer.isControl(id)) << text;
        EXPECT_EQ(tokenizer.decode(ids), text);
    }
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<tool_call>")), "<tool_call>");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, byteLevel(" a"))), " a");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<|eot_id|>")), "");
    EXPECT_TRUE(tokenizer.isEndOfGeneration(idOf(v, "<|eot_id|>")));
    EXPECT_FALSE(tokenizer.isEndOfGeneration(idOf(v, "<|end_header_id|>")));
    EXPECT_TRUE(tokenizer.addsBos());
}

TEST(BytePairTokenizer, DecodingReturnsTheTextInEveryScript) {
    const std::vector<std::string> texts = {
        "Café crème brûlée à l'œuvre", "Привет, мир", "你好，世界。日本語のテキスト", "مرحبا بالعالم",
        "emoji 😀👍🏽 and 👨‍👩‍👧", " leading and  double spaces ", "lines\r\nand\ttabs\n\n", "ab a 123456",
    };
    for (const std::string pre : {"", "llama-bpe", "qwen2"}) {
        Vocabulary v = llama3Like();
        v.pre = pre;
        const Tokenizer tokenizer(v);
        for (const auto& text : texts) {
            EXPECT_EQ(tokenizer.decode(tokenizer.encode(text, false)), text) << text << " pre " << pre;
        }
    }
}

TEST(BytePairTokenizer, BosAndBrokenMerges) {
    Vocabulary v = bytePairVocabulary({{"a", "b"}});
    v.bos = 0;
    EXPECT_FALSE(Tokenizer(v).addsBos());   // GPT-2 style files add none unless they say so
    v.addBos = true;
    EXPECT_TRUE(Tokenizer(v).addsBos());
    for (const std::string merge : {"ab", "a ", ""}) {
        Vocabulary broken = v;
        broken.merges.push_back(merge);
        try {
            Tokenizer tokenizer(broken);
            ADD_FAILURE() << merge;
        } catch (const LmError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::malformed) << merge;
        }
    }
}

// Gemma 4's tokenizer: spaces become U+2581 and merge with the word after them, merges run over raw
// characters with no pre-split but at line breaks, a run of line breaks that is a token stays whole,
// and characters without a token fall back to their <0xXX> bytes.
TEST(Gemma4Tokenizer, MergesRawTextWithMarkedSpaces) {
    Vocabulary v;
    v.model = "gemma4";
    v.tokens = {"<pad>", "<eos>", "<bos>"};
    v.types = {TokenType::control, TokenType::control, TokenType::control};
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        v.tokens.push_back(text);
        v.types.push_back(TokenType::byte);
    }
    const std::string space = "\xE2\x96\x81";
    for (const std::string& piece : {space, std::string("h"), std::string("e"), std::string("l"), std::string("o"),
                                    std::string("w"), std::string("i"), std::string("\n"), std::string("\n\n"),
                                    std::string("he"), std::string("hel"), std::string("hell"), std::string("hello"),
                                    space + "w", space + "wo", "o" + space}) {
        v.tokens.push_back(piece);
        v.types.push_back(TokenType::normal);
    }
    v.merges = {"h e", "he l", "hel l", "hell o", space + " w", space + "w o", "o " + space};
    v.bos = 2;
    const Tokenizer tokenizer(v);
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"hello wo", {"hello", space + "wo"}},
        // "o▁" ranks below "▁w": the space joins the word after it.
        {"wo wo", {"w", "o", space + "wo"}},
        {"hi\n\nhe\n\n\n", {"h", "i", "\n\n", "he", "\n", "\n", "\n"}},
        {"h\xC3\xA9", {"h", "<0xC3>", "<0xA9>"}},
        {"<eos>", {"<0x3C>", "e", "o", "<0x73>", "<0x3E>"}},   // markers in plain text are plain text
    };
    for (const auto& c : cases) {
        const auto ids = tokenizer.encode(c.text, false);
        EXPECT_EQ(testing::textsOf(v, ids), c.tokens) << c.text;
        EXPECT_EQ(tokenizer.decode(ids), c.text);
    }
    EXPECT_TRUE(tokenizer.addsBos());
    EXPECT_EQ(tokenizer.encode("<eos>", true), std::vector<TokenId>{1});
}

}  // namespace
}  // namespace velmora::lm
