#include "storage/hugging_face_access_token_store.h"

#include "platform/app_identity.h"
#include "platform/linux_wording.h"
#include "records/text.h"

namespace velmora::storage {

HuggingFaceAccessTokenStoreError::HuggingFaceAccessTokenStoreError(Kind kind, std::int32_t status,
                                                                   const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

HuggingFaceAccessTokenStoreError HuggingFaceAccessTokenStoreError::unexpectedStatus(std::int32_t status) {
    return HuggingFaceAccessTokenStoreError(
        Kind::unexpectedStatus, status,
        platform::linuxWording("Tolva could not read or update the saved Hugging Face token in Keychain. Restart the "
                               "app and try again. Keychain status: {}.",
                               {std::to_string(status)}));
}

HuggingFaceAccessTokenStoreError HuggingFaceAccessTokenStoreError::invalidPayload() {
    return HuggingFaceAccessTokenStoreError(
        Kind::invalidPayload, 0,
        std::string("Tolva found a saved Hugging Face token it could not read. Clear it and paste a fresh token that "
                    "starts with ") +
            HuggingFaceAccessTokenStore::kAccessTokenPrefix + ".");
}

HuggingFaceAccessTokenStore::HuggingFaceAccessTokenStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain,
                                                         std::string service, std::string account)
    : keychain_(std::move(keychain)), service_(std::move(service)), account_(std::move(account)) {}

std::string HuggingFaceAccessTokenStore::defaultService() { return platform::bundleScoped(".huggingface"); }

std::optional<std::string> HuggingFaceAccessTokenStore::loadToken() {
    std::optional<std::string> token;
    try {
        token = keychain_->find(service_, account_);
    } catch (const platform::KeychainError& error) {
        if (error.status() == platform::keychain_status::kItemNotFound) return std::nullopt;
        throw HuggingFaceAccessTokenStoreError::unexpectedStatus(error.status());
    }
    if (token && !records::text::isValidUTF8(*token)) throw HuggingFaceAccessTokenStoreError::invalidPayload();
    return token;
}

void HuggingFaceAccessTokenStore::saveToken(std::string_view token) {
    const std::string trimmed = records::text::trimmed(token);
    clearToken();
    try {
        keychain_->add(service_, account_, trimmed);
    } catch (const platform::KeychainError& error) {
        throw HuggingFaceAccessTokenStoreError::unexpectedStatus(error.status());
    }
}

void HuggingFaceAccessTokenStore::clearToken() {
    try {
        keychain_->remove(service_, account_);
    } catch (const platform::KeychainError& error) {
        if (error.status() != platform::keychain_status::kItemNotFound) {
            throw HuggingFaceAccessTokenStoreError::unexpectedStatus(error.status());
        }
    }
}

}  // namespace velmora::storage
