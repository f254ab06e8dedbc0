#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/protected_local_data_store.h"
#include "wallet/local_wallet_records.h"

namespace velmora::wallet {

// Each owner's watch-only wallets in one encrypted file, with the older plain file of the
// same name migrated once. Balances are never stored.
class LocalWalletStore final {
public:
    static constexpr std::string_view kPurpose = "local-wallet-profiles";

    // baseDirectory replaces the application's data folder as the root; the wallets live
    // in its "Wallets" folder.
    explicit LocalWalletStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                              std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }
    // "wallets-" + owner component + ".tolvaprotected"
    std::filesystem::path encryptedURL(std::string_view ownerKey) const;
    // "wallets-" + owner component + ".json"
    std::filesystem::path legacyURL(std::string_view ownerKey) const;

    // The file's plaintext: {"ownerKey", "schemaVersion": 1, "wallets"}, pretty-printed with
    // sorted keys.
    static std::string encode(const std::vector<LocalWalletProfile>& wallets, std::string_view ownerKey);
    // The wallets of a document written for this owner; another owner or schema version
    // throws invalidEnvelope, a malformed document records::DecodingError.
    static std::vector<LocalWalletProfile> decode(std::string_view text, std::string_view ownerKey);

    // Replaces the owner's list. An existing encrypted file that does not open and decode
    // for this owner is never replaced: the error that keeps it from opening is thrown.
    void save(const std::vector<LocalWalletProfile>& wallets, std::string_view ownerKey) const;
    // The owner's list in stored order; empty when there is no file (nothing is created).
    std::vector<LocalWalletProfile> load(std::string_view ownerKey) const;

private:
    std::filesystem::path directory_;
    storage::ProtectedLocalDataStore protectedStore_;
};

}  // namespace velmora::wallet
