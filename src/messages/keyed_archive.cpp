// The keyed archive form of a message body: a binary property list whose "$top" names the
// root object among "$objects" by UID. Only strings and attributed strings give text.
#include <array>
#include <string_view>

#include "messages/attributed_body.h"
#include "records/text.h"

namespace velmora::messages {
namespace {

constexpr std::size_t kTrailerSize = 32;
// Strings reached through UIDs: root, attributed string, string object, its text.
constexpr int kMaximumDepth = 6;

enum class Kind { other, integer, data, ascii, utf16, uid, array, dict };

struct Object {
    Kind kind = Kind::other;
    std::size_t start = 0;  // first byte of the payload
    std::size_t count = 0;  // bytes, UTF-16 units, or entries
    std::uint64_t value = 0;  // integers and UIDs
};

class BinaryPlist {
public:
    explicit BinaryPlist(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool open() {
        if (bytes_.size() < 8 + kTrailerSize || bytes_.size() > kMaximumBodyBytes) return false;
        if (std::string_view(reinterpret_cast<const char*>(bytes_.data()), 8) != "bplist00") return false;
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        std::uint64_t count = 0, top = 0, table = 0;
        if (!readBigEndian(trailer + 8, 8, count) || !readBigEndian(trailer + 16, 8, top) ||
            !readBigEndian(trailer + 24, 8, table)) {
            return false;
        }
        // Every object takes at least one byte before the offset table.
        if (count == 0 || table < 8 || table >= trailer || count > table) return false;
        if ((trailer - table) / offsetSize_ < count) return false;
        objectCount_ = count;
        offsetTable_ = table;
        top_ = top;
        return top < count;
    }

    std::uint64_t top() const { return top_; }

    bool object(std::uint64_t index, Object& out) const {
        if (index >= objectCount_) return false;
        std::uint64_t offset = 0;
        if (!readBigEndian(offsetTable_ + index * offsetSize_, offsetSize_, offset)) return false;
        if (offset < 8 || offset >= offsetTable_) return false;
        std::size_t at = offset;
        const std::uint8_t marker = bytes_[at++];
        const std::uint8_t high = marker >> 4, low = marker & 0x0F;
        out = Object{};
        switch (high) {
        case 0x1:
            if (low > 3) return false;
            out.kind = Kind::integer;
            return readBigEndian(at, std::size_t{1} << low, out.value);
        case 0x8:
            out.kind = Kind::uid;
            return readBigEndian(at, low + 1u, out.value);
        case 0x4: out.kind = Kind::data; break;
        case 0x5: out.kind = Kind::ascii; break;
        case 0x6: out.kind = Kind::utf16; break;
        case 0xA: out.kind = Kind::array; break;
        case 0xD: out.kind = Kind::dict; break;
        default: return true;  // other kinds carry no text
        }
        std::uint64_t count = low;
        if (low == 0x0F) {
            if (at >= offsetTable_) return false;
            const std::uint8_t lengthMarker = bytes_[at++];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3) return false;
            const std::size_t width = std::size_t{1} << (lengthMarker & 0x0F);
            if (!readBigEndian(at, width, count)) return false;
            at += width;
        }
        const std::uint64_t unit = out.kind == Kind::utf16 ? 2 : out.kind == Kind::array ? refSize_
                                   : out.kind == Kind::dict ? 2ull * refSize_ : 1;
        if (count > (offsetTable_ - at) / unit) return false;
        out.start = at;
        out.count = static_cast<std::size_t>(count);
        return true;
    }

    // The object index of entry i of an array, or of key/value i of a dict.
    bool reference(const Object& container, std::size_t position, std::uint64_t& index) const {
        return readBigEndian(container.start + position * refSize_, refSize_, index);
    }

    // The value stored under an ASCII key of a dict; keys are compared without decoding.
    bool lookup(const Object& dict, std::string_view key, Object& value) const {
        if (dict.kind != Kind::dict) return false;
        for (std::size_t i = 0; i < dict.count; ++i) {
            std::uint64_t keyIndex = 0;
            Object keyObject;
            if (!reference(dict, i, keyIndex) || !object(keyIndex, keyObject)) return false;
            if (keyObject.kind != Kind::ascii || keyObject.count != key.size()) continue;
            if (std::string_view(reinterpret_cast<const char*>(bytes_.data() + keyObject.start), keyObject.count) != key) {
                continue;
            }
            std::uint64_t valueIndex = 0;
            return reference(dict, dict.count + i, valueIndex) && object(valueIndex, value);
        }
        return false;
    }

