#include "records/json_value.h"

namespace velmora::records {

const JSONValue* JSONValue::operator[](std::string_view key) const {
    const Object* members = object();
    if (!members) return nullptr;
    const auto found = members->find(key);
    return found == members->end() ? nullptr : &found->second;
}

const JSONValue* JSONValue::value(const std::vector<std::string>& path) const {
    const JSONValue* current = this;
    for (const auto& key : path) {
        current = (*current)[key];
        if (!current) return nullptr;
    }
    return current;
}

std::vector<std::string> JSONValue::strings(const std::vector<std::string>& path) const {
    std::vector<std::string> out;
    const JSONValue* found = value(path);
    if (!found || !found->array()) return out;
    for (const auto& element : *found->array()) {
        if (const auto* text = element.string()) out.push_back(*text);
    }
    return out;
}

std::vector<JSONValue::Object> JSONValue::objects(const std::vector<std::string>& path) const {
    std::vector<Object> out;
    const JSONValue* found = value(path);
    if (!found || !found->array()) return out;
    for (const auto& element : *found->array()) {
        if (const auto* members = element.object()) out.push_back(*members);
    }
    return out;
}

JSONValue JSONValue::fromJSON(const Json& json, std::string_view path) { return read(json, path, 0); }

JSONValue JSONValue::read(const Json& json, std::string_view path, int depth) {
    if (json.is_null()) return JSONValue(nullptr);
    if (json.is_string()) return JSONValue(json.get<std::string>());
    if (json.is_number()) return JSONValue(json.get<double>());
    if (json.is_boolean()) return JSONValue(json.get<bool>());
    if (json.is_object() || json.is_array()) {
        if (depth >= kMaximumJSONDepth) {
            throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path), "The JSON nests too deeply.");
        }
        if (json.is_object()) {
            Object members;
            for (const auto& [key, member] : json.items()) {
                members.insert_or_assign(key, read(member, childPath(path, key), depth + 1));
            }
            return JSONValue(std::move(members));
        }
        Array elements;
        elements.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) elements.push_back(read(json[i], childPath(path, i), depth + 1));
        return JSONValue(std::move(elements));
    }
    throw DecodingError(DecodingError::Kind::typeMismatch, std::string(path), "Unsupported JSON value");
}

Json JSONValue::toJSON() const {
    switch (kind()) {
        case Kind::string: return *string();
        case Kind::number: return *number();
        case Kind::boolean: return *boolean();
        case Kind::object: {
            Json out = Json::object();
            for (const auto& [key, member] : *object()) out[key] = member.toJSON();
            return out;
        }
        case Kind::array: {
            Json out = Json::array();
            for (const auto& element : *array()) out.push_back(element.toJSON());
            return out;
        }
        case Kind::null: break;
    }
    return nullptr;
}

}  // namespace velmora::records
