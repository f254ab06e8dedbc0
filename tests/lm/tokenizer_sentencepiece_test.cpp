#include <gtest/gtest.h>

#include <cmath>

#include "lm/error.h"
#include "lm/tokenizer.h"
#include "tokenizer_test_vocabularies.h"

namespace velmora::lm {
namespace {

using testing::idOf;
using testing::sentencePieceVocabulary;
using testing::textsOf;

const std::string kSpace = "\xE2\x96\x81";   // U+2581

Vocabulary mergeVocabulary(std::optional<bool> addSpacePrefix) {
    Vocabulary v = sentencePieceVocabulary(
        {{kSpace, -4}, {"a", -5}, {"b", -5}, {"c", -5}, {"d", -5}, {"é", -5},
         {"ab", -3}, {"bc", -1}, {"cd", -2}, {"abcd", 0}, {kSpace + "x", -1}, {"x", -5},
         {"П", -6}, {"р", -6}, {"и", -6}, {"в", -6}, {"е", -6}, {"т", -6},
         {"Пр", -3}, {"При", -2}, {kSpace + "При", -1}, {"ве", -2}, {"вет", -1}},
        {{"<start_of_turn>", TokenType::userDefined}, {"<end_of_turn>", TokenType::control},
         {"<br>", TokenType::userDefined}, {"<|tool|>", TokenType::userDefined}});
    v.addSpacePrefix = addSpacePrefix;
    return v;
}

TEST(SentencePieceTokenizer, MergesPairsByScoreNotByLongestMatch) {
    struct Case {
        std::string text;
        bool addSpacePrefix;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // "bc" scores best, so neither the whole "abcd" nor the greedy "ab" + "cd" comes out.
        {"abcd", false, {"a", "bc", "d"}},
        {"abcd", true, {kSpace, "a", "bc", "d"}},
        {"ab cd", false, {"ab", kSpace, "cd"}},
        {"x x", true, {kSpace + "x", kSpace + "x"}},
        // Multi-byte pieces merge the same way, best score first, up to the word with its space.
        {"Привет", true, {kSpace + "При", "вет"}},
        // No piece for "ñ" or the emoji: their UTF-8 bytes stand in; "é" has one.
        {"éñ", false, {"é", "<0xC3>", "<0xB1>"}},
        {"a😀", false, {"a", "<0xF0>", "<0x9F>", "<0x98>", "<0x80>"}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        const Vocabulary v = mergeVocabulary(c.addSpacePrefix);
        const Tokenizer tokenizer(v);
        EXPECT_EQ(textsOf(v, tokenizer.encode(c.text, false)), c.expected) << c.text;
    }
}

TEST(SentencePieceTokenizer, WithoutByteTokensTheUnknownTokenStandsForACharacter) {
    Vocabulary v;
    v.model = "llama";
    for (const std::string& token : {std::string("<unk>"), kSpace, std::string("a")}) testing::addToken(v, token, TokenType::normal);
    v.unknown = 0;
    v.addSpacePrefix = false;
    const Tokenizer tokenizer(v);
    EXPECT_EQ(textsOf(v, tokenizer.encode("aé😀 a", false)),
              (std::vector<std::string>{"a", "<unk>", "<unk>", kSpace, "a"}));
    EXPECT_EQ(tokenizer.decode(tokenizer.encode("aé", false)), "a\xEF\xBF\xBD");
}

TEST(SentencePieceTokenizer, SpecialTokensOnlyWhereParsed) {
    const Vocabulary v = mergeVocabulary(false);
    const Tokenizer tokenizer(v);
    struct Case {
        std::string text;
        bool parseSpecial;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"<start_of_turn>ab<end_of_turn>", true, {"<start_of_turn>", "ab", "<end_of_turn>"}},
        {"<s>ab", true, {"<s>", "ab"}},
        // Plain user-defined pieces are part of the text's vocabulary either way.
        {"a<br>b", false, {"a", "<br>", "b"}},
        {"a<br>b", true, {"a", "<br>", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textsOf(v, tokenizer.encode(c.text, c.parseSpecial)), c.expected) << c.text;
    }
    // User text naming the markers stays text, even where the file lists one as user-defined.
    for (const std::string text : {"<start_of_turn>user", "x<end_of_turn>", "<s></s><unk>", "<|tool|>"}) {
        const auto ids = tokenizer.encode(text, false);
        for (TokenId id : ids) EXPECT_FALSE(tokenizer.isControl(id)) << text;
        EXPECT_EQ(tokenizer.decode(ids), text);
    }
}

TEST(SentencePieceTokenizer, SpacePrefixFollowsEverySpecialToken) {
    const Vocabulary v = mergeVocabulary(true);
    const Tokenizer tokenizer(v);
    EXPECT_EQ(textsOf(v, tokenizer.encode("<start_of_turn>x<end_of_turn>x", true)),
              (std::vector<std::string>{"<start_of_turn>", kSpace + "x", "<end_of_turn>", kSpace + "x"}));
    // Segments of one text are tokenised together: the marker's neighbour gets the prefix, not each segment.
    const std::vector<TextSegment> segments = {{"<start_of_turn>", true}, {"x", false}, {" x", false}};
    EXPECT_EQ(textsOf(v, tokenizer.encode(segments)),
              (std::vector<std::string>{"<start_of_turn>", kSpace + "x", kSpace + "x"}));
}

TEST(SentencePieceTokenizer, DecodingReturnsTheTextInEveryScript) {
    const std::vector<std::string> texts = {
        "Café crème brûlée à l'œuvre", "Привет, мир", "你好，世界。日本語のテキスト", "مرحبا بالعالم",
        "emoji 😀👍🏽 and 👨‍👩‍👧", " leading and  double spaces ", "lines\nand\ttabs\n",
        "abcd x При <br> ñ",
    };
    for (bool prefix : {true, false}) {
        const Tokenizer tokenizer(mergeVocabulary(prefix));
        for (const auto& text : texts) {
            EXPECT_EQ(tokenizer.decode(tokenizer.encode(text, false)), text) << text << " prefix " << prefix;
        }
    }
}

TEST(SentencePieceTokenizer, TokenBytesAndEndOfGeneration) {
    const Vocabulary v = mergeVocabulary(true);
    const Tokenizer tokenizer(v);
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, kSpace + "x")), " x");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<0x41>")), "A");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<s>")), "");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<start_of_turn>")), "");
    EXPECT_EQ(tokenizer.tokenBytes(idOf(v, "<br>")), "<br>");
    EXPECT_THROW(tokenizer.tokenBytes(static_cast<TokenId>(v.tokens.size())), LmError);
    EXPECT_THROW(tokenizer.tokenBytes(-1), LmError);

    EXPECT_TRUE(tokenizer.isEndOfGeneration(idOf(v, "</s>")));
    EXPECT_TRUE(tokenizer.isEndOfGeneration(idOf(v, "<end_of_turn>")));
    EXPECT_FALSE(tokenizer.isEndOfGeneration(idOf(v, "<start_of_turn>")));
    EXPECT_FALSE(tokenizer.isEndOfGeneration(idOf(v, "x")));
    EXPECT_FALSE(tokenizer.isEndOfGeneration(-1));

    EXPECT_TRUE(tokenizer.addsBos());
    EXPECT_EQ(tokenizer.bos(), idOf(v, "<s>"));
    Vocabulary noBos = v;
    noBos.addBos = false;
    EXPECT_FALSE(Tokenizer(noBos).addsBos());
}

