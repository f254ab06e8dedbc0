#include <algorithm>
#include <set>

#include "person_matcher.h"
#include "relationships/people_vault_index.h"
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

std::vector<std::string> threadUserMentions(const PersonMatcher& matcher, const PeopleVaultIndex& index) {
    std::vector<std::string> out;
    for (const auto line : index.threadUserLines()) {
        if (matcher.matches(line)) out.push_back(text::compact(line.substr(5), kQuoteLimit));
    }
    return out;
}

std::vector<std::string> vaultMentions(const PersonMatcher& matcher, const PeopleVaultIndex& index) {
    std::vector<std::string> out;
    for (const auto* d : index.referencesTo(matcher, 4)) {
        out.push_back(d->sourceTitle + " \u2022 " + d->title + ": " + text::compact(d->preview, 180));
    }
    return out;
}

LocalDataVaultDocument personDocument(const RelationshipPerson& person,
                                      const std::vector<storage::LocalConversationSession>& sessions,
                                      const PeopleVaultIndex& index) {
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
    auto threadMentions = threadUserMentions(matcher, index);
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
    const auto approved = index.replayDocumentsTagged(personTag).size();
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
    if (people.empty()) return {};
    return indexedContextDocuments(people, localSessions, PeopleVaultIndex(vaultDocuments));
}

std::vector<LocalDataVaultDocument> RelationshipPersonContextBuilder::indexedContextDocuments(
    const std::vector<RelationshipPerson>& people, const std::vector<storage::LocalConversationSession>& localSessions,
    const PeopleVaultIndex& vaultIndex) {
    std::vector<LocalDataVaultDocument> out;
    for (const auto& person : people) out.push_back(personDocument(person, localSessions, vaultIndex));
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
