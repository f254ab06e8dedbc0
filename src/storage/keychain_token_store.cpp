#include "storage/keychain_token_store.h"

#include "platform/app_identity.h"
#include "platform/linux_wording.h"

namespace velmora::storage {

namespace {

constexpr std::int32_t kNotFound = platform::keychain_status::kItemNotFound;

}  // namespace

TokenStoreError::TokenStoreError(Kind kind, std::int32_t status, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

TokenStoreError TokenStoreError::unexpectedStatus(std::int32_t status) {
    return TokenStoreError(Kind::unexpectedStatus, status,
                           platform::linuxWording("Tolva could not read or update your saved Velmora sign-in in Keychain. "
                                                  "Sign in again, or restart the app and try once more. Keychain "
                                                  "status: {}.",
                                                  {statusDescription(status)}));
}

TokenStoreError TokenStoreError::invalidPayload() {
    return TokenStoreError(Kind::invalidPayload, 0,
                           "Tolva found a saved Velmora sign-in it could not read. Use Switch account, then sign in "
                           "again.");
}

std::string TokenStoreError::statusDescription(std::int32_t status) {
    const std::string message = platform::keychainStatusMessage(status);
    if (message == platform::linuxWording("Unknown Keychain error")) return std::to_string(status);
    return std::to_string(status) + " (" + message + ")";
}

KeychainTokenStore::KeychainTokenStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain)
    : keychain_(std::move(keychain)) {}

std::string KeychainTokenStore::service() { return platform::bundleScoped(".tokens.v3"); }

std::vector<std::string> KeychainTokenStore::legacyServices() {
    return {platform::bundleScoped(".tokens.v2"), platform::bundleScoped(".tokens")};
}

std::optional<records::StoredTokenPair> KeychainTokenStore::loadTokens(const std::string& service) {
    std::optional<std::string> bytes;
    try {
        bytes = keychain_->find(service, kAccount);
    } catch (const platform::KeychainError& error) {
        if (error.status() == kNotFound) return std::nullopt;
        throw TokenStoreError::unexpectedStatus(error.status());
    }
    if (!bytes) return std::nullopt;
    try {
        return records::StoredTokenPair::fromJSON(records::parseJSON(*bytes));
    } catch (const records::DecodingError&) {
        throw TokenStoreError::invalidPayload();
    }
}

std::optional<records::StoredTokenPair> KeychainTokenStore::loadTokens() {
    try {
        if (auto current = loadTokens(service())) return current;
    } catch (const TokenStoreError& error) {
        // An unreadable item is reported so the user can reset it; a keychain that cannot
        // be reached only means signed out.
        if (error.kind() == TokenStoreError::Kind::invalidPayload) throw;
    }
    for (const auto& legacy : legacyServices()) {
        std::optional<records::StoredTokenPair> found;
        try {
            found = loadTokens(legacy);
        } catch (const TokenStoreError&) {
            continue;
        }
        if (!found) continue;
        try {
            saveTokens(*found);
        } catch (const TokenStoreError&) {
        }
        return found;
    }
    return std::nullopt;
}

void KeychainTokenStore::saveTokens(const records::StoredTokenPair& tokens) {
    const std::string bytes = tokens.toJSON().dump();
    try {
        keychain_->add(service(), kAccount, bytes);
    } catch (const platform::KeychainError& error) {
        if (error.status() != platform::keychain_status::kDuplicateItem) {
            throw TokenStoreError::unexpectedStatus(error.status());
        }
        try {
            keychain_->update(service(), kAccount, bytes);
        } catch (const platform::KeychainError& updateError) {
            throw TokenStoreError::unexpectedStatus(updateError.status());
        }
    }
    removeLegacyItems();
}

void KeychainTokenStore::removeLegacyItems() {
    for (const auto& legacy : legacyServices()) {
        try {
            keychain_->remove(legacy, kAccount);
        } catch (const platform::KeychainError&) {
        }
    }
}

void KeychainTokenStore::clearTokens() {
    std::optional<std::int32_t> failure;
    try {
        keychain_->remove(service(), kAccount);
    } catch (const platform::KeychainError& error) {
        if (error.status() != kNotFound) failure = error.status();
    }
    removeLegacyItems();
    if (failure) throw TokenStoreError::unexpectedStatus(*failure);
}

}  // namespace velmora::storage
