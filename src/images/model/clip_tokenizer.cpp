#include "images/clip_tokenizer.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "images/image_pipeline_error.h"
#include "model_json.h"

namespace velmora::images {
namespace {

[[noreturn]] void damaged(const std::string& file, const std::string& why) { throwDamaged("tokenizer/" + file, why); }

std::string utf8(UChar32 c) {
    char buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, c, error);
    return error ? std::string() : std::string(buffer, std::size_t(length));
}

// The printable stand-in of each byte used by byte-level vocabularies.
const std::vector<std::string>& byteSymbols() {
    static const std::vector<std::string> symbols = [] {
        std::vector<std::string> out(256);
        int extra = 0;
        for (int b = 0; b < 256; ++b) {
            const bool printable = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
            out[b] = utf8(printable ? b : 256 + extra++);
        }
        return out;
    }();
    return symbols;
}

enum class CharClass { space, letter, digit, other };

CharClass classify(UChar32 c) {
    if (u_isUWhiteSpace(c)) return CharClass::space;
    if (u_isalpha(c)) return CharClass::letter;
    if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_LETTER_NUMBER ||
        u_charType(c) == U_OTHER_NUMBER)
        return CharClass::digit;
    return CharClass::other;
}

// Lower-cased words: letter runs, single digits, runs of other symbols, and the English contractions.
std::vector<std::string> words(std::string_view text) {
    std::vector<UChar32> chars;
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        UChar32 c;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        chars.push_back(c < 0 ? 0xFFFD : u_tolower(c));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < chars.size();) {
        const CharClass kind = classify(chars[i]);
        if (kind == CharClass::space) {
            ++i;
            continue;
        }
        if (chars[i] == '\'' && i + 1 < chars.size()) {
            bool matched = false;
            for (const char* suffix : {"s", "t", "re", "ve", "m", "ll", "d"}) {
                const std::size_t n = std::char_traits<char>::length(suffix);
                if (i + 1 + n > chars.size()) continue;
                bool same = true;
                for (std::size_t j = 0; j < n; ++j) same = same && chars[i + 1 + j] == UChar32(suffix[j]);
                if (same) {
                    out.push_back("'" + std::string(suffix));
                    i += 1 + n;
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
        }
        std::string word;
        if (kind == CharClass::digit) {
            word = utf8(chars[i++]);
        } else {
            while (i < chars.size() && classify(chars[i]) == kind) {
                word += utf8(chars[i++]);
                if (kind == CharClass::other && i < chars.size() && chars[i] == '\'') break;
            }
        }
        out.push_back(word);
    }
    return out;
}

}  // namespace

const std::string& ClipTokenizer::byteSymbol(std::uint8_t byte) { return byteSymbols()[byte]; }

ClipTokenizer ClipTokenizer::load(const std::string& vocabularyJSON, const std::string& merges,
                                  std::string_view padToken) {
    ClipTokenizer tokenizer;
    nlohmann::json vocabulary;
    try {
        vocabulary = nlohmann::json::parse(vocabularyJSON);
    } catch (const nlohmann::json::exception&) {
        damaged("vocab.json", "it is not JSON");
    }
    if (!vocabulary.is_object() || vocabulary.empty()) damaged("vocab.json", "it is not a JSON object of tokens");
    for (const auto& [token, id] : vocabulary.items()) {
        if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
            id.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
            damaged("vocab.json", "the token " + token + " has no valid id");
        tokenizer.vocabulary_[token] = id.get<std::int32_t>();
    }
    const auto special = [&](std::string_view name) {
        const auto found = tokenizer.vocabulary_.find(std::string(name));
        if (found == tokenizer.vocabulary_.end()) damaged("vocab.json", "it lacks " + std::string(name));
        return found->second;
    };
    tokenizer.start_ = special("<|startoftext|>");
    tokenizer.end_ = special("<|endoftext|>");
    tokenizer.pad_ = special(padToken);

    std::istringstream lines(merges);
    std::string line;
    std::size_t rank = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("#version", 0) == 0) continue;
        const auto space = line.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 >= line.size())
            damaged("merges.txt", "a line is not a pair of symbols");
        tokenizer.ranks_.emplace(std::make_pair(line.substr(0, space), line.substr(space + 1)), rank++);
    }
    return tokenizer;
}

std::vector<std::string> ClipTokenizer::bytePairs(const std::string& word) const {
    std::vector<std::string> symbols;
    for (const unsigned char b : word) symbols.push_back(byteSymbols()[b]);
    if (symbols.empty()) return symbols;
    symbols.back() += "</w>";
    while (symbols.size() > 1) {
        std::size_t best = std::numeric_limits<std::size_t>::max(), at = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto found = ranks_.find({symbols[i], symbols[i + 1]});
            if (found != ranks_.end() && found->second < best) {
                best = found->second;
                at = i;
            }
        }
        if (best == std::numeric_limits<std::size_t>::max()) break;
        const std::string first = symbols[at], second = symbols[at + 1];
        // Merge every occurrence of the best pair, left to right.
        std::vector<std::string> merged;
        for (std::size_t i = 0; i < symbols.size();) {
            if (i + 1 < symbols.size() && symbols[i] == first && symbols[i + 1] == second) {
                merged.push_back(first + second);
                i += 2;
            } else {
                merged.push_back(symbols[i++]);
            }
        }
        symbols = std::move(merged);
    }
    return symbols;
}

std::vector<std::int32_t> ClipTokenizer::tokenize(std::string_view text) const {
    std::vector<std::int32_t> ids;
    for (const auto& word : words(text))
        for (const auto& piece : bytePairs(word)) {
            const auto found = vocabulary_.find(piece);
            if (found != vocabulary_.end()) ids.push_back(found->second);
        }
    return ids;
}

std::vector<std::int32_t> ClipTokenizer::encode(std::string_view text) const {
    auto pieces = tokenize(text);
    if (pieces.size() > kContextLength - 2) pieces.resize(kContextLength - 2);
    std::vector<std::int32_t> ids{start_};
    ids.insert(ids.end(), pieces.begin(), pieces.end());
    ids.push_back(end_);
    ids.resize(kContextLength, pad_);
    return ids;
}

}  // namespace velmora::images
