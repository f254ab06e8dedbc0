#include "lm/gguf_file.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "lm/error.h"

namespace velmora::lm {

namespace {

constexpr std::uint64_t kMaxDims = 4;
constexpr int kMaxArrayDepth = 8;
constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 50;
// Real files hold under a million array items (a large vocabulary's tokens, scores, types and merges);
// the cap keeps a hostile file from making the reader allocate without bound.
constexpr std::uint64_t kMaxMetadataItems = std::uint64_t{1} << 23;

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + message + ".");
}

// A name from the file as an error line may show it: quotes, backslashes, control bytes and
// bytes past ASCII escaped, so a hostile name cannot write to the terminal or the log.
std::string escapedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : name.substr(0, 256)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') out += {'\\', c};
        else if (byte < 0x20 || byte >= 0x7F) out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        else out += c;
    }
    if (name.size() > 256) out += "...";
    return out + "\"";
}

// Reads little-endian values from the bytes, failing instead of reading past their end.
class Cursor {
public:
    explicit Cursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    template <typename T>
    T read(const char* what) {
        if (remaining() < sizeof(T)) malformed(std::string("it ends inside ") + what);
        T value;
        std::memcpy(&value, bytes_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }

    std::string readString(const char* what) {
        const auto length = read<std::uint64_t>(what);
        if (length > remaining()) malformed(std::string("the length of ") + what + " runs past the end of the file");
        std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), static_cast<std::size_t>(length));
        position_ += static_cast<std::size_t>(length);
        return text;
    }

private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};

std::size_t minimumEncodedSize(GgufValueType type) {
    switch (type) {
        case GgufValueType::uint8: case GgufValueType::int8: case GgufValueType::boolean: return 1;
        case GgufValueType::uint16: case GgufValueType::int16: return 2;
        case GgufValueType::uint32: case GgufValueType::int32: case GgufValueType::float32: return 4;
        case GgufValueType::uint64: case GgufValueType::int64: case GgufValueType::float64: return 8;
        case GgufValueType::string: return 8;
        case GgufValueType::array: return 12;
    }
    return 1;
}

GgufValueType readValueType(Cursor& cursor, const std::string& key) {
    const auto raw = cursor.read<std::uint32_t>("a metadata type");
    if (raw > static_cast<std::uint32_t>(GgufValueType::float64)) {
        malformed("metadata key " + escapedName(key) + " has the unknown value type " + std::to_string(raw));
    }
    return static_cast<GgufValueType>(raw);
}

GgufValue readValue(Cursor& cursor, GgufValueType type, const std::string& key, int depth, std::uint64_t& items) {
    GgufValue result;
    result.type = type;
    switch (type) {
        case GgufValueType::uint8: result.value = std::uint64_t{cursor.read<std::uint8_t>("a metadata value")}; break;
        case GgufValueType::uint16: result.value = std::uint64_t{cursor.read<std::uint16_t>("a metadata value")}; break;
        case GgufValueType::uint32: result.value = std::uint64_t{cursor.read<std::uint32_t>("a metadata value")}; break;
        case GgufValueType::uint64: result.value = cursor.read<std::uint64_t>("a metadata value"); break;
        case GgufValueType::int8: result.value = std::int64_t{cursor.read<std::int8_t>("a metadata value")}; break;
        case GgufValueType::int16: result.value = std::int64_t{cursor.read<std::int16_t>("a metadata value")}; break;
        case GgufValueType::int32: result.value = std::int64_t{cursor.read<std::int32_t>("a metadata value")}; break;
        case GgufValueType::int64: result.value = cursor.read<std::int64_t>("a metadata value"); break;
        case GgufValueType::float32: result.value = double{cursor.read<float>("a metadata value")}; break;
        case GgufValueType::float64: result.value = cursor.read<double>("a metadata value"); break;
        case GgufValueType::boolean: {
            const auto raw = cursor.read<std::uint8_t>("a metadata value");
            if (raw > 1) malformed("metadata key " + escapedName(key) + " holds a boolean that is neither 0 nor 1");
            result.value = raw == 1;
            break;
        }
        case GgufValueType::string: result.value = cursor.readString("a metadata string"); break;
        case GgufValueType::array: {
            if (depth >= kMaxArrayDepth) malformed("metadata key " + escapedName(key) + " nests arrays too deeply");
            result.elementType = readValueType(cursor, key);
            const auto count = cursor.read<std::uint64_t>("an array length");
            if (count > cursor.remaining() / minimumEncodedSize(result.elementType)) {
                malformed("the array of metadata key " + escapedName(key) + " is longer than the file");
            }
            items += count;
            if (items > kMaxMetadataItems) malformed("its metadata arrays are impossibly long");
            std::vector<GgufValue> values;
            values.reserve(static_cast<std::size_t>(count));
            for (std::uint64_t i = 0; i < count; ++i) values.push_back(readValue(cursor, result.elementType, key, depth + 1, items));
            result.value = std::move(values);
            break;
        }
    }
    return result;
}

