#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "relationships/person_context_builder.h"
#include "platform/linux_wording.h"

namespace velmora::relationships {

using vault::LocalDataVaultDocument;

namespace {

const std::set<std::string>& nameStopWords() {
    static const std::set<std::string> words = {
        "a",     "about", "all",   "an",       "and",      "anyone", "chatgpt", "codex", "tolva", "velmora",
        "each",  "everyone", "her", "here",    "him",      "how",    "it",      "local", "me",    "my",
        "now",   "someone", "some", "that",    "the",      "their",  "them",    "there", "they",  "this",
        "today", "tomorrow", "us",  "what",    "when",     "where",  "who",     "why",   "you",   "yesterday"};
    return words;
}

// The five name patterns, compiled once; group 1 is the name.
const std::vector<std::unique_ptr<icu::RegexPattern>>& namePatterns() {
    static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
        const char* sources[] = {
            "(?i)\\b(?:about|with|seeing|dating|met|miss|love|like|texting|texted|calling|called|talking\\s+to|my\\s+ex|my\\s+friend|my\\s+partner|my\\s+girlfriend|my\\s+boyfriend|named)\\s+([\\p{L}][\\p{L}'\u2019\\-]{1,30})",
            "(?i)\\bmy\\s+(?:mom|mother|mama|dad|father|papa|sister|brother|grandma|grandpa|aunt|uncle|cousin|best\\s+friend)\\s+([\\p{L}][\\p{L}'\u2019\\-]{1,30})",
            "(?i)\\b([\\p{L}][\\p{L}'\u2019\\-]{1,30})\\s+(?:is|was)\\s+my\\s+(?:ex|boyfriend|girlfriend|partner|friend|best\\s+friend|mom|mother|dad|father|sister|brother|cousin)\\b",
            "\\b([\\p{Lu}][\\p{L}'\u2019\\-]{1,30})\\s+(?:said|texted|called|told|thinks|feels|wants|asked|and\\s+I\\b)",
            "(?i)\\b(?:who\\s+is|what\\s+about)\\s+([\\p{L}][\\p{L}'\u2019\\-]{1,30})",
        };
        std::vector<std::unique_ptr<icu::RegexPattern>> out;
        for (const char* source : sources) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            std::unique_ptr<icu::RegexPattern> p(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parseError, status));
            if (U_SUCCESS(status)) out.push_back(std::move(p));  // one that does not compile is skipped
        }
        return out;
    }();
    return patterns;
}

// Words one of which each pattern needs, in folded form. A message holding none of a
// pattern's words cannot match it, so the pattern is not run there.
const std::vector<std::vector<std::string_view>>& patternWords() {
    static const std::vector<std::vector<std::string_view>> words = {
        {"about", "with", "seeing", "dating", "met", "miss", "love", "like", "texting", "texted", "calling", "called",
         "talking", "my", "named"},
        {"my"},
        {"is", "was"},
        {"said", "texted", "called", "told", "thinks", "feels", "wants", "asked", "and"},
        {"who", "what"},
    };
    return words;
}

struct Evidence {
    std::string messageID;
    std::string name;
    std::string text;
    Date updatedAt;
};

}  // namespace

bool RelationshipPersonContextBuilder::isNameStopWord(std::string_view word) {
    return nameStopWords().count(std::string(word)) > 0;
}

std::vector<std::string> RelationshipPersonContextBuilder::extractedNames(std::string_view text) {
    // A matcher per pattern and thread, pointed at each text in turn: making one per text
    // cost more than the search itself.
    thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    const auto& patterns = namePatterns();
    if (matchers.size() != patterns.size()) {
        matchers.clear();
        for (const auto& pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
            matchers.push_back(U_SUCCESS(status) ? std::move(matcher) : nullptr);
        }
    }
    std::vector<std::string> names;
    const std::string foldedText = text::folded(text);
    std::optional<icu::UnicodeString> subject;  // made once a pattern has to run
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        if (patterns.size() == patternWords().size()) {
            const auto& needed = patternWords()[index];
            if (std::none_of(needed.begin(), needed.end(),
                             [&](std::string_view w) { return foldedText.find(w) != std::string::npos; })) {
                continue;
            }
        }
        auto* matcher = matchers[index].get();
        if (!matcher) continue;
        if (!subject) subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        UErrorCode status = U_ZERO_ERROR;
        matcher->reset(*subject);
        while (matcher->find(status) && U_SUCCESS(status)) {
            const int32_t start = matcher->start(1, status);
            const int32_t end = matcher->end(1, status);
            if (U_FAILURE(status) || start < 0) {
                status = U_ZERO_ERROR;
                continue;
            }
            std::string name;
            subject->tempSubStringBetween(start, end).toUTF8String(name);
            name = text::trimmed(name);
            const std::string lower = text::lowercased(name);
            if (text::characterCount(lower) < 2 || isNameStopWord(lower)) continue;
            names.push_back(std::move(name));
        }
    }
    return text::uniqued(names);
}