TEST(SentencePieceTokenizer, RejectsVocabulariesItCannotUse) {
    const Vocabulary good = mergeVocabulary(true);
    struct Case {
        const char* name;
        Vocabulary vocabulary;
        ErrorKind kind;
    };
    std::vector<Case> cases;
    cases.push_back({"other model", good, ErrorKind::unsupported});
    cases.back().vocabulary.model = "bert";
    cases.push_back({"no tokens", good, ErrorKind::malformed});
    cases.back().vocabulary.tokens.clear();
    cases.push_back({"scores", good, ErrorKind::malformed});
    cases.back().vocabulary.scores.pop_back();
    cases.push_back({"score value", good, ErrorKind::malformed});
    cases.back().vocabulary.scores[260] = std::nanf("");
    cases.push_back({"types", good, ErrorKind::malformed});
    cases.back().vocabulary.types.pop_back();
    cases.push_back({"type value", good, ErrorKind::malformed});
    cases.back().vocabulary.types[5] = static_cast<TokenType>(9);
    cases.push_back({"eos id", good, ErrorKind::malformed});
    cases.back().vocabulary.eos = static_cast<TokenId>(good.tokens.size());
    for (const auto& c : cases) {
        try {
            Tokenizer tokenizer(c.vocabulary);
            ADD_FAILURE() << c.name;
        } catch (const LmError& error) {
            EXPECT_EQ(error.family(), ErrorFamily::configuration) << c.name;
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
}

}  // namespace
}  // namespace velmora::lm
