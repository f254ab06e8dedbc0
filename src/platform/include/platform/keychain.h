#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::platform {

// Statuses of keychain calls as signed 32-bit codes, the numbers the stores' messages show.
namespace keychain_status {
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kInvalidParameter = -50;
inline constexpr std::int32_t kInternalError = -2070;
inline constexpr std::int32_t kNotAvailable = -25291;           // no Secret Service reachable
inline constexpr std::int32_t kDuplicateItem = -25299;
inline constexpr std::int32_t kItemNotFound = -25300;
inline constexpr std::int32_t kInteractionNotAllowed = -25308;  // keyring locked; we never prompt
}  // namespace keychain_status

// The user-facing explanation of a status, or "Unknown Keychain error".
std::string keychainStatusMessage(std::int32_t status);

// A keychain call that did not succeed. detail() keeps the backend's own words for logs.
class KeychainError final : public std::runtime_error {
public:
    KeychainError(std::int32_t status, std::string detail = {});
    std::int32_t status() const noexcept { return status_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    std::int32_t status_;
    std::string detail_;
};

// Generic-password items keyed by (service, account). Reads never ask the user anything.
class GenericPasswordKeychain {
public:
    virtual ~GenericPasswordKeychain() = default;
    // The item's value; nullopt when there is none. Other failures throw KeychainError.
    virtual std::optional<std::string> find(std::string_view service, std::string_view account) = 0;
    // Adds a new item; throws KeychainError(kDuplicateItem) when one already exists.
    virtual void add(std::string_view service, std::string_view account, std::string_view value) = 0;
    // Replaces the value of an existing item; throws KeychainError(kItemNotFound) without one.
    virtual void update(std::string_view service, std::string_view account, std::string_view value) = 0;
    // Removes the item; false when there was none.
    virtual bool remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace velmora::platform
