#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/keychain.h"

namespace velmora::storage {

class HuggingFaceAccessTokenStoreError final : public std::runtime_error {
public:
    enum class Kind { unexpectedStatus, invalidPayload };

    static HuggingFaceAccessTokenStoreError unexpectedStatus(std::int32_t status);
    static HuggingFaceAccessTokenStoreError invalidPayload();

    Kind kind() const noexcept { return kind_; }
    std::int32_t status() const noexcept { return status_; }

private:
    HuggingFaceAccessTokenStoreError(Kind kind, std::int32_t status, const std::string& message);
    Kind kind_;
    std::int32_t status_;
};

// The user's model-hub access token as UTF-8 text in one keychain item.
class HuggingFaceAccessTokenStore final {
public:
    static constexpr const char* kAccessTokenPrefix = "hf_";

    // Service "<bundle id>.huggingface" and account "access-token" unless given.
    explicit HuggingFaceAccessTokenStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain,
                                         std::string service = defaultService(),
                                         std::string account = "access-token");
    static std::string defaultService();

    std::optional<std::string> loadToken();
    // Stores the token trimmed of white space; an empty token is stored as an empty value.
    void saveToken(std::string_view token);
    void clearToken();

private:
    std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
    std::string service_;
    std::string account_;
};

}  // namespace velmora::storage
