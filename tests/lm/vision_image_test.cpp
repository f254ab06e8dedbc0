#include "lm/vision_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "lm/error.h"
#include "support/heic_writer.h"
#include "support/image_writer.h"
#include "test_support/temp_folder.h"

namespace velmora::lm::vision {
namespace {

using Colour = std::array<int, 3>;

constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// A picture in four flat quadrants: red, green over blue, white.
RgbImage quadrants(int width, int height) {
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const Colour c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            for (int k = 0; k < 3; ++k) image.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + k] = static_cast<std::uint8_t>(c[k]);
        }
    }
    return image;
}

// Detailed enough that most of an encoded file is pixel data rather than tables.
RgbImage noise(int width, int height) {
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::uint32_t state = 12345;
    for (auto& v : image.pixels) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

Colour at(const RgbImage& image, int x, int y) {
    const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Within a JPEG's loss of a few levels per channel.
bool near(Colour a, Colour b, int tolerance = 24) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(a[k] - b[k]) > tolerance) return false;
    }
    return true;
}

std::string text(Colour c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }

std::optional<ErrorKind> refusal(const std::function<void()>& work) {
    try {
        work();
    } catch (const LmError& error) {
        EXPECT_EQ(error.family(), ErrorFamily::message) << error.what();
        return error.kind();
    }
    return std::nullopt;
}

TEST(VisionImageDecoding, KeepsSizeAndAspectInEveryFormat) {
    struct Case {
        const char* format;
        int width, height;
    };
    for (const Case c : {Case{"jpeg", 1, 1}, Case{"jpeg", 64, 48}, Case{"jpeg", 301, 17}, Case{"jpeg", 17, 301},
                         Case{"png", 1, 1}, Case{"png", 64, 48}, Case{"png", 301, 17}, Case{"png", 17, 301},
                         Case{"webp", 1, 1}, Case{"webp", 64, 48}, Case{"webp", 301, 17}, Case{"webp", 17, 301},
                         Case{"heic", 1, 1}, Case{"heic", 64, 48}, Case{"heic", 301, 17}, Case{"heic", 17, 301}}) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbImage source = quadrants(c.width, c.height);
        const std::string format = c.format;
        const std::string bytes = format == "jpeg"   ? test::jpegOf(source)
                                  : format == "png"  ? test::pngOf(source)
                                  : format == "webp" ? test::webpOf(c.width, c.height, 3, source.pixels)
                                                     : test::heicOf({c.width, c.height, 3, source.pixels});
        const RgbImage decoded = decodeImage(bytes);
        ASSERT_EQ(decoded.width, c.width);
        ASSERT_EQ(decoded.height, c.height);
        ASSERT_EQ(decoded.pixels.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        const ImageSize size = imageSize(bytes);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        const int tolerance = format == "jpeg" ? 24 : format == "heic" ? 32 : 0;
        EXPECT_TRUE(near(at(decoded, 0, 0), at(source, 0, 0), tolerance)) << text(at(decoded, 0, 0));
        EXPECT_TRUE(near(at(decoded, c.width - 1, c.height - 1), at(source, c.width - 1, c.height - 1), tolerance))
            << text(at(decoded, c.width - 1, c.height - 1));
    }
}

TEST(VisionImageDecoding, AReducedScaleKeepsTheLongerSideAtLeastAsAsked) {
    const std::string jpeg = test::jpegOf(quadrants(640, 480));
    const RgbImage quarter = decodeImage(jpeg, {.minimumLongerSide = 150});
    EXPECT_EQ(quarter.width, 160);
    EXPECT_EQ(quarter.height, 120);
    EXPECT_TRUE(near(at(quarter, 159, 119), kWhite));
    // Other formats have no cheap reduced decode and come at full size.
    EXPECT_EQ(decodeImage(test::pngOf(quadrants(640, 480)), {.minimumLongerSide = 150}).width, 640);
}

// Where the stored top-left and top-right corners show once the picture stands upright, for
// each EXIF orientation: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
struct OrientationCase {
    int orientation;
    int storedTopLeftLandsAt;
    int storedTopRightLandsAt;
};
constexpr OrientationCase kOrientations[] = {{1, 0, 1}, {2, 1, 0}, {3, 3, 2}, {4, 2, 3},
                                             {5, 0, 2}, {6, 1, 3}, {7, 3, 1}, {8, 2, 0}};

