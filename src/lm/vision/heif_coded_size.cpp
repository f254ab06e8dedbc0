#include <cstdint>
#include <optional>
#include <string>

#include "vision/image_formats.h"

// The decoder sizes its pictures by the HEVC parameter sets alone, whatever size the container
// states, so each coded picture's size is read from its parameter set and checked first.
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

}  // namespace

void checkHeifCodedSizes(std::string_view file) {
    const auto meta = child(file, "meta");
    if (!meta) return;  // the library's own error names what is missing
    const auto properties = child(*meta, "iprp", 4);  // after meta's version and flags
    const auto container = properties ? child(*properties, "ipco") : std::nullopt;
    if (!container) return;
    eachBox(*container, [](const Box& box) {
        if (box.type == "hvcC") checkDecoderConfiguration(box.body);
        // Other codecs in the same container (AV1 pictures) are not read.
        if (box.type == "av1C") fail(ErrorKind::unsupported, "The image is not a JPEG, PNG, WebP or HEIC picture.");
    });
}

}  // namespace velmora::lm::vision::detail
