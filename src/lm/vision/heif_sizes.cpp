#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vision/image_formats.h"

// The decoder sizes what it reserves by the sizes each part of the file states for itself, not by
// the image's stated size: each coded picture by its HEVC parameter set, a grid or overlay of
// pictures by its own description. All of them are read here and checked before decoding.
namespace velmora::lm::vision::detail {

namespace {

struct Box {
    std::string_view type;
    std::string_view body;
};

std::uint64_t bigEndian(std::string_view b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The boxes laid one after another in `data`; nothing once a box overruns it.
template <class Visit>
void eachBox(std::string_view data, Visit visit) {
    std::size_t at = 0;
    while (data.size() - at >= 8) {
        std::uint64_t size = bigEndian(data, at, 4), header = 8;
        if (size == 1) {
            if (data.size() - at < 16) return;
            size = bigEndian(data, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        if (size < header || size > data.size() - at) return;
        visit(Box{data.substr(at + 4, 4), data.substr(at + header, size - header)});
        at += size;
    }
}

std::optional<std::string_view> child(std::string_view data, std::string_view type, std::size_t skip = 0) {
    if (data.size() < skip) return std::nullopt;
    std::optional<std::string_view> found;
    eachBox(data.substr(skip), [&](const Box& box) {
        if (!found && box.type == type) found = box.body;
    });
    return found;
}

// Bits of a parameter set with its emulation-prevention bytes taken out.
class Bits {
public:
    explicit Bits(std::string_view nal) {
        int zeros = 0;
        for (const char c : nal) {
            const auto byte = static_cast<unsigned char>(c);
            if (zeros >= 2 && byte == 3) {
                zeros = 0;
                continue;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            bytes_.push_back(static_cast<char>(byte));
        }
    }
    std::uint32_t read(int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size() * 8) failDamaged();
            v = v << 1 | ((static_cast<unsigned char>(bytes_[position_ / 8]) >> (7 - position_ % 8)) & 1u);
            ++position_;
        }
        return v;
    }
    void skip(std::size_t count) { position_ += count; }
    // Exp-Golomb coded; longer codes than 32 bits are no valid parameter set.
    std::uint64_t unsignedGolomb() {
        int zeros = 0;
        while (read(1) == 0) {
            if (++zeros > 31) failDamaged();
        }
        return ((std::uint64_t{1} << zeros) - 1) + read(zeros);
    }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// pic_width_in_luma_samples and pic_height_in_luma_samples of an HEVC sequence parameter set.
std::pair<std::uint64_t, std::uint64_t> codedSize(std::string_view nal) {
    Bits bits(nal);
    bits.skip(16 + 4);  // NAL unit header, video parameter set id
    const std::uint32_t subLayers = bits.read(3);
    bits.skip(1);
    bits.skip(96);  // the general profile, tier and level
    bool profilePresent[8]{}, levelPresent[8]{};
    for (std::uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = bits.read(1) != 0;
        levelPresent[i] = bits.read(1) != 0;
    }
    if (subLayers > 0) bits.skip(2 * (8 - subLayers));
    for (std::uint32_t i = 0; i < subLayers; ++i) bits.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
    bits.unsignedGolomb();  // sequence parameter set id
    if (bits.unsignedGolomb() == 3) bits.skip(1);  // chroma format 4:4:4, separate colour planes
    const std::uint64_t width = bits.unsignedGolomb();
    const std::uint64_t height = bits.unsignedGolomb();
    return {width, height};
}

// Every sequence parameter set of an HEVC decoder configuration record.
void checkDecoderConfiguration(std::string_view record) {
    if (record.size() < 23) failDamaged();
    std::size_t at = 23;
    for (std::uint64_t arrays = bigEndian(record, 22, 1); arrays > 0; --arrays) {
        if (record.size() - at < 3) failDamaged();
        const unsigned type = static_cast<unsigned char>(record[at]) & 0x3Fu;
        std::uint64_t units = bigEndian(record, at + 1, 2);
        at += 3;
        for (; units > 0; --units) {
            if (record.size() - at < 2) failDamaged();
            const std::uint64_t length = bigEndian(record, at, 2);
            at += 2;
            if (record.size() - at < length) failDamaged();
            if (type == 33) {
                const auto [width, height] = codedSize(record.substr(at, length));
                checkDimensions(width, height);
            }
            at += length;
        }
    }
}

// Reads fields of a box body in order; running past its end is damage.
class Fields {
public:
    explicit Fields(std::string_view body) : body_(body) {}
    std::uint64_t take(std::size_t bytes) {
        if (bytes > body_.size() - at_) failDamaged();
        const std::uint64_t v = bytes == 0 ? 0 : bigEndian(body_, at_, static_cast<int>(bytes));
        at_ += bytes;
        return v;
    }

private:
    std::string_view body_;
    std::size_t at_ = 0;
};

struct ComposedItem {
    std::uint64_t id;
    bool grid;  // else an overlay
};

// Items that compose other pictures onto a canvas of their own size: grids and overlays.
std::vector<ComposedItem> composedItems(std::string_view meta) {
    std::vector<ComposedItem> items;
    const auto info = child(meta, "iinf", 4);
    if (!info || info->size() < 4) return items;
    const std::size_t countBytes = info->front() == 0 ? 2 : 4;  // by the box's version
    if (info->size() < 4 + countBytes) failDamaged();
    eachBox(info->substr(4 + countBytes), [&](const Box& box) {
        if (box.type != "infe") return;
        Fields f(box.body);
        const std::uint64_t version = f.take(1);
        f.take(3);
        if (version < 2) return;
        const std::uint64_t id = f.take(version == 2 ? 2 : 4);
        f.take(2);  // protection index
        const std::uint64_t type = f.take(4);
        const auto is = [&](const char* name) { return type == bigEndian(name, 0, 4); };
        if (is("grid") || is("iovl")) items.push_back({id, is("grid")});
    });
    return items;
}

// The first bytes (at most `wanted`) of an item's data, from the file or from the meta box's own
// data (idat), as its location entry says.
std::string itemData(std::string_view file, std::string_view meta, std::uint64_t item, std::size_t wanted) {
    const auto location = child(meta, "iloc", 4);
    if (!location) failDamaged();
    Fields f(*location);
    const std::uint64_t version = f.take(1);
    f.take(3);
    const std::uint64_t sizes = f.take(2);
    const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 0xF, baseSize = (sizes >> 4) & 0xF;
    const std::size_t indexSize = version >= 1 ? sizes & 0xF : 0;
    const std::size_t idSize = version < 2 ? 2 : 4;
    for (const std::size_t size : {offsetSize, lengthSize, baseSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8) failDamaged();
    }
    // Extents written in no bytes at all could be counted without end.
    const bool emptyExtents = offsetSize + lengthSize + indexSize == 0;
    for (std::uint64_t count = f.take(idSize); count > 0; --count) {
        const std::uint64_t id = f.take(idSize);
        const std::uint64_t method = version >= 1 ? f.take(2) & 0xF : 0;
        f.take(2);  // data reference
        const std::uint64_t base = f.take(baseSize);
        std::string data;
        const std::uint64_t extents = f.take(2);
        if (emptyExtents && extents > 1) failDamaged();
        for (std::uint64_t e = 0; e < extents; ++e) {
            f.take(indexSize);
            const std::uint64_t offset = f.take(offsetSize);
            std::uint64_t length = f.take(lengthSize);
            if (id != item || data.size() >= wanted) continue;
            std::string_view source = file;
            if (method == 1) {
                const auto own = child(meta, "idat", 4);
                if (!own) failDamaged();
                source = *own;
            } else if (method != 0) {
                failDamaged();
            }
            if (base > source.size() || offset > source.size() - base) failDamaged();
            if (length == 0) length = source.size() - base - offset;  // to the end
            if (length > source.size() - base - offset) failDamaged();
            data.append(source.substr(base + offset, std::min<std::uint64_t>(length, wanted - data.size())));
        }
        if (id == item) return data;
    }
    failDamaged();
}

// The canvas size of a grid or overlay description: after its version and flags (whose lowest bit
// widens the sizes to 32 bits), a grid has its rows and columns, an overlay its fill colour.
void checkComposedSize(std::string_view data, bool grid) {
    Fields f(data);
    f.take(1);
    const std::size_t sizeBytes = (f.take(1) & 1) != 0 ? 4 : 2;
    f.take(grid ? 2 : 8);
    const std::uint64_t width = f.take(sizeBytes);
    const std::uint64_t height = f.take(sizeBytes);
    checkDimensions(width, height);
}

}  // namespace

void checkHeifSizes(std::string_view file) {
    const auto meta = child(file, "meta");
    if (!meta) return;  // the library's own error names what is missing
    const auto properties = child(*meta, "iprp", 4);  // after meta's version and flags
    if (const auto container = properties ? child(*properties, "ipco") : std::nullopt) {
        eachBox(*container, [](const Box& box) {
            if (box.type == "hvcC") checkDecoderConfiguration(box.body);
            // Other codecs in the same container (AV1 pictures) are not read.
            if (box.type == "av1C") fail(ErrorKind::unsupported, "The image is not a JPEG, PNG, WebP or HEIC picture.");
        });
    }
    for (const ComposedItem& item : composedItems(*meta)) checkComposedSize(itemData(file, *meta, item.id, 20), item.grid);
}

}  // namespace velmora::lm::vision::detail
