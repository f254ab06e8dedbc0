#include "storage/protected_local_data_store_error.h"

#include "platform/keychain.h"
#include "platform/linux_wording.h"

namespace velmora::storage {

ProtectedLocalDataStoreError::ProtectedLocalDataStoreError(Kind kind, std::int32_t status, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

ProtectedLocalDataStoreError ProtectedLocalDataStoreError::keychainFailure(std::int32_t status) {
    return {Kind::keychainFailure, status,
            platform::linuxWording("Tolva could not unlock private local data. Keychain status: {} ({}).",
                                   {std::to_string(status), platform::keychainStatusMessage(status)})};
}

ProtectedLocalDataStoreError ProtectedLocalDataStoreError::invalidKey() {
    return {Kind::invalidKey, 0, "Tolva found an invalid private-storage key and left the encrypted data untouched."};
}

ProtectedLocalDataStoreError ProtectedLocalDataStoreError::invalidEnvelope() {
    return {Kind::invalidEnvelope, 0, "Tolva found private local data in an unsupported or damaged encrypted format."};
}

ProtectedLocalDataStoreError ProtectedLocalDataStoreError::authenticationFailed() {
    return {Kind::authenticationFailed, 0,
            "Tolva could not authenticate this private local data. It may be damaged or belong to a different device."};
}

ProtectedLocalDataStoreError ProtectedLocalDataStoreError::verificationFailed() {
    return {Kind::verificationFailed, 0,
            "Tolva could not verify a private local write, so the legacy copy was preserved."};
}

}  // namespace velmora::storage
