#include "app/people/dossier_rules.h"

#include <algorithm>

#include "app/people/people_screen_rules.h"
#include "platform/linux_wording.h"
#include "relationships/relationship_text.h"

namespace velmora::app::people {

namespace {

using Channel = RelationshipInteractionChannel;
namespace text = relationships::text;

// The theme's accent and ink, for the rows that name them.
const std::string kAccent = colorHex(0.914, 0.341, 0.51);
const std::string kInk = colorHex(0.027, 0.031, 0.035);

}  // namespace

// --- hero and directory row -------------------------------------------------------------------

std::string heroStatusLine(bool isConfirmed, std::optional<std::int64_t> messagesConversationID, int mentionCount) {
    if (isConfirmed) return "Connected by you";
    if (!messagesConversationID && mentionCount > 0) return "Mentioned to Tolva \u2022 not linked yet";
    if (!messagesConversationID) return "Referenced across your sources";
    return "Found locally in Messages";
}

std::string profileButtonTitle(bool hasVelmoraUserID) {
    return hasVelmoraUserID ? "Velmora profile linked \u00b7 manage" : "Connect Velmora photo";
}

std::optional<std::string> photoPreferenceTitle(bool hasVelmoraUserID, bool hasSavedPersonID, bool prefersVelmoraPhoto) {
    if (!hasVelmoraUserID || !hasSavedPersonID) return std::nullopt;
    return prefersVelmoraPhoto ? "Prefer local photo" : "Prefer Velmora photo";
}

std::string aliasLine(const std::vector<std::string>& aliases) {
    if (aliases.empty()) return {};
    std::string line = "Also known as ";
    for (std::size_t i = 0; i < aliases.size(); ++i) line += (i ? ", " : "") + aliases[i];
    return line;
}

std::string directoryRowSubtitle(const RelationshipMatrixPerson& person) {
    if (!person.keepsakes.empty()) return person.keepsakes.front().text;
    if (!person.rememberedMoments.empty()) return person.rememberedMoments.front().title;
    return roleLabel(person.relationshipRole, person.isRoleConfirmed);
}

// --- sources group ----------------------------------------------------------------------------

std::size_t visibleLaneCount(std::size_t summaries, bool showsAllSources) {
    return std::min(summaries, showsAllSources ? kExpandedLanes : kCollapsedLanes);
}

std::optional<std::string> laneToggleTitle(std::size_t summaries, bool showsAllSources) {
    if (summaries <= kCollapsedLanes) return std::nullopt;
    if (showsAllSources) return "Show less";
    return "Show " + std::to_string(summaries - kCollapsedLanes) + " more sources";
}

std::string laneToggleSymbol(bool showsAllSources) { return showsAllSources ? "chevron.up" : "chevron.down"; }

ChannelPresentation channelPresentation(Channel channel) {
    switch (channel) {
        case Channel::messages:
            return {"iMessage", "message.fill", colorHex(0.2, 0.68, 0.38),
                    "Communication rhythm, care, planning, and repair patterns"};
        case Channel::discord:
            return {"Discord", "bubble.left.and.bubble.right.fill", colorHex(0.35, 0.39, 0.88),
                    "Shared communities, recurring topics, and how you show up socially"};
        case Channel::x:
            return {"X", "at", kInk, "Public interactions and interests, without treating a follow as intimacy"};
        case Channel::photos:
            return {"Photos", "photo.stack.fill", colorHex(0.88, 0.43, 0.24),
                    "Moments you explicitly linked, without face matching or identity guesses"};
        case Channel::instagram:
            return {"Instagram", "camera.fill", colorHex(0.78, 0.25, 0.59),
                    "Public or imported interactions, without inferring private intent"};
        case Channel::calendar:
            return {"Calendar", "calendar", colorHex(0.2, 0.48, 0.9),
                    "Time spent together, planning cadence, and recurring shared rituals"};
        case Channel::email:
            return {"Email", "envelope.fill", colorHex(0.25, 0.55, 0.73),
                    "Correspondence rhythm and collaboration patterns, not hidden email content"};
        case Channel::tolva:
            return {"Tolva history", "sparkles", kAccent, "What you have directly told Tolva about this person"};
        case Channel::other:
            break;
    }
    return {"Other context", "square.stack.3d.up.fill", colorHex(0.47, 0.42, 0.61),
            "Additional approved context that may help explain the relationship"};
}

std::vector<Channel> missingCoverage(const std::vector<RelationshipInteractionSourceSummary>& sources) {
    std::vector<Channel> missing;
    for (const auto channel : kPrimaryInteractionChannels) {
        const bool covered =
            std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.channel == channel; });
        if (!covered) missing.push_back(channel);
    }
    return missing;
}