Colour corner(const RgbImage& image, int which) {
    // A few pixels in from the corner, clear of JPEG ringing at the edges.
    const int x = which % 2 == 0 ? 2 : image.width - 3, y = which < 2 ? 2 : image.height - 3;
    return at(image, x, y);
}

test::HeicSpec heicSpec(const RgbImage& image, bool lossless = false) {
    return {image.width, image.height, 3, image.pixels, 1, 0, lossless};
}

// HEIC pictures say how they are turned in their container, which the library applies. Phones
// write the same in an EXIF block, which must not turn the picture a second time.
std::string heicTurned(const RgbImage& stored, int orientation) {
    test::HeicSpec spec = heicSpec(stored);
    spec.orientation = spec.exifOrientation = orientation;
    return test::heicOf(spec);
}

TEST(VisionImageDecoding, TurnsEachOrientationUpright) {
    const RgbImage stored = quadrants(48, 32);
    for (const auto& c : kOrientations) {
        for (const std::string format : {"jpeg", "png", "webp", "heic"}) {
            SCOPED_TRACE(format + " orientation " + std::to_string(c.orientation));
            const std::string bytes = format == "jpeg" ? test::jpegOf(stored, c.orientation)
                                      : format == "png"  ? test::pngOf(stored, c.orientation)
                                      : format == "webp" ? test::webpOf(48, 32, 3, stored.pixels, c.orientation)
                                                         : heicTurned(stored, c.orientation);
            const RgbImage upright = decodeImage(bytes);
            const bool turned = c.orientation >= 5;
            EXPECT_EQ(upright.width, turned ? 32 : 48);
            EXPECT_EQ(upright.height, turned ? 48 : 32);
            const ImageSize size = imageSize(bytes);
            EXPECT_EQ(size.width, upright.width);
            EXPECT_EQ(size.height, upright.height);
            EXPECT_TRUE(near(corner(upright, c.storedTopLeftLandsAt), kRed)) << text(corner(upright, c.storedTopLeftLandsAt));
            EXPECT_TRUE(near(corner(upright, c.storedTopRightLandsAt), kGreen)) << text(corner(upright, c.storedTopRightLandsAt));
        }
    }
}

