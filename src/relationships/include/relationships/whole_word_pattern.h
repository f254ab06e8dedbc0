#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::relationships {

// A name searched as a whole word: the term taken literally, letter case ignored, with no
// letter or number of any script just before or after it. Compiled once, used on many
// texts. An empty term matches nothing (it would otherwise match every text).
class WholeWordPattern {
public:
    explicit WholeWordPattern(std::string_view term);
    ~WholeWordPattern();
    WholeWordPattern(WholeWordPattern&&) noexcept;
    WholeWordPattern& operator=(WholeWordPattern&&) noexcept;

    bool matches(std::string_view text) const { return matches(text, false); }
    // The same, for a caller that knows the text to be pure ASCII when textIsASCII is true.
    bool matches(std::string_view text, bool textIsASCII) const;
    static bool isASCIIText(std::string_view text);
    // Whether the text holds a character outside ASCII that folds to an ASCII letter.
    static bool mayFoldToASCII(std::string_view text);

    // For an ASCII term: a match found on the bytes. Exact when !mayFoldToASCII(text).
    bool matchesBytes(std::string_view text) const;
    // Every byte offset where matchesBytes finds the term, in no particular order.
    std::vector<std::size_t> bytesMatches(std::string_view text) const;
    // The regular expression itself.
    bool matchesExpression(std::string_view text) const;
    bool isASCIITerm() const { return asciiTerm_; }
    const std::string& term() const { return term_; }

private:
    struct Compiled;
    std::string term_;
    bool asciiTerm_ = false;
    std::string lowerASCII_;
    std::size_t anchor_ = 0;  // the term's rarest character, looked for first
    mutable std::unique_ptr<Compiled> compiled_;  // the regular expression, made on first non-ASCII text
};

}  // namespace velmora::relationships
