#include "vault/local_data_vault_store.h"

#include <sys/stat.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/xdg.h"
#include "vault/local_data_vault_coding.h"

namespace velmora::vault {
namespace {

void checkOwner(const LocalDataVault& vault, std::string_view ownerKey) {
    if (vault.ownerKey != ownerKey) throw LocalDataVaultCodingError("the vault belongs to another owner");
}

std::uintmax_t allocatedSize(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return static_cast<std::uintmax_t>(info.st_blocks) * 512u;
}

}  // namespace

LocalDataVaultStore::LocalDataVaultStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                         std::optional<std::filesystem::path> baseDirectory)
    : directory_(baseDirectory ? std::move(*baseDirectory) : defaultDirectory()),
      protectedStore_(std::move(keyProvider)) {}

std::filesystem::path LocalDataVaultStore::defaultDirectory() {
    return platform::xdg::applicationSupportFolder() / "DataVaults";
}

std::string LocalDataVaultStore::safeOwnerKey(std::string_view ownerKey) {
    icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(icu::StringPiece(ownerKey.data(),
                                                                               static_cast<int32_t>(ownerKey.size())));
    lowered.toLower(icu::Locale::getRoot());
    icu::UnicodeString safe;
    for (int32_t i = 0; i < lowered.length();) {
        UChar32 c = lowered.char32At(i);
        int8_t category = static_cast<int8_t>(u_charType(c));
        bool keep = (U_MASK(category) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (keep) safe.append(c); else safe.append(static_cast<UChar>(u'-'));
        i += U16_LENGTH(c);
    }
    std::string result;
    safe.toUTF8String(result);
    return result;
}

std::filesystem::path LocalDataVaultStore::encryptedVaultURL(std::string_view ownerKey) const {
    return directory_ / ("vault-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

std::filesystem::path LocalDataVaultStore::legacyVaultURL(std::string_view ownerKey) const {
    return directory_ / ("vault-" + safeOwnerKey(ownerKey) + ".json");
}

std::string LocalDataVaultStore::encode(const LocalDataVault& vault) { return encodeVaultText(vault); }

std::optional<LocalDataVault> LocalDataVaultStore::load(std::string_view ownerKey) const {
    std::string owner(ownerKey);
    auto checkLegacy = [&owner](std::string_view bytes) { checkOwner(decodeVaultText(bytes), owner); };
    auto text = protectedStore_.read(encryptedVaultURL(ownerKey), legacyVaultURL(ownerKey), ownerKey, kPurpose,
                                     checkLegacy);
    if (!text) return std::nullopt;
    LocalDataVault vault = decodeVaultText(*text);
    checkOwner(vault, ownerKey);
    return vault;
}

void LocalDataVaultStore::save(const LocalDataVault& vault) const {
    protectedStore_.write(encode(vault), vault.ownerKey, kPurpose, encryptedVaultURL(vault.ownerKey));
    removeLegacyVaultIfPresent(vault.ownerKey);
}

void LocalDataVaultStore::removeLegacyVaultIfPresent(std::string_view ownerKey) const {
    protectedStore_.removeLegacyIfPresent(legacyVaultURL(ownerKey));
}

void LocalDataVaultStore::deleteVault(std::string_view ownerKey) const {
    protectedStore_.deleteFiles(encryptedVaultURL(ownerKey), legacyVaultURL(ownerKey));
}

std::uintmax_t LocalDataVaultStore::allocatedBytes(std::string_view ownerKey) const {
    return allocatedSize(encryptedVaultURL(ownerKey)) + allocatedSize(legacyVaultURL(ownerKey));
}

}  // namespace velmora::vault