bool isInteger(GgufValueType type) {
    return type != GgufValueType::float32 && type != GgufValueType::float64 && type != GgufValueType::boolean &&
           type != GgufValueType::string && type != GgufValueType::array;
}

[[noreturn]] void wrongType(const std::string& key, const GgufValue& value, const char* expected) {
    malformed("metadata key " + escapedName(key) + " is " + ggufValueTypeName(value.type) + ", expected " + expected);
}

std::optional<double> numberOf(const GgufValue& value) {
    if (auto u = std::get_if<std::uint64_t>(&value.value)) return static_cast<double>(*u);
    if (auto i = std::get_if<std::int64_t>(&value.value)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&value.value)) return *d;
    return std::nullopt;
}

void readTensorInfos(Cursor& cursor, std::uint64_t count, std::vector<GgufTensorInfo>& tensors,
                     std::map<std::string, std::size_t>& index) {
    // A tensor info is at least a name length, a dimension count, one dimension, a type and an offset.
    if (count > cursor.remaining() / 32) malformed("it lists more tensors than it can hold");
    tensors.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t t = 0; t < count; ++t) {
        GgufTensorInfo info;
        info.name = cursor.readString("a tensor name");
        const auto dimCount = cursor.read<std::uint32_t>("a tensor's dimension count");
        if (dimCount == 0 || dimCount > kMaxDims) {
            malformed("tensor " + escapedName(info.name) + " has " + std::to_string(dimCount) + " dimensions");
        }
        info.elementCount = 1;
        for (std::uint32_t d = 0; d < dimCount; ++d) {
            const auto dim = cursor.read<std::uint64_t>("a tensor's dimensions");
            if (dim == 0 || dim > kMaxElements || info.elementCount > kMaxElements / dim) {
                malformed("tensor " + escapedName(info.name) + " has an impossible size");
            }
            info.dims.push_back(dim);
            info.elementCount *= dim;
        }
        const auto rawType = cursor.read<std::uint32_t>("a tensor's type");
        const auto traits = tensorTypeTraits(rawType);
        if (!traits) {
            if (isKnownTensorTypeNumber(rawType)) {
                throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                              "Tensor " + escapedName(info.name) + " uses the tensor type " + std::to_string(rawType) +
                                  ", which this runtime cannot run.");
            }
            malformed("tensor " + escapedName(info.name) + " has the unknown type " + std::to_string(rawType));
        }
        info.type = static_cast<TensorType>(rawType);
        if (info.dims[0] % traits->blockValues != 0) {
            malformed("tensor " + escapedName(info.name) + " has rows that do not fill whole " + traits->name + " blocks");
        }
        info.byteSize = info.elementCount / traits->blockValues * traits->blockBytes;
        info.offset = cursor.read<std::uint64_t>("a tensor's offset");
        if (!index.emplace(info.name, tensors.size()).second) malformed("tensor " + escapedName(info.name) + " is listed twice");
        tensors.push_back(std::move(info));
    }
}

}  // namespace

std::string ggufValueTypeName(GgufValueType type) {
    static const char* const names[] = {"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32",
                                        "bool", "string", "array", "uint64", "int64", "float64"};
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(names) ? names[index] : "unknown";
}

GgufFile GgufFile::open(const std::filesystem::path& path) {
    auto mapping = std::make_shared<const MappedFile>(path);
    GgufFile file = parse(mapping->bytes());
    file.mapping_ = std::move(mapping);
    return file;
}

GgufFile GgufFile::open(int descriptor, const std::filesystem::path& path) {
    auto mapping = std::make_shared<const MappedFile>(descriptor, path);
    GgufFile file = parse(mapping->bytes());
    file.mapping_ = std::move(mapping);
    return file;
}

bool GgufFile::copyBytes(const std::byte* from, std::size_t size, std::byte* out) const {
    if (mapping_) {
        const auto bytes = mapping_->bytes();
        if (from < bytes.data() || from > bytes.data() + bytes.size()) return false;
        return mapping_->copy(static_cast<std::size_t>(from - bytes.data()), size, out);
    }
    std::memcpy(out, from, size);
    return true;
}

