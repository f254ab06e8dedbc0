#pragma once
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "relationships/relationship_people_store.h"
#include "relationships/replay_records.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"

namespace velmora::relationships {

// A check that refused a people operation; what() is the sentence the user sees.
class RelationshipPeopleRefusal final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The owner's vault file exists but is not loaded, so it is left as it is.
class UnreadableVaultError final : public std::runtime_error {
public:
    UnreadableVaultError();
};

// What a people operation makes of the owner's state: the new list in stored order and,
// when it changes, the new vault.
struct RelationshipPeopleChange {
    std::vector<RelationshipPerson> people;
    std::optional<vault::LocalDataVault> vault;
};

inline constexpr std::size_t kMaximumReplayDocuments = 96;

// The controller's people operations as plain steps: the builders compute the change on
// copies (throwing RelationshipPeopleRefusal), the writers store it so that the people file
// and the vault never disagree.
class RelationshipPeopleOperations {
public:
    RelationshipPeopleOperations(const RelationshipPeopleStore& peopleStore, const vault::LocalDataVaultStore& vaultStore)
        : peopleStore_(peopleStore), vaultStore_(vaultStore) {}

    // --- builders -------------------------------------------------------------------------

    // Saving a person for a Messages conversation (new, or the one linked to it).
    static RelationshipPeopleChange savingPerson(const std::vector<RelationshipPerson>& people,
                                                 std::string_view ownerKey, std::string_view name,
                                                 const std::vector<std::string>& aliases, std::int64_t conversationID,
                                                 const std::vector<std::string>& photoAssetIdentifiers,
                                                 std::optional<RelationshipRole> role, Date now);
    // An in-place edit of one person (keepsakes, account link, photo preference); nullopt
    // when no person has that id.
    static std::optional<RelationshipPeopleChange> changingPerson(const std::vector<RelationshipPerson>& people,
                                                                  std::string_view personID,
                                                                  const std::function<void(RelationshipPerson&)>& change,
                                                                  Date now);
    static RelationshipPeopleChange savingReplay(const std::vector<RelationshipPerson>& people,
                                                 const std::optional<vault::LocalDataVault>& vault,
                                                 std::string_view ownerKey, const RelationshipReplayDraft& draft,
                                                 const std::set<std::string>& selectedInsightIDs,
                                                 std::string_view personName, const std::vector<std::string>& aliases,
                                                 const std::optional<std::vector<std::string>>& photoAssetIdentifiers,
                                                 std::optional<RelationshipRole> role, Date now);
    static RelationshipPeopleChange savingPeopleMap(const std::vector<RelationshipPerson>& people,
                                                    const std::optional<vault::LocalDataVault>& vault,
                                                    std::string_view ownerKey,
                                                    const std::vector<RelationshipPeopleMapCandidate>& candidates, Date now);
    // nullopt when no person has that id.
    static std::optional<RelationshipPeopleChange> removingPerson(const std::vector<RelationshipPerson>& people,
                                                                  const std::optional<vault::LocalDataVault>& vault,
                                                                  std::string_view ownerKey, std::string_view personID,
                                                                  Date now);
    // The vault without the relationship-replay source; nullopt without a vault.
    static std::optional<vault::LocalDataVault> clearingReplay(const std::optional<vault::LocalDataVault>& vault,
                                                               std::string_view ownerKey, Date now);
    // The vault with a reviewed photo note. The note itself is always kept among the 96.
    // Refuses without an owner, without that person or with an empty observation.
    static vault::LocalDataVault savingVisionNote(const std::vector<RelationshipPerson>& people,
                                                  const std::optional<vault::LocalDataVault>& vault,
                                                  std::string_view ownerKey, const RelationshipVisionDraft& draft,
                                                  Date now);

    // The first other person sharing a lower-cased name or alias, or null.
    static const RelationshipPerson* nameClash(const RelationshipPerson& person,
                                               const std::vector<RelationshipPerson>& people);
    static const vault::LocalDataVaultSourceBackup* relationshipReplaySource(const vault::LocalDataVault* vault);
    static const vault::LocalDataVaultSourceBackup* relationshipReplaySource(const std::optional<vault::LocalDataVault>& vault) {
        return relationshipReplaySource(vault ? &*vault : nullptr);
    }
    // The pointer would outlive a temporary vault.
    static const vault::LocalDataVaultSourceBackup* relationshipReplaySource(std::optional<vault::LocalDataVault>&&) = delete;

    // --- writers --------------------------------------------------------------------------

    // Stores the list, then the vault when the change has one. When the vault cannot be
    // written the previous list is written back and the vault's error is thrown, so neither
    // file is left ahead of the other. vaultLoaded says whether `change.vault` grew from a
    // loaded vault: an unloaded owner's existing vault file is never replaced.
    void store(std::string_view ownerKey, const std::vector<RelationshipPerson>& previousPeople,
               const RelationshipPeopleChange& change, bool vaultLoaded) const;
    // Writes the vault alone (a photo note).
    void storeVault(const vault::LocalDataVault& vault, bool vaultLoaded) const;
    // Writes the vault without the replay source, then deletes the people files. When the
    // deletion fails, the previous vault and list are written back and its error thrown.
    void clear(std::string_view ownerKey, const std::vector<RelationshipPerson>& previousPeople,
               const std::optional<vault::LocalDataVault>& previousVault,
               const std::optional<vault::LocalDataVault>& clearedVault) const;

private:
    void checkVaultReplaceable(std::string_view ownerKey, bool vaultLoaded) const;

    const RelationshipPeopleStore& peopleStore_;
    const vault::LocalDataVaultStore& vaultStore_;
};

}  // namespace velmora::relationships
