#include <algorithm>
#include <set>

#include "person_matcher.h"
#include "relationships/person_context_builder.h"

namespace velmora::relationships {

using vault::LocalDataVaultDocument;
using K = vault::LocalDataVaultSourceKind;

std::string roleLabel(RelationshipRole role) {
    switch (role) {
        case RelationshipRole::unconfirmed: return {};
        case RelationshipRole::pastRomantic: return "Past relationship";
        case RelationshipRole::currentRomantic: return "Current love / dating";
        case RelationshipRole::family: return "Family";
        case RelationshipRole::friend_: return "Friend";
        case RelationshipRole::coworker: return "Coworker";
        case RelationshipRole::other: return "Someone else";
    }
    return {};
}

namespace {

constexpr std::size_t kQuoteLimit = 240;

std::vector<std::string_view> lines(std::string_view body) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size();) {
        std::size_t width = 0;
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            width = 1;
        } else if (c == 0xC2 && i + 1 < body.size() && static_cast<unsigned char>(body[i + 1]) == 0x85) {
            width = 2;
        } else if (c == 0xE2 && i + 2 < body.size() && static_cast<unsigned char>(body[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(body[i + 2]) == 0xA8 || static_cast<unsigned char>(body[i + 2]) == 0xA9)) {
            width = 3;
        }
        if (width == 0) {
            ++i;
            continue;
        }
        out.push_back(body.substr(start, i - start));
        i += width;
        start = i;
    }
    out.push_back(body.substr(start));
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> localUserMentions(const PersonMatcher& matcher,
                                           const std::vector<storage::LocalConversationSession>& sessions) {
    std::vector<const storage::LocalConversationSession*> sorted;
    for (const auto& s : sessions) sorted.push_back(&s);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->updatedAt > b->updatedAt; });
    std::vector<std::string> out;
    for (const auto* session : sorted) {
        for (auto it = session->messages.rbegin(); it != session->messages.rend(); ++it) {
            if (it->role == records::BubbleRole::user && matcher.matches(it->text)) {
                out.push_back(text::compact(it->text, kQuoteLimit));
            }
        }
    }
    return out;
}

std::vector<std::string> threadUserMentions(const PersonMatcher& matcher,
                                            const std::vector<LocalDataVaultDocument>& documents) {
    std::vector<std::string> out;
    for (const auto& d : documents) {
        if (d.sourceKind != K::threads || d.body.find("User:") == std::string::npos) continue;
        for (const auto line : lines(d.body)) {
            if (line.substr(0, 5) != "User:" || !matcher.matches(line)) continue;
            out.push_back(text::compact(line.substr(5), kQuoteLimit));
        }
    }
    return out;
}

// The searchable texts of the documents other memory is quoted from, in one buffer with a
// line feed after each, so that a name is looked for once per reply instead of once per
// document. A line feed beside a name bounds it just as a text's end does.
class VaultReferenceIndex {
public:
    explicit VaultReferenceIndex(const std::vector<LocalDataVaultDocument>& documents) : documents_(documents) {
        std::size_t bytes = 0;
        for (const auto& d : documents) {
            bytes += d.sourceTitle.size() + d.title.size() + d.preview.size() + d.body.size() + 32;
            if (d.subtitle) bytes += d.subtitle->size();
            for (const auto& tag : d.tags) bytes += tag.size() + 1;
        }
        text_.reserve(bytes);  // one allocation: growing a buffer this size costs more than filling it
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const auto& d = documents[i];
            if (d.sourceKind == K::relationshipReplay || d.sourceKind == K::threads) continue;
            const std::string searchable = d.searchableText();
            if (WholeWordPattern::mayFoldToASCII(searchable)) folding_.push_back(starts_.size());
            starts_.push_back(text_.size());
            indices_.push_back(i);
            text_ += searchable;
            text_ += '\n';
        }
    }

    // The first `limit` documents, in vault order, whose searchable text the person matches.
    std::vector<const LocalDataVaultDocument*> matching(const PersonMatcher& matcher, std::size_t limit) const {
        std::set<std::size_t> hits;
        bool everyDocument = false;
        for (const auto& pattern : matcher.patterns()) {
            if (!pattern.isASCIITerm() || pattern.term().find('\n') != std::string::npos) {
                everyDocument = true;
                continue;
            }
            for (const std::size_t at : pattern.bytesMatches(text_)) {
                hits.insert(static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1);
            }
        }
        // Terms outside ASCII, and texts with characters that fold to ASCII, take the full test.
        auto check = [&](std::size_t position) {
            if (!hits.count(position) && matcher.matches(textAt(position))) hits.insert(position);
        };
        if (everyDocument) {
            for (std::size_t p = 0; p < starts_.size(); ++p) check(p);
        } else {
            for (const std::size_t p : folding_) check(p);
        }
        std::vector<const LocalDataVaultDocument*> out;
        for (const std::size_t p : hits) {
            if (out.size() == limit) break;
            out.push_back(&documents_[indices_[p]]);
        }
        return out;
    }

private:
    std::string_view textAt(std::size_t position) const {
        const std::size_t end = position + 1 < starts_.size() ? starts_[position + 1] : text_.size();
        return std::string_view(text_).substr(starts_[position], end - starts_[position] - 1);
    }

    const std::vector<LocalDataVaultDocument>& documents_;
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> indices_;
    std::vector<std::size_t> folding_;
};