bool laneShowsExamples(Channel channel, std::optional<std::int64_t> messagesConversationID) {
    return channel == Channel::messages && messagesConversationID.has_value();
}

// --- keepsakes --------------------------------------------------------------------------------

bool canHoldKeepsakes(const std::optional<std::string>& savedPersonID, std::optional<std::int64_t> messagesConversationID) {
    return savedPersonID.has_value() || messagesConversationID.has_value();
}

std::string keepsakeButtonTitle(bool canHold) { return canHold ? "Keep a thought" : "Connect person"; }

bool isEditable(const RelationshipKeepsake& keepsake) { return keepsake.sourceLabel == kWrittenByYou; }

std::string limitedKeepsakeDraft(std::string_view draft) {
    if (text::characterCount(draft) <= kKeepsakeDraftLimit) return std::string(draft);
    return text::prefixCharacters(draft, kKeepsakeDraftLimit);
}

std::string keepsakeCounter(std::string_view draft) {
    return platform::linuxWording(kKeepsakeCounter, {std::to_string(text::characterCount(draft))});
}

bool canSaveKeepsake(std::string_view draft) { return !text::trimmed(draft).empty(); }

RelationshipKeepsake keepsakeFromDraft(std::string_view draft, const std::optional<RelationshipKeepsake>& edited,
                                       relationships::Date now) {
    RelationshipKeepsake keepsake;
    keepsake.id = edited ? edited->id : relationships::newUUIDString();
    keepsake.text = text::prefixCharacters(text::trimmed(draft), kKeepsakeDraftLimit);
    keepsake.sourceLabel = std::string(kWrittenByYou);
    keepsake.occurredAt = edited ? edited->occurredAt : now;
    return keepsake;
}

void applyKeepsake(std::vector<RelationshipKeepsake>& keepsakes, const RelationshipKeepsake& keepsake, bool editing) {
    if (!editing) {
        keepsakes.insert(keepsakes.begin(), keepsake);
        return;
    }
    for (auto& existing : keepsakes) {
        if (existing.id == keepsake.id) existing = keepsake;
    }
}

void removeKeepsake(std::vector<RelationshipKeepsake>& keepsakes, std::string_view keepsakeID) {
    std::erase_if(keepsakes, [&](const auto& k) { return k.id == keepsakeID; });
}

bool containsKeepsake(const std::vector<RelationshipKeepsake>& keepsakes, std::string_view keepsakeID) {
    return std::any_of(keepsakes.begin(), keepsakes.end(), [&](const auto& k) { return k.id == keepsakeID; });
}

void keepExample(std::vector<RelationshipKeepsake>& keepsakes, const ConnectionsMessageExample& example) {
    if (containsKeepsake(keepsakes, example.id)) return;
    keepsakes.insert(keepsakes.begin(),
                     RelationshipKeepsake{example.id, text::prefixCharacters(text::trimmed(example.text), kKeepsakeDraftLimit),
                                          std::string(kKeptExampleLabel), example.sentAt});
}

// --- moments and photos -----------------------------------------------------------------------

std::vector<std::string> linkedPhotoTiles(const std::vector<std::string>& identifiers, const std::set<std::string>& loaded) {
    std::vector<std::string> tiles;
    for (const auto& id : identifiers) {
        if (tiles.size() == kPhotoTiles) break;
        if (loaded.count(id)) tiles.push_back(id);
    }
    return tiles;
}

bool showsEmptyStory(const RelationshipMatrixPerson& person) {
    return person.rememberedMoments.empty() && !person.messagesConversationID;
}

// --- learning panel ---------------------------------------------------------------------------

std::vector<worldmodel::PersonalBelief> beliefsForSelection(const worldmodel::PersonalWorldModel* model,
                                                            const std::optional<std::string>& entityID) {
    if (!model || !entityID) return {};
    std::vector<worldmodel::PersonalBelief> beliefs;
    for (auto& belief : model->currentBeliefs()) {
        if (belief.subjectEntityID == *entityID) beliefs.push_back(std::move(belief));
    }
    std::stable_sort(beliefs.begin(), beliefs.end(),
                     [](const auto& a, const auto& b) { return a.lastUpdatedAt > b.lastUpdatedAt; });
    return beliefs;
}

