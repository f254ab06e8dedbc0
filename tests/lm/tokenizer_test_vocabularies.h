#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lm/tokenizer.h"
#include "lm/vocabulary.h"

// Small hand-built vocabularies for the tokenizer and chat format tests.
namespace velmora::lm::testing {

inline TokenId idOf(const Vocabulary& vocabulary, const std::string& text) {
    for (std::size_t i = 0; i < vocabulary.tokens.size(); ++i) {
        if (vocabulary.tokens[i] == text) return static_cast<TokenId>(i);
    }
    return -1;
}

inline void addToken(Vocabulary& vocabulary, std::string text, TokenType type, float score = 0.0f) {
    vocabulary.tokens.push_back(std::move(text));
    vocabulary.types.push_back(type);
    vocabulary.scores.push_back(score);
}

// SentencePiece style: <unk>, <s>, </s>, every <0xXX> byte, then the given pieces (text, score)
// and special tokens (text, type).
inline Vocabulary sentencePieceVocabulary(const std::vector<std::pair<std::string, float>>& pieces,
                                          const std::vector<std::pair<std::string, TokenType>>& specials = {}) {
    Vocabulary v;
    v.model = "llama";
    addToken(v, "<unk>", TokenType::unknown);
    addToken(v, "<s>", TokenType::control);
    addToken(v, "</s>", TokenType::control);
    v.unknown = 0;
    v.bos = 1;
    v.eos = 2;
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        addToken(v, text, TokenType::byte);
    }
    for (const auto& [text, score] : pieces) addToken(v, text, TokenType::normal, score);
    for (const auto& [text, type] : specials) addToken(v, text, type);
    return v;
}

// The printable stand-in for each byte in byte-level BPE.
inline std::string byteLevel(unsigned char byte) {
    unsigned next = 0x100;
    for (unsigned b = 0; b < 256; ++b) {
        const bool printable = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || b >= 0xAE;
        const unsigned code = printable ? b : next++;
        if (b == byte) {
            std::string s;
            if (code < 0x80) {
                s += static_cast<char>(code);
            } else {
                s += static_cast<char>(0xC0 | (code >> 6));
                s += static_cast<char>(0x80 | (code & 0x3F));
            }
            return s;
        }
    }
    return {};
}

inline std::string byteLevel(const std::string& text) {
    std::string mapped;
    for (char c : text) mapped += byteLevel(static_cast<unsigned char>(c));
    return mapped;
}

// Byte-level BPE: the 256 byte characters, then one token per merge result (merges given as
// plain text pairs, best first), then the special tokens.
inline Vocabulary bytePairVocabulary(const std::vector<std::pair<std::string, std::string>>& merges,
                                     const std::vector<std::pair<std::string, TokenType>>& specials = {},
                                     std::string pre = "") {
    Vocabulary v;
    v.model = "gpt2";
    v.pre = std::move(pre);
    for (int b = 0; b < 256; ++b) {
        v.tokens.push_back(byteLevel(static_cast<unsigned char>(b)));
        v.types.push_back(TokenType::normal);
    }
    for (const auto& [left, right] : merges) {
        v.merges.push_back(byteLevel(left) + " " + byteLevel(right));
        const std::string joined = byteLevel(left + right);
        if (idOf(v, joined) < 0) {
            v.tokens.push_back(joined);
            v.types.push_back(TokenType::normal);
        }
    }
    for (const auto& [text, type] : specials) {
        v.tokens.push_back(text);
        v.types.push_back(type);
    }
    return v;
}

// Token texts of ids, for readable expectations.
inline std::vector<std::string> textsOf(const Vocabulary& vocabulary, const std::vector<TokenId>& ids) {
    std::vector<std::string> texts;
    for (TokenId id : ids) texts.push_back(vocabulary.tokens.at(static_cast<std::size_t>(id)));
    return texts;
}

}  // namespace velmora::lm::testing
