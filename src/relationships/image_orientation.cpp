#include "relationships/image_codec.h"

#include <libexif/exif-data.h>

#include <cstring>

namespace velmora::relationships::image {

int orientation(std::string_view bytes) {
    ExifData* data = exif_data_new();
    if (!data) return 1;
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
    int value = 1;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    }
    exif_data_unref(data);
    return value >= 1 && value <= 8 ? value : 1;
}

RGBImage upright(const RGBImage& source, int orientation) {
    if (orientation < 2 || orientation > 8) return source;
    const int w = source.width, h = source.height;
    const bool turned = orientation >= 5;
    RGBImage out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.pixels.resize(source.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // The stored pixel that shows at (x, y) once upright.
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
                        &source.pixels[(static_cast<std::size_t>(sy) * w + sx) * 3], 3);
        }
    }
    return out;
}

}  // namespace velmora::relationships::image
