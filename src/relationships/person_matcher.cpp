#include "person_matcher.h"

namespace velmora::relationships {

PersonMatcher::PersonMatcher(const std::vector<std::string>& terms) {
    for (const auto& term : terms) {
        patterns_.emplace_back(term);
    }
}

bool PersonMatcher::matches(std::string_view text) const {
    bool allASCII = true;
    for (const auto& pattern : patterns_) {
        if (pattern.isASCIITerm() && pattern.matchesBytes(text)) return true;
        allASCII = allASCII && pattern.isASCIITerm();
    }
    // Only a text with a character folding to ASCII, or a term outside ASCII, needs the
    // regular expressions.
    const bool folds = WholeWordPattern::mayFoldToASCII(text);
    if (allASCII && !folds) return false;
    for (const auto& pattern : patterns_) {
        if ((folds || !pattern.isASCIITerm()) && pattern.matchesExpression(text)) return true;
    }
    return false;
}

}  // namespace velmora::relationships
