#include "stored_json.h"

namespace velmora::inference {

std::optional<nlohmann::ordered_json> storedJSON(const platform::UserDefaults& defaults, std::string_view key) {
    const auto data = defaults.data(key);
    if (!data) return std::nullopt;
    auto value = nlohmann::ordered_json::parse(*data, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

nlohmann::ordered_json storedJSONObject(const platform::UserDefaults& defaults, std::string_view key) {
    auto value = storedJSON(defaults, key);
    if (!value || !value->is_object()) return nlohmann::ordered_json::object();
    return std::move(*value);
}

std::optional<std::string> encodedJSON(const nlohmann::ordered_json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace velmora::inference