TEST(VisionImageDecoding, SpreadsGreyAndDropsAlphaKeepingTheStoredColour) {
    struct Case {
        const char* name;
        std::string bytes;
        Colour first, second;
    };
    const std::vector<std::uint8_t> rgba{10, 200, 30, 0, 40, 50, 60, 255};
    const Case cases[] = {
        {"grey png", test::pngOf(2, 1, 1, 8, {7, 250}), {7, 7, 7}, {250, 250, 250}},
        {"grey and alpha png", test::pngOf(2, 1, 2, 8, {90, 0, 180, 128}), {90, 90, 90}, {180, 180, 180}},
        {"transparent rgba png", test::pngOf(2, 1, 4, 8, rgba), {10, 200, 30}, {40, 50, 60}},
        {"16-bit rgb png", test::pngOf(2, 1, 3, 16, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0xFF, 0xFF, 0, 0, 1, 2}),
         {0x12, 0x34, 0x56}, {0xFF, 0, 1}},
        {"palette png with a transparent entry", test::palettePngWithTransparency(), kRed, kGreen},
        {"transparent rgba webp", test::webpOf(2, 1, 4, rgba), {10, 200, 30}, {40, 50, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage decoded = decodeImage(c.bytes);
        ASSERT_EQ(decoded.width, 2);
        EXPECT_EQ(at(decoded, 0, 0), c.first) << text(at(decoded, 0, 0));
        EXPECT_EQ(at(decoded, 1, 0), c.second) << text(at(decoded, 1, 0));
    }
    // Pictures shown to a person lay transparent parts over white instead.
    for (const auto& bytes : {test::pngOf(2, 1, 4, 8, rgba), test::webpOf(2, 1, 4, rgba)}) {
        const RgbImage shown = decodeImage(bytes, {.alphaOverWhite = true});
        EXPECT_EQ(at(shown, 0, 0), (Colour{255, 255, 255}));
        EXPECT_EQ(at(shown, 1, 0), (Colour{40, 50, 60}));
    }
    // A one-channel JPEG comes out grey in all three channels.
    const RgbImage grey = decodeImage(test::jpegOf(quadrants(16, 16), 0, true));
    const Colour c = at(grey, 2, 2);
    EXPECT_TRUE(c[0] == c[1] && c[1] == c[2] && c[0] > 230) << text(c);
}

// A sequential JPEG's SOF0 dimensions rewritten.
std::string withJpegSize(std::string jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (static_cast<unsigned char>(jpeg[i + 1]) == 0xC0 ||
                                                            static_cast<unsigned char>(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    return jpeg;
}

// A PNG whose header (with a correct checksum) claims the given size over a tiny body.
std::string withPngSize(std::string png, std::uint32_t width, std::uint32_t height) {
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) png[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    std::uint32_t crc = 0xFFFFFFFF;  // over the chunk type and data, bytes 12 to 28
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= static_cast<unsigned char>(png[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    put(29, crc ^ 0xFFFFFFFF);
    return png;
}

// A lossless WebP header claiming the largest size the format allows.
std::string hugeWebp() {
    std::string body("\x2f\xff\xff\xff\x0f", 5);  // signature, then width-1 and height-1 of 16383
    body += std::string(32, '\0');
    std::string chunk = "VP8L";
    const auto le32 = [](std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)}; };
    chunk += le32(static_cast<std::uint32_t>(body.size())) + body;
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// A progressive JPEG whose last scan is repeated until it holds far more scans than any encoder
// writes: each scan is another pass over the whole picture.
std::string jpegWithManyScans() {
    const std::string jpeg = test::jpegOf(quadrants(64, 64), 0, false, true);
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    const std::string scan = jpeg.substr(lastScan, jpeg.size() - 2 - lastScan);
    std::string out = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < 400; ++i) out += scan;
    return out + "\xFF\xD9";
}

TEST(VisionImageDecoding, RefusesHostilePicturesWithBoundedMemory) {
    const std::string jpeg = test::jpegOf(noise(64, 48));
    const std::string png = test::pngOf(noise(64, 48));
    const std::string webp = test::webpOf(64, 48, 3, noise(64, 48).pixels);
    struct Case {
        const char* name;
        std::string bytes;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"empty", "", ErrorKind::malformed},
        {"not a picture", "GIF89a and more bytes", ErrorKind::unsupported},
        {"HEIC without its boxes", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), ErrorKind::malformed},
        {"MP4 video", std::string("\0\0\0\x18" "ftypisom\0\0\0\0isomavc1", 24), ErrorKind::unsupported},
        {"JPEG cut short in its pixel data", jpeg.substr(0, jpeg.size() * 3 / 4), ErrorKind::malformed},
        {"JPEG header only", jpeg.substr(0, 200), ErrorKind::malformed},
        {"PNG cut short", png.substr(0, png.size() - 20), ErrorKind::malformed},
        {"PNG signature only", png.substr(0, 8), ErrorKind::malformed},
        {"WebP cut short", webp.substr(0, webp.size() / 2), ErrorKind::malformed},
        {"JPEG claiming 60000 by 60000", withJpegSize(jpeg, 60000, 60000), ErrorKind::outOfRange},
        {"progressive JPEG claiming 9000 by 9000",
         withJpegSize(test::jpegOf(quadrants(16, 16), 0, false, true), 9000, 9000), ErrorKind::outOfRange},
        {"PNG claiming 100000 by 100000", withPngSize(png, 100000, 100000), ErrorKind::outOfRange},
        {"PNG claiming 8000 by 8000", withPngSize(png, 8000, 8000), ErrorKind::outOfRange},
        {"PNG claiming 40000 by 1", withPngSize(png, 40000, 1), ErrorKind::outOfRange},
        {"WebP claiming 16383 by 16383", hugeWebp(), ErrorKind::outOfRange},
        {"JPEG with hundreds of scans", jpegWithManyScans(), ErrorKind::outOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { decodeImage(c.bytes); }), c.kind);
    }
    // The header-only size answers the same refusals that come from the header.
    EXPECT_EQ(refusal([&] { imageSize(withPngSize(png, 100000, 100000)); }), ErrorKind::outOfRange);
    EXPECT_EQ(refusal([&] { imageSize(hugeWebp()); }), ErrorKind::outOfRange);
}

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TEST_FIXTURES) + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VisionImageHeic, LosslessFilesKeepColourGreyAndAlpha) {
    // RGB, grey spread over three channels, and alpha dropped
    // keeping the colour stored under it or, for a person, laid over white.
    const RgbImage colours{2, 1, {10, 200, 30, 40, 50, 60}};
    EXPECT_EQ(decodeImage(test::heicOf(heicSpec(colours, true))).pixels, colours.pixels);
    const RgbImage grey = decodeImage(test::heicOf({2, 1, 1, {7, 250}, 1, 0, true}));
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{7, 7, 7, 250, 250, 250}));
    const std::string rgba = test::heicOf({2, 1, 4, {10, 200, 30, 0, 40, 50, 60, 255}, 1, 0, true});
    EXPECT_EQ(decodeImage(rgba).pixels, colours.pixels);
    EXPECT_EQ(decodeImage(rgba, {.alphaOverWhite = true}).pixels, (std::vector<std::uint8_t>{255, 255, 255, 40, 50, 60}));
}

