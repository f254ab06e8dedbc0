#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keychain.h"
#include "records/token_pair.h"

namespace velmora::storage {

// Failures of the account token store, with their fixed user-facing sentences as what().
class TokenStoreError final : public std::runtime_error {
public:
    enum class Kind { unexpectedStatus, invalidPayload };

    static TokenStoreError unexpectedStatus(std::int32_t status);
    static TokenStoreError invalidPayload();

    // The decimal status, then " (" + the keychain's message + ")" when it has one.
    static std::string statusDescription(std::int32_t status);

    Kind kind() const noexcept { return kind_; }
    std::int32_t status() const noexcept { return status_; }

private:
    TokenStoreError(Kind kind, std::int32_t status, const std::string& message);
    Kind kind_;
    std::int32_t status_;
};

// Where the account's tokens are kept between runs.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual std::optional<records::StoredTokenPair> loadTokens() = 0;
    virtual void saveTokens(const records::StoredTokenPair& tokens) = 0;
    virtual void clearTokens() = 0;
};

// The token pair as JSON in one keychain item (service "<bundle id>.tokens.v3", account
// "default"). Items of the two older services are moved to it on first read.
class KeychainTokenStore final : public TokenStore {
public:
    explicit KeychainTokenStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain);

    static std::string service();
    static std::vector<std::string> legacyServices();  // ".tokens.v2", then ".tokens"
    static constexpr const char* kAccount = "default";

    // A keychain failure reads as signed out; an item that does not read is invalidPayload.
    std::optional<records::StoredTokenPair> loadTokens() override;
    void saveTokens(const records::StoredTokenPair& tokens) override;
    // Removes the current and the older items; "no item" is success.
    void clearTokens() override;

private:
    std::optional<records::StoredTokenPair> loadTokens(const std::string& service);
    void removeLegacyItems();

    std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
};

}  // namespace velmora::storage
