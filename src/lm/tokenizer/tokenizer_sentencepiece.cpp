#include "tokenizer_merge.h"
#include "tokenizer_tables.h"

namespace velmora::lm {

// Pieces merge pairwise by the score of the joined piece, so a frequent short piece can win over
// a longer match; characters without a piece fall back to their <0xXX> byte tokens.
void encodeSentencePiece(const Tokenizer::Tables& tables, std::string_view text, std::vector<TokenId>& out) {
    std::string joined;
    const auto scoreOf = [&](std::string_view left, std::string_view right) -> std::optional<double> {
        joined.assign(left).append(right);
        const auto found = tables.pieces.find(joined);
        if (found == tables.pieces.end()) return std::nullopt;
        const auto& scores = tables.vocabulary.scores;
        return scores.empty() ? 0.0 : static_cast<double>(scores[static_cast<std::size_t>(found->second)]);
    };
    for (std::string_view symbol : mergeSymbols(text, scoreOf)) {
        if (const auto found = tables.pieces.find(std::string(symbol)); found != tables.pieces.end()) {
            out.push_back(found->second);
            continue;
        }
        // The space marker falls back to the space byte so it decodes as the space it stands for.
        const std::string bytes = symbol == kSpaceMarker ? std::string(" ") : std::string(symbol);
        for (char byte : bytes) {
            if (const auto id = tables.byteTokens[static_cast<unsigned char>(byte)]) {
                out.push_back(*id);
            } else if (tables.vocabulary.unknown) {
                out.push_back(*tables.vocabulary.unknown);
                break;   // one unknown for the whole character
            }
        }
    }
}

}  // namespace velmora::lm
