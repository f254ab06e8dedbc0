#include "wallet/local_wallet_store.h"

#include <nlohmann/json.hpp>

#include "platform/xdg.h"

namespace velmora::wallet {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSchemaVersion = 1;

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

LocalWalletStore::LocalWalletStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                   std::optional<fs::path> baseDirectory)
    : directory_(baseDirectory.value_or(platform::xdg::applicationSupportFolder()) / "Wallets"),
      protectedStore_(std::move(keyProvider)) {}

fs::path LocalWalletStore::encryptedURL(std::string_view ownerKey) const {
    return directory_ / ("wallets-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

fs::path LocalWalletStore::legacyURL(std::string_view ownerKey) const {
    return directory_ / ("wallets-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".json");
}

std::string LocalWalletStore::encode(const std::vector<LocalWalletProfile>& wallets, std::string_view ownerKey) {
    // nlohmann::json keeps its keys sorted, which is the stored form.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& wallet : wallets) list.push_back(nlohmann::json::parse(wallet.toJSON().dump()));
    nlohmann::json document = {{"schemaVersion", kSchemaVersion}, {"ownerKey", std::string(ownerKey)}, {"wallets", list}};
    return document.dump(2);
}

std::vector<LocalWalletProfile> LocalWalletStore::decode(std::string_view text, std::string_view ownerKey) {
    const Json json = records::parseJSON(text);
    const records::ObjectReader document(json, "");
    const std::int64_t version = document.int64("schemaVersion");
    const std::string owner = document.string("ownerKey");
    auto wallets = document.list("wallets", &LocalWalletProfile::fromJSON);
    if (version != kSchemaVersion || owner != ownerKey) throw storage::ProtectedLocalDataStoreError::invalidEnvelope();
    return wallets;
}

void LocalWalletStore::save(const std::vector<LocalWalletProfile>& wallets, std::string_view ownerKey) const {
    const fs::path url = encryptedURL(ownerKey);
    // The list being saved may lack wallets of a file that did not open; it must not
    // replace them. Whatever keeps the file from opening is what the caller shows.
    if (fileExists(url)) decode(protectedStore_.decryptFile(url, ownerKey, kPurpose), ownerKey);
    protectedStore_.write(encode(wallets, ownerKey), ownerKey, kPurpose, url);
    protectedStore_.removeLegacyIfPresent(legacyURL(ownerKey));
}

std::vector<LocalWalletProfile> LocalWalletStore::load(std::string_view ownerKey) const {
    // A legacy file that is not a wallet document at all stays where it is.
    const auto text = protectedStore_.read(encryptedURL(ownerKey), legacyURL(ownerKey), ownerKey, kPurpose,
                                           [](std::string_view bytes) {
                                               const Json json = records::parseJSON(bytes);
                                               const records::ObjectReader document(json, "");
                                               document.list("wallets", &LocalWalletProfile::fromJSON);
                                           });
    if (!text) return {};
    return decode(*text, ownerKey);
}

}  // namespace velmora::wallet
