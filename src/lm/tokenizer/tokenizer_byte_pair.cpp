#include <array>

#include "tokenizer_merge.h"
#include "tokenizer_tables.h"
#include "tokenizer_utf8.h"

namespace velmora::lm {
namespace {

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else {   // the alphabet stays below U+0800
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Printable bytes keep their own code point; the rest (controls, space, DEL, no-break space,
// soft hyphen) take U+0100 onwards in byte order.
struct ByteAlphabet {
    std::array<std::string, 256> characters;
    std::unordered_map<std::string, unsigned char> bytes;

    ByteAlphabet() {
        char32_t next = 0x100;
        for (unsigned b = 0; b < 256; ++b) {
            const bool printable = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || b >= 0xAE;
            characters[b] = utf8Of(printable ? b : next++);
            bytes.emplace(characters[b], static_cast<unsigned char>(b));
        }
    }
};

const ByteAlphabet& alphabet() {
    static const ByteAlphabet instance;
    return instance;
}

}  // namespace

std::string_view byteToUnicode(unsigned char byte) { return alphabet().characters[byte]; }

std::optional<unsigned char> unicodeToByte(std::string_view character) {
    const auto& bytes = alphabet().bytes;
    const auto found = bytes.find(std::string(character));
    if (found == bytes.end()) return std::nullopt;
    return found->second;
}

std::string decodeByteLevel(std::string_view text) {
    std::string result;
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Sequence sequence = utf8::sequenceAt(text, pos);
        const std::size_t length = sequence.status == utf8::Status::complete ? sequence.length : 1;
        const std::string_view character = text.substr(pos, length);
        if (const auto byte = unicodeToByte(character)) {
            result += static_cast<char>(*byte);
        } else {
            result.append(character);   // outside the alphabet: kept as written
        }
        pos += length;
    }
    return result;
}

// Each pre-tokenizer piece is mapped into the byte alphabet, then merged by the rank of its pairs
// in the merge list (lower ranks first).
void encodeBytePair(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out) {
    std::string mapped;
    std::string key;
    const auto rankOf = [&](std::string_view left, std::string_view right) -> std::optional<double> {
        key.assign(left).append(" ").append(right);
        const auto found = tables.mergeRanks.find(key);
        if (found == tables.mergeRanks.end()) return std::nullopt;
        return -static_cast<double>(found->second);
    };
    for (std::string_view piece : tables.preTokenizer->split(text)) {
        mapped.clear();
        for (char byte : piece) mapped.append(byteToUnicode(static_cast<unsigned char>(byte)));
        if (tables.ignoreMerges) {
            if (const auto found = tables.pieces.find(mapped); found != tables.pieces.end()) {
                out.push_back(found->second);
                continue;
            }
        }
        for (std::string_view symbol : mergeSymbols(mapped, rankOf)) {
            if (const auto found = tables.pieces.find(std::string(symbol)); found != tables.pieces.end()) {
                out.push_back(found->second);
                continue;
            }
            // A piece the merges built but the vocabulary lacks: its single characters instead.
            for (std::size_t pos = 0; pos < symbol.size();) {
                const std::size_t length = utf8::sequenceAt(symbol, pos).length;
                const auto single = tables.pieces.find(std::string(symbol.substr(pos, length)));
                if (single != tables.pieces.end()) {
                    out.push_back(single->second);
                } else if (tables.vocabulary.unknown) {
                    out.push_back(*tables.vocabulary.unknown);
                }
                pos += length;
            }
        }
    }
}

// Gemma 4: the text (spaces already U+2581) is cut only between runs of line breaks and other text;
// each run merges by rank over its raw characters. A run of line breaks that is a token stays whole;
// a piece the vocabulary lacks falls back to its <0xXX> byte tokens.
void encodeMarkedBytePair(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out) {
    std::string key;
    const auto rankOf = [&](std::string_view left, std::string_view right) -> std::optional<double> {
        key.assign(left).append(" ").append(right);
        const auto found = tables.mergeRanks.find(key);
        if (found == tables.mergeRanks.end()) return std::nullopt;
        return -static_cast<double>(found->second);
    };
    for (std::size_t start = 0; start < text.size();) {
        const bool breaks = text[start] == '\n';
        std::size_t end = start;
        while (end < text.size() && (text[end] == '\n') == breaks) ++end;
        const std::string_view run = text.substr(start, end - start);
        start = end;
        if (breaks) {
            if (const auto whole = tables.pieces.find(std::string(run)); whole != tables.pieces.end()) {
                out.push_back(whole->second);
                continue;
            }
        }
        for (std::string_view symbol : mergeSymbols(run, rankOf)) {
            if (const auto found = tables.pieces.find(std::string(symbol)); found != tables.pieces.end()) {
                out.push_back(found->second);
                continue;
            }
            for (char byte : symbol) {
                if (const auto id = tables.byteTokens[static_cast<unsigned char>(byte)]) out.push_back(*id);
            }
        }
    }
}

}  // namespace velmora::lm
