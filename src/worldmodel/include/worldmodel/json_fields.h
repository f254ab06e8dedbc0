#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/internet_date.h"
#include "worldmodel/raw_values.h"
#include "worldmodel/world_model_decoding_error.h"

// Strict field access for the world-model JSON forms: a required key must be present with a
// value of the right kind; an optional key may be absent or null; unknown keys are ignored.
// Every failure is a WorldModelDecodingError naming what was wrong and the key.
namespace velmora::worldmodel::json {

using Json = nlohmann::ordered_json;

const Json& object(const Json& value, std::string_view what);
const Json& required(const Json& object, std::string_view key);
// nullptr when the key is absent or null.
const Json* optional(const Json& object, std::string_view key);

std::string string(const Json& value, std::string_view key);
bool boolean(const Json& value, std::string_view key);
double number(const Json& value, std::string_view key);
std::int64_t integer(const Json& value, std::string_view key);
Date date(const Json& value, std::string_view key);
std::vector<std::string> strings(const Json& value, std::string_view key);
std::map<std::string, std::string> stringMap(const Json& value, std::string_view key);

inline std::string requiredString(const Json& o, std::string_view k) { return string(required(o, k), k); }
inline bool requiredBool(const Json& o, std::string_view k) { return boolean(required(o, k), k); }
inline double requiredNumber(const Json& o, std::string_view k) { return number(required(o, k), k); }
inline std::int64_t requiredInteger(const Json& o, std::string_view k) { return integer(required(o, k), k); }
inline Date requiredDate(const Json& o, std::string_view k) { return date(required(o, k), k); }
inline std::vector<std::string> requiredStrings(const Json& o, std::string_view k) {
    return strings(required(o, k), k);
}

inline std::optional<std::string> optionalString(const Json& o, std::string_view k) {
    if (const Json* v = optional(o, k)) return string(*v, k);
    return std::nullopt;
}
inline std::optional<Date> optionalDate(const Json& o, std::string_view k) {
    if (const Json* v = optional(o, k)) return date(*v, k);
    return std::nullopt;
}

template <class E>
E enumeration(const Json& value, std::string_view key) {
    using Problem = WorldModelDecodingError::Problem;
    if (!value.is_string()) throw WorldModelDecodingError(Problem::wrongType, std::string(key));
    if (auto parsed = fromRawValue<E>(value.get_ref<const std::string&>())) return *parsed;
    throw WorldModelDecodingError(Problem::unknownValue, std::string(key));
}
template <class E>
E requiredEnum(const Json& o, std::string_view k) {
    return enumeration<E>(required(o, k), k);
}
template <class E>
std::optional<E> optionalEnum(const Json& o, std::string_view k) {
    if (const Json* v = optional(o, k)) return enumeration<E>(*v, k);
    return std::nullopt;
}

// Decodes a nested record, prefixing its error path with key.
template <class T>
T nested(const Json& value, std::string_view key) {
    try {
        return value.get<T>();
    } catch (const WorldModelDecodingError& error) {
        throw WorldModelDecodingError(error.problem(), std::string(key) + "." + error.path());
    }
}
template <class T>
std::vector<T> records(const Json& value, std::string_view key) {
    if (!value.is_array()) throw WorldModelDecodingError(WorldModelDecodingError::Problem::wrongType, std::string(key));
    std::vector<T> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        out.push_back(nested<T>(value[i], std::string(key) + "[" + std::to_string(i) + "]"));
    }
    return out;
}

template <class T>
std::optional<T> optionalRecord(const Json& o, std::string_view k) {
    if (const Json* v = optional(o, k)) return nested<T>(*v, k);
    return std::nullopt;
}
template <class T>
T requiredRecord(const Json& o, std::string_view k) {
    return nested<T>(required(o, k), k);
}

// Writing: optionals that hold nothing are left out.
inline void putDate(Json& o, const char* key, Date value) { o[key] = formatInternetDate(value); }
inline void putOptionalDate(Json& o, const char* key, const std::optional<Date>& value) {
    if (value) o[key] = formatInternetDate(*value);
}
template <class T>
void putOptional(Json& o, const char* key, const std::optional<T>& value) {
    if (value) o[key] = *value;
}
template <class E>
void putOptionalEnum(Json& o, const char* key, const std::optional<E>& value) {
    if (value) o[key] = std::string(rawValue(*value));
}

}  // namespace velmora::worldmodel::json
