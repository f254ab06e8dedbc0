#pragma once
#include <memory>
#include <string>
#include <vector>
#include <string_view>

// Unicode text rules shared inside the module (ICU underneath).
namespace velmora::worldmodel::text {

// Trimmed of white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// Case and diacritics folded, trimmed, lower-cased: the form names are compared in.
std::string folded(std::string_view text);

// Full Unicode lower-casing, independent of the locale.
std::string lowercased(std::string_view text);

// Each user-perceived character that is neither a letter nor a number replaced by one
// replacement (judged by its first code point, as "é" written with a combining accent is one letter).
std::string replacingNonAlphanumerics(std::string_view text, std::string_view replacement);

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// "(?i)(?<![\p{L}\p{N}])" + term as a literal + "(?![\p{L}\p{N}])": true when the term occurs in
// the text as a whole word, case-insensitively.
bool containsWholeWord(std::string_view text, std::string_view term);

// The same test for any of several terms, compiled once.
class WholeWordMatcher {
public:
    explicit WholeWordMatcher(const std::vector<std::string>& terms);
    ~WholeWordMatcher();
    WholeWordMatcher(const WholeWordMatcher&) = delete;
    WholeWordMatcher& operator=(const WholeWordMatcher&) = delete;
    bool matches(std::string_view text);

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

// The text itself when it is valid UTF-8, else with each bad sequence replaced by U+FFFD.
std::string validUtf8(std::string text);

}  // namespace velmora::worldmodel::text
