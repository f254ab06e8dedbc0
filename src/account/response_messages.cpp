#include "account/response_messages.h"

#include <algorithm>
#include <vector>

#include "records/json_coding.h"

namespace velmora::account::response_messages {

namespace {

std::optional<records::Json> parsedObject(std::string_view body) {
    try {
        records::Json json = records::parseJSON(body);
        if (json.is_object()) return json;
    } catch (const records::DecodingError&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> errorMessage(std::string_view body) {
    const auto json = parsedObject(body);
    if (!json) return std::nullopt;
    const auto found = json->find("message");
    if (found == json->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> applicationFailureMessage(std::string_view body) {
    const auto json = parsedObject(body);
    if (!json) return std::nullopt;
    const auto success = json->find("success");
    const auto message = json->find("message");
    const bool hasSuccess = success != json->end() && !success->is_null();
    const bool hasMessage = message != json->end() && !message->is_null();
    if (hasSuccess && !success->is_boolean()) return std::nullopt;
    if (hasMessage && !message->is_string()) return std::nullopt;
    if (!hasSuccess || success->get<bool>()) return std::nullopt;
    return hasMessage ? message->get<std::string>() : std::string(kApplicationFailure);
}

std::optional<std::string> topLevelKeySummary(std::string_view body) {
    const auto json = parsedObject(body);
    if (!json || json->empty()) return std::nullopt;
    std::vector<std::string> keys;
    for (const auto& item : json->items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end());  // byte order of UTF-8 is code-point order
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.size() > 6) keys.resize(6);
    std::string summary;
    for (const auto& key : keys) {
        if (!summary.empty()) summary += ", ";
        summary += key;
    }
    return summary;
}

std::string decodingFailureMessage(long statusCode, std::string_view body, std::string_view errorDescription) {
    // The description is followed by our own full stop.
    while (!errorDescription.empty() && errorDescription.back() == '.') errorDescription.remove_suffix(1);
    std::string text = "Velmora returned a response this build could not read yet. Status " +
                       std::to_string(statusCode) + ". " + std::string(errorDescription) + ".";
    if (const auto keys = topLevelKeySummary(body)) text += " Response keys: " + *keys + ".";
    return text;
}

}  // namespace velmora::account::response_messages
