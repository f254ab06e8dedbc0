#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/protected_local_data_store.h"
#include "storage/protected_local_key_provider.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

// A stored world model that belongs to another owner than the one asked for.
class PersonalWorldModelStoreError final : public std::runtime_error {
public:
    enum class Kind { ownerMismatch };
    static PersonalWorldModelStoreError ownerMismatch();
    Kind kind() const noexcept { return kind_; }

private:
    PersonalWorldModelStoreError(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// The encrypted per-owner store of the world model: one protected file per owner,
// "world-" + owner component + ".tolvaprotected" in directory(). A plain file of earlier
// versions, "world-" + safe owner key + ".json", is migrated on first load when it reads as
// a model of that owner; otherwise it is left untouched.
class PersonalWorldModelStore final {
public:
    static constexpr std::string_view kPurpose = "personal-world-model";

    // directory() is baseDirectory/"WorldModel", by default under the application's data
    // folder. Nothing is opened or created until the first load or save.
    PersonalWorldModelStore(std::optional<std::filesystem::path> baseDirectory,
                            std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path encryptedURL(std::string_view ownerKey) const;
    std::filesystem::path legacyURL(std::string_view ownerKey) const;

    // The owner key lower-cased, each character that is neither a letter nor a number
    // replaced by one "-" (nothing trimmed or collapsed).
    static std::string safeOwnerKey(std::string_view ownerKey);

    // The owner's model, or nullopt when nothing is stored. Throws the protected store's
    // error when the file cannot be opened, WorldModelDecodingError when it does not read
    // as a whole model, PersonalWorldModelStoreError when it holds another owner's model.
    // A failed load never writes.
    std::optional<PersonalWorldModel> load(std::string_view ownerKey) const;

    // Replaces the owner's file with the whole model: JSON with sorted keys, dates in
    // whole seconds. The previous file stays as it was when any step fails.
    void save(const PersonalWorldModel& model) const;

    // The stored JSON form, and the model of such a text for the given owner.
    static std::string encode(const PersonalWorldModel& model);
    static PersonalWorldModel decode(std::string_view text, std::string_view ownerKey);

private:
    std::filesystem::path directory_;
    storage::ProtectedLocalDataStore store_;
};

}  // namespace velmora::worldmodel
