#pragma once
#include "relationships/image_codec.h"

#include <QString>
#include <string>

namespace velmora::app {

// A picture as a JPEG data URL the views can show.
QString jpegURL(const relationships::image::RGBImage& picture);
// A contact picture as a small square JPEG data URL; empty when the bytes do not decode.
QString contactPicture(const std::string& bytes);

}  // namespace velmora::app
