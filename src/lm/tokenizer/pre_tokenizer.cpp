#include "pre_tokenizer.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "lm/error.h"

namespace velmora::lm {
namespace {

// The expressions the models were trained with; ICU supports the same \p classes and look-ahead.
// Their \s means Unicode white space (vertical tab and U+0085 included), which ICU's \s is not,
// so it is spelled out when the pattern is compiled.
constexpr std::string_view kGpt2Expression =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";
constexpr std::string_view kLlama3Expression =
    R"((?:'[sS]|'[tT]|'[rR][eE]|'[vV][eE]|'[mM]|'[lL][lL]|'[dD])|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";
// Qwen2 differs from Llama 3 only in taking digits one at a time.
constexpr std::string_view kQwen2Expression =
    R"((?:'[sS]|'[tT]|'[rR][eE]|'[vV][eE]|'[mM]|'[lL][lL]|'[dD])|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

// GPT-4o's (Phi-4 Mini): words keep their leading capitals, contractions ignore case, digits go in threes.
constexpr std::string_view kGpt4oExpression =
    R"([^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?|[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

// The names files give in tokenizer.ggml.pre, by the expression they stand for. A missing name means
// the original GPT-2 expression; a name not listed is refused, since a wrong split changes every token.
PreTokenizer::Kind kindFor(std::string_view name) {
    for (std::string_view llama3 : {"llama3", "llama-v3", "llama-bpe", "falcon3", "falcon-h1", "pixtral", "lfm2"}) {
        if (name == llama3) return PreTokenizer::Kind::llama3;
    }
    for (std::string_view qwen2 : {"qwen2", "deepseek-r1-qwen", "megrez"}) {
        if (name == qwen2) return PreTokenizer::Kind::qwen2;
    }
    for (std::string_view gpt4o : {"gpt-4o", "llama4"}) {
        if (name == gpt4o) return PreTokenizer::Kind::gpt4o;
    }
    for (std::string_view gpt2 : {"", "default", "gpt2", "gpt-2", "phi-2"}) {
        if (name == gpt2) return PreTokenizer::Kind::gpt2;
    }
    throw LmError(ErrorFamily::configuration, ErrorKind::unsupported,
                  "The model's pre-tokenizer \"" + std::string(name) + "\" is not supported by this runtime.");
}

std::string_view expressionFor(PreTokenizer::Kind kind) {
    switch (kind) {
        case PreTokenizer::Kind::llama3: return kLlama3Expression;
        case PreTokenizer::Kind::qwen2: return kQwen2Expression;
        case PreTokenizer::Kind::gpt4o: return kGpt4oExpression;
        case PreTokenizer::Kind::gpt2: break;
    }
    return kGpt2Expression;
}

}  // namespace

struct PreTokenizer::Pattern {
    std::unique_ptr<icu::RegexPattern> compiled;
};

PreTokenizer::PreTokenizer(std::string_view preName)
    : kind_(kindFor(preName)), pattern_(std::make_unique<Pattern>()) {
    std::string expression;
    for (const char c : expressionFor(kind_)) {
        if (!expression.empty() && expression.back() == '\\' && (c == 's' || c == 'S')) {
            expression += c == 's' ? "p{White_Space}" : "P{White_Space}";
        } else {
            expression += c;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    pattern_->compiled.reset(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(expression.data(), static_cast<int32_t>(expression.size()))),
        0, parseError, status));
    if (U_FAILURE(status) || !pattern_->compiled) {
        throw LmError(ErrorFamily::configuration, ErrorKind::internal,
                      std::string("The tokenizer's pre-tokenizer could not be prepared: ") + u_errorName(status));
    }
}

PreTokenizer::~PreTokenizer() = default;

std::vector<std::string_view> PreTokenizer::split(std::string_view text) const {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        throw LmError(ErrorFamily::engine, ErrorKind::outOfRange, "The text is too long to tokenize.");
    }

    // UTF-16 copy with the UTF-8 offset of every code unit, so matches map back to the bytes.
    icu::UnicodeString wide;
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;
        const int32_t units = U16_LENGTH(c);
        for (int32_t u = 0; u < units; ++u) offsets.push_back(static_cast<std::size_t>(start));
        wide.append(c);
    }
    offsets.push_back(text.size());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(wide, status));
    if (U_FAILURE(status)) {
        throw LmError(ErrorFamily::engine, ErrorKind::internal,
                      std::string("The text could not be tokenized: ") + u_errorName(status));
    }
    matcher->setStackLimit(0, status);   // long runs of letters need more than the default stack
    std::size_t covered = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const std::size_t begin = offsets[static_cast<std::size_t>(matcher->start(status))];
        const std::size_t end = offsets[static_cast<std::size_t>(matcher->end(status))];
        if (begin > covered) pieces.push_back(text.substr(covered, begin - covered));
        if (end > begin) pieces.push_back(text.substr(begin, end - begin));
        covered = std::max(covered, end);
    }
    if (U_FAILURE(status)) {
        throw LmError(ErrorFamily::engine, ErrorKind::internal,
                      std::string("The text could not be tokenized: ") + u_errorName(status));
    }
    if (covered < text.size()) pieces.push_back(text.substr(covered));
    return pieces;
}

}  // namespace velmora::lm