// Offset of the payload of the first box of this type (after its size, type, version and flags).
std::size_t heifBox(const std::string& file, std::string_view type) {
    const std::size_t at = file.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    return at == std::string::npos ? 0 : at + 8;
}

void putBigEndian(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) file[at + k] = static_cast<char>(value >> (8 * (bytes - 1 - k)));
}

// The image's stored size rewritten; the coded picture stays as it was.
std::string withHeifSize(std::string file, std::uint32_t width, std::uint32_t height) {
    const std::size_t at = heifBox(file, "ispe");
    putBigEndian(file, at, width, 4);
    putBigEndian(file, at + 4, height, 4);
    return file;
}

// A grid's canvas rewritten: its size lies in the meta box's own data (idat, a box without version
// or flags), after the grid's version, flags, rows and columns.
std::string withGridSize(std::string file, std::uint16_t width, std::uint16_t height) {
    const std::size_t at = heifBox(file, "idat");
    putBigEndian(file, at, width, 2);
    putBigEndian(file, at + 2, height, 2);
    return file;
}

// The primary item pointed at another item (its EXIF block) or at none.
std::string withPrimaryItem(std::string file, std::uint16_t item) {
    putBigEndian(file, heifBox(file, "pitm"), item, 2);
    return file;
}

std::uint16_t exifItem(const std::string& file) {
    for (std::size_t at = file.find("infe"); at != std::string::npos; at = file.find("infe", at + 4)) {
        if (file.compare(at + 12, 4, "Exif") == 0) {
            return static_cast<std::uint16_t>(static_cast<unsigned char>(file[at + 8]) << 8 | static_cast<unsigned char>(file[at + 9]));
        }
    }
    ADD_FAILURE() << "no EXIF item";
    return 0;
}

TEST(VisionImageHeic, RefusesHostileFilesWithBoundedMemory) {
    test::HeicSpec spec = heicSpec(noise(64, 48));
    spec.exifOrientation = 1;
    const std::string heic = test::heicOf(spec);
    const std::size_t ftypEnd = static_cast<unsigned char>(heic[3]);
    std::string garbage = heic.substr(0, ftypEnd);
    for (std::size_t i = 0; i < 4000; ++i) garbage += static_cast<char>(i * 7919 % 251);
    struct Case {
        const char* name;
        std::string bytes;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"cut short in its pixel data", heic.substr(0, heic.size() - heic.size() / 4), ErrorKind::malformed},
        {"cut short in its boxes", heic.substr(0, ftypEnd + 40), ErrorKind::malformed},
        {"ftyp alone", heic.substr(0, ftypEnd), ErrorKind::malformed},
        {"garbage after ftyp", garbage, ErrorKind::malformed},
        {"primary item is the EXIF block", withPrimaryItem(heic, exifItem(heic)), ErrorKind::malformed},
        {"primary item missing", withPrimaryItem(heic, 999), ErrorKind::malformed},
        {"claiming 40000 by 40000", withHeifSize(heic, 40000, 40000), ErrorKind::outOfRange},
        {"claiming 20000 by 20000", withHeifSize(heic, 20000, 20000), ErrorKind::outOfRange},
        {"claiming 40000 by 1", withHeifSize(heic, 40000, 1), ErrorKind::outOfRange},
        {"claiming no pixels", withHeifSize(heic, 0, 0), ErrorKind::malformed},
        {"claiming another size than it codes", withHeifSize(heic, 640, 480), ErrorKind::malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { decodeImage(c.bytes); }), c.kind);
    }
    // The header-only size refuses what the container's header refuses.
    EXPECT_EQ(refusal([&] { imageSize(withHeifSize(heic, 20000, 20000)); }), ErrorKind::outOfRange);
    EXPECT_EQ(refusal([&] { imageSize(withPrimaryItem(heic, 999)); }), ErrorKind::malformed);
    // A grid's canvas far larger than the image's stated size: the library would reserve it all.
    test::HeicSpec gridSpec = heicSpec(noise(48, 32));
    gridSpec.grid = true;
    const std::string grid = test::heicOf(gridSpec);
    EXPECT_EQ(decodeImage(grid).width, 48);
    EXPECT_EQ(refusal([&] { decodeImage(withGridSize(grid, 30000, 30000)); }), ErrorKind::outOfRange);
    EXPECT_EQ(refusal([&] { imageSize(withGridSize(grid, 8000, 8000)); }), ErrorKind::outOfRange);
    // A picture coded far larger than its container says is refused before it is decoded (after
    // decoding, the sizes' disagreement would call it damaged).
    const std::string large = readFixture("small_box_large_picture.heic");
    EXPECT_EQ(refusal([&] { decodeImage(large); }), ErrorKind::outOfRange);
    EXPECT_EQ(refusal([&] { imageSize(large); }), ErrorKind::outOfRange);
}

