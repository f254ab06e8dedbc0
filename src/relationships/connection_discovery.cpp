#include "relationships/connection_discovery.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include "relationships/interaction_sources.h"

namespace velmora::relationships {

using vault::LocalDataVaultDocument;
using K = vault::LocalDataVaultSourceKind;
using Builder = RelationshipConnectionDiscoveryBuilder;

namespace {

std::vector<std::string> splitWhiteSpace(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString piece;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        if (u_isUWhiteSpace(c)) {
            if (piece.length()) {
                out.emplace_back();
                piece.toUTF8String(out.back());
                piece.remove();
            }
        } else {
            piece.append(c);
        }
        i += U16_LENGTH(c);
    }
    if (piece.length()) {
        out.emplace_back();
        piece.toUTF8String(out.back());
    }
    return out;
}

std::unique_ptr<icu::RegexPattern> compile(const std::string& source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return p;
}

// What [\p{L}\p{N}] matches inside a case-insensitive pattern, as a set to use outside one:
// closing a set of every letter over case costs milliseconds on each compile, while the
// closure adds only a few marks (U+0345), worked out here once.
const std::string& letterOrNumberSet() {
    static const std::string set = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeSet letters(icu::UnicodeString(u"[\\p{L}\\p{N}]"), status);
        icu::UnicodeSet added(letters);
        added.closeOver(USET_CASE_INSENSITIVE);
        added.removeAllStrings();
        added.removeAll(letters);
        std::string out = "[\\p{L}\\p{N}";
        if (U_SUCCESS(status) && !added.isEmpty()) {
            icu::UnicodeString pattern;
            added.toPattern(pattern, true);
            pattern.toUTF8String(out);
        }
        return out + "]";
    }();
    return set;
}

std::string alternation(const std::vector<std::string>& items) {
    std::string out = "(?:";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += '|';
        out += text::escapedPattern(items[i]);
    }
    return out + ")";
}

// "my <phrase> <name>" or "<name> is my <phrase>" for any of the phrases and names, as whole
// words, case ignored: one pattern a row in place of two for each phrase and name.
std::unique_ptr<icu::RegexPattern> rolePattern(const std::vector<std::string>& phrases,
                                               const std::vector<std::string>& names) {
    const std::string& boundary = letterOrNumberSet();
    const std::string p = alternation(phrases);
    const std::string n = alternation(names);
    return compile("(?<!" + boundary + ")(?i:my\\s+" + p + "\\s*[,\u2013\u2014-]?\\s*(?:named\\s+)?" + n + "|" + n +
                   "\\s+(?:is|was|isn't|wasn't)\\s+my\\s+" + p + ")(?!" + boundary + ")");
}

bool found(const icu::RegexPattern* pattern, const icu::UnicodeString& text) {
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

std::vector<std::string> lines(const std::string& body) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : body) {
        if (c == '\n' || c == '\r') {
            out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(std::move(current));
    return out;
}

struct RoleRow {
    RelationshipRole role;
    std::vector<std::string> phrases;
    std::string reason;
};

const std::vector<RoleRow>& roleRows() {
    static const std::vector<RoleRow> rows = {
        {RelationshipRole::pastRomantic,
         {"ex", "ex girlfriend", "ex boyfriend", "former girlfriend", "former boyfriend", "former partner"},
         "You referred to this person with a past-relationship phrase"},
        {RelationshipRole::currentRomantic,
         {"girlfriend", "boyfriend", "partner", "person i'm dating", "person i am dating"},
         "You referred to this person as a current romantic connection"},
        {RelationshipRole::family,
         {"mom", "mother", "mama", "dad", "father", "papa", "sister", "brother", "cousin", "aunt", "uncle", "grandma",
          "grandpa"},
         "You referred to this person with a family relationship"},
        {RelationshipRole::friend_, {"friend", "best friend", "bestie"}, "You referred to this person with a friendship phrase"},
        {RelationshipRole::coworker,
         {"coworker", "co-worker", "colleague", "cofounder", "co-founder", "boss", "manager", "teammate"},
         "You referred to this person with a work relationship"},
    };
    return rows;
}

}  // namespace

