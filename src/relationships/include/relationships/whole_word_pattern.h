#pragma once
#include <memory>
#include <string>
#include <string_view>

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

    bool matches(std::string_view text) const { return matches(text, isASCIIText(text)); }
    // The same, for a caller that already knows whether the text is pure ASCII.
    bool matches(std::string_view text, bool textIsASCII) const;
    static bool isASCIIText(std::string_view text);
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
