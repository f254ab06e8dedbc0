#include "relationships/photo_references.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/linux_wording.h"
#include "platform/outside_file.h"
#include "platform/xdg.h"
#include "relationships/relationship_text.h"

namespace velmora::relationships {

namespace fs = std::filesystem;

namespace {
std::string describe(RelationshipPhotoReferenceError::Kind kind) {
    switch (kind) {
        case RelationshipPhotoReferenceError::Kind::unavailable:
            return "That selected photo is no longer available to Velmora Local. Pick it again in Photos.";
        case RelationshipPhotoReferenceError::Kind::notDownloaded:
            return platform::linuxWording(
                "That photo is still in iCloud. Open it in Photos so it downloads to this Mac, then try again.");
        case RelationshipPhotoReferenceError::Kind::unreadable:
            return "Velmora Local could not prepare that photo for the local vision model.";
    }
    return "";
}

bool isPictureFile(const fs::path& path) {
    std::string extension = text::lowercased(path.extension().string());
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".webp" ||
           extension == ".heic" ||
           extension == ".heif";
}

std::optional<std::string> readBounded(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    try {
        return platform::readOutsideFile(path, RelationshipPhotoReferenceService::kMaximumFileBytes);
    } catch (const platform::OutsideFileError&) {
        return std::nullopt;
    }
}
}  // namespace

RelationshipPhotoReferenceError::RelationshipPhotoReferenceError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

RelationshipPhotoReferenceService::RelationshipPhotoReferenceService(fs::path picturesFolder,
                                                                     std::optional<fs::path> visionInputFolder)
    : pictures_(std::move(picturesFolder)),
      visionInput_(visionInputFolder ? std::move(*visionInputFolder)
                                     : platform::xdg::applicationSupportFolder() / "VisionInput") {}

fs::path RelationshipPhotoReferenceService::defaultPicturesFolder() {
    const fs::path home = platform::xdg::homeFolder();
    if (auto configured = platform::xdg::userDirectory("PICTURES"); configured && *configured != home) return *configured;
    return home / "Pictures";
}

std::string RelationshipPhotoReferenceService::localIdentifier(const fs::path& file) const {
    return platform::crypto::sha256Hex(file.lexically_relative(pictures_).generic_string());
}

std::vector<std::pair<std::string, fs::path>> RelationshipPhotoReferenceService::library() const {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    // Links are not followed, so the walk stays inside the pictures folder.
    for (fs::recursive_directory_iterator it(pictures_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError) || !isPictureFile(it->path())) continue;
        out.emplace_back(localIdentifier(it->path()), it->path());
    }
    return out;
}

std::optional<fs::path> RelationshipPhotoReferenceService::file(const std::string& identifier) const {
    for (const auto& [id, path] : library()) {
        if (id == identifier) return path;
    }
    return std::nullopt;
}

std::optional<image::RGBImage> RelationshipPhotoReferenceService::thumbnail(const std::string& identifier) const {
    const auto path = file(identifier);
    if (!path) return std::nullopt;
    const auto bytes = readBounded(*path);
    if (!bytes) return std::nullopt;
    const auto decoded = image::decode(*bytes, kThumbnailSide);
    if (!decoded) return std::nullopt;
    return image::squareThumbnail(*decoded, kThumbnailSide);
}

std::optional<std::string> RelationshipPhotoReferenceService::sanitizedJPEGData(std::string_view bytes) {
    const auto size = image::dimensions(bytes);
    if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
    const auto [width, height] = image::boundedSize(size->first, size->second, kVisionImageSide);
    const auto decoded = image::decode(bytes, std::max(width, height));
    if (!decoded) return std::nullopt;
    // Redrawn into fresh pixels, so no metadata of the source reaches the copy.
    return image::encodeJPEG(image::scaled(*decoded, width, height), kJPEGQuality);
}

fs::path RelationshipPhotoReferenceService::prepareVisionImage(const std::string& identifier) const {
    const auto path = file(identifier);
    if (!path) throw RelationshipPhotoReferenceError(RelationshipPhotoReferenceError::Kind::unavailable);
    const auto bytes = readBounded(*path);
    if (!bytes) throw RelationshipPhotoReferenceError(RelationshipPhotoReferenceError::Kind::unreadable);
    const auto jpeg = sanitizedJPEGData(*bytes);
    if (!jpeg) throw RelationshipPhotoReferenceError(RelationshipPhotoReferenceError::Kind::unreadable);
    platform::createPrivateDirectories(visionInput_);
    fs::permissions(visionInput_, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path target = visionInput_ / (newUUIDString() + ".jpg");
    platform::writeFileAtomically(target, *jpeg);
    return target;
}

void RelationshipPhotoReferenceService::removePreparedVisionImage(const fs::path& file) const noexcept {
    std::error_code ec;
    if (file.lexically_normal().parent_path() != visionInput_.lexically_normal()) return;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return;
    fs::remove(file, ec);
}

}  // namespace velmora::relationships
