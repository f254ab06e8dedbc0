#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::images {

// Interleaved 8-bit RGB pixels as PNG bytes; none when libpng fails. The output depends only on the
// pixels, so the same image gives the same bytes.
std::optional<std::string> encodePNG(std::span<const std::uint8_t> rgb, std::size_t width, std::size_t height);

}  // namespace velmora::images