GgufFile GgufFile::parse(std::span<const std::byte> bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "GGUF", 4) != 0) {
        throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                      "The model file is not a GGUF file; this runtime loads only GGUF models.");
    }
    GgufFile file;
    Cursor cursor(bytes);
    cursor.read<std::uint32_t>("the magic");
    file.version_ = cursor.read<std::uint32_t>("the header");
    if (file.version_ != 2 && file.version_ != 3) {
        throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                      "GGUF version " + std::to_string(file.version_) + " is not supported; versions 2 and 3 are.");
    }
    const auto tensorCount = cursor.read<std::uint64_t>("the header");
    const auto metadataCount = cursor.read<std::uint64_t>("the header");
    // The smallest entry is a key length, a type and one byte.
    if (metadataCount > cursor.remaining() / 13) malformed("it lists more metadata than it can hold");
    std::uint64_t arrayItems = 0;
    for (std::uint64_t i = 0; i < metadataCount; ++i) {
        std::string key = cursor.readString("a metadata key");
        const auto type = readValueType(cursor, key);
        GgufValue value = readValue(cursor, type, key, 0, arrayItems);
        if (!file.metadata_.emplace(key, std::move(value)).second) malformed("metadata key " + escapedName(key) + " appears twice");
    }
    if (auto alignment = file.unsignedValue("general.alignment")) {
        if (*alignment == 0 || (*alignment & (*alignment - 1)) != 0 || *alignment > 65536) {
            malformed("general.alignment is not a power of two");
        }
        file.alignment_ = *alignment;
    }
    readTensorInfos(cursor, tensorCount, file.tensors_, file.tensorIndex_);

    const std::uint64_t dataStart = (cursor.position() + file.alignment_ - 1) / file.alignment_ * file.alignment_;
    if (dataStart > bytes.size() && !file.tensors_.empty()) malformed("its tensor data is missing");
    const std::uint64_t dataSize = dataStart <= bytes.size() ? bytes.size() - dataStart : 0;
    for (auto& tensor : file.tensors_) {
        if (tensor.offset % file.alignment_ != 0) malformed("tensor " + escapedName(tensor.name) + " is not aligned");
        if (tensor.offset > dataSize || tensor.byteSize > dataSize - tensor.offset) {
            malformed("the data of tensor " + escapedName(tensor.name) + " runs past the end of the file");
        }
        tensor.data = bytes.data() + dataStart + tensor.offset;
    }
    return file;
}

const GgufValue* GgufFile::find(const std::string& key) const {
    const auto it = metadata_.find(key);
    return it == metadata_.end() ? nullptr : &it->second;
}

const GgufTensorInfo* GgufFile::findTensor(const std::string& name) const {
    const auto it = tensorIndex_.find(name);
    return it == tensorIndex_.end() ? nullptr : &tensors_[it->second];
}

std::optional<std::uint64_t> GgufFile::unsignedValue(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (auto u = std::get_if<std::uint64_t>(&value->value)) return *u;
    if (auto i = std::get_if<std::int64_t>(&value->value); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
    if (isInteger(value->type)) malformed("metadata key " + escapedName(key) + " is negative");
    wrongType(key, *value, "an integer");
}

std::optional<double> GgufFile::realValue(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (auto number = numberOf(*value)) return number;
    wrongType(key, *value, "a number");
}

std::optional<bool> GgufFile::boolValue(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (auto b = std::get_if<bool>(&value->value)) return *b;
    wrongType(key, *value, "a bool");
}

std::optional<std::string> GgufFile::stringValue(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (auto s = std::get_if<std::string>(&value->value)) return *s;
    wrongType(key, *value, "a string");
}

std::optional<std::vector<std::string>> GgufFile::stringArray(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (value->type != GgufValueType::array || value->elementType != GgufValueType::string) {
        wrongType(key, *value, "an array of strings");
    }
    std::vector<std::string> result;
    for (const auto& item : std::get<std::vector<GgufValue>>(value->value)) result.push_back(std::get<std::string>(item.value));
    return result;
}

std::optional<std::vector<double>> GgufFile::realArray(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (value->type != GgufValueType::array || !(isInteger(value->elementType) ||
                                                  value->elementType == GgufValueType::float32 ||
                                                  value->elementType == GgufValueType::float64)) {
        wrongType(key, *value, "an array of numbers");
    }
    std::vector<double> result;
    for (const auto& item : std::get<std::vector<GgufValue>>(value->value)) result.push_back(*numberOf(item));
    return result;
}

std::optional<std::vector<std::int64_t>> GgufFile::integerArray(const std::string& key) const {
    const GgufValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (value->type != GgufValueType::array || !isInteger(value->elementType) ||
        value->elementType == GgufValueType::uint64) {
        wrongType(key, *value, "an array of integers");
    }
    std::vector<std::int64_t> result;
    for (const auto& item : std::get<std::vector<GgufValue>>(value->value)) {
        if (auto u = std::get_if<std::uint64_t>(&item.value)) result.push_back(static_cast<std::int64_t>(*u));
        else result.push_back(std::get<std::int64_t>(item.value));
    }
    return result;
}

}  // namespace velmora::lm