std::string RelationshipPersonContextBuilder::displayName(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    auto startsUpper = [](const std::string& name) {
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
        return u.length() > 0 && u_isupper(u.char32At(0));
    };
    const auto found = std::find_if(names.begin(), names.end(), startsUpper);
    const std::string chosen = found != names.end() ? *found : names.front();
    if (chosen != text::lowercased(chosen)) return chosen;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(chosen);
    if (u.length() == 0) return chosen;
    const UChar32 first = u.char32At(0);
    icu::UnicodeString head(first);
    head.toUpper(icu::Locale::getRoot());
    icu::UnicodeString result = head + u.tempSubString(U16_LENGTH(first));
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::string RelationshipPersonContextBuilder::safeIdentifier(std::string_view name) {
    const icu::UnicodeString lowered =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
            .toLower(icu::Locale::getRoot());
    icu::UnicodeString out;
    for (int32_t i = 0; i < lowered.length();) {
        const UChar32 c = lowered.char32At(i);
        const bool keep = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (keep) {
            out.append(c);
        } else if (out.length() == 0 || out.charAt(out.length() - 1) != u'-') {
            out.append(static_cast<UChar>(u'-'));
        }
        i += U16_LENGTH(c);
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::vector<RelationshipMentionCandidate> RelationshipPersonContextBuilder::mentionCandidates(
    const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<records::ChatBubble>& currentMessages, const std::vector<RelationshipPerson>& excluding,
    Date now) {
    std::vector<const storage::LocalConversationSession*> sessions;
    for (const auto& s : localSessions) sessions.push_back(&s);
    std::stable_sort(sessions.begin(), sessions.end(), [](auto* a, auto* b) { return a->updatedAt > b->updatedAt; });

    std::set<std::string> seen;
    std::vector<Evidence> evidence;
    auto read = [&](const records::ChatBubble& message, Date date) {
        if (message.role != records::BubbleRole::user) return;
        if (!seen.insert(message.id).second) return;
        const auto names = extractedNames(message.text);
        if (names.empty()) return;
        const std::string compacted = text::compact(message.text, 220);
        for (const auto& name : names) evidence.push_back({message.id, name, compacted, date});
    };
    for (const auto* session : sessions) {
        const Date date(std::chrono::duration_cast<Date::duration>(session->updatedAt.time_since_epoch()));
        for (const auto& message : session->messages) read(message, date);
    }
    for (const auto& message : currentMessages) read(message, now);

    std::set<std::string> excluded;
    for (const auto& p : excluding) {
        for (const auto& term : p.terms()) excluded.insert(text::lowercased(term));
    }

    std::vector<std::string> order;
    std::map<std::string, std::vector<const Evidence*>> groups;
    for (const auto& e : evidence) {
        const std::string key = text::lowercased(e.name);
        auto& group = groups[key];
        if (group.empty()) order.push_back(key);
        group.push_back(&e);
    }

    std::vector<RelationshipMentionCandidate> out;
    for (const auto& key : order) {
        if (excluded.count(key)) continue;
        const auto& group = groups[key];
        auto sorted = group;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->updatedAt > b->updatedAt; });
        std::vector<std::string> texts;
        for (const auto* e : sorted) texts.push_back(e->text);
        auto mentions = text::uniqued(texts);
        if (mentions.empty()) continue;
        if (mentions.size() > 6) mentions.resize(6);
        std::vector<std::string> names;
        std::set<std::string> messages;
        for (const auto* e : group) {
            names.push_back(e->name);
            messages.insert(e->messageID);
        }
        out.push_back({displayName(names), static_cast<int>(messages.size()), std::move(mentions), sorted.front()->updatedAt});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.mentionCount != b.mentionCount) return a.mentionCount > b.mentionCount;
        return a.updatedAt > b.updatedAt;
    });
    return out;
}

std::vector<RelationshipMentionCandidate> RelationshipPersonContextBuilder::mentionedCandidates(
    std::string_view content, std::string_view recentUserContext,
    const std::vector<RelationshipMentionCandidate>& candidates) {
    std::string text(content);
    text += '\n';
    text += recentUserContext;
    std::vector<RelationshipMentionCandidate> out;
    for (const auto& candidate : candidates) {
        const std::string name = text::trimmed(candidate.name);
        if (text::characterCount(name) < 2) continue;
        if (text::containsFoldedWholeWord(text, name)) out.push_back(candidate);
    }
    return out;
}

std::vector<LocalDataVaultDocument> RelationshipPersonContextBuilder::contextDocuments(
    const std::vector<RelationshipMentionCandidate>& candidates) {
    std::vector<LocalDataVaultDocument> out;
    for (const auto& c : candidates) {
        LocalDataVaultDocument d;
        d.id = "relationship-mentioned-" + safeIdentifier(c.name);
        d.sourceID = "relationship-mentioned-people";
        d.sourceKind = vault::LocalDataVaultSourceKind::relationshipReplay;
        d.sourceTitle = "People mentioned to Tolva";
        d.title = c.name;
        d.subtitle = "Tentative name from your local Tolva history";
        d.preview = "You mentioned " + c.name + " in " + std::to_string(c.mentionCount) + " local Tolva message" +
                    text::pluralS(c.mentionCount) + ".";
        std::string body = "Tentative person name: " + c.name + ".\n" +
                           platform::linuxWording(
                               "This name comes only from the user's own Tolva messages available on this Mac. It is "
                               "not yet linked to Contacts or Messages and must not be treated as a verified identity.") +
                           "\n" +
                           "What the user previously told Tolva about " + c.name + ":";
        for (std::size_t i = 0; i < c.userMentions.size() && i < 6; ++i) body += "\n- " + c.userMentions[i];
        d.body = std::move(body);
        d.tags = {"local", "person", "tentative", c.name};
        d.updatedAt = c.updatedAt;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace velmora::relationships
