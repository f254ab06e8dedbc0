#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

// Shared pieces of the records' explicit JSON coding. Readers take the JSON value and the
// coding path that leads to it, so a failure names where it happened.
namespace velmora::records {

using Json = nlohmann::ordered_json;

// A record that did not read: what was wrong and where.
class DecodingError final : public std::runtime_error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, std::string codingPath, std::string description);

    Kind kind() const noexcept { return kind_; }
    const std::string& codingPath() const noexcept { return codingPath_; }
    const std::string& description() const noexcept { return description_; }

private:
    Kind kind_;
    std::string codingPath_;
    std::string description_;
};

// Nesting deeper than this fails a read instead of exhausting the stack.
inline constexpr int kMaximumJSONDepth = 256;

// Parses JSON text, refusing nesting deeper than kMaximumJSONDepth. Throws DecodingError
// (dataCorrupted) for text that is not JSON.
Json parseJSON(std::string_view text);

std::string childPath(std::string_view path, std::string_view key);
std::string childPath(std::string_view path, std::size_t index);
std::string jsonTypeName(const Json& value);

[[noreturn]] void throwTypeMismatch(std::string_view path, std::string_view expected, const Json& found);

// Scalar readers of one value (not null).
std::string readString(const Json& value, std::string_view path);
bool readBool(const Json& value, std::string_view path);
// A JSON number with an integral value that fits 64 bits.
std::int64_t readInt64(const Json& value, std::string_view path);
std::uint32_t readUInt32(const Json& value, std::string_view path);
double readDouble(const Json& value, std::string_view path);

template <class Read>
using ReadResult = std::invoke_result_t<Read, const Json&, std::string_view>;
template <class Read>
using ListOf = std::vector<ReadResult<Read>>;

// A JSON array whose every element reads with read(element, elementPath).
template <class Read>
ListOf<Read> readList(const Json& value, std::string_view path, Read read) {
    if (!value.is_array()) throwTypeMismatch(path, "array", value);
    ListOf<Read> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(read(value[i], childPath(path, i)));
    return out;
}

// Keyed access to one JSON object. A missing key or a null is "absent" for optional
// members and a failure for required ones; a value of the wrong type always fails.
class ObjectReader {
public:
    // Throws typeMismatch when value is not an object.
    ObjectReader(const Json& value, std::string path);
    // The reader keeps a reference: it must not outlive the value it reads.
    ObjectReader(Json&& value, std::string path) = delete;

    const Json& json() const { return *object_; }
    const std::string& path() const { return path_; }
    std::string pathTo(std::string_view key) const { return childPath(path_, key); }

    bool contains(std::string_view key) const;
    // Null when the key is missing or null.
    const Json* optional(std::string_view key) const;
    // Throws keyNotFound / valueNotFound.
    const Json& required(std::string_view key) const;

    std::string string(std::string_view key) const { return readString(required(key), pathTo(key)); }
    bool boolean(std::string_view key) const { return readBool(required(key), pathTo(key)); }
    std::int64_t int64(std::string_view key) const { return readInt64(required(key), pathTo(key)); }
    double number(std::string_view key) const { return readDouble(required(key), pathTo(key)); }

    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    std::optional<std::int64_t> optionalInt64(std::string_view key) const;
    std::optional<std::uint32_t> optionalUInt32(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;

    // A required array whose every element reads with read(element, path).
    template <class Read>
    auto list(std::string_view key, Read read) const {
        return readList(required(key), pathTo(key), read);
    }
    template <class Read>
    std::optional<ListOf<Read>> optionalList(std::string_view key, Read read) const {
        const Json* value = optional(key);
        if (!value) return std::nullopt;
        return readList(*value, pathTo(key), read);
    }

    // Reads a nested record: read(value, path).
    template <class Read>
    auto record(std::string_view key, Read read) const {
        return read(required(key), pathTo(key));
    }
    template <class Read>
    std::optional<ReadResult<Read>> optionalRecord(std::string_view key, Read read) const {
        const Json* value = optional(key);
        if (!value) return std::nullopt;
        return read(*value, pathTo(key));
    }

private:
    const Json* object_;
    std::string path_;
};

// Writers of lists and optional members.
template <class T, class Write>
Json writeList(const std::vector<T>& items, Write write) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(write(item));
    return out;
}

template <class T>
void putIfPresent(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace velmora::records
