#include "relationships/photo_references.h"

#include <chrono>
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
    return walk(nullptr);
}

std::vector<std::pair<std::string, fs::path>> RelationshipPhotoReferenceService::walk(std::vector<Folder>* folders) const {
    std::vector<std::pair<std::string, fs::path>> out;
    // A folder changed shortly before the walk may change again within the same tick of its file
    // system's clock (a second on some), unseen: it counts as changed at the next look.
    const auto began = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    const auto note = [&](const fs::path& folder) {
        if (!folders) return;
        std::error_code ec;
        const auto modified = fs::last_write_time(folder, ec);
        folders->push_back({folder, ec || modified >= began ? fs::file_time_type::min() : modified});
    };
    note(pictures_);
    std::error_code ec;
    // Links are not followed, so the walk stays inside the pictures folder. Each folder's time is
    // taken before it is read.
    for (fs::recursive_directory_iterator it(pictures_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->is_symlink(statusError)) continue;
        if (it->is_directory(statusError)) {
            note(it->path());
            continue;
        }
        if (!it->is_regular_file(statusError) || !isPictureFile(it->path())) continue;
        out.emplace_back(localIdentifier(it->path()), it->path());
    }
    return out;
}

void RelationshipPhotoReferenceService::walkLocked() const {
    std::vector<Folder> folders;
    std::unordered_map<std::string, fs::path> found;
    for (auto& [id, path] : walk(&folders)) found.emplace(std::move(id), std::move(path));
    index_ = std::move(found);
    folders_ = std::move(folders);
    ++walks_;
}

bool RelationshipPhotoReferenceService::foldersChangedLocked() const {
    if (!folders_) return true;
    for (const auto& folder : *folders_) {
        std::error_code ec;
        if (fs::last_write_time(folder.path, ec) != folder.modified || ec) return true;
    }
    return false;
}

std::optional<fs::path> RelationshipPhotoReferenceService::file(const std::string& identifier) const {
    const std::lock_guard lock(indexMutex_);
    if (const auto known = index_.find(identifier); known != index_.end()) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(known->second, ec))) return known->second;
        index_.erase(known);
    }
    // Not known, or gone: walked again only when a file may have come or gone since.
    if (!foldersChangedLocked()) return std::nullopt;
    walkLocked();
    const auto found = index_.find(identifier);
    return found == index_.end() ? std::nullopt : std::optional(found->second);
}

RelationshipPhotoReferenceService::PickedFile RelationshipPhotoReferenceService::identifyPickedFile(
    const fs::path& file) const {
    using Outcome = PickedFile::Outcome;
    std::error_code ec;
    // As the walk sees it: below the folder, through no link and no "..", to a regular file.
    const fs::path folder = fs::weakly_canonical(pictures_, ec);
    if (ec) return {Outcome::outsidePictures, {}};
    const fs::path picked = fs::absolute(file, ec).lexically_normal();
    if (ec) return {Outcome::notAPicture, {}};
    fs::path relative = picked.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") relative = picked.lexically_relative(pictures_.lexically_normal());
    if (relative.empty() || relative == "." || *relative.begin() == "..") return {Outcome::outsidePictures, {}};
    fs::path walked = pictures_;
    for (const auto& part : relative) {
        walked /= part;
        const auto status = fs::symlink_status(walked, ec);
        // A link leads out of the folder, where the walk does not follow.
        if (fs::is_symlink(status)) return {Outcome::outsidePictures, {}};
        if (!fs::exists(status)) return {Outcome::notAPicture, {}};
    }
    if (!fs::is_regular_file(fs::symlink_status(walked, ec)) || !isPictureFile(walked)) return {Outcome::notAPicture, {}};
    PickedFile out{Outcome::identified, localIdentifier(walked)};
    const std::lock_guard lock(indexMutex_);
    index_[out.identifier] = walked;
    return out;
}

std::size_t RelationshipPhotoReferenceService::folderWalks() const {
    const std::lock_guard lock(indexMutex_);
    return walks_;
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
