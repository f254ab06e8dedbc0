#include "records/token_pair.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "records/text.h"

namespace velmora::records {

namespace {

std::optional<std::int64_t> integerFromText(std::string_view raw) {
    const std::string text = text::trimmed(raw);
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size()) return std::nullopt;
    // Accumulated negatively so that the most negative value fits.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == kMin) return std::nullopt;
    return -value;
}

std::optional<std::int64_t> integerFromNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Beyond the 64-bit range the number is passed over like any other unusable value.
    const double truncated = std::trunc(value.get<double>());
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

}  // namespace

std::string TokenPair::decodeString(const ObjectReader& object, std::span<const std::string_view> keys) {
    for (const auto key : keys) {
        const Json* value = object.optional(key);
        if (!value) continue;
        const std::string text = readString(*value, object.pathTo(key));
        if (text::trimmed(text).empty()) continue;
        return text;
    }
    throw DecodingError(DecodingError::Kind::keyNotFound, object.path(),
                        "Missing required token field " + std::string(keys.front()));
}

std::optional<std::int64_t> TokenPair::decodeFlexibleInt(const ObjectReader& object,
                                                         std::span<const std::string_view> keys) {
    for (const auto key : keys) {
        const Json* value = object.optional(key);
        if (!value) continue;
        std::optional<std::int64_t> found;
        if (value->is_number()) {
            found = integerFromNumber(*value);
        } else if (value->is_string()) {
            found = integerFromText(value->get_ref<const std::string&>());
        }
        if (found) return found;
    }
    return std::nullopt;
}

TokenPair TokenPair::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    TokenPair pair;
    pair.accessToken = decodeString(object, kAccessTokenKeys);
    pair.refreshToken = decodeString(object, kRefreshTokenKeys);
    pair.expiresIn = decodeFlexibleInt(object, kExpiresInKeys).value_or(kDefaultExpiresIn);
    return pair;
}

Json TokenPair::toJSON() const {
    Json out = Json::object();
    out["accessToken"] = accessToken;
    out["refreshToken"] = refreshToken;
    out["expiresIn"] = expiresIn;
    return out;
}

StoredTokenPair StoredTokenPair::received(const TokenPair& pair, Date receivedAt) {
    StoredTokenPair stored;
    stored.accessToken = pair.accessToken;
    stored.refreshToken = pair.refreshToken;
    stored.expiresIn = pair.expiresIn;
    const std::int64_t lifetime = std::max<std::int64_t>(pair.expiresIn, 30) - 30;
    stored.expiresAt =
        dateFromReferenceSeconds(secondsSinceReferenceDate(receivedAt) + static_cast<double>(lifetime));
    return stored;
}

StoredTokenPair StoredTokenPair::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    StoredTokenPair stored;
    stored.accessToken = object.string("accessToken");
    stored.refreshToken = object.string("refreshToken");
    stored.expiresIn = object.int64("expiresIn");
    stored.expiresAt = dateFromReferenceSeconds(object.number("expiresAt"));
    return stored;
}

Json StoredTokenPair::toJSON() const {
    Json out = Json::object();
    out["accessToken"] = accessToken;
    out["refreshToken"] = refreshToken;
    out["expiresIn"] = expiresIn;
    out["expiresAt"] = secondsSinceReferenceDate(expiresAt);
    return out;
}

}  // namespace velmora::records