namespace {
std::vector<const LocalDataVaultDocument*> pointersTo(const std::vector<LocalDataVaultDocument>& documents) {
    std::vector<const LocalDataVaultDocument*> out;
    out.reserve(documents.size());
    for (const auto& d : documents) out.push_back(&d);
    return out;
}
}  // namespace

std::vector<LocalDataVaultDocument> Builder::boundedProjectionDocuments(const std::vector<LocalDataVaultDocument>& documents) {
    std::vector<LocalDataVaultDocument> out;
    for (const auto* d : boundedProjectionDocuments(pointersTo(documents))) out.push_back(*d);
    return out;
}

std::vector<const LocalDataVaultDocument*> Builder::boundedProjectionDocuments(
    const std::vector<const LocalDataVaultDocument*>& documents) {
    std::vector<const LocalDataVaultDocument*> evidence;
    std::vector<const LocalDataVaultDocument*> contacts;
    for (const auto* d : documents) {
        if (d->sourceKind == K::contacts) {
            if (contacts.size() < 750) contacts.push_back(d);
        } else if (RelationshipInteractionSourceBuilder::isRelationshipEvidence(*d)) {
            evidence.push_back(d);
        }
    }
    sortNewestFirst(evidence);
    if (evidence.size() > 1200) evidence.resize(1200);
    evidence.insert(evidence.end(), contacts.begin(), contacts.end());
    return evidence;
}

Builder::ParsedContact Builder::parseContact(const LocalDataVaultDocument& contact) {
    static const auto parenthesis = compile("\\(([^()]{2,40})\\)");
    static const auto parenthesisRun = compile("\\s*\\([^()]{2,40}\\)\\s*");
    ParsedContact out;
    out.id = contact.id;
    const std::string title = text::trimmed(contact.title);
    const icu::UnicodeString utitle = icu::UnicodeString::fromUTF8(title);
    std::optional<std::string> parenthesised;
    if (parenthesis) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(parenthesis->matcher(utitle, status));
        if (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) {
            const icu::UnicodeString group = m->group(1, status);
            if (U_SUCCESS(status)) {
                std::string g;
                group.toUTF8String(g);
                parenthesised = text::trimmed(g);
            }
        }
    }
    std::string stripped = title;
    if (parenthesisRun) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(parenthesisRun->matcher(utitle, status));
        if (U_SUCCESS(status)) {
            const icu::UnicodeString replaced = m->replaceAll(" ", status);
            if (U_SUCCESS(status)) {
                stripped.clear();
                replaced.toUTF8String(stripped);
            }
        }
    }
    stripped = text::trimmed(stripped);
    out.name = stripped.empty() ? title : stripped;

    std::vector<std::string> raw;
    if (parenthesised) raw.push_back(*parenthesised);
    for (const auto& line : lines(contact.body)) {
        if (text::lowercased(line).rfind("also known as:", 0) != 0) continue;
        std::string piece;
        for (const char c : line.substr(14)) {
            if (c == ',' || c == ';') {
                raw.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        raw.push_back(piece);
        break;
    }
    std::set<std::string> seen;
    const std::string nameKey = text::matchingKey(out.name);
    for (const auto& alias : raw) {
        const std::string trimmedAlias = text::trimmed(alias);
        const std::string key = text::matchingKey(trimmedAlias);
        if (text::characterCount(key) < 2 || !seen.insert(key).second) continue;
        if (key == nameKey) continue;
        out.aliases.push_back(trimmedAlias);
    }
    const auto words = splitWhiteSpace(out.name);
    if (words.size() >= 2) out.firstName = words.front();
    return out;
}

std::string Builder::identityEvidenceText(const LocalDataVaultDocument& d) {
    if (d.sourceKind != K::threads) return d.searchableText();
    std::string out = d.title;
    for (const auto& line : lines(d.body)) {
        if (text::lowercased(line).rfind("user:", 0) == 0) out += "\n" + line;
    }
    for (const auto& tag : d.tags) out += "\n" + tag;
    return out;
}

RelationshipRoleSuggestion Builder::roleSuggestion(const std::vector<std::string>& names,
                                                   const std::vector<LocalDataVaultDocument>& documents) {
    std::vector<icu::UnicodeString> evidence;
    for (const auto& d : documents) evidence.push_back(icu::UnicodeString::fromUTF8(identityEvidenceText(d)));
    std::vector<std::string> usable;
    for (const auto& n : names) {
        if (text::characterCount(n) >= 2) usable.push_back(n);
    }
    // Most people are never called "my <phrase>": one pattern of every row's phrases tells which
    // documents can match a row at all before a pattern is made for each row.
    std::vector<std::size_t> phrased;
    if (!usable.empty()) {
        std::vector<std::string> phrases;
        for (const auto& row : roleRows()) phrases.insert(phrases.end(), row.phrases.begin(), row.phrases.end());
        const auto any = rolePattern(phrases, usable);
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (found(any.get(), evidence[i])) phrased.push_back(i);
        }
    }
    for (const auto& row : roleRows()) {
        if (phrased.empty()) break;
        const auto pattern = rolePattern(row.phrases, usable);
        for (const std::size_t i : phrased) {
            if (found(pattern.get(), evidence[i])) {
                return {row.role, 0.91, {row.reason + " in " + documents[i].sourceTitle}};
            }
        }
    }
    return {RelationshipRole::unconfirmed, 0.45,
            {"This person appears across approved sources; the relationship still needs your review"}};
}

