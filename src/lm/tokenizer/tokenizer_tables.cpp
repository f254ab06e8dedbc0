#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lm/error.h"
#include "tokenizer_tables.h"
#include "tokenizer_utf8.h"

namespace velmora::lm {
namespace {

// Chat markers ("<|im_end|>", "<start_of_turn>", "<end_of_image>", ...) that some files list as
// user-defined or normal pieces; they must stay out of reach of user text.
// Gemma 4 writes its markers half-open ("<|turn>", "<turn|>").
bool looksLikeChatMarker(std::string_view text) {
    if (text.size() > 4 && text.starts_with("<|") && text.ends_with("|>")) return true;
    if (text.size() > 3 && text.find(' ') == std::string_view::npos &&
        ((text.starts_with("<|") && text.ends_with(">")) || (text.starts_with("<") && text.ends_with("|>")))) {
        return true;
    }
    return text.ends_with(">") && (text.starts_with("<start_of_") || text.starts_with("<end_of_"));
}

// Markers that close a model's turn in the chat formats this runtime speaks.
constexpr std::string_view kEndOfTurnMarkers[] = {
    "<end_of_turn>", "<|im_end|>", "<|eot_id|>", "<|eom_id|>", "<|end|>", "<|endoftext|>", "<|end_of_text|>", "<turn|>",
};

// Gemma 4's thought channel reads as the <think> block other models write, so the reply's cleanup
// can set it apart.
std::string controlText(std::string_view marker) {
    if (marker == "<|channel>") return "<think>";
    if (marker == "<channel|>") return "</think>";
    return {};
}

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::configuration, ErrorKind::malformed, message);
}

// "<0xXX>" -> XX
std::optional<unsigned char> byteTokenValue(std::string_view text) {
    if (text.size() != 6 || text.substr(0, 3) != "<0x" || text[5] != '>') return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(3, 2)) {
        value <<= 4;
        if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
        else return std::nullopt;
    }
    return static_cast<unsigned char>(value);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (std::size_t pos = 0;;) {
        const std::size_t found = text.find(from, pos);
        result.append(text.substr(pos, found - pos));
        if (found == std::string_view::npos) return result;
        result.append(to);
        pos = found + from.size();
    }
}

template <typename List>
bool contains(const List& list, std::string_view text) {
    return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

}  // namespace

