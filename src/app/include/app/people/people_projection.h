#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/messages/messages_reference_controller.h"
#include "relationships/relationship_person.h"
#include "relationships/relationship_text.h"
#include "relationships/value_rules.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_source_backup.h"
#include "worldmodel/personal_world_model.h"

// The people screen's projection: saved people, people found in the vault, world-model
// person entities, names mentioned to Tolva and contact-backed Messages threads merged into
// at most 24 people. Plain values and pure functions, so the controller can run them on a
// worker over a snapshot of its state.
namespace velmora::app::people {

using relationships::RelationshipRole;

struct RelationshipMatrixSignal {
    std::string id;
    std::string title;
    std::string systemImage;
    bool isLocal = false;
    bool operator==(const RelationshipMatrixSignal&) const = default;
};

struct RelationshipMatrixDocument {
    std::string id;
    vault::LocalDataVaultSourceKind sourceKind = vault::LocalDataVaultSourceKind::profile;
    std::string sourceTitle;
    std::string title;
    std::string preview;
    std::optional<vault::Date> updatedAt;
    bool isLocalOnly = false;
    bool operator==(const RelationshipMatrixDocument&) const = default;
};

// A vault document with its searchable text worked out once per projection, and folded once
// so each person's names are looked for without folding every text again. The document is
// not copied: it must outlive this.
struct RelationshipPeopleContextDocument {
    explicit RelationshipPeopleContextDocument(const vault::LocalDataVaultDocument& document);
    const vault::LocalDataVaultDocument* document;
    std::string searchableText;
    relationships::text::FoldedSearchText foldedText;
};

// One person of the people screen, made afresh at every projection.
struct RelationshipMatrixPerson {
    std::string id;
    std::string name;
    std::vector<std::string> aliases;
    std::optional<std::string> savedPersonID;
    std::optional<std::string> entityID;
    std::vector<std::string> photoAssetIdentifiers;
    std::optional<std::string> velmoraUserID;
    bool prefersVelmoraPhoto = false;
    std::vector<relationships::RelationshipKeepsake> keepsakes;
    std::vector<relationships::RelationshipRememberedMoment> rememberedMoments;
    // The Messages contact picture's bytes, kept only when they decode as an image.
    std::optional<std::string> contactThumbnail;
    std::optional<std::int64_t> messagesConversationID;
    RelationshipRole relationshipRole = RelationshipRole::unconfirmed;
    bool isRoleConfirmed = false;
    std::vector<std::string> roleReasons;
    // The chips naming where the person was seen ("signals" is taken by Qt's keywords).
    std::vector<RelationshipMatrixSignal> signalChips;
    int evidenceCount = 0;
    int interactionCount = 0;
    int mentionCount = 0;
    int sentMessageCount = 0;
    bool isConfirmed = false;
    std::string learningPreview;
    std::vector<RelationshipMatrixDocument> documents;
    std::vector<relationships::RelationshipInteractionSourceSummary> interactionSources;
    // Index into the people palette (0 is the theme's accent).
    int colorIndex = 0;
};

// What the projection reads of the controller, copied on the main thread; the vault, which
// grows with the user's data, is shared instead.
struct PeopleProjectionInputs {
    std::vector<relationships::RelationshipPerson> savedPeople;
    std::shared_ptr<const worldmodel::PersonalWorldModel> worldModel;
    std::shared_ptr<const vault::LocalDataVault> sharedVault;
    // Sources given one by one, read when there is no shared vault.
    std::vector<vault::LocalDataVaultSourceBackup> vaultSources;
    const std::vector<vault::LocalDataVaultSourceBackup>& sources() const { return sharedVault ? sharedVault->sources : vaultSources; }
    // The account owner's profile name, when the snapshot has one.
    std::optional<std::string> ownerProfileName;
    std::vector<relationships::RelationshipMentionCandidate> mentionCandidates;
    std::vector<ConnectionsMessagesReference> messagesReferences;
};

inline constexpr std::size_t kMaximumProjectedPeople = 24;

// The projected people in display order: saved people (newest change first), discovered
// contacts, unclaimed person entities, mentioned names, Messages threads.
std::vector<RelationshipMatrixPerson> buildPeople(const PeopleProjectionInputs& inputs);

// The one candidate whose names overlap names; none when none or several do.
std::optional<relationships::RelationshipConnectionDiscoveryCandidate> discovery(
    const std::vector<std::string>& names,
    const std::vector<relationships::RelationshipConnectionDiscoveryCandidate>& candidates);
// The reference of that conversation; without one, the one reference whose names overlap.
std::optional<ConnectionsMessagesReference> messageReference(std::optional<std::int64_t> conversationID,
                                                             const std::vector<std::string>& names,
                                                             const std::vector<ConnectionsMessagesReference>& references);
// The selection kept on a person still there, else the first person, else none.
std::optional<std::string> reconcileSelection(const std::optional<std::string>& selectedPersonID,
                                              const std::vector<RelationshipMatrixPerson>& people);
// The person whose id is selected, else the first one; null without people.
const RelationshipMatrixPerson* selectedPerson(const std::optional<std::string>& selectedPersonID,
                                               const std::vector<RelationshipMatrixPerson>& people);

// Keys of at least 2 characters of the names' matching keys.
std::vector<std::string> nameKeySet(const std::vector<std::string>& names);
bool namesOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b);

// --- one person ------------------------------------------------------------------------------

struct MatrixPersonSources {
    const relationships::RelationshipPerson* person = nullptr;
    const worldmodel::PersonalEntity* entity = nullptr;
    const relationships::RelationshipMentionCandidate* mention = nullptr;
    const relationships::RelationshipConnectionDiscoveryCandidate* discovery = nullptr;
    const ConnectionsMessagesReference* messageReference = nullptr;
};

RelationshipMatrixPerson makeMatrixPerson(const MatrixPersonSources& sources,
                                          const std::vector<RelationshipPeopleContextDocument>& vaultDocuments,
                                          const worldmodel::PersonalWorldModel* worldModel);

std::vector<RelationshipMatrixSignal> matrixSignals(const relationships::RelationshipPerson* person,
                                                    const relationships::RelationshipMentionCandidate* mention,
                                                    bool hasMessagesReference,
                                                    const std::vector<worldmodel::PersonalEvidence>& evidence,
                                                    const std::vector<vault::LocalDataVaultDocument>& documents,
                                                    const worldmodel::PersonalEntity* entity);
std::optional<std::string> relationshipLearningPreview(
    const std::string& personName, RelationshipRole role,
    const std::vector<relationships::RelationshipInteractionSourceSummary>& sources);
// The person's palette index, from a hash of the name's Unicode scalars.
int colorIndex(const std::string& name);
std::string sourceImage(vault::LocalDataVaultSourceKind kind);
std::string sourceDisplayTitle(vault::LocalDataVaultSourceKind kind);
std::vector<vault::LocalDataVaultSourceKind> uniqueKinds(const std::vector<vault::LocalDataVaultSourceKind>& kinds);

}  // namespace velmora::app::people
