#include "records/json_coding.h"

#include <cmath>
#include <limits>

namespace velmora::records {

namespace {

std::string describe(DecodingError::Kind kind, const std::string& path, const std::string& description) {
    const char* what = "";
    switch (kind) {
        case DecodingError::Kind::keyNotFound: what = "Missing key"; break;
        case DecodingError::Kind::valueNotFound: what = "Missing value"; break;
        case DecodingError::Kind::typeMismatch: what = "Type mismatch"; break;
        case DecodingError::Kind::dataCorrupted: what = "Unreadable data"; break;
    }
    return std::string(what) + " at " + (path.empty() ? "<root>" : path) + ": " + description;
}

}  // namespace

DecodingError::DecodingError(Kind kind, std::string codingPath, std::string description)
    : std::runtime_error(describe(kind, codingPath, description)),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      description_(std::move(description)) {}

Json parseJSON(std::string_view text) {
    const auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaximumJSONDepth) {
            throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The JSON nests too deeply.");
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth);
    } catch (const Json::exception&) {
        // The parser's own text (offsets, the bytes last read) is not for the user: a reader shows
        // this description, and a compressed or binary answer would put its bytes on screen.
        throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The data is not valid JSON.");
    }
}

std::string childPath(std::string_view path, std::string_view key) {
    std::string out(path);
    if (!out.empty()) out += '.';
    out += key;
    return out;
}

std::string childPath(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
}

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::string: return "string";
        case Json::value_t::object: return "object";
        case Json::value_t::array: return "array";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number";
        default: return "unsupported value";
    }
}

void throwTypeMismatch(std::string_view path, std::string_view expected, const Json& found) {
    throw DecodingError(DecodingError::Kind::typeMismatch, std::string(path),
                        "Expected " + std::string(expected) + " but found " + jsonTypeName(found) + ".");
}

std::string readString(const Json& value, std::string_view path) {
    if (!value.is_string()) throwTypeMismatch(path, "string", value);
    return value.get_ref<const std::string&>();
}

bool readBool(const Json& value, std::string_view path) {
    if (!value.is_boolean()) throwTypeMismatch(path, "boolean", value);
    return value.get<bool>();
}

std::int64_t readInt64(const Json& value, std::string_view path) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsignedValue);
        }
    } else if (value.is_number_float()) {
        // An integral number written with a fraction (3.0) still counts as that integer.
        const double number = value.get<double>();
        if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    if (value.is_number()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path),
                            "The number does not fit a 64-bit integer.");
    }
    throwTypeMismatch(path, "integer", value);
}

std::uint32_t readUInt32(const Json& value, std::string_view path) {
    const std::int64_t number = readInt64(value, path);
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path),
                            "The number does not fit an unsigned 32-bit integer.");
    }
    return static_cast<std::uint32_t>(number);
}

double readDouble(const Json& value, std::string_view path) {
    if (!value.is_number()) throwTypeMismatch(path, "number", value);
    return value.get<double>();
}

ObjectReader::ObjectReader(const Json& value, std::string path) : object_(&value), path_(std::move(path)) {
    if (!value.is_object()) throwTypeMismatch(path_, "object", value);
}

bool ObjectReader::contains(std::string_view key) const { return object_->find(key) != object_->end(); }

const Json* ObjectReader::optional(std::string_view key) const {
    const auto found = object_->find(key);
    if (found == object_->end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& ObjectReader::required(std::string_view key) const {
    const auto found = object_->find(key);
    if (found == object_->end()) {
        throw DecodingError(DecodingError::Kind::keyNotFound, path_,
                            "No value associated with key \"" + std::string(key) + "\".");
    }
    if (found->is_null()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, pathTo(key), "Expected a value but found null.");
    }
    return *found;
}

std::optional<std::string> ObjectReader::optionalString(std::string_view key) const {
    const Json* value = optional(key);
    if (!value) return std::nullopt;
    return readString(*value, pathTo(key));
}

std::optional<bool> ObjectReader::optionalBoolean(std::string_view key) const {
    const Json* value = optional(key);
    if (!value) return std::nullopt;
    return readBool(*value, pathTo(key));
}

std::optional<std::int64_t> ObjectReader::optionalInt64(std::string_view key) const {
    const Json* value = optional(key);
    if (!value) return std::nullopt;
    return readInt64(*value, pathTo(key));
}

std::optional<std::uint32_t> ObjectReader::optionalUInt32(std::string_view key) const {
    const Json* value = optional(key);
    if (!value) return std::nullopt;
    return readUInt32(*value, pathTo(key));
}

std::optional<double> ObjectReader::optionalNumber(std::string_view key) const {
    const Json* value = optional(key);
    if (!value) return std::nullopt;
    return readDouble(*value, pathTo(key));
}

}  // namespace velmora::records