Tokenizer::Tables::Tables(Vocabulary v) : vocabulary(std::move(v)) {
    const Vocabulary& vocab = vocabulary;
    if (vocab.model == "llama") {
        sentencePiece = true;
    } else if (vocab.model == "gpt2") {
        sentencePiece = false;
    } else if (vocab.model == "gemma4") {
        sentencePiece = false;
        markedBytePair = true;
    } else {
        throw LmError(ErrorFamily::configuration, ErrorKind::unsupported,
                      "The model's tokenizer \"" + vocab.model + "\" is not supported.");
    }
    const std::size_t count = vocab.tokens.size();
    if (count == 0) malformed("The model file has no tokenizer vocabulary.");
    if (count > static_cast<std::size_t>(std::numeric_limits<TokenId>::max())) malformed("The model's vocabulary is too large.");
    if (!vocab.scores.empty() && vocab.scores.size() != count) malformed("The model's token scores do not match its vocabulary.");
    // A NaN score would leave the merge order undefined.
    if (std::any_of(vocab.scores.begin(), vocab.scores.end(), [](float s) { return std::isnan(s); })) {
        malformed("The model's token scores are not valid.");
    }
    if (!vocab.types.empty() && vocab.types.size() != count) malformed("The model's token types do not match its vocabulary.");
    const auto inRange = [&](std::optional<TokenId> id) { return !id || (*id >= 0 && static_cast<std::size_t>(*id) < count); };
    for (const auto& id : {vocab.bos, vocab.eos, vocab.eot, vocab.unknown, vocab.padding}) {
        if (!inRange(id)) malformed("The model's special token ids are outside its vocabulary.");
    }

    types.resize(count, TokenType::normal);
    for (std::size_t i = 0; i < count; ++i) {
        if (!vocab.types.empty()) {
            types[i] = vocab.types[i];
            if (static_cast<std::int32_t>(types[i]) < 0 || static_cast<std::int32_t>(types[i]) > 6) {
                malformed("The model's token types are not valid.");
            }
        } else if ((sentencePiece || markedBytePair) && byteTokenValue(vocab.tokens[i])) {
            types[i] = TokenType::byte;
        }
        if (types[i] != TokenType::byte && looksLikeChatMarker(vocab.tokens[i])) types[i] = TokenType::control;
    }
    for (const auto& id : {vocab.bos, vocab.eos, vocab.eot, vocab.padding}) {
        if (id) types[static_cast<std::size_t>(*id)] = TokenType::control;
    }
    if (vocab.unknown && types[static_cast<std::size_t>(*vocab.unknown)] != TokenType::control) {
        types[static_cast<std::size_t>(*vocab.unknown)] = TokenType::unknown;
    }

    bytes.resize(count);
    endOfGeneration.resize(count, false);
    // Sized once: growing them token by token rehashed every text many times over (262,144 in Gemma's).
    byText.reserve(count);
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = vocab.tokens[i];
        const auto id = static_cast<TokenId>(i);
        byText.emplace(text, id);
        if (contains(kEndOfTurnMarkers, text) && types[i] == TokenType::control) endOfGeneration[i] = true;
        switch (types[i]) {
            case TokenType::control:
                bytes[i] = controlText(text);
                break;
            case TokenType::unused:
                break;
            case TokenType::unknown:
                bytes[i] = std::string(utf8::kReplacementCharacter);
                break;
            case TokenType::byte:
                if (const auto value = byteTokenValue(text)) {
                    bytes[i] = std::string(1, static_cast<char>(*value));
                    if ((sentencePiece || markedBytePair) && !byteTokens[*value]) byteTokens[*value] = id;
                    break;
                }
                [[fallthrough]];
            case TokenType::undefined:
            case TokenType::normal:
            case TokenType::userDefined:
                pieces.emplace(text, id);
                if (sentencePiece || (markedBytePair && types[i] != TokenType::userDefined)) {
                    bytes[i] = replaceAll(text, kSpaceMarker, " ");
                } else if (types[i] == TokenType::userDefined) {
                    bytes[i] = text;   // added tokens are stored as plain text, not in the byte alphabet
                } else {
                    bytes[i] = decodeByteLevel(text);
                }
                break;
        }
        if (!text.empty() && (types[i] == TokenType::control || types[i] == TokenType::unknown ||
                              types[i] == TokenType::userDefined)) {
            specialsByLeadByte[static_cast<unsigned char>(text[0])].push_back(
                {text, id, types[i] != TokenType::userDefined});
        }
    }
    for (const auto& id : {vocab.eos, vocab.eot}) {
        if (id) endOfGeneration[static_cast<std::size_t>(*id)] = true;
    }
    for (auto& bucket : specialsByLeadByte) {
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const Special& a, const Special& b) { return a.text.size() > b.text.size(); });
    }

    if (sentencePiece) {
        addSpacePrefix = vocab.addSpacePrefix.value_or(true);
        addsBos = vocab.addBos.value_or(true) && vocab.bos.has_value();
        return;
    }
    if (markedBytePair) {
        addsBos = vocab.bos.has_value();   // the models are trained with it whatever the file says
    } else {
        preTokenizer.emplace(vocab.pre);
        ignoreMerges = preTokenizer->kind() == PreTokenizer::Kind::llama3;
        addsBos = vocab.addBos.value_or(preTokenizer->kind() == PreTokenizer::Kind::llama3) && vocab.bos.has_value();
    }
    if (vocab.merges.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) malformed("The model's merges are too many.");
    mergeRanks.reserve(vocab.merges.size());
    for (std::size_t rank = 0; rank < vocab.merges.size(); ++rank) {
        const std::string& merge = vocab.merges[rank];
        const std::size_t space = merge.find(' ', 1);
        if (space == std::string::npos || space + 1 >= merge.size()) malformed("The model's merges are not valid.");
        mergeRanks.emplace(merge, static_cast<int>(rank));
    }
}

}  // namespace velmora::lm
