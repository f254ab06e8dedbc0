#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "relationships/relationship_person.h"
#include "storage/protected_local_data_store.h"

namespace velmora::relationships {

// The people file exists but cannot be read for this owner; it is left as it is.
class RelationshipPeopleStoreError final : public std::runtime_error {
public:
    RelationshipPeopleStoreError();
};

// The saved people of each owner: one encrypted file per owner in the vault's folder,
// with the older plain file migrated once.
class RelationshipPeopleStore final {
public:
    static constexpr std::string_view kPurpose = "relationship-people";

    // baseDirectory replaces the application's data folder as the root; the people live in
    // its "DataVaults" folder, beside the vault.
    explicit RelationshipPeopleStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                     std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& peopleDirectory() const { return directory_; }
    // "people-" + owner component + ".tolvaprotected"
    std::filesystem::path encryptedPeopleURL(std::string_view ownerKey) const;
    // "people-" + safe owner key + ".json"
    std::filesystem::path legacyPeopleURL(std::string_view ownerKey) const;
    static std::string safeOwnerKey(std::string_view ownerKey);

    // Newest updatedAt first; equal dates keep their order.
    static void sortIntoStoredOrder(std::vector<RelationshipPerson>& people);
    // The file's plaintext: a pretty-printed JSON array with sorted keys.
    static std::string encode(std::vector<RelationshipPerson> people);
    static std::vector<RelationshipPerson> decode(std::string_view text);

    // Replaces the owner's list. An existing file that does not open and decode for this
    // owner is never replaced: RelationshipPeopleStoreError is thrown instead.
    void save(std::vector<RelationshipPerson> people, std::string_view ownerKey) const;
    // The owner's list in stored order; empty when no file exists (nothing is created).
    // A legacy file that does not decode is left in place and its error thrown.
    std::vector<RelationshipPerson> load(std::string_view ownerKey) const;
    // Removes the encrypted and the legacy file; missing files are fine.
    void deletePeople(std::string_view ownerKey) const;
    // Allocated bytes of both files (0 for missing ones).
    std::uint64_t allocatedBytes(std::string_view ownerKey) const;

    const storage::ProtectedLocalDataStore& protectedStore() const { return protectedStore_; }

private:
    std::filesystem::path directory_;
    storage::ProtectedLocalDataStore protectedStore_;
};

}  // namespace velmora::relationships
