#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"

// Broad metadata of the images in the user's pictures folder: the capture date from EXIF
// (libexif; the file's modification time when there is none) and the flags Linux files can
// carry. Screenshots are known by folder or file name, panoramas by a 2:1 aspect or the
// panorama viewer tag, favourites by an XMP rating of 5; live and portrait photos are absent.
namespace velmora::lifecontext::photo_library {

// XDG_PICTURES_DIR of the user's user-dirs.dirs, else home/Pictures.
std::filesystem::path picturesFolder(const std::filesystem::path& home, const std::filesystem::path& configHome);

// The asset of one image file; nullopt when the file cannot be read.
std::optional<LocalPhotoContextAsset> asset(const std::filesystem::path& file);

// The newest limit images under folder (hidden folders skipped, at most kMaxFiles looked at),
// newest first; images without any date last.
inline constexpr std::size_t kMaxFiles = 200'000;
std::vector<LocalPhotoContextAsset> newestAssets(const std::filesystem::path& folder, std::size_t limit);

}  // namespace velmora::lifecontext::photo_library
