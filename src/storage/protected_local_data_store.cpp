#include "storage/protected_local_data_store.h"

#include <sys/stat.h>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/crypto.h"

namespace velmora::storage {
namespace fs = std::filesystem;
namespace crypto = platform::crypto;

namespace {

bool fileExists(const fs::path& path) {
    std::error_code ec;
    const bool present = fs::exists(fs::symlink_status(path, ec));
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("cannot inspect file", path, ec);
    return present;
}

void setMode(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) {
        throw fs::filesystem_error("cannot protect file", path, std::error_code(errno, std::generic_category()));
    }
}

constexpr std::string_view kEnvelopePrefix = R"({"algorithm":"AES.GCM.256","formatVersion":1,"sealedBox":")";
constexpr std::string_view kEnvelopeSuffix = "\"}";

}  // namespace

ProtectedLocalDataStore::ProtectedLocalDataStore(std::shared_ptr<ProtectedLocalKeyProviding> keyProvider)
    : keyProvider_(std::move(keyProvider)) {}

std::string ProtectedLocalDataStore::ownerComponent(std::string_view ownerKey) { return crypto::sha256Hex(ownerKey); }

std::string ProtectedLocalDataStore::additionalAuthenticatedData(std::string_view ownerKey, std::string_view purpose) {
    std::string aad(kVersionTag);
    aad += purpose;
    aad += '|';
    aad += ownerComponent(ownerKey);
    return aad;
}

std::string ProtectedLocalDataStore::encodeEnvelope(std::string_view sealedBox) {
    // Sorted keys, compact. Written directly: Base64 needs no escaping, and a large
    // document is not copied through a JSON tree on every save.
    std::string out(kEnvelopePrefix);
    out.reserve(kEnvelopePrefix.size() + (sealedBox.size() + 2) / 3 * 4 + kEnvelopeSuffix.size());
    crypto::base64EncodeAppend(out, sealedBox);
    out += kEnvelopeSuffix;
    return out;
}

std::string ProtectedLocalDataStore::decodeEnvelope(std::string envelope) {
    // The exact form this store writes is decoded in place, without a JSON tree; any
    // other spelling (key order, spaces, escapes, extra keys) takes the full parser.
    const std::string_view text = envelope;
    if (text.size() >= kEnvelopePrefix.size() + kEnvelopeSuffix.size() && text.starts_with(kEnvelopePrefix) &&
        text.ends_with(kEnvelopeSuffix)) {
        const std::size_t length = text.size() - kEnvelopePrefix.size() - kEnvelopeSuffix.size();
        const auto body = text.substr(kEnvelopePrefix.size(), length);
        if (body.find('"') == std::string_view::npos && body.find('\\') == std::string_view::npos) {
            if (!crypto::base64DecodeInPlace(envelope, kEnvelopePrefix.size(), length)) {
                throw ProtectedLocalDataStoreError::invalidEnvelope();
            }
            return envelope;
        }
    }
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) throw ProtectedLocalDataStoreError::invalidEnvelope();
    const auto version = json.find("formatVersion");
    const auto algorithm = json.find("algorithm");
    const auto sealed = json.find("sealedBox");
    if (version == json.end() || !version->is_number_integer() || algorithm == json.end() || !algorithm->is_string() ||
        sealed == json.end() || !sealed->is_string()) {
        throw ProtectedLocalDataStoreError::invalidEnvelope();
    }
    if (version->get<long long>() != kFormatVersion || algorithm->get_ref<const std::string&>() != kAlgorithm) {
        throw ProtectedLocalDataStoreError::invalidEnvelope();
    }
    auto box = crypto::base64Decode(sealed->get_ref<const std::string&>());
    if (!box) throw ProtectedLocalDataStoreError::invalidEnvelope();
    return std::move(*box);
}

std::string ProtectedLocalDataStore::key(std::string_view ownerKey) const {
    std::string key = keyProvider_->keyData(ownerKey);
    if (key.size() != crypto::kAesGcmKeySize) throw ProtectedLocalDataStoreError::invalidKey();
    return key;
}

