#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::lm {
class MappedFile;
}

namespace velmora::images {

enum class TensorDType { f64, f32, f16, bf16, i64, i32, i16, i8, u8, boolean };

struct SafetensorsTensor {
    std::string name;
    TensorDType dtype = TensorDType::f32;
    std::vector<std::int64_t> shape;
    std::size_t elementCount = 0;
    std::span<const std::byte> data;  // inside the file's data section
};

// A safetensors file: an 8-byte little-endian header length, a JSON header naming each tensor's
// type, shape and byte range, then the data. Every range, shape and size is checked against the
// file before anything is read, so a hostile file gives ImagePipelineError(damagedFile) and nothing
// else.
class SafetensorsFile final {
public:
    // Largest header accepted; real model headers are well under a megabyte.
    static constexpr std::size_t kMaximumHeaderBytes = 64u << 20;

    // Memory-maps the file. Throws ImagePipelineError(missingFile) when it cannot be opened.
    static SafetensorsFile open(const std::filesystem::path& path);
    // A view over bytes the caller keeps alive; `label` names the file in messages.
    static SafetensorsFile parse(std::span<const std::byte> bytes, std::string label = "weights");

    const std::vector<SafetensorsTensor>& tensors() const { return tensors_; }
    const SafetensorsTensor* find(std::string_view name) const;
    const std::string& label() const { return label_; }

    // A file that holds nothing but records the name and shape of every tensor read from it (giving
    // an empty array), so the random-model writer can list what a network loads.
    static SafetensorsFile recorder();
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> recorded() const;

    // The tensor as 32-bit floats (f32 copied, f16 and bf16 converted). Throws damagedFile when it is
    // missing, its shape differs from `shape` or its type is not a floating-point one.
    std::vector<float> floats(std::string_view name, std::span<const std::int64_t> shape) const;
    std::vector<float> floats(std::string_view name, std::initializer_list<std::int64_t> shape) const {
        return floats(name, std::span<const std::int64_t>(shape.begin(), shape.size()));
    }
    // The same into `out`, which has room for the shape's elements. The recorder records the tensor,
    // writes nothing and returns false.
    bool readFloats(std::string_view name, std::span<const std::int64_t> shape, float* out) const;
    // The tensor's entry, checked as floats() checks it, before anything is allocated for it; null
    // for the recorder.
    const SafetensorsTensor* checked(std::string_view name, std::span<const std::int64_t> shape) const;

private:
    std::shared_ptr<const lm::MappedFile> map_;
    std::string label_;
    std::vector<SafetensorsTensor> tensors_;
    std::shared_ptr<std::vector<std::pair<std::string, std::vector<std::int64_t>>>> recorded_;
};

std::size_t dtypeSize(TensorDType dtype);
std::string_view dtypeName(TensorDType dtype);

}  // namespace velmora::images
