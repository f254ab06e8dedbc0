#include "images/local_image_library_store.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/xdg.h"
#include "records/json_coding.h"
#include "storage/allocated_size.h"

namespace velmora::images {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kIndexPurpose = "generated-image-index";

std::string effectiveOwner(const std::optional<std::string>& ownerKey) {
    return ownerKey && !ownerKey->empty() ? *ownerKey : "local";
}

std::string pixelPurpose(const std::string& id) { return "generated-image-pixels|" + id; }

std::string legacyName(const std::string& id) {
    return id.size() >= 4 && id.compare(id.size() - 4, 4, ".png") == 0 ? id : id + ".png";
}

std::vector<LocalGeneratedImage> decodeIndex(std::string_view bytes) {
    return records::readList(records::parseJSON(bytes), "", &LocalGeneratedImage::fromJSON);
}

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

LocalImageLibraryStoreError LocalImageLibraryStoreError::missingProtectedPixels(const std::string& name) {
    return LocalImageLibraryStoreError("Tolva found the image record for " + name +
                                       ", but its protected pixels are missing. The library was left untouched.");
}

LocalImageLibraryStore::LocalImageLibraryStore(std::shared_ptr<storage::ProtectedLocalKeyProviding> keyProvider,
                                               std::optional<fs::path> baseDirectory)
    : protectedStore_(std::move(keyProvider)),
      output_((baseDirectory ? *baseDirectory / "TolvaGemmaLocal" : platform::xdg::applicationSupportFolder()) /
              "GeneratedImages") {}

std::string LocalImageLibraryStore::safeOwnerKey(const std::optional<std::string>& ownerKey) {
    std::string out;
    for (const unsigned char c : effectiveOwner(ownerKey))
        out += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
    return out;
}

fs::path LocalImageLibraryStore::encryptedIndexURL(const std::optional<std::string>& ownerKey) const {
    return output_ / "Indexes" /
           ("generated-images-" + storage::ProtectedLocalDataStore::ownerComponent(effectiveOwner(ownerKey)) +
            ".tolvaprotected");
}

fs::path LocalImageLibraryStore::legacyIndexURL(const std::optional<std::string>& ownerKey) const {
    return output_ / "Indexes" / ("generated-images-" + safeOwnerKey(ownerKey) + ".json");
}

fs::path LocalImageLibraryStore::protectedPixelURL(const std::string& imageID,
                                                   const std::optional<std::string>& ownerKey) const {
    return output_ / "Pixels" / storage::ProtectedLocalDataStore::ownerComponent(effectiveOwner(ownerKey)) /
           ("image-" + storage::ProtectedLocalDataStore::ownerComponent(imageID) + ".tolvaprotected");
}

fs::path LocalImageLibraryStore::legacyPixelURL(const LocalGeneratedImage& image) const {
    if (const auto path = image.filePath(); path && path->extension() != ".tolvaprotected") return *path;
    return output_ / legacyName(image.id);
}

std::string LocalImageLibraryStore::migrateLegacyPixels(const fs::path& legacy, const fs::path& target,
                                                        const std::string& owner, const std::string& purpose) const {
    std::string bytes = platform::readFile(legacy);
    protectedStore_.write(bytes, owner, purpose, target);
    protectedStore_.removeLegacyIfPresent(legacy);
    return bytes;
}

std::string LocalImageLibraryStore::resolvePixels(const LocalGeneratedImage& image, const std::string& owner) const {
    const fs::path target = protectedPixelURL(image.id, owner);
    const fs::path legacy = legacyPixelURL(image);
    const std::string purpose = pixelPurpose(image.id);
    if (present(target)) {
        try {
            std::string bytes = protectedStore_.decryptFile(target, owner, purpose);
            protectedStore_.removeLegacyIfPresent(legacy);
            return bytes;
        } catch (...) {
            if (!present(legacy)) throw;
        }
        return migrateLegacyPixels(legacy, target, owner, purpose);
    }
    if (present(legacy)) return migrateLegacyPixels(legacy, target, owner, purpose);
    throw LocalImageLibraryStoreError::missingProtectedPixels(legacyName(image.id));
}

std::vector<LocalGeneratedImage> LocalImageLibraryStore::load(const std::optional<std::string>& ownerKey) const {
    const std::lock_guard hold(files_);
    const std::string owner = effectiveOwner(ownerKey);
    const fs::path index = encryptedIndexURL(owner), legacyIndex = legacyIndexURL(owner);
    std::string content;
    const auto migrateLegacyIndex = [&] {
        content = platform::readFile(legacyIndex);
        protectedStore_.write(content, owner, kIndexPurpose, index);
        protectedStore_.removeLegacyIfPresent(legacyIndex);
    };
    if (present(index)) {
        try {
            content = protectedStore_.decryptFile(index, owner, kIndexPurpose);
            protectedStore_.removeLegacyIfPresent(legacyIndex);
        } catch (...) {
            if (!present(legacyIndex)) throw;
            migrateLegacyIndex();
        }
    } else if (present(legacyIndex)) {
        migrateLegacyIndex();
    } else {
        return {};
    }
    auto images = decodeIndex(content);
    bool changed = false;
    for (auto& image : images) {
        const fs::path target = protectedPixelURL(image.id, owner);
        const bool pointsAtTarget = image.filePath() == target;
        if (pointsAtTarget && present(target)) continue;
        if (!present(target) && !present(legacyPixelURL(image)))
            throw LocalImageLibraryStoreError::missingProtectedPixels(legacyName(image.id));
        (void)resolvePixels(image, owner);
        image.fileURL = LocalGeneratedImage::fileURLText(target);
        changed = true;
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const LocalGeneratedImage& a, const LocalGeneratedImage& b) { return a.createdAt > b.createdAt; });
    if (changed) save(images, owner);
    return images;
}

