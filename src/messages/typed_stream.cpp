// The typed-stream form of a message body (the older, non-keyed archive): a "streamtyped"
// header, then objects whose class names and types are written as length-prefixed strings.
// The text is the payload of the first string object, a "+" typed run of UTF-8 bytes.
#include <algorithm>
#include <array>
#include <string_view>

#include "messages/attributed_body.h"
#include "records/text.h"

namespace velmora::messages {
namespace {

constexpr std::uint8_t kNewTag = 0x84;
constexpr std::uint8_t kInt16Tag = 0x81;
constexpr std::uint8_t kInt32Tag = 0x82;
// How far past the string class's name its "+" payload may start (class version,
// superclass reference and the type string sit in between).
constexpr std::size_t kPayloadWindow = 48;

class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }
    void seek(std::size_t at) { at_ = std::min(at, bytes_.size()); }

    bool byte(std::uint8_t& out) {
        if (remaining() < 1) return false;
        out = bytes_[at_++];
        return true;
    }

    // A length: one byte below 0x80, or a tag followed by 2 or 4 bytes little-endian.
    bool length(std::uint32_t& out) {
        std::uint8_t first = 0;
        if (!byte(first)) return false;
        if (first < 0x80) {
            out = first;
            return true;
        }
        const std::size_t width = first == kInt16Tag ? 2 : first == kInt32Tag ? 4 : 0;
        if (width == 0 || remaining() < width) return false;
        out = 0;
        for (std::size_t i = 0; i < width; ++i) out |= std::uint32_t{bytes_[at_ + i]} << (8 * i);
        at_ += width;
        // A signed 32-bit length below zero is damage, not text.
        return width == 2 || out <= 0x7FFFFFFF;
    }

    bool text(std::size_t count, std::string_view& out) {
        if (count > remaining()) return false;
        out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_), count);
        at_ += count;
        return true;
    }

    bool startsWith(std::string_view prefix) const {
        return remaining() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool readHeader(Cursor& cursor) {
    std::uint8_t version = 0, nameLength = 0;
    std::string_view name;
    std::uint32_t systemVersion = 0;
    return cursor.byte(version) && version == 4 && cursor.byte(nameLength) && nameLength == 11 &&
           cursor.text(11, name) && name == "streamtyped" && cursor.length(systemVersion);
}

// Moves past the first new class name that names a string class; false when none is left.
bool findStringClass(Cursor& cursor) {
    static constexpr std::array<std::string_view, 2> names{"NSString", "NSMutableString"};
    while (cursor.remaining() > 0) {
        std::uint8_t tag = 0;
        cursor.byte(tag);
        if (tag != kNewTag || cursor.remaining() < 1) continue;
        const std::size_t afterTag = cursor.position();
        for (const std::string_view name : names) {
            cursor.seek(afterTag);
            std::uint8_t length = 0;
            std::string_view found;
            if (cursor.byte(length) && length == name.size() && cursor.text(length, found) && found == name) return true;
        }
        cursor.seek(afterTag);
    }
    return false;
}

}  // namespace

std::optional<std::string> typedStreamText(std::span<const std::uint8_t> blob) {
    if (blob.size() > kMaximumBodyBytes) return std::nullopt;
    Cursor cursor(blob);
    if (!readHeader(cursor) || !findStringClass(cursor)) return std::nullopt;
    const std::size_t windowEnd = cursor.position() + kPayloadWindow;
    static constexpr std::string_view kPayloadType{"\x84\x01+", 3};
    while (cursor.position() < windowEnd && cursor.remaining() >= kPayloadType.size()) {
        if (!cursor.startsWith(kPayloadType)) {
            cursor.seek(cursor.position() + 1);
            continue;
        }
        cursor.seek(cursor.position() + kPayloadType.size());
        std::uint32_t length = 0;
        std::string_view text;
        if (!cursor.length(length) || !cursor.text(length, text)) return std::nullopt;
        if (!records::text::isValidUTF8(text)) return std::nullopt;
        return std::string(text);
    }
    return std::nullopt;
}

}  // namespace velmora::messages
