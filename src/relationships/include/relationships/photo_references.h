#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "relationships/image_codec.h"

namespace velmora::relationships {

class RelationshipPhotoReferenceError final : public std::runtime_error {
public:
    enum class Kind { unavailable, notDownloaded, unreadable };
    explicit RelationshipPhotoReferenceError(Kind kind);
    Kind kind() const noexcept { return kind_; }
    bool operator==(const RelationshipPhotoReferenceError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// The user's photos for people: image files in the pictures folder, each known by a stable
// identifier made from its path. Small square thumbnails for the people views, and bounded
// JPEG copies for the local vision model in a private folder, removed after use.
//
// An identifier is found again through an index of the folder, walked once (on the first lookup
// it does not know) and kept fresh: a picked file goes in by its path, a file gone is dropped at
// its next lookup, and an identifier not known walks the folder again only when one of the
// folders the last walk saw has changed since (a look at each folder's time, not a walk). Lookups
// read the disk: for workers. Safe to use from several threads.
class RelationshipPhotoReferenceService {
public:
    static constexpr int kVisionImageSide = 768;
    static constexpr int kThumbnailSide = 112;
    static constexpr int kJPEGQuality = 86;
    // Files larger than this are not read.
    static constexpr std::uintmax_t kMaximumFileBytes = 64ull * 1024 * 1024;

    // visionInputFolder defaults to the application's data folder / "VisionInput".
    explicit RelationshipPhotoReferenceService(std::filesystem::path picturesFolder,
                                               std::optional<std::filesystem::path> visionInputFolder = std::nullopt);

    // XDG_PICTURES_DIR from the user's folder settings, else ~/Pictures.
    static std::filesystem::path defaultPicturesFolder();
    // Lower-case SHA-256 of the path relative to the pictures folder.
    std::string localIdentifier(const std::filesystem::path& file) const;
    // The regular (non-link) JPEG and PNG files under the pictures folder, with their identifiers.
    std::vector<std::pair<std::string, std::filesystem::path>> library() const;
    // The file of an identifier (taken exactly, not trimmed), if it is still there.
    std::optional<std::filesystem::path> file(const std::string& identifier) const;

    // A file the user picked, judged by its path alone (nothing of it is read): the identifier of
    // a picture of the folder's, which the index then knows, or why it cannot be one.
    struct PickedFile {
        enum class Outcome { identified, outsidePictures, notAPicture };
        Outcome outcome = Outcome::notAPicture;
        std::string identifier;
    };
    PickedFile identifyPickedFile(const std::filesystem::path& file) const;
    // How often the pictures folder was walked so far (tests, benchmarks).
    std::size_t folderWalks() const;

    // A small square image of the photo; nullopt when it cannot be read.
    std::optional<image::RGBImage> thumbnail(const std::string& identifier) const;
    // Writes a bounded, metadata-free JPEG copy of the photo and returns its path; throws
    // RelationshipPhotoReferenceError (unavailable, unreadable) or a file-system error.
    std::filesystem::path prepareVisionImage(const std::string& identifier) const;
    // Removes a prepared copy; failures are ignored, and a path outside the private folder
    // is left alone.
    void removePreparedVisionImage(const std::filesystem::path& file) const noexcept;

    // The bounded JPEG of encoded image bytes; nullopt when they do not decode.
    static std::optional<std::string> sanitizedJPEGData(std::string_view bytes);

    const std::filesystem::path& visionInputFolder() const { return visionInput_; }
    const std::filesystem::path& picturesFolder() const { return pictures_; }

private:
    // A folder the walk went through, with its modification time then.
    struct Folder {
        std::filesystem::path path;
        std::filesystem::file_time_type modified;
    };
    std::vector<std::pair<std::string, std::filesystem::path>> walk(std::vector<Folder>* folders) const;
    void walkLocked() const;
    bool foldersChangedLocked() const;

    std::filesystem::path pictures_;
    std::filesystem::path visionInput_;
    mutable std::mutex indexMutex_;
    mutable std::unordered_map<std::string, std::filesystem::path> index_;
    // Empty until the first walk.
    mutable std::optional<std::vector<Folder>> folders_;
    mutable std::size_t walks_ = 0;
};

}  // namespace velmora::relationships