TEST(VisionImageHeic, ReadsAPhoneLayoutTurnedByItsContainer) {
    // Stored 400 by 200, red left of blue, with the rotation listed after the stored size.
    const std::string bytes = readFixture("turned.heic");
    const ImageSize size = imageSize(bytes);
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 400);
    const RgbImage upright = decodeImage(bytes);
    ASSERT_EQ(upright.width, 200);
    ASSERT_EQ(upright.height, 400);
    EXPECT_TRUE(near(at(upright, 100, 2), kRed)) << text(at(upright, 100, 2));
    EXPECT_TRUE(near(at(upright, 100, 397), kBlue)) << text(at(upright, 100, 397));

    // An EXIF orientation alone does not turn a HEIC picture.
    test::HeicSpec exifOnly = heicSpec(quadrants(48, 32));
    exifOnly.exifOrientation = 6;
    const RgbImage asStored = decodeImage(test::heicOf(exifOnly));
    EXPECT_EQ(asStored.width, 48);
    EXPECT_TRUE(near(corner(asStored, 0), kRed)) << text(corner(asStored, 0));
}

TEST(VisionImageFiles, ReadsRegularFilesByPathAndByDescriptor) {
    velmora::test::TempFolder folder;
    const std::string bytes = test::jpegOf(quadrants(40, 30), 6);
    const auto path = folder / "photo.jpg";
    std::ofstream(path, std::ios::binary) << bytes;
    const RgbImage byPath = decodeImageFile(path);
    EXPECT_EQ(byPath.width, 30);
    EXPECT_EQ(byPath.height, 40);

    // A descriptor handed over from elsewhere is read from its start and keeps its offset.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::lseek(descriptor, 100, SEEK_SET), 100);
    const RgbImage byDescriptor = decodeImageFile(descriptor);
    EXPECT_EQ(byDescriptor.pixels, byPath.pixels);
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 100);
    ::close(descriptor);
}

TEST(VisionImageFiles, RefusesWhatIsNotABoundedRegularFile) {
    velmora::test::TempFolder folder;
    const auto sized = [&](const char* name, std::uint64_t size) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, size);
        return path;
    };
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto linkToFifo = folder / "link";
    std::filesystem::create_symlink(fifo, linkToFifo);
    struct Case {
        const char* name;
        std::filesystem::path path;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"missing", folder / "missing.jpg", ErrorKind::notFound},
        {"folder", folder.path(), ErrorKind::invalidArgument},
        // Neither blocks waiting for a writer.
        {"pipe", fifo, ErrorKind::invalidArgument},
        {"link to a pipe", linkToFifo, ErrorKind::invalidArgument},
        {"device", "/dev/zero", ErrorKind::invalidArgument},
        {"empty", sized("empty.jpg", 0), ErrorKind::malformed},
        {"one byte over the bound", sized("over.jpg", kMaximumImageFileBytes + 1), ErrorKind::outOfRange},
        // Exactly at the bound the file is read, and its zeros are no picture.
        {"exactly at the bound", sized("at.jpg", kMaximumImageFileBytes), ErrorKind::unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { decodeImageFile(c.path); }), c.kind);
    }
    const int descriptor = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(refusal([&] { decodeImageFile(descriptor); }), ErrorKind::invalidArgument);
    ::close(descriptor);
}

}  // namespace
}  // namespace velmora::lm::vision