std::string ProtectedLocalDataStore::decryptEnvelope(std::string envelope, std::string_view ownerKey,
                                          std::string_view purpose) const {
    // The envelope is checked before the key is fetched.
    std::string buffer = decodeEnvelope(std::move(envelope));
    const std::string storageKey = key(ownerKey);
    if (!crypto::aesGcmOpenInPlace(storageKey, buffer, additionalAuthenticatedData(ownerKey, purpose))) {
        throw ProtectedLocalDataStoreError::authenticationFailed();
    }
    return buffer;
}

std::string ProtectedLocalDataStore::decryptFile(const fs::path& url, std::string_view ownerKey,
                                                 std::string_view purpose) const {
    return decryptEnvelope(platform::readFile(url), ownerKey, purpose);
}

void ProtectedLocalDataStore::write(std::string_view plaintext, std::string_view ownerKey, std::string_view purpose,
                                    const fs::path& encryptedURL) const {
    const std::string storageKey = key(ownerKey);
    const std::string envelope =
        encodeEnvelope(crypto::aesGcmSeal(storageKey, plaintext, additionalAuthenticatedData(ownerKey, purpose)));
    prepareDirectory(encryptedURL.parent_path());

    platform::AtomicFileWriter writer(encryptedURL);
    writer.write(envelope);
    writer.sync();
    // Prove the bytes on disk before they replace the previous file.
    if (decryptFile(writer.temporaryPath(), ownerKey, purpose) != plaintext) {
        throw ProtectedLocalDataStoreError::verificationFailed();
    }
    writer.commit();
    protectFile(encryptedURL);
}

std::string ProtectedLocalDataStore::migrateLegacy(const fs::path& encryptedURL, const fs::path& legacyURL,
                                                   std::string_view ownerKey, std::string_view purpose,
                                                   const LegacyCheck& checkLegacy) const {
    std::string legacy = platform::readFile(legacyURL);
    if (checkLegacy) checkLegacy(legacy);
    write(legacy, ownerKey, purpose, encryptedURL);
    removeLegacyIfPresent(legacyURL);
    return legacy;
}

std::optional<std::string> ProtectedLocalDataStore::read(const fs::path& encryptedURL, const fs::path& legacyURL,
                                                         std::string_view ownerKey, std::string_view purpose,
                                                         const LegacyCheck& checkLegacy) const {
    // Sealed copies left by a writer that was killed mid-save hold older personal data.
    platform::removeAbandonedTemporaryFiles(encryptedURL);
    if (!fileExists(encryptedURL)) {
        if (!fileExists(legacyURL)) return std::nullopt;
        return migrateLegacy(encryptedURL, legacyURL, ownerKey, purpose, checkLegacy);
    }
    std::string plaintext;
    try {
        plaintext = decryptFile(encryptedURL, ownerKey, purpose);
    } catch (const ProtectedLocalDataStoreError&) {
        if (!fileExists(legacyURL)) throw;
        return migrateLegacy(encryptedURL, legacyURL, ownerKey, purpose, checkLegacy);
    } catch (const fs::filesystem_error&) {
        if (!fileExists(legacyURL)) throw;
        return migrateLegacy(encryptedURL, legacyURL, ownerKey, purpose, checkLegacy);
    }
    // The data is already safe; a stale twin that cannot be removed now is retried on the
    // next read rather than failing a load that succeeded.
    try {
        removeLegacyIfPresent(legacyURL);
    } catch (const fs::filesystem_error&) {
    }
    return plaintext;
}

void ProtectedLocalDataStore::deleteFiles(const fs::path& encryptedURL, const fs::path& legacyURL) const {
    platform::removeTemporaryFiles(encryptedURL);
    removeLegacyIfPresent(encryptedURL);
    removeLegacyIfPresent(legacyURL);
    platform::removeTemporaryFiles(legacyURL);
}

void ProtectedLocalDataStore::removeLegacyIfPresent(const fs::path& url) const {
    if (!fileExists(url)) return;
    fs::remove(url);
}

void ProtectedLocalDataStore::prepareDirectory(const fs::path& folder) {
    platform::createPrivateDirectories(folder);
    // The folder's own protection is best effort; the file's is not.
    ::chmod(folder.c_str(), 0700);
}

void ProtectedLocalDataStore::protectFile(const fs::path& url) { setMode(url, 0600); }

}  // namespace velmora::storage
