#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/json_coding.h"

namespace velmora::records {

// One JSON value of a shape the program does not fix in advance. Every number is held as
// a double; objects have no member order. Equality is structural, and values of different
// kinds are never equal (the number 1 is not true and not the text "1").
class JSONValue {
public:
    using Object = std::map<std::string, JSONValue, std::less<>>;
    using Array = std::vector<JSONValue>;
    enum class Kind { string, number, boolean, object, array, null };

    JSONValue() : storage_(nullptr) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(double number) : storage_(number) {}
    JSONValue(bool flag) : storage_(flag) {}
    JSONValue(Object object) : storage_(std::move(object)) {}
    JSONValue(Array array) : storage_(std::move(array)) {}
    JSONValue(std::nullptr_t) : storage_(nullptr) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const double* number() const { return std::get_if<double>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const Object* object() const { return std::get_if<Object>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    bool isNull() const { return kind() == Kind::null; }

    // The member under key of an object; null when this is not an object or has no such member.
    const JSONValue* operator[](std::string_view key) const;
    // The value reached by walking the object keys of path; an empty path gives this value.
    const JSONValue* value(const std::vector<std::string>& path) const;
    // The texts, or the objects, of the array at path, skipping elements of other kinds.
    std::vector<std::string> strings(const std::vector<std::string>& path) const;
    std::vector<Object> objects(const std::vector<std::string>& path) const;

    bool operator==(const JSONValue&) const = default;

    // Reads any JSON value; nesting deeper than kMaximumJSONDepth fails.
    static JSONValue fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;

private:
    static JSONValue read(const Json& json, std::string_view path, int depth);
    std::variant<std::string, double, bool, Object, Array, std::nullptr_t> storage_;
};

}  // namespace velmora::records
