#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lm/mapped_file.h"
#include "lm/tensor_type.h"

namespace velmora::lm {

// Metadata value types, with the numbers the file format gives them.
enum class GgufValueType : std::uint32_t {
    uint8 = 0, int8 = 1, uint16 = 2, int16 = 3, uint32 = 4, int32 = 5, float32 = 6,
    boolean = 7, string = 8, array = 9, uint64 = 10, int64 = 11, float64 = 12,
};
std::string ggufValueTypeName(GgufValueType type);

struct GgufValue {
    GgufValueType type = GgufValueType::uint8;
    // Integers of every width are held widened; arrays hold their elements and element type.
    std::variant<std::uint64_t, std::int64_t, double, bool, std::string, std::vector<GgufValue>> value;
    GgufValueType elementType = GgufValueType::uint8;   // arrays only
};

struct GgufTensorInfo {
    std::string name;
    std::vector<std::uint64_t> dims;   // fastest-varying first
    TensorType type = TensorType::f32;
    std::uint64_t offset = 0;          // from the start of the data section
    std::uint64_t elementCount = 0;
    std::uint64_t byteSize = 0;
    const std::byte* data = nullptr;   // inside the file's bytes
};

// A parsed GGUF file (versions 2 and 3). Every size, count and offset is checked against the bytes, so a
// truncated or hostile file fails with LmError(engine, malformed) and nothing outside the bytes is read.
// A file that is not GGUF at all fails with LmError(engine, unsupported).
class GgufFile final {
public:
    static GgufFile open(const std::filesystem::path& path);   // memory-maps the file
    static GgufFile open(int descriptor, const std::filesystem::path& path);   // one the caller holds open
    static GgufFile parse(std::span<const std::byte> bytes);   // bytes must outlive the result

    std::uint32_t version() const { return version_; }
    std::uint64_t alignment() const { return alignment_; }
    const std::map<std::string, GgufValue>& metadata() const { return metadata_; }
    const std::vector<GgufTensorInfo>& tensors() const { return tensors_; }

    const GgufValue* find(const std::string& key) const;
    const GgufTensorInfo* findTensor(const std::string& name) const;

    // Typed look-ups: nullopt when the key is absent, LmError(engine, malformed) when it has another type.
    std::optional<std::uint64_t> unsignedValue(const std::string& key) const;   // any non-negative integer
    std::optional<double> realValue(const std::string& key) const;              // floats and integers
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    std::optional<std::vector<double>> realArray(const std::string& key) const;
    std::optional<std::vector<std::int64_t>> integerArray(const std::string& key) const;

    // Copies `size` bytes at `from` (inside the file's bytes) to `out`: read from the file when it is
    // mapped (see MappedFile::copy), else copied. False when the range is not the file's or a read fails.
    bool copyBytes(const std::byte* from, std::size_t size, std::byte* out) const;

private:
    GgufFile() = default;
    std::shared_ptr<const MappedFile> mapping_;
    std::uint32_t version_ = 0;
    std::uint64_t alignment_ = 32;
    std::map<std::string, GgufValue> metadata_;
    std::vector<GgufTensorInfo> tensors_;
    std::map<std::string, std::size_t> tensorIndex_;
};

}  // namespace velmora::lm
