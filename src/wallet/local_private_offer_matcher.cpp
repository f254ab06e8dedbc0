#include "wallet/local_private_offer_matcher.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <string.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "facet_table.h"
#include "records/text.h"
#include "wallet/unicode_text.h"

namespace velmora::wallet {

namespace {

bool isWordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Locale-independent lower case; plain ASCII (the common case) without a trip through ICU.
std::string lowercased(std::string_view text) {
    if (!isASCII(text)) return records::text::lowercased(text);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Canonical composition, so titles that differ only in how an accent is encoded are one
// title and sort by their scalar values.
std::string canonical(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

// A term is searched as a whole word by the expression (?<![a-z0-9])term(?![a-z0-9]).
// For a term made only of [a-z0-9] that is the same as being one of the text's maximal
// [a-z0-9] runs, which is how the table's words are looked up; any other term runs the
// expression itself, compiled once per term.
bool isPlainWord(std::string_view term) { return !term.empty() && std::all_of(term.begin(), term.end(), isWordByte); }

bool expressionMatches(std::string_view text, std::string_view term) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::RegexPattern>, std::less<>> patterns;
    std::unique_ptr<icu::RegexMatcher> matcher;
    UErrorCode status = U_ZERO_ERROR;
    {
        std::lock_guard lock(mutex);
        auto found = patterns.find(term);
        if (found == patterns.end()) {
            icu::UnicodeString literal =
                icu::UnicodeString::fromUTF8(icu::StringPiece(term.data(), static_cast<int32_t>(term.size())));
            const icu::UnicodeString expression =
                icu::UnicodeString(u"(?<![a-z0-9])\\Q") + literal.findAndReplace(u"\\E", u"\\E\\\\E\\Q") +
                icu::UnicodeString(u"\\E(?![a-z0-9])");
            UParseError parseError{};
            std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(expression, 0, parseError, status));
            if (U_FAILURE(status) || !pattern) return false;
            found = patterns.emplace(std::string(term), std::move(pattern)).first;
        }
        const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        matcher.reset(found->second->matcher(input, status));
        if (U_FAILURE(status) || !matcher) return false;
        // The matcher keeps its own copy of the input; the pattern outlives it.
    }
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

// The maximal [a-z0-9] runs of a lower-cased text.
std::unordered_set<std::string_view> wordsOf(std::string_view text) {
    std::unordered_set<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && !isWordByte(text[start])) ++start;
        std::size_t end = start;
        while (end < text.size() && isWordByte(text[end])) ++end;
        if (end > start) words.insert(text.substr(start, end - start));
        start = end;
    }
    return words;
}

bool isPhrase(std::string_view term) { return term.find_first_of(" -") != std::string_view::npos; }

bool containsTermIn(std::string_view text, const std::unordered_set<std::string_view>& words, std::string_view term) {
    if (isPhrase(term)) return text.find(term) != std::string_view::npos;
    if (isPlainWord(term)) return words.count(term) != 0;
    return expressionMatches(text, term);
}

// The table's terms arranged for one pass over a document: plain words looked up as the
// text's runs go by, phrases searched as substrings, any other term by its expression.
struct TermIndex {
    std::vector<std::pair<std::string, const FacetDefinition*>> facets;  // table order
    std::unordered_map<std::string_view, std::vector<std::size_t>> words;
    std::vector<std::pair<std::string_view, std::size_t>> phrases;
    std::vector<std::pair<std::string_view, std::size_t>> expressions;
    std::size_t shortestWord = SIZE_MAX;
    std::size_t longestWord = 0;
    // Whether some word starts with the first byte and ends with the second: most runs of
    // a text skip the hash lookup.
    std::array<std::array<bool, 256>, 256> wordEnds{};
    // Phrases are found from their first separator: the two bytes on each side of it
    // select the phrases worth comparing there. Phrases without two bytes on each side are
    // searched whole.
    struct Anchored {
        std::size_t phrase;  // index into phrases
        std::size_t separator;
    };
    std::unordered_map<std::uint64_t, std::vector<Anchored>> anchors;
    std::array<bool, 4096> anchorSeen{};
    std::vector<std::size_t> unanchored;

    static std::uint64_t anchorKey(std::string_view text, std::size_t separator) {
        std::uint64_t key = 0;
        for (std::size_t i = separator - 2; i <= separator + 2; ++i) key = key << 8 | static_cast<unsigned char>(text[i]);
        return key;
    }
    static std::size_t anchorSlot(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 52; }

