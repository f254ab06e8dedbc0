#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/protected_local_data_store_error.h"
#include "storage/protected_local_key_provider.h"

namespace velmora::storage {

// The one road by which personal data reaches the disk.
//
// A file holds a compact JSON envelope {"algorithm":"AES.GCM.256","formatVersion":1,
// "sealedBox":<Base64 of nonce||ciphertext||tag>}. The authenticated data binds the box
// to the owner and a purpose, so a file opens only for the owner and purpose it was
// written for. Keys come from the key provider on every call; nothing caches them.
//
// Files are 0600 and folders 0700. File-system failures are passed on as
// std::filesystem::filesystem_error.
class ProtectedLocalDataStore final {
public:
    // Fixed for good: changing it makes every existing file unreadable.
    static constexpr std::string_view kVersionTag = "VelmoraProtected|";
    static constexpr int kFormatVersion = 1;
    static constexpr std::string_view kAlgorithm = "AES.GCM.256";

    explicit ProtectedLocalDataStore(std::shared_ptr<ProtectedLocalKeyProviding> keyProvider);

    // Lower-case hexadecimal SHA-256 of the owner key's UTF-8 bytes, as given (64 characters).
    static std::string ownerComponent(std::string_view ownerKey);
    static std::string additionalAuthenticatedData(std::string_view ownerKey, std::string_view purpose);

    // Seals plaintext and replaces encryptedURL atomically. The new file is read back and
    // decrypted before it replaces the old one, so a write that cannot be verified leaves
    // the previous file as it was.
    void write(std::string_view plaintext, std::string_view ownerKey, std::string_view purpose,
               const std::filesystem::path& encryptedURL) const;

    // Checks legacy bytes before they are migrated by throwing the caller's own decoding error.
    using LegacyCheck = std::function<void(std::string_view legacyBytes)>;

    // Decrypts encryptedURL, or migrates its plaintext legacy twin once (encrypted, then
    // the twin removed). nullopt when neither file exists. Temporary files beside
    // encryptedURL that no writer holds (a killed save's) are removed first. With checkLegacy, a twin it
    // rejects is left exactly as it is and its error is thrown.
    std::optional<std::string> read(const std::filesystem::path& encryptedURL, const std::filesystem::path& legacyURL,
                                    std::string_view ownerKey, std::string_view purpose,
                                    const LegacyCheck& checkLegacy = {}) const;

    // Removes the encrypted file, then the legacy twin, and the temporary files of both
    // (held ones too); missing files are fine.
    void deleteFiles(const std::filesystem::path& encryptedURL, const std::filesystem::path& legacyURL) const;

    std::string decryptFile(const std::filesystem::path& url, std::string_view ownerKey,
                            std::string_view purpose) const;
    // The same for envelope text already in memory.
    std::string decryptEnvelope(std::string envelope, std::string_view ownerKey, std::string_view purpose) const;
    void removeLegacyIfPresent(const std::filesystem::path& url) const;
    static void prepareDirectory(const std::filesystem::path& folder);
    static void protectFile(const std::filesystem::path& url);

    // The envelope text for a sealed box, and the sealed box of an envelope text
    // (throws invalidEnvelope).
    static std::string encodeEnvelope(std::string_view sealedBox);
    static std::string decodeEnvelope(std::string envelope);

private:
    std::string key(std::string_view ownerKey) const;
    std::string migrateLegacy(const std::filesystem::path& encryptedURL, const std::filesystem::path& legacyURL,
                              std::string_view ownerKey, std::string_view purpose,
                              const LegacyCheck& checkLegacy) const;

    std::shared_ptr<ProtectedLocalKeyProviding> keyProvider_;
};

}  // namespace velmora::storage
