#include <libexif/exif-data.h>

#include <cstring>
#include <string>

#include "vision/image_formats.h"

namespace velmora::lm::vision::detail {

int exifOrientation(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 8 || size > 0xFFFFFF) return 1;
    // libexif wants the "Exif\0\0" header in front of the TIFF block; WebP and PNG store the
    // block without it.
    static constexpr char kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    std::string block;
    if (std::memcmp(data, kHeader, sizeof kHeader) != 0) block.assign(kHeader, sizeof kHeader);
    block.append(reinterpret_cast<const char*>(data), size);
    ExifData* exif = exif_data_new();
    if (exif == nullptr) return 1;
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, reinterpret_cast<const unsigned char*>(block.data()), static_cast<unsigned>(block.size()));
    int value = 1;
    if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    }
    exif_data_unref(exif);
    return value >= 1 && value <= 8 ? value : 1;
}

RgbImage upright(RgbImage stored, int orientation) {
    if (orientation < 2 || orientation > 8) return stored;
    const int w = stored.width, h = stored.height;
    const bool turned = orientation >= 5;
    RgbImage out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.pixels.resize(stored.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Which stored pixel shows at (x, y) once the picture stands upright.
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 3],
                        &stored.pixels[(static_cast<std::size_t>(sy) * w + sx) * 3], 3);
        }
    }
    return out;
}

}  // namespace velmora::lm::vision::detail