std::vector<worldmodel::PersonalEvidence> evidenceNamed(const worldmodel::PersonalWorldModel* model,
                                                        const std::vector<std::string>& ids) {
    if (!model) return {};
    const std::set<std::string> wanted(ids.begin(), ids.end());
    std::vector<worldmodel::PersonalEvidence> out;
    std::set<std::string> listed;
    for (const auto& item : model->evidence) {
        if (wanted.count(item.id) && listed.insert(item.id).second) out.push_back(item);
    }
    return out;
}

std::string beliefStatusLabel(worldmodel::PersonalBeliefStatus status) {
    using S = worldmodel::PersonalBeliefStatus;
    switch (status) {
        case S::tentative: return "TENTATIVE";
        case S::supported: return "SUPPORTED";
        case S::userConfirmed: return "YOU CONFIRMED";
        case S::disputed: return "DISPUTED";
        case S::outdated: return "OUTDATED";
        case S::superseded: return "UPDATED";
    }
    return "TENTATIVE";
}

std::string learningChipText(bool isRoleConfirmed) {
    return isRoleConfirmed ? "YOU CONFIRMED" : "TENTATIVE \u2022 REVIEW THIS";
}

std::string roleReadLabel(const std::vector<std::string>& roleReasons) {
    return roleReasons.empty() ? "Tolva needs your read before labeling this relationship." : roleReasons.front();
}

std::string roleReadDetail(bool hasBeliefs) {
    return hasBeliefs ? "These are interpretations of the available context. Open the evidence or tell Tolva what needs "
                        "to change."
                      : "No current interpretation to review. A thought you keep or context you approve can give your "
                        "next private conversation somewhere to begin.";
}

std::string confirmButtonTitle(std::optional<worldmodel::PersonalBeliefUserVerdict> verdict) {
    return verdict == worldmodel::PersonalBeliefUserVerdict::accurate ? "Confirmed by you" : "That\u2019s right";
}

// --- role menu --------------------------------------------------------------------------------

RolePresentation rolePresentation(RelationshipRole role) {
    using R = RelationshipRole;
    switch (role) {
        case R::pastRomantic: return {"Past relationship", "heart.slash.fill", colorHex(0.8, 0.31, 0.52)};
        case R::currentRomantic: return {"Current love / dating", "heart.fill", kAccent};
        case R::family: return {"Family", "house.and.flag.fill", colorHex(0.26, 0.56, 0.75)};
        case R::friend_: return {"Friend", "person.2.fill", colorHex(0.29, 0.64, 0.51)};
        case R::coworker: return {"Coworker", "briefcase.fill", colorHex(0.48, 0.39, 0.78)};
        case R::other: return {"Someone else", "circle.hexagongrid.fill", colorHex(0.47, 0.42, 0.61)};
        case R::unconfirmed: break;
    }
    return {"Not sure yet", "questionmark.circle.fill", colorHex(0.47, 0.42, 0.61)};
}

std::string roleBadgeText(RelationshipRole role, bool isRoleConfirmed) {
    return role == RelationshipRole::unconfirmed ? "Place relationship" : roleLabel(role, isRoleConfirmed);
}

RoleChoice roleChoice(const std::optional<std::string>& savedPersonID, std::optional<std::int64_t> messagesConversationID) {
    if (savedPersonID) return RoleChoice::updateSavedPerson;
    if (!messagesConversationID) return RoleChoice::openMessagesSource;
    return RoleChoice::savePersonFromThread;
}

// --- people-conversation sheet -----------------------------------------------------------------

std::set<std::string> toggledKeepsake(std::set<std::string> selected, const std::string& keepsakeID) {
    if (selected.erase(keepsakeID)) return selected;
    if (selected.size() < kMaximumSelectedKeepsakes) selected.insert(keepsakeID);
    return selected;
}

bool canOpenConversation(bool isOpening, bool hasExistingDraft, bool isSendingMessage, std::string_view opening) {
    return !isOpening && !hasExistingDraft && !isSendingMessage && !text::trimmed(opening).empty();
}

bool dimsOpenButton(bool hasExistingDraft, bool isSendingMessage) { return hasExistingDraft || isSendingMessage; }

}  // namespace velmora::app::people
