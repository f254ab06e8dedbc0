#include "lifecontext/photo_library_reader.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/outside_file.h"
#include "platform/xdg.h"
#include "records/text.h"

namespace velmora::lifecontext::photo_library {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kHeadBytes = 128 * 1024;
// Larger files are no photos a camera or phone writes.
constexpr std::uint64_t kMaxImageBytes = 4ull << 30;

bool isImage(const fs::path& file) {
    const std::string ext = records::text::lowercased(file.extension().string());
    for (const char* known : {".jpg", ".jpeg", ".png", ".heic", ".heif", ".webp", ".tif", ".tiff", ".gif"})
        if (ext == known) return true;
    return false;
}

// "+07:00", "-05:00", the loose "-5:00", or "+0700": seconds east of UTC.
std::optional<int> exifOffset(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    int hours = 0, minutes = 0;
    std::size_t i = 1, digits = 0;
    for (; i < text.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        hours = hours * 10 + (text[i] - '0');
    if (digits == 0) return std::nullopt;
    if (i < text.size() && text[i] == ':') ++i;
    if (i < text.size()) {
        if (text.size() - i != 2 || !std::isdigit(static_cast<unsigned char>(text[i])) ||
            !std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        minutes = (text[i] - '0') * 10 + (text[i + 1] - '0');
    }
    if (hours > 14 || minutes > 59) return std::nullopt;
    return (text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

// "YYYY:MM:DD HH:MM:SS": with the offset stored beside it an instant, else the camera's wall
// clock read as local time.
std::optional<Date> exifDateTime(const char* text, std::optional<int> offset) {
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
    const time_t t = offset ? ::timegm(&tm) - *offset : std::mktime(&tm);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return Date(std::chrono::seconds(t));
}

struct ExifFacts {
    std::optional<Date> captured;
    long width = 0, height = 0;  // as displayed, after the EXIF orientation
};

long exifLong(ExifData* data, ExifTag tag) {
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->components != 1) return 0;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_SHORT) return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG) return static_cast<long>(exif_get_long(entry->data, order));
    return 0;
}

std::optional<int> offsetOf(ExifData* data, ExifTag tag) {
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size == 0 || entry->size > 16)
        return std::nullopt;
    return exifOffset(std::string_view(reinterpret_cast<const char*>(entry->data), entry->size));
}

ExifFacts factsOf(ExifData* data) {
    ExifFacts facts;
    if (!data) return facts;
    const std::pair<ExifTag, ExifTag> dates[] = {{EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_OFFSET_TIME_ORIGINAL},
                                                 {EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_OFFSET_TIME_DIGITIZED},
                                                 {EXIF_TAG_DATE_TIME, EXIF_TAG_OFFSET_TIME}};
    for (const auto& [tag, offsetTag] : dates) {
        ExifEntry* entry = exif_data_get_entry(data, tag);
        if (!entry || entry->format != EXIF_FORMAT_ASCII || entry->size < 19) continue;
        const std::string text(reinterpret_cast<const char*>(entry->data), 19);
        auto offset = offsetOf(data, offsetTag);
        if (!offset) offset = offsetOf(data, EXIF_TAG_OFFSET_TIME);
        if ((facts.captured = exifDateTime(text.c_str(), offset))) break;
    }
    facts.width = exifLong(data, EXIF_TAG_PIXEL_X_DIMENSION);
    facts.height = exifLong(data, EXIF_TAG_PIXEL_Y_DIMENSION);
    // Orientations 5 to 8 turn the stored picture a quarter.
    if (const long orientation = exifLong(data, EXIF_TAG_ORIENTATION); orientation >= 5 && orientation <= 8)
        std::swap(facts.width, facts.height);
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

// The first kHeadBytes of an image: where its metadata lies.
bool readHead(const fs::path& file, std::string& head) {
    try {
        auto opened = platform::OutsideFile::open(file, kMaxImageBytes);
        head.resize(kHeadBytes);
        std::size_t filled = 0;
        for (std::size_t n; filled < head.size() && (n = opened.read(head.data() + filled, head.size() - filled)) > 0;)
            filled += n;
        head.resize(filled);
        return true;
    } catch (const platform::OutsideFileError&) {
        return false;
    }
}

// The EXIF block of a TIFF, HEIF, WebP or PNG head, as libexif's loader finds it.
ExifData* exifOfContainer(std::string_view head) {
    ExifLoader* loader = exif_loader_new();
    if (!loader) return nullptr;
    exif_loader_write(loader, reinterpret_cast<unsigned char*>(const_cast<char*>(head.data())),
                      static_cast<unsigned int>(head.size()));
    ExifData* data = exif_loader_get_data(loader);
    exif_loader_unref(loader);
    return data;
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
    if (auto configured = platform::xdg::userDirectory("PICTURES", home, configHome)) return *configured;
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
        if (!readHead(file, head)) return std::nullopt;
        const auto segments = jpegSegments(head);
        if (!segments.exif.empty())
            facts = factsOf(loadExif(segments.exif));
        xmp = segments.xmp;
    } else if (ext == ".tif" || ext == ".tiff" || ext == ".heic" || ext == ".heif" || ext == ".webp" || ext == ".png") {
        if (!readHead(file, head)) return std::nullopt;
        facts = factsOf(exifOfContainer(head));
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
