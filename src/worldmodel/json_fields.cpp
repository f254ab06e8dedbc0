#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

WorldModelDecodingError::WorldModelDecodingError(Problem problem, std::string path)
    : std::runtime_error("The data couldn't be read because it isn't in the correct format."),
      problem_(problem),
      path_(std::move(path)) {}

const char* WorldModelDecodingError::problemText(Problem problem) {
    switch (problem) {
        case Problem::missingKey: return "missing key";
        case Problem::nullValue: return "null value";
        case Problem::wrongType: return "value of the wrong type";
        case Problem::unknownValue: return "unknown value";
        case Problem::malformedDate: return "malformed date";
        case Problem::malformedJSON: return "malformed JSON";
    }
    return "unreadable value";
}

namespace json {
namespace {
using Problem = WorldModelDecodingError::Problem;
[[noreturn]] void fail(std::string_view key, Problem problem = Problem::wrongType) {
    throw WorldModelDecodingError(problem, std::string(key));
}
}  // namespace

const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) fail(what);
    return value;
}

const Json& required(const Json& o, std::string_view key) {
    if (!o.is_object()) fail(key);
    const auto it = o.find(key);
    if (it == o.end()) fail(key, Problem::missingKey);
    if (it->is_null()) fail(key, Problem::nullValue);
    return *it;
}

const Json* optional(const Json& o, std::string_view key) {
    if (!o.is_object()) fail(key);
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string string(const Json& value, std::string_view key) {
    if (!value.is_string()) fail(key);
    return value.get<std::string>();
}

bool boolean(const Json& value, std::string_view key) {
    if (!value.is_boolean()) fail(key);
    return value.get<bool>();
}

double number(const Json& value, std::string_view key) {
    if (!value.is_number()) fail(key);
    return value.get<double>();
}

std::int64_t integer(const Json& value, std::string_view key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) fail(key);
        return value.get<std::int64_t>();
    }
    fail(key);
}

Date date(const Json& value, std::string_view key) {
    if (!value.is_string()) fail(key);
    if (auto parsed = parseInternetDate(value.get_ref<const std::string&>())) return *parsed;
    fail(key, Problem::malformedDate);
}

std::vector<std::string> strings(const Json& value, std::string_view key) {
    if (!value.is_array()) fail(key);
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_string()) fail(key);
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::map<std::string, std::string> stringMap(const Json& value, std::string_view key) {
    if (!value.is_object()) fail(key);
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : value.items()) {
        if (!v.is_string()) fail(key);
        out.emplace(k, v.get<std::string>());
    }
    return out;
}

}  // namespace json
}  // namespace velmora::worldmodel