std::vector<std::string> vaultMentions(const PersonMatcher& matcher, const VaultReferenceIndex& index) {
    std::vector<std::string> out;
    for (const auto* d : index.matching(matcher, 4)) {
        out.push_back(d->sourceTitle + " \u2022 " + d->title + ": " + text::compact(d->preview, 180));
    }
    return out;
}

LocalDataVaultDocument personDocument(const RelationshipPerson& person,
                                      const std::vector<storage::LocalConversationSession>& sessions,
                                      const std::vector<LocalDataVaultDocument>& documents,
                                      const VaultReferenceIndex& index) {
    const PersonMatcher matcher(person);
    const bool confirmed = person.relationshipRole != RelationshipRole::unconfirmed;
    const std::string label = roleLabel(person.relationshipRole);
    const std::size_t photos = person.photoAssetIdentifiers.size();
    const std::string personTag = "person-id-" + person.id;

    std::vector<std::string> body;
    body.push_back("User-confirmed identity: " + person.name + ".");
    if (confirmed) {
        body.push_back("User-confirmed relationship: " + label +
                       ". Treat this label as correctable first-person context, not an inference about the other person.");
    }
    body.push_back("When the user says " + joined(person.terms(), ", ") + ", treat those names as the same person.");
    body.push_back(
        "The user explicitly linked this person to one local Messages conversation. Use only approved derived "
        "Relationship Replay insights; never infer details from the thread identifier or title.");
    if (!confirmed) {
        body.push_back(
            "The relationship type is not confirmed. Do not guess whether this is an ex, partner, family member, or "
            "friend.");
    }
    if (photos > 0) {
        body.push_back("The user also linked " + std::to_string(photos) + " private Photos reference" +
                       text::pluralS(static_cast<long long>(photos)) +
                       " to this person. This confirms only that the user associates those selected library items with " +
                       person.name + "; no face, scene, location, or relationship detail was inferred from the images.");
    }
    auto mentions = localUserMentions(matcher, sessions);
    auto threadMentions = threadUserMentions(matcher, documents);
    mentions.insert(mentions.end(), threadMentions.begin(), threadMentions.end());
    mentions = text::uniqued(mentions);
    if (!mentions.empty()) {
        body.push_back("What the user previously told Tolva about " + person.name + ":");
        for (std::size_t i = 0; i < mentions.size() && i < 6; ++i) body.push_back("- " + mentions[i]);
    }
    const auto references = vaultMentions(matcher, index);
    if (!references.empty()) {
        body.push_back("Other relevant local memory:");
        for (const auto& line : references) body.push_back("- " + line);
    }
    const auto approved = std::count_if(documents.begin(), documents.end(), [&](const LocalDataVaultDocument& d) {
        return d.sourceKind == K::relationshipReplay && std::find(d.tags.begin(), d.tags.end(), personTag) != d.tags.end();
    });
    if (approved > 0) {
        body.push_back(std::to_string(approved) + " approved Relationship Replay insight" +
                       (approved == 1 ? " is" : "s are") + " linked to this person.");
    }

    std::string preview = person.name + " is linked across Tolva history and one Messages conversation" +
                          (confirmed ? " as " + text::lowercased(label) : ", with the relationship type still open") + ".";
    if (!person.aliases.empty()) preview += " Also known as " + joined(person.aliases, ", ") + ".";
    if (photos > 0) {
        preview += " " + std::to_string(photos) + " private Photo" + text::pluralS(static_cast<long long>(photos)) +
                   " linked by you.";
    }

    LocalDataVaultDocument d;
    d.id = "relationship-person-context-" + person.id;
    d.sourceID = "relationship-people";
    d.sourceKind = K::relationshipReplay;
    d.sourceTitle = "People";
    d.title = person.name;
    d.subtitle = confirmed ? "User-confirmed " + text::lowercased(label) : std::string("User-confirmed identity");
    d.preview = std::move(preview);
    d.body = joined(body, "\n");
    d.tags = {"person", "relationship", personTag,
              "relationship-role-" + std::string(records::rawValue(person.relationshipRole)), person.name};
    d.tags.insert(d.tags.end(), person.aliases.begin(), person.aliases.end());
    d.updatedAt = person.updatedAt;
    return d;
}

}  // namespace

std::vector<LocalDataVaultDocument> RelationshipPersonContextBuilder::contextDocuments(
    const std::vector<RelationshipPerson>& people, const std::vector<storage::LocalConversationSession>& localSessions,
    const std::vector<LocalDataVaultDocument>& vaultDocuments) {
    std::vector<LocalDataVaultDocument> out;
    if (people.empty()) return out;
    const VaultReferenceIndex index(vaultDocuments);
    for (const auto& person : people) out.push_back(personDocument(person, localSessions, vaultDocuments, index));
    return out;
}

std::vector<RelationshipPerson> RelationshipPersonContextBuilder::mentionedPeople(
    std::string_view content, std::string_view recentUserContext, const std::vector<RelationshipPerson>& people) {
    std::string text(content);
    text += '\n';
    text += recentUserContext;
    std::vector<RelationshipPerson> out;
    for (const auto& person : people) {
        if (person.matches(text)) out.push_back(person);
    }
    return out;
}

}  // namespace velmora::relationships
