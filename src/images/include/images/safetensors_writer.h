#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace velmora::images {

// Writes float tensors as a safetensors file (F32, or F16 to halve the size). Used to make the
// random-weight models of the tests and the benchmark.
class SafetensorsWriter final {
public:
    void add(std::string name, std::vector<std::int64_t> shape, std::span<const float> values);
    // A tensor whose values are made only while the file is written, so a model larger than memory
    // can be written: fill receives the tensor's storage to fill.
    using Fill = std::function<void(std::span<float>)>;
    void addGenerated(std::string name, std::vector<std::int64_t> shape, Fill fill);
    // Throws std::filesystem::filesystem_error when the file cannot be written.
    void write(const std::filesystem::path& path, bool halfPrecision = false) const;
    // The bytes write() would put in the file.
    std::string bytes(bool halfPrecision = false) const;

private:
    struct Entry {
        std::string name;
        std::vector<std::int64_t> shape;
        std::vector<float> values;
        Fill fill;
        std::size_t count() const;
    };
    std::string header(bool halfPrecision) const;
    void writeData(std::ostream& out, const Entry& entry, bool halfPrecision) const;
    std::vector<Entry> entries_;
};

}  // namespace velmora::images
