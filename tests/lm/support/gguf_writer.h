#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lm/gguf_file.h"

namespace velmora::lm::test {

// Writes small GGUF files for tests: metadata in insertion order, then tensor infos, then aligned data.
class GgufWriter {
public:
    GgufWriter& version(std::uint32_t v) { version_ = v; return *this; }
    GgufWriter& alignment(std::uint32_t a) { alignment_ = a; return *this; }

    GgufWriter& addUint32(const std::string& key, std::uint32_t value);
    GgufWriter& addInt32(const std::string& key, std::int32_t value);
    GgufWriter& addUint64(const std::string& key, std::uint64_t value);
    GgufWriter& addFloat32(const std::string& key, float value);
    GgufWriter& addFloat64(const std::string& key, double value);
    GgufWriter& addBool(const std::string& key, bool value);
    GgufWriter& addString(const std::string& key, const std::string& value);
    GgufWriter& addStringArray(const std::string& key, const std::vector<std::string>& values);
    GgufWriter& addFloat32Array(const std::string& key, const std::vector<float>& values);
    GgufWriter& addInt32Array(const std::string& key, const std::vector<std::int32_t>& values);
    GgufWriter& addBoolArray(const std::string& key, const std::vector<bool>& values);
    // Any value already encoded (for values of odd types and broken entries).
    GgufWriter& addRaw(const std::string& key, GgufValueType type, const std::vector<std::byte>& encoded);

    GgufWriter& addTensor(const std::string& name, std::vector<std::uint64_t> dims, std::uint32_t type,
                          std::vector<std::byte> data);
    GgufWriter& addF32(const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& values);
    // A tensor whose data is that of an earlier tensor (hostile files declare many tensors on one block).
    GgufWriter& addSharedTensor(const std::string& name, std::vector<std::uint64_t> dims, std::uint32_t type,
                                const std::string& sharedWith);

    std::vector<std::byte> bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    struct Tensor {
        std::string name;
        std::vector<std::uint64_t> dims;
        std::uint32_t type;
        std::vector<std::byte> data;
        std::optional<std::size_t> sharedWith;   // index of the tensor whose data it reads
    };
    std::uint32_t version_ = 3;
    std::uint32_t alignment_ = 32;
    bool alignmentWritten_ = false;
    std::vector<std::byte> metadata_;
    std::uint64_t metadataCount_ = 0;
    std::vector<Tensor> tensors_;
};

// Little-endian encoders shared by the writer and tests that build broken files by hand.
void appendU32(std::vector<std::byte>& out, std::uint32_t value);
void appendU64(std::vector<std::byte>& out, std::uint64_t value);
void appendString(std::vector<std::byte>& out, const std::string& text);
std::vector<std::byte> floatBytes(const std::vector<float>& values);

}  // namespace velmora::lm::test
