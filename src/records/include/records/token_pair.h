#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/dates.h"
#include "records/json_coding.h"

namespace velmora::records {

// The account's tokens as the server returns them. The reader accepts several spellings
// of each member and several forms of the lifetime.
struct TokenPair {
    static constexpr std::int64_t kDefaultExpiresIn = 900;
    static constexpr std::array<std::string_view, 4> kAccessTokenKeys{"accessToken", "access_token", "access", "token"};
    static constexpr std::array<std::string_view, 3> kRefreshTokenKeys{"refreshToken", "refresh_token", "refresh"};
    static constexpr std::array<std::string_view, 3> kExpiresInKeys{"expiresIn", "expires_in", "expires"};

    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = kDefaultExpiresIn;

    static TokenPair fromJSON(const Json& json, std::string_view path = {});
    // Only the three canonical keys.
    Json toJSON() const;

    // The first key holding a string that is not blank, returned as received. A consulted
    // key holding a non-string fails at once; with none usable, fails with
    // "Missing required token field " + keys[0].
    static std::string decodeString(const ObjectReader& object, std::span<const std::string_view> keys);
    // The first key holding an integral number, a number (truncated toward zero) or a text
    // of an optionally signed run of ASCII digits; nullopt when none does. Never fails.
    static std::optional<std::int64_t> decodeFlexibleInt(const ObjectReader& object,
                                                         std::span<const std::string_view> keys);
};

// The account's tokens as kept between runs, inside the token store's keychain item.
struct StoredTokenPair {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    Date expiresAt;  // written as seconds since 2001-01-01T00:00:00Z

    // A pair received at receivedAt: the access token counts as expired 30 seconds early.
    static StoredTokenPair received(const TokenPair& pair, Date receivedAt);

    static StoredTokenPair fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
