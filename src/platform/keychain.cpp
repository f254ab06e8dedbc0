#include "platform/keychain.h"

#include "platform/linux_wording.h"

namespace velmora::platform {

std::string keychainStatusMessage(std::int32_t status) {
    using namespace keychain_status;
    switch (status) {
        case kSuccess: return "No error.";
        case kInvalidParameter: return "One or more parameters passed to the keyring were not valid.";
        case kInternalError: return "The keyring service reported an internal error.";
        case kNotAvailable: return "No Secret Service keyring is available. Start your desktop's keyring and try again.";
        case kDuplicateItem: return "The item already exists in the keyring.";
        case kItemNotFound: return "The item could not be found in the keyring.";
        case kInteractionNotAllowed: return "The keyring is locked. Unlock it and try again.";
        default: return linuxWording("Unknown Keychain error");
    }
}

KeychainError::KeychainError(std::int32_t status, std::string detail)
    : std::runtime_error(keychainStatusMessage(status)), status_(status), detail_(std::move(detail)) {}

}  // namespace velmora::platform
