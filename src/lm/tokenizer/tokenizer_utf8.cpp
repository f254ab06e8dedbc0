#include "tokenizer_utf8.h"

namespace velmora::lm::utf8 {

Sequence sequenceAt(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {Status::complete, 1};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // no overlong forms
        if (lead == 0xED) high = 0x9F;       // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;       // nothing beyond U+10FFFF
    } else {
        return {Status::invalid, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) return {Status::incomplete, i};
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        const unsigned char min = i == 1 ? low : 0x80, max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max) return {Status::invalid, i};
    }
    return {Status::complete, length};
}

std::size_t appendValid(std::string_view text, bool final, std::string& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Sequence sequence = sequenceAt(text, pos);
        if (sequence.status == Status::complete) {
            out.append(text.substr(pos, sequence.length));
        } else if (sequence.status == Status::incomplete && !final) {
            return pos;
        } else {
            out.append(kReplacementCharacter);
        }
        pos += sequence.length;
    }
    return pos;
}

}  // namespace velmora::lm::utf8
