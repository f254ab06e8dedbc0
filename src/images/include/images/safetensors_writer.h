#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmora::images {

// Writes float tensors as a safetensors file (F32, or F16 to halve the size). Used to make the
// random-weight models of the tests and the benchmark.
class SafetensorsWriter final {
public:
    void add(std::string name, std::vector<std::int64_t> shape, std::span<const float> values);
    // Throws std::filesystem::filesystem_error when the file cannot be written.
    void write(const std::filesystem::path& path, bool halfPrecision = false) const;
    // The bytes write() would put in the file.
    std::string bytes(bool halfPrecision = false) const;

private:
    struct Entry {
        std::string name;
        std::vector<std::int64_t> shape;
        std::vector<float> values;
    };
    std::vector<Entry> entries_;
};

}  // namespace velmora::images
