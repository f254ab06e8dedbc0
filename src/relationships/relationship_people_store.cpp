#include "relationships/relationship_people_store.h"

#include <algorithm>

#include "platform/xdg.h"
#include "storage/allocated_size.h"
#include "vault/local_data_vault_store.h"

namespace velmora::relationships {

namespace fs = std::filesystem;

RelationshipPeopleStoreError::RelationshipPeopleStoreError()
    : std::runtime_error(
          "Tolva could not open the saved people on this computer, so it left them untouched. Nothing new was saved.") {}

RelationshipPeopleStore::RelationshipPeopleStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                                 std::optional<fs::path> baseDirectory)
    : directory_((baseDirectory ? *baseDirectory : platform::xdg::applicationSupportFolder()) / "DataVaults"),
      protectedStore_(std::move(keyProvider)) {}

fs::path RelationshipPeopleStore::encryptedPeopleURL(std::string_view ownerKey) const {
    return directory_ / ("people-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

fs::path RelationshipPeopleStore::legacyPeopleURL(std::string_view ownerKey) const {
    return directory_ / ("people-" + safeOwnerKey(ownerKey) + ".json");
}

std::string RelationshipPeopleStore::safeOwnerKey(std::string_view ownerKey) {
    return vault::LocalDataVaultStore::safeOwnerKey(ownerKey);
}

void RelationshipPeopleStore::sortIntoStoredOrder(std::vector<RelationshipPerson>& people) {
    std::stable_sort(people.begin(), people.end(),
                     [](const RelationshipPerson& a, const RelationshipPerson& b) { return a.updatedAt > b.updatedAt; });
}

std::string RelationshipPeopleStore::encode(std::vector<RelationshipPerson> people) {
    sortIntoStoredOrder(people);
    // The stored form sorts keys; the records keep their own order everywhere else.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& person : people) list.push_back(nlohmann::json::parse(person.toJSON().dump()));
    return list.dump(2);
}

std::vector<RelationshipPerson> RelationshipPeopleStore::decode(std::string_view text) {
    const Json json = records::parseJSON(text);
    auto people = records::readList(json, "", [](const Json& v, std::string_view path) {
        return RelationshipPerson::fromJSON(v, path);
    });
    sortIntoStoredOrder(people);
    return people;
}

void RelationshipPeopleStore::save(std::vector<RelationshipPerson> people, std::string_view ownerKey) const {
    const fs::path url = encryptedPeopleURL(ownerKey);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(url, ec))) {
        try {
            decode(protectedStore_.decryptFile(url, ownerKey, kPurpose));
        } catch (const storage::ProtectedLocalDataStoreError& e) {
            // A keychain that cannot be reached says so; anything else means the file itself.
            if (e.kind() == storage::ProtectedLocalDataStoreError::Kind::keychainFailure) throw;
            throw RelationshipPeopleStoreError();
        } catch (const std::exception&) {
            throw RelationshipPeopleStoreError();
        }
    }
    protectedStore_.write(encode(std::move(people)), ownerKey, kPurpose, url);
    protectedStore_.removeLegacyIfPresent(legacyPeopleURL(ownerKey));
}

std::vector<RelationshipPerson> RelationshipPeopleStore::load(std::string_view ownerKey) const {
    const auto text = protectedStore_.read(encryptedPeopleURL(ownerKey), legacyPeopleURL(ownerKey), ownerKey,
                                           kPurpose, [](std::string_view bytes) { decode(bytes); });
    if (!text) return {};
    return decode(*text);
}

void RelationshipPeopleStore::deletePeople(std::string_view ownerKey) const {
    protectedStore_.deleteFiles(encryptedPeopleURL(ownerKey), legacyPeopleURL(ownerKey));
}

std::uint64_t RelationshipPeopleStore::allocatedBytes(std::string_view ownerKey) const {
    return storage::allocatedSizeBytes(encryptedPeopleURL(ownerKey)) +
           storage::allocatedSizeBytes(legacyPeopleURL(ownerKey));
}

}  // namespace velmora::relationships