void LocalImageLibraryStore::save(const std::vector<LocalGeneratedImage>& images,
                                  const std::optional<std::string>& ownerKey) const {
    records::Json list = records::Json::array();
    for (const auto& image : images) list.push_back(image.toJSON());
    // Sorted keys and indentation, as the library's earlier files were written.
    const std::string text = nlohmann::json(list).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    protectedStore_.write(text, effectiveOwner(ownerKey), kIndexPurpose, encryptedIndexURL(ownerKey));
    protectedStore_.removeLegacyIfPresent(legacyIndexURL(ownerKey));
}

std::vector<LocalGeneratedImage> LocalImageLibraryStore::append(const LocalGeneratedImage& image,
                                                                std::string_view imageData,
                                                                const std::optional<std::string>& ownerKey) const {
    const std::lock_guard hold(files_);
    const std::string owner = effectiveOwner(ownerKey);
    const fs::path target = protectedPixelURL(image.id, owner);
    protectedStore_.write(imageData, owner, pixelPurpose(image.id), target);
    LocalGeneratedImage stored = image;
    stored.fileURL = LocalGeneratedImage::fileURLText(target);
    auto images = load(owner);
    std::erase_if(images, [&](const LocalGeneratedImage& other) { return other.id == stored.id; });
    images.insert(images.begin(), std::move(stored));
    if (images.size() > kMaximumRecords) images.resize(kMaximumRecords);
    save(images, owner);
    return images;
}

std::string LocalImageLibraryStore::imageData(const LocalGeneratedImage& image,
                                              const std::optional<std::string>& ownerKey) const {
    const std::lock_guard hold(files_);
    return resolvePixels(image, effectiveOwner(ownerKey));
}

std::vector<LocalGeneratedImage> LocalImageLibraryStore::deleteImage(const std::string& imageID,
                                                                     const std::optional<std::string>& ownerKey) const {
    const std::lock_guard hold(files_);
    const std::string owner = effectiveOwner(ownerKey);
    auto images = load(owner);
    const auto found = std::find_if(images.begin(), images.end(), [&](const auto& i) { return i.id == imageID; });
    if (found == images.end()) return images;
    protectedStore_.deleteFiles(protectedPixelURL(imageID, owner), legacyPixelURL(*found));
    std::erase_if(images, [&](const LocalGeneratedImage& other) { return other.id == imageID; });
    save(images, owner);
    return images;
}

std::int64_t LocalImageLibraryStore::approximateSizeBytes(const std::optional<std::string>& ownerKey) const {
    const std::string owner = effectiveOwner(ownerKey);
    return static_cast<std::int64_t>(
        storage::allocatedSizeBytes(encryptedIndexURL(owner)) + storage::allocatedSizeBytes(legacyIndexURL(owner)) +
        storage::allocatedSizeBytes(output_ / "Pixels" / storage::ProtectedLocalDataStore::ownerComponent(owner)));
}

}  // namespace velmora::images
