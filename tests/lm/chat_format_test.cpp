#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "lm/chat_format.h"
#include "lm/tokenizer.h"
#include "tokenizer_test_vocabularies.h"

namespace velmora::lm {
namespace {

using testing::bytePairVocabulary;
using testing::idOf;
using testing::sentencePieceVocabulary;

Vocabulary gemmaVocabulary() {
    // Gemma files list the turn markers as user-defined pieces and add no space prefix.
    Vocabulary v = sentencePieceVocabulary({{"\xE2\x96\x81", -1}, {"Hi", -1}},
                                           {{"<start_of_turn>", TokenType::userDefined},
                                            {"<end_of_turn>", TokenType::userDefined}});
    v.addSpacePrefix = false;
    return v;
}

Vocabulary chatmlVocabulary() {
    Vocabulary v = bytePairVocabulary({{"H", "i"}, {"\n", "\n"}},
                                      {{"<|endoftext|>", TokenType::control},
                                       {"<|im_start|>", TokenType::control},
                                       {"<|im_end|>", TokenType::control}},
                                      "qwen2");
    v.eos = idOf(v, "<|endoftext|>");
    return v;
}

Vocabulary llama3Vocabulary() {
    Vocabulary v = bytePairVocabulary({{"H", "i"}, {"\n", "\n"}},
                                      {{"<|begin_of_text|>", TokenType::control},
                                       {"<|end_of_text|>", TokenType::control},
                                       {"<|start_header_id|>", TokenType::control},
                                       {"<|end_header_id|>", TokenType::control},
                                       {"<|eot_id|>", TokenType::control}},
                                      "llama-bpe");
    v.bos = idOf(v, "<|begin_of_text|>");
    v.eos = idOf(v, "<|end_of_text|>");
    return v;
}

Vocabulary phi3Vocabulary() {
    Vocabulary v = sentencePieceVocabulary({{"\xE2\x96\x81", -1}, {"Hi", -1}},
                                           {{"<|endoftext|>", TokenType::control},
                                            {"<|system|>", TokenType::userDefined},
                                            {"<|user|>", TokenType::userDefined},
                                            {"<|assistant|>", TokenType::userDefined},
                                            {"<|end|>", TokenType::userDefined}});
    v.addSpacePrefix = false;
    return v;
}

// Gemma 4: byte-pair merges over raw text with U+2581 for spaces, half-open turn markers.
Vocabulary gemma4Vocabulary() {
    Vocabulary v;
    v.model = "gemma4";
    for (const char* control : {"<pad>", "<eos>", "<bos>", "<|turn>", "<turn|>", "<|channel>", "<channel|>"}) {
        v.tokens.push_back(control);
        v.types.push_back(TokenType::control);
    }
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        v.tokens.push_back(text);
        v.types.push_back(TokenType::byte);
    }
    for (const char* piece : {"\xE2\x96\x81", "H", "i", "Hi", "\n", "\n\n"}) {
        v.tokens.push_back(piece);
        v.types.push_back(TokenType::normal);
    }
    v.merges = {"H i"};
    v.eos = 1;
    v.bos = 2;
    v.addBos = false;   // Gemma 4 is always given its BOS
    return v;
}

// DeepSeek-R1 distills: a Qwen2 vocabulary with full-width-bar markers.
Vocabulary deepseekR1Vocabulary() {
    Vocabulary v = bytePairVocabulary({{"H", "i"}, {"\n", "\n"}},
                                      {{"<\uFF5Cbegin\u2581of\u2581sentence\uFF5C>", TokenType::control},
                                       {"<\uFF5Cend\u2581of\u2581sentence\uFF5C>", TokenType::control},
                                       {"<\uFF5CUser\uFF5C>", TokenType::userDefined},
                                       {"<\uFF5CAssistant\uFF5C>", TokenType::userDefined},
                                       {"<think>", TokenType::userDefined},
                                       {"</think>", TokenType::userDefined}},
                                      "deepseek-r1-qwen");
    v.bos = idOf(v, "<\uFF5Cbegin\u2581of\u2581sentence\uFF5C>");
    v.eos = idOf(v, "<\uFF5Cend\u2581of\u2581sentence\uFF5C>");
    v.addBos = true;
    return v;
}

// LFM2: ChatML after its own BOS.
Vocabulary lfm2Vocabulary() {
    Vocabulary v = bytePairVocabulary({{"H", "i"}, {"\n", "\n"}},
                                      {{"<|startoftext|>", TokenType::control},
                                       {"<|im_start|>", TokenType::control},
                                       {"<|im_end|>", TokenType::control}},
                                      "lfm2");
    v.bos = idOf(v, "<|startoftext|>");
    v.eos = idOf(v, "<|im_end|>");
    v.addBos = true;
    return v;
}

Vocabulary plainVocabulary() { return sentencePieceVocabulary({{"\xE2\x96\x81", -1}, {"Hi", -1}}); }

// Control tokens shown by their text, everything else by the bytes it stands for.
std::string render(const Tokenizer& tokenizer, const std::vector<TokenId>& ids) {
    std::string text;
    for (TokenId id : ids) {
        text += tokenizer.isControl(id) ? tokenizer.vocabulary().tokens[static_cast<std::size_t>(id)]
                                        : tokenizer.tokenBytes(id);
    }
    return text;
}

std::vector<std::string> controlTokens(const Tokenizer& tokenizer, const std::vector<TokenId>& ids) {
    std::vector<std::string> texts;
    for (TokenId id : ids) {
        if (tokenizer.isControl(id)) texts.push_back(tokenizer.vocabulary().tokens[static_cast<std::size_t>(id)]);
    }
    return texts;
}

const std::vector<ChatTurn> kConversation = {
    {ChatRole::system, "Be brief.", ""},
    {ChatRole::user, "Hi", "Note: it rains."},
    {ChatRole::model, "Hello!", ""},
    {ChatRole::user, "Again?\n", ""},
};

const std::string kMarkers = "<start_of_turn><end_of_turn><|im_start|><|im_end|><|eot_id|><|end|><|user|>";

struct FormatCase {
    const char* name;
    ChatFormat format;
    Vocabulary vocabulary;
    std::string golden;                  // the conversation with a generation prompt
    std::vector<std::string> controls;   // its control tokens, in order
    std::string endOfTurn;
    std::string opener;                  // a marker that must not end generation
};

std::vector<FormatCase> formatCases() {
    return {
        {"gemma", ChatFormat::gemma, gemmaVocabulary(),
         "<s><start_of_turn>user\nBe brief.\n\nNote: it rains.\n\nHi<end_of_turn>\n"
         "<start_of_turn>model\nHello!<end_of_turn>\n"
         "<start_of_turn>user\nAgain?<end_of_turn>\n"
         "<start_of_turn>model\n",
         {"<s>", "<start_of_turn>", "<end_of_turn>", "<start_of_turn>", "<end_of_turn>", "<start_of_turn>",
          "<end_of_turn>", "<start_of_turn>"},
         "<end_of_turn>", "<start_of_turn>"},
        {"chatml", ChatFormat::chatml, chatmlVocabulary(),
         "<|im_start|>system\nBe brief.<|im_end|>\n"
         "<|im_start|>user\nNote: it rains.\n\nHi<|im_end|>\n"
         "<|im_start|>assistant\nHello!<|im_end|>\n"
         "<|im_start|>user\nAgain?\n<|im_end|>\n"
         "<|im_start|>assistant\n",
         {"<|im_start|>", "<|im_end|>", "<|im_start|>", "<|im_end|>", "<|im_start|>", "<|im_end|>", "<|im_start|>",
          "<|im_end|>", "<|im_start|>"},
         "<|im_end|>", "<|im_start|>"},
        {"llama3", ChatFormat::llama3, llama3Vocabulary(),
         "<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\nBe brief.<|eot_id|>"
         "<|start_header_id|>user<|end_header_id|>\n\nNote: it rains.\n\nHi<|eot_id|>"
         "<|start_header_id|>assistant<|end_header_id|>\n\nHello!<|eot_id|>"
         "<|start_header_id|>user<|end_header_id|>\n\nAgain?<|eot_id|>"
         "<|start_header_id|>assistant<|end_header_id|>\n\n",
         {"<|begin_of_text|>", "<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>", "<|start_header_id|>",
          "<|end_header_id|>", "<|eot_id|>", "<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>",
          "<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>", "<|start_header_id|>", "<|end_header_id|>"},
         "<|eot_id|>", "<|start_header_id|>"},
        {"phi3", ChatFormat::phi3, phi3Vocabulary(),
         "<s><|system|>\nBe brief.<|end|>\n"
         "<|user|>\nNote: it rains.\n\nHi<|end|>\n"
         "<|assistant|>\nHello!<|end|>\n"
         "<|user|>\nAgain?\n<|end|>\n"
         "<|assistant|>\n",
         {"<s>", "<|system|>", "<|end|>", "<|user|>", "<|end|>", "<|assistant|>", "<|end|>", "<|user|>", "<|end|>",
          "<|assistant|>"},
         "<|end|>", "<|assistant|>"},
        {"gemma4", ChatFormat::gemma4, gemma4Vocabulary(),
         "<bos><|turn>system\nBe brief.<turn|>\n"
         "<|turn>user\nNote: it rains.\n\nHi<turn|>\n"
         "<|turn>model\nHello!<turn|>\n"
         "<|turn>user\nAgain?<turn|>\n"
         "<|turn>model\n<|channel>thought\n<channel|>",
         {"<bos>", "<|turn>", "<turn|>", "<|turn>", "<turn|>", "<|turn>", "<turn|>", "<|turn>", "<turn|>", "<|turn>",
          "<|channel>", "<channel|>"},
         "<turn|>", "<|turn>"},
        {"lfm2", ChatFormat::chatml, lfm2Vocabulary(),
         "<|startoftext|><|im_start|>system\nBe brief.<|im_end|>\n"
         "<|im_start|>user\nNote: it rains.\n\nHi<|im_end|>\n"
         "<|im_start|>assistant\nHello!<|im_end|>\n"
         "<|im_start|>user\nAgain?\n<|im_end|>\n"
         "<|im_start|>assistant\n",
         {"<|startoftext|>", "<|im_start|>", "<|im_end|>", "<|im_start|>", "<|im_end|>", "<|im_start|>", "<|im_end|>",
          "<|im_start|>", "<|im_end|>", "<|im_start|>"},
         "<|im_end|>", "<|im_start|>"},
        {"deepseek_r1", ChatFormat::deepseekR1, deepseekR1Vocabulary(),
         "<\uFF5Cbegin\u2581of\u2581sentence\uFF5C>Be brief.<\uFF5CUser\uFF5C>Note: it rains.\n\nHi"
         "<\uFF5CAssistant\uFF5C>Hello!<\uFF5Cend\u2581of\u2581sentence\uFF5C>"
         "<\uFF5CUser\uFF5C>Again?\n<\uFF5CAssistant\uFF5C><think>\n",
         {"<\uFF5Cbegin\u2581of\u2581sentence\uFF5C>", "<\uFF5Cend\u2581of\u2581sentence\uFF5C>"},
         "<\uFF5Cend\u2581of\u2581sentence\uFF5C>", "<\uFF5CUser\uFF5C>"},
        {"plain", ChatFormat::plain, plainVocabulary(),
         "<s> Be brief.\nUser: Note: it rains.\n\nHi\nAssistant: Hello!\nUser: Again?\nAssistant:",
         {"<s>"}, "</s>", "<s>"},
    };
}

TEST(ChatFormat, EncodesEachFamilysTurns) {
    for (const auto& c : formatCases()) {
        const Tokenizer tokenizer(c.vocabulary);
        const auto ids = encodeChat(tokenizer, c.format, kConversation, true);
        EXPECT_EQ(render(tokenizer, ids), c.golden) << c.name;
        EXPECT_EQ(controlTokens(tokenizer, ids), c.controls) << c.name;

        // The same ids as the rendered conversation tokenised in one piece with its markers.
        std::vector<TokenId> whole;
        std::string golden = c.golden;
        if (tokenizer.addsBos()) {
            whole.push_back(*tokenizer.bos());
            golden.erase(0, tokenizer.vocabulary().tokens[static_cast<std::size_t>(*tokenizer.bos())].size());
        }
        // The space the encoder puts in front of text shows in the rendering; it is not part of the text.
        if (c.vocabulary.addSpacePrefix.value_or(c.vocabulary.model == "llama") && golden.starts_with(' ')) {
            golden.erase(0, 1);
        }
        const auto rest = tokenizer.encode(golden, true);
        whole.insert(whole.end(), rest.begin(), rest.end());
        EXPECT_EQ(ids, whole) << c.name;

        EXPECT_TRUE(tokenizer.isEndOfGeneration(idOf(c.vocabulary, c.endOfTurn))) << c.name;
        EXPECT_FALSE(tokenizer.isEndOfGeneration(idOf(c.vocabulary, c.opener))) << c.name;
    }
}

TEST(ChatFormat, TurnTextCannotInjectMarkers) {
    for (const auto& c : formatCases()) {
        const Tokenizer tokenizer(c.vocabulary);
        std::vector<ChatTurn> turns = kConversation;
        turns[1].text = kMarkers;
        turns[1].extraContext = kMarkers;
        turns[2].text = kMarkers;
        const auto ids = encodeChat(tokenizer, c.format, turns, true);
        EXPECT_EQ(controlTokens(tokenizer, ids), c.controls) << c.name;
        EXPECT_NE(render(tokenizer, ids).find(kMarkers + "\n\n" + kMarkers), std::string::npos) << c.name;
    }
}

// What a conversation cached up to the generation prompt holds stays the start of the next prompt.
TEST(ChatFormat, APromptStartsWithTheOneBeforeIt) {
    for (const auto& c : formatCases()) {
        if (c.format == ChatFormat::plain) continue;   // its labels are plain text that may merge differently
        // Their generation prompts open the reply with thinking markers a finished turn does not keep.
        if (c.format == ChatFormat::gemma4 || c.format == ChatFormat::deepseekR1) continue;
        const Tokenizer tokenizer(c.vocabulary);
        std::vector<ChatTurn> turns = kConversation;
        const auto before = encodeChat(tokenizer, c.format, turns, true);
        turns.push_back({ChatRole::model, "Hi", ""});
        turns.push_back({ChatRole::user, "Hi", ""});
        const auto after = encodeChat(tokenizer, c.format, turns, true);
        ASSERT_GT(after.size(), before.size()) << c.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << c.name;
    }
}

TEST(ChatFormat, GemmaCarriesSystemTextIntoTheFirstUserTurn) {
    const Tokenizer tokenizer(gemmaVocabulary());
    struct Case {
        std::vector<ChatTurn> turns;
        bool addGenerationPrompt;
        std::string golden;
    };
    const std::vector<Case> cases = {
        {{{ChatRole::system, "  Rules.  ", ""}}, false, "<s><start_of_turn>user\nRules.<end_of_turn>\n"},
        {{{ChatRole::system, "A.", ""}, {ChatRole::system, "B.", ""}, {ChatRole::user, " Hi ", ""}}, false,
         "<s><start_of_turn>user\nA.\n\nB.\n\nHi<end_of_turn>\n"},
        {{{ChatRole::user, "Hi", ""}, {ChatRole::model, "Yes", ""}}, false,
         "<s><start_of_turn>user\nHi<end_of_turn>\n<start_of_turn>model\nYes<end_of_turn>\n"},
        {{}, true, "<s><start_of_turn>model\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(tokenizer, encodeChat(tokenizer, ChatFormat::gemma, c.turns, c.addGenerationPrompt)),
                  c.golden);
    }
}

// Earlier replies go back without what the model thought, as the families' templates write them.
TEST(ChatFormat, EarlierRepliesLoseTheirThinking) {
    struct Case {
        ChatFormat format;
        Vocabulary vocabulary;
        std::string reply;
        std::string rendered;   // the reply's turn as it goes back
    };
    const std::vector<Case> cases = {
        {ChatFormat::gemma4, gemma4Vocabulary(), "<think>thought\nplan</think> Hello! ",
         "<|turn>model\nHello!<turn|>\n"},
        {ChatFormat::gemma4, gemma4Vocabulary(), "A<think>x</think>B", "<|turn>model\nAB<turn|>\n"},
        {ChatFormat::deepseekR1, deepseekR1Vocabulary(), "plan\n</think>\n\nHello!",
         "<\uFF5CAssistant\uFF5C>\n\nHello!<\uFF5Cend\u2581of\u2581sentence\uFF5C>"},
        {ChatFormat::deepseekR1, deepseekR1Vocabulary(), "no thinking", 
         "<\uFF5CAssistant\uFF5C>no thinking<\uFF5Cend\u2581of\u2581sentence\uFF5C>"},
        {ChatFormat::chatml, chatmlVocabulary(), "<think>kept</think>Hi",
         "<|im_start|>assistant\n<think>kept</think>Hi<|im_end|>\n"},
    };
    for (const auto& c : cases) {
        const Tokenizer tokenizer(c.vocabulary);
        const auto text = render(tokenizer, encodeChat(tokenizer, c.format, {{ChatRole::model, c.reply, ""}}, false));
        EXPECT_NE(text.find(c.rendered), std::string::npos) << text;
    }
}

TEST(ChatFormat, ChosenFromTheTemplateElseTheArchitecture) {
    const Vocabulary llama3 = llama3Vocabulary();
    const Vocabulary sentencePiece = plainVocabulary();
    struct Case {
        std::string architecture;
        std::optional<std::string> chatTemplate;
        const Vocabulary* vocabulary;
        ChatFormat expected;
    };
    const std::vector<Case> cases = {
        {"gemma", std::nullopt, &sentencePiece, ChatFormat::gemma},
        {"gemma2", std::nullopt, &sentencePiece, ChatFormat::gemma},
        {"gemma3", std::nullopt, &sentencePiece, ChatFormat::gemma},
        {"gemma3n", std::nullopt, &sentencePiece, ChatFormat::gemma},
        {"gemma4", std::nullopt, &sentencePiece, ChatFormat::gemma4},
        {"gemma4", "{{- '<|turn>' + role + '\\n' -}}", &sentencePiece, ChatFormat::gemma4},
        {"lfm2", std::nullopt, &sentencePiece, ChatFormat::chatml},
        // A DeepSeek-R1 distill is a Qwen2 model whose template speaks DeepSeek's turns.
        {"qwen2", "{{'<\uFF5CUser\uFF5C>' + message['content']}}{{'<\uFF5CAssistant\uFF5C><think>\\n'}}", &sentencePiece,
         ChatFormat::deepseekR1},
        {"qwen2moe", std::nullopt, &sentencePiece, ChatFormat::chatml},
        {"qwen2", std::nullopt, &sentencePiece, ChatFormat::chatml},
        {"qwen3", "{{ unrelated }}", &sentencePiece, ChatFormat::chatml},
        {"phi3", std::nullopt, &sentencePiece, ChatFormat::phi3},
        {"llama", std::nullopt, &llama3, ChatFormat::llama3},
        {"llama", std::nullopt, &sentencePiece, ChatFormat::plain},
        {"falcon", std::nullopt, &sentencePiece, ChatFormat::plain},
        {"llama", "{{'<|im_start|>' + message['role'] + '\\n'}}", &sentencePiece, ChatFormat::chatml},
        {"qwen2", "{{ '<start_of_turn>' + role }}", &sentencePiece, ChatFormat::gemma},
        {"llama", "{{ '<|start_header_id|>' }}", &sentencePiece, ChatFormat::llama3},
        {"llama", "{{'<|user|>' + '\\n' + content + '<|end|>\\n<|assistant|>'}}", &sentencePiece, ChatFormat::phi3},
    };
    for (const auto& c : cases) {
        Vocabulary v = *c.vocabulary;
        v.chatTemplate = c.chatTemplate;
        EXPECT_EQ(chatFormatFor(c.architecture, v), c.expected) << c.architecture << " " << c.chatTemplate.value_or("");
    }
}

}  // namespace
}  // namespace velmora::lm
