#include "lifecontext/photo_library_reader.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "records/text.h"

namespace velmora::lifecontext::photo_library {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kHeadBytes = 128 * 1024;

bool isImage(const fs::path& file) {
    const std::string ext = records::text::lowercased(file.extension().string());
    for (const char* known : {".jpg", ".jpeg", ".png", ".heic", ".heif", ".webp", ".tif", ".tiff", ".gif"})
        if (ext == known) return true;
    return false;
}

std::optional<Date> exifDateTime(const char* text) {
    // "YYYY:MM:DD HH:MM:SS" in the camera's local time.
    int y, mo, d, h, mi, s;
    if (!text || std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return Date(std::chrono::seconds(t));
}

struct ExifFacts {
    std::optional<Date> captured;
    long width = 0, height = 0;
};

long exifLong(ExifData* data, ExifTag tag) {
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->components != 1) return 0;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_SHORT) return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG) return static_cast<long>(exif_get_long(entry->data, order));
    return 0;
}

ExifFacts factsOf(ExifData* data) {
    ExifFacts facts;
    if (!data) return facts;
    for (const ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_DATE_TIME}) {
        ExifEntry* entry = exif_data_get_entry(data, tag);
        if (!entry || entry->format != EXIF_FORMAT_ASCII || entry->size < 19) continue;
        const std::string text(reinterpret_cast<const char*>(entry->data), 19);
        if ((facts.captured = exifDateTime(text.c_str()))) break;
    }
    facts.width = exifLong(data, EXIF_TAG_PIXEL_X_DIMENSION);
    facts.height = exifLong(data, EXIF_TAG_PIXEL_Y_DIMENSION);
    exif_data_unref(data);
    return facts;
}

// Only read, never fixed up to the standard: that would add and fill entries for nothing.
ExifData* loadExif(std::string_view block) {
    ExifData* data = exif_data_new();
    if (!data) return nullptr;
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, reinterpret_cast<const unsigned char*>(block.data()), static_cast<unsigned int>(block.size()));
    return data;
}

// The APP1 segments of a JPEG's head: its EXIF block and its XMP packet.
struct JpegSegments {
    std::string_view exif;
    std::string_view xmp;
};

JpegSegments jpegSegments(std::string_view head) {
    JpegSegments out;
    if (head.size() < 4 || static_cast<unsigned char>(head[0]) != 0xFF || static_cast<unsigned char>(head[1]) != 0xD8) return out;
    static constexpr std::string_view kXMP = "http://ns.adobe.com/xap/1.0/";
    static constexpr std::string_view kExif("Exif\0\0", 6);
    std::size_t pos = 2;
    while (pos + 4 <= head.size() && static_cast<unsigned char>(head[pos]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(head[pos + 1]);
        const std::size_t length = (static_cast<unsigned char>(head[pos + 2]) << 8) | static_cast<unsigned char>(head[pos + 3]);
        if (marker == 0xDA || length < 2) break;
        const std::string_view segment = head.substr(pos + 4, std::min(length - 2, head.size() - pos - 4));
        if (marker == 0xE1 && segment.substr(0, kExif.size()) == kExif) out.exif = segment;
        else if (marker == 0xE1 && segment.substr(0, kXMP.size()) == kXMP) out.xmp = segment.substr(kXMP.size());
        pos += 2 + length;
    }
    return out;
}

bool xmpValueIs(std::string_view xmp, const char* name, const char* value) {
    // Either an attribute (name="value") or an element (<name>value</name>).
    const std::string attribute = std::string(name) + "=\"" + value + "\"";
    const std::string element = std::string("<") + name + ">" + value + "</" + name + ">";
    if (xmp.empty()) return false;
    const std::string lower = records::text::lowercased(xmp);
    return lower.find(records::text::lowercased(attribute)) != std::string::npos ||
           lower.find(records::text::lowercased(element)) != std::string::npos;
}

bool isScreenshotPath(const fs::path& file) {
    const std::string name = records::text::lowercased(file.filename().string());
    if (name.rfind("screenshot", 0) == 0 || name.rfind("screen shot", 0) == 0) return true;
    for (const auto& part : file.parent_path())
        if (records::text::lowercased(part.string()) == "screenshots") return true;
    return false;
}

}  // namespace

fs::path picturesFolder(const fs::path& home, const fs::path& configHome) {
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
        if (!value.empty() && value[0] == '/') return value;
    }
    return home / "Pictures";
}

std::optional<LocalPhotoContextAsset> asset(const fs::path& file) {
    std::error_code error;
    const auto modified = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    LocalPhotoContextAsset out;
    const std::string ext = records::text::lowercased(file.extension().string());
    ExifFacts facts;
    std::string_view xmp;
    thread_local std::string head;
    if (ext == ".jpg" || ext == ".jpeg") {
        // One read of the file's head gives both the EXIF block and the XMP packet.
        std::ifstream in(file, std::ios::binary);
        head.resize(kHeadBytes);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        const auto segments = jpegSegments(head);
        if (!segments.exif.empty())
            facts = factsOf(loadExif(segments.exif));
        xmp = segments.xmp;
    } else if (ext == ".tif" || ext == ".tiff" || ext == ".heic" || ext == ".heif" || ext == ".webp" || ext == ".png") {
        facts = factsOf(exif_data_new_from_file(file.c_str()));
    }
    out.creationDate = facts.captured;
    if (!out.creationDate)
        out.creationDate = Date(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::file_clock::to_sys(modified).time_since_epoch()));
    out.isScreenshot = isScreenshotPath(file);
    out.isFavorite = xmpValueIs(xmp, "xmp:Rating", "5");
    out.isPanorama = xmpValueIs(xmp, "GPano:UsePanoramaViewer", "True") ||
                     (facts.width > 0 && facts.height > 0 && facts.width >= 2 * facts.height);
    return out;
}

std::vector<LocalPhotoContextAsset> newestAssets(const fs::path& folder, std::size_t limit) {
    std::vector<LocalPhotoContextAsset> assets;
    std::error_code error;
    std::size_t seen = 0;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end && seen < kMaxFiles;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error) || !isImage(it->path())) continue;
        ++seen;
        if (auto found = asset(it->path())) assets.push_back(*found);
    }
    std::stable_sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) {
        if (a.creationDate.has_value() != b.creationDate.has_value()) return a.creationDate.has_value();
        return a.creationDate && *a.creationDate > *b.creationDate;
    });
    if (assets.size() > limit) assets.resize(limit);
    return assets;
}

}  // namespace velmora::lifecontext::photo_library