    std::optional<std::string> string(const Object& object) const {
        if (object.kind == Kind::ascii) {
            std::string text(reinterpret_cast<const char*>(bytes_.data() + object.start), object.count);
            if (!records::text::isValidUTF8(text)) return std::nullopt;
            return text;
        }
        if (object.kind != Kind::utf16) return std::nullopt;
        return utf16Text(object);
    }

private:
    bool readBigEndian(std::uint64_t at, std::size_t width, std::uint64_t& value) const {
        if (width == 0 || width > 8 || at > bytes_.size() || bytes_.size() - at < width) return false;
        value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes_[at + i];
        return true;
    }

    std::optional<std::string> utf16Text(const Object& object) const {
        std::string text;
        text.reserve(object.count);
        for (std::size_t i = 0; i < object.count; ++i) {
            const std::size_t at = object.start + 2 * i;
            std::uint32_t unit = (std::uint32_t{bytes_[at]} << 8) | bytes_[at + 1];
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 >= object.count) return std::nullopt;
                const std::size_t next = at + 2;
                const std::uint32_t low = (std::uint32_t{bytes_[next]} << 8) | bytes_[next + 1];
                if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return std::nullopt;
            }
            appendUTF8(text, unit);
        }
        return text;
    }

    static void appendUTF8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0, refSize_ = 0;
    std::uint64_t objectCount_ = 0, offsetTable_ = 0, top_ = 0;
};

class Unarchiver {
public:
    explicit Unarchiver(const BinaryPlist& plist) : plist_(plist) {}

    std::optional<std::string> rootText() {
        Object top, archiveTop, root;
        if (!plist_.object(plist_.top(), top) || top.kind != Kind::dict) return std::nullopt;
        if (!plist_.lookup(top, "$objects", objects_) || objects_.kind != Kind::array) return std::nullopt;
        if (!plist_.lookup(top, "$top", archiveTop) || !plist_.lookup(archiveTop, "root", root)) return std::nullopt;
        return text(root, 0);
    }

private:
    // Follows a UID into "$objects"; anything else is its own value.
    bool resolve(const Object& value, Object& out) const {
        if (value.kind != Kind::uid) {
            out = value;
            return true;
        }
        std::uint64_t index = 0;
        return value.value < objects_.count && plist_.reference(objects_, value.value, index) && plist_.object(index, out);
    }

    std::optional<std::string> className(const Object& dict) const {
        Object classRef, classDict, name;
        if (!plist_.lookup(dict, "$class", classRef) || !resolve(classRef, classDict)) return std::nullopt;
        if (!plist_.lookup(classDict, "$classname", name)) return std::nullopt;
        return plist_.string(name);
    }

    std::optional<std::string> text(const Object& value, int depth) const {
        if (depth > kMaximumDepth) return std::nullopt;
        // UID 0 is the archive's "$null" placeholder: no value, not the text "$null".
        if (value.kind == Kind::uid && value.value == 0) return std::nullopt;
        Object object;
        if (!resolve(value, object)) return std::nullopt;
        if (object.kind == Kind::ascii || object.kind == Kind::utf16) return plist_.string(object);
        if (object.kind != Kind::dict) return std::nullopt;
        const auto name = className(object);
        if (!name) return std::nullopt;
        Object inner;
        if (*name == "NSAttributedString" || *name == "NSMutableAttributedString") {
            if (!plist_.lookup(object, "NSString", inner)) return std::nullopt;
            return text(inner, depth + 1);
        }
        if (*name == "NSString" || *name == "NSMutableString") {
            if (!plist_.lookup(object, "NS.string", inner)) return std::nullopt;
            return text(inner, depth + 1);
        }
        return std::nullopt;
    }

    const BinaryPlist& plist_;
    Object objects_;
};

}  // namespace

std::optional<std::string> keyedArchiveText(std::span<const std::uint8_t> blob) {
    BinaryPlist plist(blob);
    if (!plist.open()) return std::nullopt;
    Unarchiver unarchiver(plist);
    return unarchiver.rootText();
}

}  // namespace velmora::messages
