#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/protected_local_data_store.h"
#include "vault/local_data_vault.h"

namespace velmora::vault {

// The encrypted vault of each owner, one file per owner in the DataVaults folder.
// Creating the store opens no file.
class LocalDataVaultStore final {
public:
    static constexpr std::string_view kPurpose = "data-vault";

    // baseDirectory defaults to the application's data folder / "DataVaults".
    explicit LocalDataVaultStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                 std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    static std::filesystem::path defaultDirectory();
    // The owner key lower-cased, every character that is neither a letter nor a number
    // replaced by "-"; empty in, empty out.
    static std::string safeOwnerKey(std::string_view ownerKey);

    const std::filesystem::path& directory() const { return directory_; }
    // "vault-" + owner component + ".tolvaprotected"
    std::filesystem::path encryptedVaultURL(std::string_view ownerKey) const;
    // "vault-" + safe owner key + ".json", the older plain file
    std::filesystem::path legacyVaultURL(std::string_view ownerKey) const;

    // The JSON text a vault is stored as.
    static std::string encode(const LocalDataVault& vault);

    // The owner's vault, migrating a legacy plain file once; nullopt when none is stored.
    // Throws LocalDataVaultCodingError for a file that does not decode or belongs to another
    // owner (a legacy file that does not decode is left in place), and the protected
    // store's errors.
    std::optional<LocalDataVault> load(std::string_view ownerKey) const;
    // Encodes, writes encrypted for vault.ownerKey, then removes the legacy plain file.
    void save(const LocalDataVault& vault) const;
    void removeLegacyVaultIfPresent(std::string_view ownerKey) const;
    // Removes the encrypted file, then the legacy file; missing files are fine.
    void deleteVault(std::string_view ownerKey) const;
    // Allocated bytes on disk of the encrypted and the legacy file (0 for missing files).
    std::uintmax_t allocatedBytes(std::string_view ownerKey) const;

    const storage::ProtectedLocalDataStore& protectedStore() const { return protectedStore_; }

private:
    std::filesystem::path directory_;
    storage::ProtectedLocalDataStore protectedStore_;
};

}  // namespace velmora::vault
