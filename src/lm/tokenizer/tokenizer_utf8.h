#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::lm::utf8 {

enum class Status { complete, incomplete, invalid };

struct Sequence {
    Status status;
    std::size_t length;   // bytes of the character, of the prefix seen so far, or to replace
};

// The UTF-8 sequence starting at text[pos]. An invalid one covers its maximal valid prefix
// (at least one byte), which is replaced by one U+FFFD.
Sequence sequenceAt(std::string_view text, std::size_t pos);

// Appends the valid UTF-8 of text to out, invalid sequences as U+FFFD. Returns how many bytes
// were consumed: all of them when final (an incomplete tail becomes U+FFFD), else up to the
// incomplete tail, which the caller keeps for more bytes.
std::size_t appendValid(std::string_view text, bool final, std::string& out);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace velmora::lm::utf8
