#pragma once
#include "relationships/image_codec.h"
#include "relationships/photo_references.h"

#include <QString>
#include <optional>
#include <string>

namespace velmora::app {

// A picture as a JPEG data URL the views can show.
QString jpegURL(const relationships::image::RGBImage& picture);
// A contact picture as a small square JPEG data URL; empty when the bytes do not decode.
QString contactPicture(const std::string& bytes);
// The photo's thumbnail as a JPEG data URL; nullopt when it cannot be read (yet). Reads the file: for workers.
std::optional<QString> photoThumbnailURL(const relationships::RelationshipPhotoReferenceService& photos,
                                         const std::string& identifier);

}  // namespace velmora::app