std::vector<RelationshipConnectionDiscoveryCandidate> Builder::candidates(const std::vector<LocalDataVaultDocument>& documents,
                                                                          const std::vector<std::string>& excludingIdentityTerms,
                                                                          int limit) {
    return candidates(pointersTo(documents), excludingIdentityTerms, limit);
}

std::vector<RelationshipConnectionDiscoveryCandidate> Builder::candidates(
    const std::vector<const LocalDataVaultDocument*>& documents, const std::vector<std::string>& excludingIdentityTerms,
    int limit) {
    std::vector<const LocalDataVaultDocument*> contacts;
    std::vector<const LocalDataVaultDocument*> evidence;
    for (const auto* d : documents) {
        if (d->sourceKind == K::contacts) {
            contacts.push_back(d);
        } else if (RelationshipInteractionSourceBuilder::isRelationshipEvidence(*d)) {
            evidence.push_back(d);
        }
    }
    std::set<std::string> identity;
    for (const auto& t : excludingIdentityTerms) {
        std::string key = text::matchingKey(t);
        if (!key.empty()) identity.insert(std::move(key));
    }
    std::vector<ParsedContact> parsed;
    std::map<std::string, int> firstNameCounts;
    for (const auto* c : contacts) {
        parsed.push_back(parseContact(*c));
        if (parsed.back().firstName) ++firstNameCounts[text::matchingKey(*parsed.back().firstName)];
    }
    // Each contact's search terms and the first identity word of each term.
    struct Searched {
        const ParsedContact* contact;
        std::vector<std::string> terms;
        std::vector<std::string> firstWords;
    };
    std::vector<Searched> searched;
    for (const auto& contact : parsed) {
        if (identity.count(text::matchingKey(contact.name))) continue;
        std::vector<std::string> raw{contact.name};
        raw.insert(raw.end(), contact.aliases.begin(), contact.aliases.end());
        if (contact.firstName && text::characterCount(*contact.firstName) >= 3 &&
            firstNameCounts[text::matchingKey(*contact.firstName)] == 1) {
            raw.push_back(*contact.firstName);
        }
        Searched item{&contact, {}, {}};
        std::set<std::string> seenKeys;
        for (const auto& t : raw) {
            const std::string key = text::matchingKey(t);
            if (text::characterCount(key) < 2 || !seenKeys.insert(key).second) continue;
            item.terms.push_back(t);
        }
        for (const auto& t : item.terms) {
            for (auto& w : text::foldedWords(t)) {
                if (text::characterCount(w) < 2) continue;
                item.firstWords.push_back(std::move(w));
                break;
            }
        }
        searched.push_back(std::move(item));
    }
    // The evidence documents holding each of those words; no other word is ever looked up.
    std::unordered_map<std::string, std::vector<std::size_t>> wordIndex;
    for (const auto& item : searched) {
        for (const auto& w : item.firstWords) wordIndex.try_emplace(w);
    }
    std::vector<std::string> evidenceTexts;
    for (std::size_t i = 0; i < evidence.size(); ++i) {
        evidenceTexts.push_back(identityEvidenceText(*evidence[i]));
        text::forEachFoldedWord(evidenceTexts.back(), [&](std::string_view word) {
            const auto it = wordIndex.find(std::string(word));
            if (it != wordIndex.end() && (it->second.empty() || it->second.back() != i)) it->second.push_back(i);
        });
    }
    // Each text folded once, when a contact first needs it.
    std::vector<std::optional<text::FoldedSearchText>> foldedTexts(evidence.size());

    struct Found {
        RelationshipConnectionDiscoveryCandidate candidate;  // with its first eight references
        std::vector<std::string> terms;
        std::vector<const LocalDataVaultDocument*> laterReferences;
    };
    std::vector<Found> found;
    for (auto& item : searched) {
        const auto& contact = *item.contact;
        std::set<std::size_t> positionSet;
        std::vector<std::size_t> positions;
        for (const auto& w : item.firstWords) {
            for (const std::size_t p : wordIndex.at(w)) {
                if (positionSet.insert(p).second) positions.push_back(p);
            }
        }
        if (positions.empty()) continue;
        std::vector<text::FoldedTerm> searchTerms;
        for (const auto& t : item.terms) {
            const std::string term = text::trimmed(t);
            if (text::characterCount(term) >= 2) searchTerms.emplace_back(term);
        }
        std::vector<const LocalDataVaultDocument*> references;
        for (const std::size_t p : positions) {
            if (evidenceTexts[p].empty()) continue;
            if (!foldedTexts[p]) foldedTexts[p].emplace(evidenceTexts[p]);
            const auto& searchable = *foldedTexts[p];
            if (std::any_of(searchTerms.begin(), searchTerms.end(),
                            [&](const auto& term) { return searchable.containsWholeWord(term); })) {
                references.push_back(evidence[p]);
            }
        }
        if (references.empty()) continue;
        sortNewestFirst(references);
        Found f;
        f.candidate.id = "contact-reference:" + contact.id;
        f.candidate.name = contact.name;
        f.candidate.aliases = contact.aliases;
        for (std::size_t i = 0; i < references.size(); ++i) {
            if (i < 8) {
                f.candidate.referenceDocuments.push_back(*references[i]);
            } else {
                f.laterReferences.push_back(references[i]);
            }
        }
        f.terms = std::move(item.terms);
        found.push_back(std::move(f));
    }
    // The role suggestion is the costly part and the order does not read it: suggest only for
    // the candidates kept, from all their references.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return discoveredBefore(a.candidate, b.candidate); });
    const auto keep = static_cast<std::size_t>(std::max(limit, 1));
    if (found.size() > keep) found.erase(found.begin() + static_cast<std::ptrdiff_t>(keep), found.end());
    std::vector<RelationshipConnectionDiscoveryCandidate> out;
    for (auto& f : found) {
        std::vector<LocalDataVaultDocument> references = f.candidate.referenceDocuments;
        for (const auto* d : f.laterReferences) references.push_back(*d);
        f.candidate.roleSuggestion = roleSuggestion(f.terms, references);
        out.push_back(std::move(f.candidate));
    }
    return out;
}

}  // namespace velmora::relationships
