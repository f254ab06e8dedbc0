#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/people/people_projection.h"
#include "relationships/people_conversation_draft.h"
#include "worldmodel/personal_world_model.h"

// The person dossier's rules: which texts, sections and controls show for the selected
// person, the keepsake and example changes the dossier asks the controller for, and the
// people-conversation sheet's choices. Pure functions over values.
namespace velmora::app::people {

using relationships::RelationshipInteractionChannel;
using relationships::RelationshipInteractionSourceSummary;
using relationships::RelationshipKeepsake;

// --- hero and directory row -------------------------------------------------------------------
std::string heroStatusLine(bool isConfirmed, std::optional<std::int64_t> messagesConversationID, int mentionCount);
std::string profileButtonTitle(bool hasVelmoraUserID);
// The photo-preference button's title; none when the button is absent.
std::optional<std::string> photoPreferenceTitle(bool hasVelmoraUserID, bool hasSavedPersonID, bool prefersVelmoraPhoto);
// "Also known as a, b"; empty without aliases.
std::string aliasLine(const std::vector<std::string>& aliases);
// The first keepsake's text, else the first moment's title, else the role caption.
std::string directoryRowSubtitle(const RelationshipMatrixPerson& person);

// --- sources group ----------------------------------------------------------------------------
inline constexpr std::size_t kCollapsedLanes = 4;
inline constexpr std::size_t kExpandedLanes = 12;
std::size_t visibleLaneCount(std::size_t summaries, bool showsAllSources);
// "Show 3 more sources" / "Show less"; none below five summaries.
std::optional<std::string> laneToggleTitle(std::size_t summaries, bool showsAllSources);
std::string laneToggleSymbol(bool showsAllSources);

struct ChannelPresentation {
    std::string_view title;
    std::string_view symbol;
    std::string colorHex;
    std::string_view description;
};
ChannelPresentation channelPresentation(RelationshipInteractionChannel channel);
inline constexpr std::array<RelationshipInteractionChannel, 7> kPrimaryInteractionChannels = {
    RelationshipInteractionChannel::messages, RelationshipInteractionChannel::discord,
    RelationshipInteractionChannel::x,        RelationshipInteractionChannel::photos,
    RelationshipInteractionChannel::instagram, RelationshipInteractionChannel::calendar,
    RelationshipInteractionChannel::email};
// The primary channels no summary covers (whatever its count), in primary order.
std::vector<RelationshipInteractionChannel> missingCoverage(const std::vector<RelationshipInteractionSourceSummary>& sources);
bool laneShowsExamples(RelationshipInteractionChannel channel, std::optional<std::int64_t> messagesConversationID);

// --- keepsakes --------------------------------------------------------------------------------
inline constexpr std::size_t kKeepsakeDraftLimit = 600;
inline constexpr std::string_view kWrittenByYou = "You wrote";
inline constexpr std::string_view kKeptExampleLabel = "Your iMessage \u00b7 saved by you";
bool canHoldKeepsakes(const std::optional<std::string>& savedPersonID, std::optional<std::int64_t> messagesConversationID);
std::string keepsakeButtonTitle(bool canHold);
bool isEditable(const RelationshipKeepsake& keepsake);
// The draft cut back to its first 600 user-perceived characters.
std::string limitedKeepsakeDraft(std::string_view draft);
inline constexpr std::string_view kKeepsakeCounter = "{}/600 \u00b7 Saved on this Mac, never sent to Velmora.";
// "12/600 · Saved on this computer, never sent to Velmora." over the draft as typed, in Linux wording.
std::string keepsakeCounter(std::string_view draft);
bool canSaveKeepsake(std::string_view draft);
// The keepsake the editor stores: the edited one's id and date, or a fresh id and now.
RelationshipKeepsake keepsakeFromDraft(std::string_view draft, const std::optional<RelationshipKeepsake>& edited,
                                       relationships::Date now);
// Replaces the keepsake with the same id in place, or puts a new one first.
void applyKeepsake(std::vector<RelationshipKeepsake>& keepsakes, const RelationshipKeepsake& keepsake, bool editing);
void removeKeepsake(std::vector<RelationshipKeepsake>& keepsakes, std::string_view keepsakeID);
bool containsKeepsake(const std::vector<RelationshipKeepsake>& keepsakes, std::string_view keepsakeID);
// Keeps a sent example first, unless a keepsake with its id is already there.
void keepExample(std::vector<RelationshipKeepsake>& keepsakes, const ConnectionsMessageExample& example);

// --- moments and photos -----------------------------------------------------------------------
inline constexpr std::size_t kPhotoTiles = 6;
// The linked identifiers whose thumbnails are loaded, in stored order, at most six.
std::vector<std::string> linkedPhotoTiles(const std::vector<std::string>& identifiers,
                                          const std::set<std::string>& loaded);
bool showsEmptyStory(const RelationshipMatrixPerson& person);

// --- learning panel ---------------------------------------------------------------------------
inline constexpr std::size_t kShownBeliefs = 3;
// Current beliefs about the entity, newest change first (stable); empty without a model or entity.
std::vector<worldmodel::PersonalBelief> beliefsForSelection(const worldmodel::PersonalWorldModel* model,
                                                            const std::optional<std::string>& entityID);
// Evidence entries whose ids the list names, in the model's order, each once.
std::vector<worldmodel::PersonalEvidence> evidenceNamed(const worldmodel::PersonalWorldModel* model,
                                                        const std::vector<std::string>& ids);
std::string beliefStatusLabel(worldmodel::PersonalBeliefStatus status);
std::string learningChipText(bool isRoleConfirmed);
std::string roleReadLabel(const std::vector<std::string>& roleReasons);
std::string roleReadDetail(bool hasBeliefs);
std::string confirmButtonTitle(std::optional<worldmodel::PersonalBeliefUserVerdict> verdict);

// --- role menu --------------------------------------------------------------------------------
struct RolePresentation {
    std::string_view title;
    std::string_view symbol;
    std::string colorHex;
};
RolePresentation rolePresentation(RelationshipRole role);
inline constexpr std::array<RelationshipRole, 7> kRoleMenuOrder = {
    RelationshipRole::pastRomantic, RelationshipRole::currentRomantic, RelationshipRole::family, RelationshipRole::friend_,
    RelationshipRole::coworker,     RelationshipRole::other,           RelationshipRole::unconfirmed};
// "Place relationship" for an unconfirmed role, else the role caption.
std::string roleBadgeText(RelationshipRole role, bool isRoleConfirmed);
enum class RoleChoice { updateSavedPerson, openMessagesSource, savePersonFromThread };
RoleChoice roleChoice(const std::optional<std::string>& savedPersonID, std::optional<std::int64_t> messagesConversationID);

// --- people-conversation sheet -----------------------------------------------------------------
inline constexpr std::size_t kMaximumSelectedKeepsakes = 3;
struct IntentPresentation {
    relationships::PeopleConversationIntent intent;
    std::string_view symbol;
    std::string_view title;
    std::string_view subtitle;
};
inline constexpr std::array<IntentPresentation, 3> kConversationIntents = {{
    {relationships::PeopleConversationIntent::reachOut, "bubble.left.and.bubble.right", "Reach out",
     "Find words that sound like you."},
    {relationships::PeopleConversationIntent::makeTime, "sun.max", "Make a little time",
     "Something small, and very them."},
    {relationships::PeopleConversationIntent::reflect, "heart.text.square", "Think it through",
     "Make room for what you're feeling."},
}};
// Removes a selected id, or adds one while fewer than three are selected.
std::set<std::string> toggledKeepsake(std::set<std::string> selected, const std::string& keepsakeID);
bool canOpenConversation(bool isOpening, bool hasExistingDraft, bool isSendingMessage, std::string_view opening);
bool dimsOpenButton(bool hasExistingDraft, bool isSendingMessage);

}  // namespace velmora::app::people
