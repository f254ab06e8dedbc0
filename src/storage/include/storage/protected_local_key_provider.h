#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/keychain.h"

namespace velmora::storage {

// Supplies an owner's 32-byte storage key, creating it on first request.
class ProtectedLocalKeyProviding {
public:
    virtual ~ProtectedLocalKeyProviding() = default;
    // Throws ProtectedLocalDataStoreError (keychainFailure, invalidKey).
    virtual std::string keyData(std::string_view ownerKey) = 0;
};

// One generic-password item per owner: service "<bundle id>.private-storage.v1",
// account = the owner component, value = the 32 key bytes. An existing item is never
// replaced; a value of another length is reported as invalidKey and left alone.
class KeychainProtectedLocalKeyProvider final : public ProtectedLocalKeyProviding {
public:
    explicit KeychainProtectedLocalKeyProvider(std::shared_ptr<platform::GenericPasswordKeychain> keychain);
    std::string keyData(std::string_view ownerKey) override;

    static std::string serviceName();

private:
    std::optional<std::string> loadKey(const std::string& account);
    std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
};

}  // namespace velmora::storage
