#include "platform/app_identity.h"
#include "platform/crypto.h"
#include "storage/protected_local_data_store.h"
#include "storage/protected_local_data_store_error.h"
#include "storage/protected_local_key_provider.h"

namespace velmora::storage {
namespace status = platform::keychain_status;

KeychainProtectedLocalKeyProvider::KeychainProtectedLocalKeyProvider(
    std::shared_ptr<platform::GenericPasswordKeychain> keychain)
    : keychain_(std::move(keychain)) {}

std::string KeychainProtectedLocalKeyProvider::serviceName() { return platform::bundleScoped(".private-storage.v1"); }

std::optional<std::string> KeychainProtectedLocalKeyProvider::loadKey(const std::string& account) {
    std::optional<std::string> key;
    try {
        key = keychain_->find(serviceName(), account);
    } catch (const platform::KeychainError& error) {
        if (error.status() == status::kItemNotFound) return std::nullopt;
        throw ProtectedLocalDataStoreError::keychainFailure(error.status());
    }
    if (key && key->size() != platform::crypto::kAesGcmKeySize) throw ProtectedLocalDataStoreError::invalidKey();
    return key;
}

std::string KeychainProtectedLocalKeyProvider::keyData(std::string_view ownerKey) {
    const std::string account = ProtectedLocalDataStore::ownerComponent(ownerKey);
    if (auto key = loadKey(account)) return *key;

    std::string fresh;
    try {
        fresh = platform::crypto::randomBytes(platform::crypto::kAesGcmKeySize);
    } catch (const platform::crypto::RandomGeneratorError&) {
        throw ProtectedLocalDataStoreError::keychainFailure(status::kInternalError);
    }
    try {
        keychain_->add(serviceName(), account, fresh);
        return fresh;
    } catch (const platform::KeychainError& error) {
        if (error.status() != status::kDuplicateItem) throw ProtectedLocalDataStoreError::keychainFailure(error.status());
    }
    // Another writer created the key in between: use theirs.
    if (auto key = loadKey(account)) return *key;
    throw ProtectedLocalDataStoreError::keychainFailure(status::kDuplicateItem);
}

}  // namespace velmora::storage
