#include "models/gguf_architecture.h"

#include <cstdint>
#include <cstring>

#include "lm/model_config.h"

namespace velmora::models {
namespace {

// Only as much of the format as it takes to walk the metadata keys in order.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    template <typename T>
    std::optional<T> read() {
        if (bytes_.size() - offset_ < sizeof(T)) return std::nullopt;
        T value;
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::optional<std::string_view> string() {
        const auto length = read<std::uint64_t>();
        if (!length || *length > bytes_.size() - offset_) return std::nullopt;
        const auto text = bytes_.substr(offset_, static_cast<std::size_t>(*length));
        offset_ += static_cast<std::size_t>(*length);
        return text;
    }
    bool skip(std::uint64_t count) {
        if (count > bytes_.size() - offset_) return false;
        offset_ += static_cast<std::size_t>(count);
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// Fixed sizes of the scalar value types, by type number; 0 for strings and arrays.
std::uint64_t scalarSize(std::uint32_t type) {
    switch (type) {
        case 0: case 1: case 7: return 1;     // uint8, int8, bool
        case 2: case 3: return 2;             // uint16, int16
        case 4: case 5: case 6: return 4;     // uint32, int32, float32
        case 10: case 11: case 12: return 8;  // uint64, int64, float64
        default: return 0;
    }
}

bool skipValue(Cursor& cursor, std::uint32_t type, int depth) {
    if (const auto size = scalarSize(type)) return cursor.skip(size);
    if (type == 8) return cursor.string().has_value();
    if (type != 9 || depth > 2) return false;
    const auto elementType = cursor.read<std::uint32_t>();
    const auto count = cursor.read<std::uint64_t>();
    if (!elementType || !count) return false;
    if (const auto size = scalarSize(*elementType)) {
        return *count <= UINT64_MAX / size && cursor.skip(*count * size);
    }
    for (std::uint64_t i = 0; i < *count; ++i) {
        if (!skipValue(cursor, *elementType, depth + 1)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ggufArchitecture(std::string_view leadingBytes) {
    Cursor cursor(leadingBytes);
    const auto magic = cursor.read<std::uint32_t>();
    const auto version = cursor.read<std::uint32_t>();
    if (!magic || *magic != 0x46554747u || !version || (*version != 2 && *version != 3)) return std::nullopt;
    const auto tensorCount = cursor.read<std::uint64_t>();
    const auto keyCount = cursor.read<std::uint64_t>();
    if (!tensorCount || !keyCount) return std::nullopt;
    for (std::uint64_t i = 0; i < *keyCount; ++i) {
        const auto key = cursor.string();
        const auto type = cursor.read<std::uint32_t>();
        if (!key || !type) return std::nullopt;
        if (*key == "general.architecture") {
            if (*type != 8) return std::nullopt;
            const auto value = cursor.string();
            if (!value) return std::nullopt;
            return std::string(*value);
        }
        if (!skipValue(cursor, *type, 0)) return std::nullopt;
    }
    return std::nullopt;
}

bool runtimeRunsArchitecture(std::string_view architecture) { return lm::runsArchitecture(architecture); }

}  // namespace velmora::models
