#include "inference/channel/private_inference_ipc_records.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace velmora::inference {
namespace {
using Json = nlohmann::ordered_json;

const Json& required(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        throw PrivateInferenceDecodingError(std::string("The record has no \"") + key + "\".");
    }
    return *it;
}

[[noreturn]] void wrongType(const char* key) {
    throw PrivateInferenceDecodingError(std::string("The record's \"") + key + "\" has the wrong type.");
}

std::string string(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) wrongType(key);
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) wrongType(key);
    return it->get<std::string>();
}

std::int64_t integer(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsignedValue);
        }
    }
    wrongType(key);
}

double number(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_number()) wrongType(key);
    return value.get<double>();
}

bool boolean(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_boolean()) wrongType(key);
    return value.get<bool>();
}

Json parseObject(std::string_view json) {
    Json object = Json::parse(json, nullptr, false);
    if (object.is_discarded()) throw PrivateInferenceDecodingError("The record is not valid JSON.");
    if (!object.is_object()) throw PrivateInferenceDecodingError("The record is not a JSON object.");
    return object;
}

void putOptional(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

}  // namespace

std::string encodeRequest(const PrivateInferenceIPCRequest& r) {
    Json object = Json::object();
    object["requestID"] = r.requestID;
    putOptional(object, "conversationID", r.conversationID);
    object["modelDisplayName"] = r.modelDisplayName;
    object["content"] = r.content;
    object["systemPrompt"] = r.systemPrompt;
    putOptional(object, "extraContext", r.extraContext);
    putOptional(object, "historyJSON", r.historyJSON);
    object["backendPreference"] = r.backendPreference;
    object["contextWindowTokens"] = r.contextWindowTokens;
    object["maxOutputTokens"] = r.maxOutputTokens;
    object["cpuPrefillChunkSize"] = r.cpuPrefillChunkSize;
    object["topK"] = r.topK;
    object["topP"] = r.topP;
    object["temperature"] = r.temperature;
    object["usesVision"] = r.usesVision;
    // Invalid UTF-8 is replaced rather than failing the whole turn.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string encodeReply(const PrivateInferenceIPCReply& r) {
    Json object = Json::object();
    object["requestID"] = r.requestID;
    object["text"] = r.text;
    object["modelDisplayName"] = r.modelDisplayName;
    object["backendLabel"] = r.backendLabel;
    putOptional(object, "warning", r.warning);
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PrivateInferenceIPCRequest decodeRequest(std::string_view json) {
    const Json object = parseObject(json);
    PrivateInferenceIPCRequest r;
    r.requestID = string(object, "requestID");
    r.conversationID = optionalString(object, "conversationID");
    r.modelDisplayName = string(object, "modelDisplayName");
    r.content = string(object, "content");
    r.systemPrompt = string(object, "systemPrompt");
    r.extraContext = optionalString(object, "extraContext");
    r.historyJSON = optionalString(object, "historyJSON");
    r.backendPreference = string(object, "backendPreference");
    r.contextWindowTokens = integer(object, "contextWindowTokens");
    r.maxOutputTokens = integer(object, "maxOutputTokens");
    r.cpuPrefillChunkSize = integer(object, "cpuPrefillChunkSize");
    r.topK = integer(object, "topK");
    r.topP = number(object, "topP");
    r.temperature = number(object, "temperature");
    r.usesVision = boolean(object, "usesVision");
    return r;
}

PrivateInferenceIPCReply decodeReply(std::string_view json) {
    const Json object = parseObject(json);
    PrivateInferenceIPCReply r;
    r.requestID = string(object, "requestID");
    r.text = string(object, "text");
    r.modelDisplayName = string(object, "modelDisplayName");
    r.backendLabel = string(object, "backendLabel");
    r.warning = optionalString(object, "warning");
    return r;
}

}  // namespace velmora::inference