    static const TermIndex& shared() {
        static const TermIndex index = [] {
            TermIndex built;
            for (const auto& [facet, definition] : facetDefinitions()) {
                const std::size_t at = built.facets.size();
                built.facets.emplace_back(facet, &definition);
                for (const auto& term : definition.terms) {
                    if (isPhrase(term)) {
                        const std::size_t separator = term.find_first_of(" -");
                        if (separator >= 2 && separator + 2 < term.size()) {
                            const auto key = anchorKey(term, separator);
                            built.anchors[key].push_back({built.phrases.size(), separator});
                            built.anchorSeen[anchorSlot(key)] = true;
                        } else {
                            built.unanchored.push_back(built.phrases.size());
                        }
                        built.phrases.emplace_back(term, at);
                    } else if (isPlainWord(term)) {
                        built.words[term].push_back(at);
                        built.wordEnds[static_cast<unsigned char>(term.front())][static_cast<unsigned char>(term.back())] =
                            true;
                        built.shortestWord = std::min(built.shortestWord, term.size());
                        built.longestWord = std::max(built.longestWord, term.size());
                    } else {
                        built.expressions.emplace_back(term, at);
                    }
                }
            }
            return built;
        }();
        return index;
    }

    // Which facets (by position) the lower-cased text shows through its terms.
    std::vector<bool> facetsIn(std::string_view text) const {
        std::vector<bool> found(facets.size(), false);
        std::size_t start = 0;
        while (start < text.size()) {
            while (start < text.size() && !isWordByte(text[start])) ++start;
            std::size_t end = start;
            while (end < text.size() && isWordByte(text[end])) ++end;
            const std::size_t length = end - start;
            if (length >= shortestWord && length <= longestWord &&
                wordEnds[static_cast<unsigned char>(text[start])][static_cast<unsigned char>(text[end - 1])]) {
                if (const auto hit = words.find(text.substr(start, length)); hit != words.end()) {
                    for (const auto at : hit->second) found[at] = true;
                }
            }
            start = end;
        }
        for (std::size_t q = 2; q + 2 < text.size(); ++q) {
            if (text[q] != ' ' && text[q] != '-') continue;
            const auto key = anchorKey(text, q);
            if (!anchorSeen[anchorSlot(key)]) continue;
            const auto hit = anchors.find(key);
            if (hit == anchors.end()) continue;
            for (const auto& anchored : hit->second) {
                const auto& [phrase, at] = phrases[anchored.phrase];
                if (found[at] || q < anchored.separator) continue;
                if (text.substr(q - anchored.separator).starts_with(phrase)) found[at] = true;
            }
        }
        for (const auto index : unanchored) {
            const auto& [phrase, at] = phrases[index];
            if (!found[at] && ::memmem(text.data(), text.size(), phrase.data(), phrase.size()) != nullptr) found[at] = true;
        }
        for (const auto& [term, at] : expressions) {
            if (!found[at] && expressionMatches(text, term)) found[at] = true;
        }
        return found;
    }
};

void addTitle(std::map<std::string, std::set<std::string>>& titles, const std::string& facet, const std::string& title) {
    titles[facet].insert(canonical(title));
}

}  // namespace

std::vector<std::string> LocalPrivateOfferMatch::facetLabels() const {
    std::vector<std::string> labels;
    for (const auto& facet : matchedFacets) {
        if (auto label = LocalPrivateOfferMatcher::facetLabel(facet)) labels.push_back(std::move(*label));
    }
    return labels;
}

bool LocalPrivateOfferMatcher::isFacetIdentifier(std::string_view identifier) {
    return facetDefinitions().find(identifier) != facetDefinitions().end();
}

std::optional<std::string> LocalPrivateOfferMatcher::facetLabel(std::string_view identifier) {
    const auto found = facetDefinitions().find(identifier);
    if (found == facetDefinitions().end()) return std::nullopt;
    return found->second.label;
}

std::vector<std::string> LocalPrivateOfferMatcher::facetIdentifiers() {
    std::vector<std::string> out;
    for (const auto& [identifier, definition] : facetDefinitions()) out.push_back(identifier);
    return out;
}

bool LocalPrivateOfferMatcher::containsTerm(std::string_view lowercasedText, std::string_view term) {
    const std::string lowerTerm = lowercased(term);
    return containsTermIn(lowercasedText, wordsOf(lowercasedText), lowerTerm);
}

