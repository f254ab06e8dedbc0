#include "app/messages/messages_companion_controller.h"
#include "relationships/relationship_text.h"

#include <algorithm>

namespace velmora::app {
namespace {

namespace text = relationships::text;

constexpr std::size_t kMaximumPhotoIdentifiers = 24;

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// Unicode-aware and locale-free: both sides lower-cased, then a plain search.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return text::lowercased(haystack).find(text::lowercased(needle)) != std::string::npos;
}

}  // namespace

std::vector<std::string> MessagesCompanionController::parsedAliases() const {
    std::vector<std::string> aliases;
    std::size_t start = 0;
    while (start <= aliasesText_.size()) {
        const std::size_t end = std::min(aliasesText_.find_first_of(",;\n", start), aliasesText_.size());
        std::string alias = text::trimmed(std::string_view(aliasesText_).substr(start, end - start));
        if (text::characterCount(alias) >= 2) aliases.push_back(std::move(alias));
        start = end + 1;
    }
    return aliases;
}

std::vector<std::string> MessagesCompanionController::photoAssetIdentifiers() const {
    std::vector<std::string> identifiers;
    auto add = [&identifiers](const std::string& identifier) {
        if (identifier.empty() || std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end()) return;
        identifiers.push_back(identifier);
    };
    for (const auto& identifier : linkedPhotoAssetIdentifiers_) add(identifier);
    for (const auto& identifier : selectedPhotoItems_) add(identifier);
    if (identifiers.size() > kMaximumPhotoIdentifiers) identifiers.resize(kMaximumPhotoIdentifiers);
    return identifiers;
}

void MessagesCompanionController::applyPerson(const std::optional<RelationshipPerson>& person,
                                              std::optional<std::int64_t> conversationID,
                                              const std::optional<std::string>& contactSuggestion) {
    const std::string proposed = pendingPersonName_ ? *pendingPersonName_ : contactSuggestion.value_or("");
    if (person) {
        setPersonName(person->name);
        setAliasesText(joined(person->aliases, ", "));
        setSelectedRelationshipRole(person->relationshipRole);
        setLinkedPhotoAssetIdentifiers(person->photoAssetIdentifiers);
        setSelectedPhotoItems({});
    } else if (conversationID == appliedPersonConversationID_) {
        if (text::trimmed(personName_).empty()) setPersonName(proposed);
    } else {
        setPersonName(proposed);
        setAliasesText({});
        setSelectedRelationshipRole(RelationshipRole::unconfirmed);
        setLinkedPhotoAssetIdentifiers({});
        setSelectedPhotoItems({});
    }
    pendingPersonName_.reset();
    appliedPersonConversationID_ = conversationID;
}

void MessagesCompanionController::focusMentionedPerson(const RelationshipMentionCandidate& candidate) {
    const std::string& name = candidate.name;
    pendingPersonName_ = name;
    for (const auto& conversation : conversations_) {
        if (!containsIgnoringCase(displayTitle(conversation), name)) continue;
        select(conversation);
        pendingPersonName_ = name;
        setPersonName(name);
        setSearchText({});
        setNotice("Review this thread, then confirm the name before saving any link to " + name + ".");
        return;
    }
    setSearchText(name);
    setNotice("No Contact-backed Messages thread matched " + name + " yet. You can choose the right thread yourself.");
}

void MessagesCompanionController::setInsight(const QString& id, bool isSelected) {
    auto ids = selectedInsightIDs_;
    if (isSelected) ids.insert(id.toStdString());
    else ids.erase(id.toStdString());
    setSelectedInsightIDs(ids);
}

void MessagesCompanionController::setPeopleMapCandidateIncluded(qint64 id, bool isIncluded) {
    auto candidates = peopleMapCandidates_;
    for (auto& candidate : candidates) {
        if (candidate.id() != id) continue;
        candidate.isIncluded = isIncluded;
        setPeopleMapCandidates(candidates);
        return;
    }
}

void MessagesCompanionController::setPeopleMapCandidateRole(std::int64_t id, RelationshipRole role) {
    auto candidates = peopleMapCandidates_;
    for (auto& candidate : candidates) {
        if (candidate.id() != id) continue;
        candidate.selectedRelationshipRole = role;
        setPeopleMapCandidates(candidates);
        return;
    }
}

void MessagesCompanionController::applyPeopleMapRoleSuggestionIfNeeded(qint64 id) {
    if (selectedRelationshipRole_ != RelationshipRole::unconfirmed) return;
    for (const auto& candidate : peopleMapCandidates_) {
        if (candidate.id() != id) continue;
        setSelectedRelationshipRole(candidate.selectedRelationshipRole);
        return;
    }
}

// The confirmations are fixed sentences with their numbers filled in ("across your local chat,
// 3 approved Messages insights and 1 chosen Photo"), not a list joined by the list rule.
void MessagesCompanionController::markPersonConnected() {
    const std::string name = text::trimmed(personName_);
    const auto photos = static_cast<long long>(photoAssetIdentifiers().size());
    std::string notice = "Tolva connected " + name + " across your Tolva chat, this Messages thread";
    if (photos > 0) {
        notice += " and " + std::to_string(photos) + " private Photo" + text::pluralS(photos) + " reference" + text::pluralS(photos);
    }
    setNotice(notice + ". You can change or forget the link anytime.");
}

void MessagesCompanionController::markSaved(int count) {
    setDraft(std::nullopt);
    setSelectedInsightIDs({});
    const std::string name = text::trimmed(personName_);
    const auto photos = static_cast<long long>(photoAssetIdentifiers().size());
    std::string notice = "Tolva now knows " + name + " across your local chat, " + std::to_string(count) +
                         " approved Messages insight" + text::pluralS(count);
    if (photos > 0) notice += " and " + std::to_string(photos) + " chosen Photo" + text::pluralS(photos);
    setNotice(notice + ". Raw Messages text was discarded.");
}

void MessagesCompanionController::markPeopleMapSaved(int count) {
    setNotice("Tolva now has a local, correctable relationship constellation of " + std::to_string(count) + " " +
              (count == 1 ? "person" : "people") + ". Raw Messages text was discarded.");
}

}  // namespace velmora::app
