#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/local_generated_image.h"
#include "storage/protected_local_data_store.h"

namespace velmora::images {

using records::LocalGeneratedImage;

class LocalImageLibraryStoreError final : public std::runtime_error {
public:
    // name: the record's id, with ".png" appended unless it already ends in it.
    static LocalImageLibraryStoreError missingProtectedPixels(const std::string& name);

private:
    explicit LocalImageLibraryStoreError(const std::string& message) : std::runtime_error(message) {}
};

// The encrypted per-owner library of generated pictures: one protected index of records and one
// protected pixel file per picture. Plain files of earlier versions are migrated when touched.
// Holds no state; every call reads and writes the files, one call at a time: a picture appended
// on one worker and another deleted on a second must not each save an index without the other.
class LocalImageLibraryStore final {
public:
    static constexpr std::size_t kMaximumRecords = 200;

    // baseDirectory: stands in for the application's data folder (default $XDG_DATA_HOME).
    LocalImageLibraryStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                           std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    std::vector<LocalGeneratedImage> load(const std::optional<std::string>& ownerKey) const;
    std::vector<LocalGeneratedImage> append(const LocalGeneratedImage& image, std::string_view imageData,
                                            const std::optional<std::string>& ownerKey) const;
    std::string imageData(const LocalGeneratedImage& image, const std::optional<std::string>& ownerKey) const;
    std::vector<LocalGeneratedImage> deleteImage(const std::string& imageID,
                                                 const std::optional<std::string>& ownerKey) const;
    std::int64_t approximateSizeBytes(const std::optional<std::string>& ownerKey) const;

    const std::filesystem::path& outputDirectory() const { return output_; }
    std::filesystem::path encryptedIndexURL(const std::optional<std::string>& ownerKey) const;
    std::filesystem::path legacyIndexURL(const std::optional<std::string>& ownerKey) const;
    std::filesystem::path protectedPixelURL(const std::string& imageID, const std::optional<std::string>& ownerKey) const;
    std::filesystem::path legacyPixelURL(const LocalGeneratedImage& image) const;
    // Lower case, every character that is not a letter or digit replaced by "-".
    static std::string safeOwnerKey(const std::optional<std::string>& ownerKey);

private:
    void save(const std::vector<LocalGeneratedImage>& images, const std::optional<std::string>& ownerKey) const;
    std::string resolvePixels(const LocalGeneratedImage& image, const std::string& owner) const;
    std::string migrateLegacyPixels(const std::filesystem::path& legacy, const std::filesystem::path& target,
                                    const std::string& owner, const std::string& purpose) const;

    storage::ProtectedLocalDataStore protectedStore_;
    std::filesystem::path output_;
    mutable std::recursive_mutex files_;  // held by a call for its reads and writes
};

}  // namespace velmora::images
