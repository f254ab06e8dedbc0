#include "lm/tokenizer.h"

#include <variant>

#include "lm/error.h"
#include "tokenizer_tables.h"
#include "tokenizer_utf8.h"

namespace velmora::lm {
namespace {

// A token matched in the text; a user-defined piece is part of the text, a control token is not.
struct MatchedToken {
    TokenId id;
    bool control;
};

// Plain text still to be tokenised, or a token matched in it.
using Fragment = std::variant<std::string, MatchedToken>;

const Tokenizer::Tables::Special* specialAt(const Tokenizer::Tables& tables, std::string_view text,
                                            std::size_t pos, bool parseSpecial) {
    for (const auto& special : tables.specialsByLeadByte[static_cast<unsigned char>(text[pos])]) {
        if ((parseSpecial || !special.control) && text.substr(pos, special.text.size()) == special.text) {
            return &special;
        }
    }
    return nullptr;
}

// Splits every segment at the special tokens it may contain; neighbouring plain text joins up so
// it is tokenised as the one text it reads as.
std::vector<Fragment> fragmentsOf(const Tokenizer::Tables& tables, std::span<const TextSegment> segments) {
    std::vector<Fragment> fragments;
    const auto appendText = [&](std::string_view text) {
        if (text.empty()) return;
        if (fragments.empty() || !std::holds_alternative<std::string>(fragments.back())) fragments.emplace_back(std::string());
        std::get<std::string>(fragments.back()).append(text);
    };
    for (const TextSegment& segment : segments) {
        const std::string_view text = segment.text;
        std::size_t plainStart = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            if (const auto* special = specialAt(tables, text, pos, segment.parseSpecial)) {
                appendText(text.substr(plainStart, pos - plainStart));
                fragments.emplace_back(MatchedToken{special->id, special->control});
                pos += special->text.size();
                plainStart = pos;
            } else {
                ++pos;
            }
        }
        appendText(text.substr(plainStart));
    }
    return fragments;
}

std::string escapeSpaces(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == ' ') escaped.append(kSpaceMarker);
        else escaped += c;
    }
    return escaped;
}

}  // namespace

Tokenizer::Tokenizer(Vocabulary vocabulary) : tables_(std::make_shared<const Tables>(std::move(vocabulary))) {}

std::vector<TokenId> Tokenizer::encode(std::string_view text, bool parseSpecial) const {
    const TextSegment segment{text, parseSpecial};
    return encode(std::span<const TextSegment>(&segment, 1));
}

std::vector<TokenId> Tokenizer::encode(std::span<const TextSegment> segments) const {
    const Tables& tables = *tables_;
    std::vector<TokenId> ids;
    bool afterSpecial = true;   // the text's start counts as one
    for (const Fragment& fragment : fragmentsOf(tables, segments)) {
        if (const auto* token = std::get_if<MatchedToken>(&fragment)) {
            ids.push_back(token->id);
            afterSpecial = token->control;
            continue;
        }
        const std::string& text = std::get<std::string>(fragment);
        if (tables.sentencePiece) {
            // The space marker in front makes a word at the start look like one inside the text.
            encodeSentencePiece(tables, escapeSpaces(tables.addSpacePrefix && afterSpecial ? " " + text : text), ids);
        } else if (tables.markedBytePair) {
            encodeMarkedBytePair(tables, escapeSpaces(text), ids);
        } else {
            encodeBytePair(tables, text, ids);
        }
        afterSpecial = false;
    }
    return ids;
}

bool Tokenizer::addsBos() const { return tables_->addsBos; }

std::optional<TokenId> Tokenizer::bos() const { return tables_->vocabulary.bos; }

std::string Tokenizer::tokenBytes(TokenId id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= size()) {
        throw LmError(ErrorFamily::engine, ErrorKind::outOfRange, "The token id is outside the model's vocabulary.");
    }
    return tables_->bytes[static_cast<std::size_t>(id)];
}

std::string Tokenizer::decode(std::span<const TokenId> ids) const {
    std::string raw;
    bool first = true;
    for (TokenId id : ids) {
        std::string bytes = tokenBytes(id);
        if (first && !isControl(id)) {
            first = false;
            // Drop the space the encoder put in front of the text.
            if (tables_->addSpacePrefix && !bytes.empty() && bytes[0] == ' ') bytes.erase(0, 1);
        }
        raw += bytes;
    }
    std::string text;
    utf8::appendValid(raw, true, text);
    return text;
}

bool Tokenizer::isEndOfGeneration(TokenId id) const {
    return id >= 0 && static_cast<std::size_t>(id) < size() && tables_->endOfGeneration[static_cast<std::size_t>(id)];
}

bool Tokenizer::isControl(TokenId id) const {
    return id >= 0 && static_cast<std::size_t>(id) < size() &&
           tables_->types[static_cast<std::size_t>(id)] == TokenType::control;
}

std::optional<TokenId> Tokenizer::find(std::string_view tokenText) const {
    const auto found = tables_->byText.find(std::string(tokenText));
    if (found == tables_->byText.end()) return std::nullopt;
    return found->second;
}

std::size_t Tokenizer::size() const { return tables_->vocabulary.tokens.size(); }

const Vocabulary& Tokenizer::vocabulary() const { return tables_->vocabulary; }

}  // namespace velmora::lm