LocalPrivateOfferSignalSnapshot LocalPrivateOfferMatcher::signals(const vault::LocalDataVault* vault) {
    if (!vault) return LocalPrivateOfferSignalSnapshot::empty();
    std::vector<const vault::LocalDataVaultDocument*> local;
    for (const auto& source : vault->sources) {
        for (const auto& document : source.documents) {
            if (document.isLocalOnly()) local.push_back(&document);
        }
    }
    if (local.empty()) return LocalPrivateOfferSignalSnapshot::empty();
    // Newest first; undated documents count as the distant past; equal dates keep vault order.
    std::stable_sort(local.begin(), local.end(), [](const auto* a, const auto* b) {
        return a->updatedAt.value_or(vault::Date::min()) > b->updatedAt.value_or(vault::Date::min());
    });
    if (local.size() > kMaximumDocuments) local.resize(kMaximumDocuments);

    LocalPrivateOfferSignalSnapshot snapshot;
    snapshot.documentsConsidered = static_cast<int>(local.size());
    std::map<std::string, std::set<std::string>> titles;
    const auto seen = [&](const std::string& facet, const FacetDefinition& definition,
                          const vault::LocalDataVaultDocument& document) {
        snapshot.facets.insert(facet);
        snapshot.reasonsByFacet[facet] = definition.reason;
        addTitle(titles, facet, document.sourceTitle);
    };
    for (const auto* document : local) {
        const std::string lowered =
            lowercased(text::characterPrefix(document->searchableText(), kCharactersPerDocument));
        const auto& index = TermIndex::shared();
        const auto found = index.facetsIn(lowered);
        for (std::size_t at = 0; at < found.size(); ++at) {
            if (found[at]) seen(index.facets[at].first, *index.facets[at].second, *document);
        }
        if (document->sourceKind == vault::LocalDataVaultSourceKind::calendar) {
            const auto& calendar = facetDefinitions().find(kCalendarActiveFacet);
            seen(calendar->first, calendar->second, *document);
        }
    }
    for (auto& [facet, set] : titles) {
        std::vector<std::string> sorted(set.begin(), set.end());  // std::set of UTF-8: scalar-value order
        if (sorted.size() > 4) sorted.resize(4);
        snapshot.sourceTitlesByFacet[facet] = std::move(sorted);
    }
    return snapshot;
}

std::vector<LocalPrivateOfferMatch> LocalPrivateOfferMatcher::matches(const LocalPrivateOfferCatalog& catalog,
                                                                      const LocalPrivateOfferSignalSnapshot& signals) {
    std::vector<LocalPrivateOfferMatch> kept;
    for (const auto& offer : catalog.offers) {
        const auto& targets = offer.policy.targetFacets;
        LocalPrivateOfferMatch match{offer, {}, {}, {}, 0};
        for (const auto& facet : targets) {
            if (signals.facets.count(facet)) match.matchedFacets.push_back(facet);
        }
        const auto matched = static_cast<std::int64_t>(match.matchedFacets.size());
        const auto total = static_cast<std::int64_t>(targets.size());
        match.coverage = total == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(total);
        // Compared in whole numbers: matched / total >= bps / 10000, free of rounding.
        const bool covered = total == 0 ? offer.policy.minimumCoverageBps <= 0
                                        : static_cast<__int128>(matched) * 10000 >=
                                              static_cast<__int128>(offer.policy.minimumCoverageBps) * total;
        if (matched < offer.policy.minimumMatches || !covered) continue;
        std::set<std::string> sources;
        for (const auto& facet : match.matchedFacets) {
            if (const auto reason = signals.reasonsByFacet.find(facet); reason != signals.reasonsByFacet.end()) {
                match.localReasons.push_back(reason->second);
            }
            if (const auto found = signals.sourceTitlesByFacet.find(facet); found != signals.sourceTitlesByFacet.end()) {
                for (const auto& title : found->second) sources.insert(canonical(title));
            }
        }
        match.localSourceTitles.assign(sources.begin(), sources.end());
        kept.push_back(std::move(match));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const LocalPrivateOfferMatch& a, const LocalPrivateOfferMatch& b) {
        if (a.coverage != b.coverage) return a.coverage > b.coverage;
        return a.offer.updatedAt.value_or(records::Date::min()) > b.offer.updatedAt.value_or(records::Date::min());
    });
    return kept;
}

}  // namespace velmora::wallet
