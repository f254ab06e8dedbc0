#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lm/tokenizer.h"
#include "pre_tokenizer.h"

namespace velmora::lm {

inline constexpr std::string_view kSpaceMarker = "\xE2\x96\x81";   // U+2581, SentencePiece's space

// Everything a Tokenizer prepares once from its vocabulary.
struct Tokenizer::Tables {
    explicit Tables(Vocabulary vocabulary);

    Vocabulary vocabulary;
    bool sentencePiece = true;                       // "llama"; otherwise "gpt2" or "gemma4"
    bool markedBytePair = false;                     // "gemma4": rank merges over raw text, spaces as U+2581
    bool addSpacePrefix = false;
    bool addsBos = false;
    std::vector<TokenType> types;                    // markers promoted to control
    std::vector<std::string> bytes;                  // what each token decodes to
    std::vector<bool> endOfGeneration;
    std::unordered_map<std::string, TokenId> byText;    // every token, first id of a text wins
    std::unordered_map<std::string, TokenId> pieces;    // tokens ordinary text may become
    std::array<std::optional<TokenId>, 256> byteTokens{};   // SentencePiece <0xXX> fallback

    // Tokens matched in the text before ordinary tokenisation, longest first per leading byte.
    struct Special {
        std::string_view text;
        TokenId id;
        bool control;    // only where parseSpecial
    };
    std::array<std::vector<Special>, 256> specialsByLeadByte;

    // Byte-level BPE.
    std::unordered_map<std::string, int> mergeRanks;   // "left right" -> rank
    std::optional<PreTokenizer> preTokenizer;
    bool ignoreMerges = false;                          // whole pieces found in the vocabulary stay whole
};

// Appends the ids of plain text (no special tokens in it) to out.
void encodeSentencePiece(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out);
void encodeBytePair(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out);
void encodeMarkedBytePair(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out);

// The byte-level BPE alphabet: every byte as a printable character, and back.
std::string_view byteToUnicode(unsigned char byte);
std::optional<unsigned char> unicodeToByte(std::string_view character);
// A byte-level token's text back to the bytes it stands for.
std::string decodeByteLevel(std::string_view text);

}  // namespace velmora::lm
