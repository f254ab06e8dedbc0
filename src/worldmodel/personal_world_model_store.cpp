#include "worldmodel/personal_world_model_store.h"

#include "platform/xdg.h"
#include "unicode_text.h"
#include "worldmodel/world_model_decoding_error.h"

namespace velmora::worldmodel {

namespace fs = std::filesystem;

PersonalWorldModelStoreError PersonalWorldModelStoreError::ownerMismatch() {
    return {Kind::ownerMismatch, "The saved world model belongs to a different account."};
}

PersonalWorldModelStore::PersonalWorldModelStore(std::optional<fs::path> baseDirectory,
                                                 std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider)
    : directory_(baseDirectory.value_or(platform::xdg::applicationSupportFolder()) / "WorldModel"),
      store_(std::move(keyProvider)) {}

fs::path PersonalWorldModelStore::encryptedURL(std::string_view ownerKey) const {
    return directory_ / ("world-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

fs::path PersonalWorldModelStore::legacyURL(std::string_view ownerKey) const {
    return directory_ / ("world-" + safeOwnerKey(ownerKey) + ".json");
}

std::string PersonalWorldModelStore::safeOwnerKey(std::string_view ownerKey) {
    return text::replacingNonAlphanumerics(text::lowercased(ownerKey), "-");
}

std::string PersonalWorldModelStore::encode(const PersonalWorldModel& model) {
    // nlohmann::json keeps its keys in a sorted map. A text that is not valid UTF-8 is saved
    // with U+FFFD in place of the bad bytes rather than making every later save fail.
    const nlohmann::json sorted = nlohmann::ordered_json(model);
    return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

PersonalWorldModel PersonalWorldModelStore::decode(std::string_view text, std::string_view ownerKey) {
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // The parser's message quotes the input; only the place is kept.
        throw WorldModelDecodingError(WorldModelDecodingError::Problem::malformedJSON, "$");
    }
    PersonalWorldModel model = json.get<PersonalWorldModel>();
    if (model.ownerKey != ownerKey) throw PersonalWorldModelStoreError::ownerMismatch();
    return model;
}

std::optional<PersonalWorldModel> PersonalWorldModelStore::load(std::string_view ownerKey) const {
    const auto checkLegacy = [ownerKey](std::string_view bytes) { (void)decode(bytes, ownerKey); };
    const std::optional<std::string> text =
        store_.read(encryptedURL(ownerKey), legacyURL(ownerKey), ownerKey, kPurpose, checkLegacy);
    if (!text) return std::nullopt;
    return decode(*text, ownerKey);
}

void PersonalWorldModelStore::save(const PersonalWorldModel& model) const {
    store_.write(encode(model), model.ownerKey, kPurpose, encryptedURL(model.ownerKey));
}

}  // namespace velmora::worldmodel
