#include "person_matcher.h"

namespace velmora::relationships {

PersonMatcher::PersonMatcher(const std::vector<std::string>& terms) {
    for (const auto& term : terms) {
        patterns_.emplace_back(term);
        if (term.find(' ') != std::string::npos) anyTermHasSpace_ = true;
    }
}

bool PersonMatcher::matches(std::string_view text) const {
    const bool ascii = WholeWordPattern::isASCIIText(text);
    for (const auto& pattern : patterns_) {
        if (pattern.matches(text, ascii)) return true;
    }
    return false;
}

bool PersonMatcher::matchesDocument(const vault::LocalDataVaultDocument& d) const {
    if (anyTermHasSpace_) return matches(d.searchableText());
    if (matches(d.sourceTitle) || (d.provider && matches(label(*d.provider))) || matches(d.title) ||
        (d.subtitle && matches(*d.subtitle)) || matches(d.preview) || matches(d.body)) {
        return true;
    }
    for (const auto& tag : d.tags) {
        if (matches(tag)) return true;
    }
    return false;
}

}  // namespace velmora::relationships
