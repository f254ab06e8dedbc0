#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "vision/image_formats.h"

namespace velmora::lm::vision {

namespace detail {

void fail(ErrorKind kind, const std::string& message) { throw LmError(ErrorFamily::message, kind, message); }

void failDamaged() { fail(ErrorKind::malformed, "The image is damaged or cut short."); }

void checkDimensions(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) fail(ErrorKind::malformed, "The image has no pixels.");
    if (width > static_cast<std::uint64_t>(kMaximumImageSide) || height > static_cast<std::uint64_t>(kMaximumImageSide) ||
        width * height > kMaximumImagePixels) {
        fail(ErrorKind::outOfRange, "The image is " + std::to_string(width) + " by " + std::to_string(height) +
                                        " pixels, more than the runtime decodes.");
    }
}

void overWhite(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = static_cast<std::uint8_t>((rgba[i * 4 + k] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
}

}  // namespace detail

namespace {

enum class Format { jpeg, png, webp, heif, unknown };

std::uint32_t bigEndian32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// An ISO base media file whose leading ftyp box names a HEIF still-image brand, as its major brand
// or among the compatible ones (HEIC photos carry heic, mif1 and others besides).
bool isHeif(std::string_view b) {
    if (b.size() < 16 || b.substr(4, 4) != "ftyp") return false;
    const std::uint32_t boxSize = bigEndian32(b, 0);
    if (boxSize < 16 || boxSize > b.size() || boxSize % 4 != 0) return false;
    for (std::size_t at = 8; at + 4 <= boxSize; at += 4) {
        if (at == 12) continue;  // the minor version
        const std::string_view brand = b.substr(at, 4);
        for (std::string_view known : {"heic", "heix", "heim", "heis", "mif1", "mif2"}) {
            if (brand == known) return true;
        }
    }
    return false;
}

Format formatOf(std::string_view b) {
    const auto at = [&](std::size_t offset, std::string_view magic) { return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic; };
    if (at(0, "\xFF\xD8\xFF")) return Format::jpeg;
    if (at(0, std::string_view("\x89PNG\r\n\x1a\n", 8))) return Format::png;
    if (at(0, "RIFF") && at(8, "WEBP")) return Format::webp;
    if (isHeif(b)) return Format::heif;
    return Format::unknown;
}

void checkLength(std::size_t size) {
    if (size == 0) detail::fail(ErrorKind::malformed, "The image file is empty.");
    if (size > kMaximumImageFileBytes) {
        detail::fail(ErrorKind::outOfRange, "The image file is larger than " + std::to_string(kMaximumImageFileBytes) + " bytes.");
    }
}

[[noreturn]] void failFormat() { detail::fail(ErrorKind::unsupported, "The image is not a JPEG, PNG, WebP or HEIC picture."); }

// The whole of a regular file of bounded size, read from its start with pread so a shared
// descriptor keeps its offset.
std::string readBounded(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        detail::fail(ErrorKind::invalidArgument, std::string("The image file cannot be examined: ") + std::strerror(errno) + ".");
    }
    if (!S_ISREG(status.st_mode)) detail::fail(ErrorKind::invalidArgument, "The image is not a regular file.");
    checkLength(static_cast<std::size_t>(status.st_size));
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) detail::fail(ErrorKind::invalidArgument, std::string("The image file cannot be read: ") + std::strerror(errno) + ".");
        if (got == 0) break;  // shrank since fstat
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

RgbImage decodeImage(std::string_view bytes, const DecodeOptions& options) {
    checkLength(bytes.size());
    detail::StoredImage stored;
    switch (formatOf(bytes)) {
        case Format::jpeg: stored = detail::decodeJpeg(bytes, options.minimumLongerSide); break;
        case Format::png: stored = detail::decodePng(bytes, options.alphaOverWhite); break;
        case Format::webp: stored = detail::decodeWebp(bytes, options.alphaOverWhite); break;
        case Format::heif: stored = detail::decodeHeif(bytes, options.alphaOverWhite); break;
        default: failFormat();
    }
    return detail::upright(std::move(stored.image), stored.orientation);
}

ImageSize imageSize(std::string_view bytes) {
    checkLength(bytes.size());
    detail::StoredHeader header;
    switch (formatOf(bytes)) {
        case Format::jpeg: header = detail::jpegHeader(bytes); break;
        case Format::png: header = detail::pngHeader(bytes); break;
        case Format::webp: header = detail::webpHeader(bytes); break;
        case Format::heif: header = detail::heifHeader(bytes); break;
        default: failFormat();
    }
    if (header.orientation >= 5 && header.orientation <= 8) return {header.height, header.width};
    return {header.width, header.height};
}

RgbImage decodeImageFile(int descriptor, const DecodeOptions& options) {
    return decodeImage(readBounded(descriptor), options);
}

RgbImage decodeImageFile(const std::filesystem::path& path, const DecodeOptions& options) {
    // Non-blocking, so a FIFO without a writer is refused by the regular-file check instead of
    // holding the caller.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        const int error = errno;
        detail::fail(error == ENOENT ? ErrorKind::notFound : ErrorKind::invalidArgument,
                     "The image file " + path.string() + " cannot be opened: " + std::strerror(error) + ".");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{descriptor};
    return decodeImage(readBounded(descriptor), options);
}

}  // namespace velmora::lm::vision
