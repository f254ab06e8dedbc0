#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/kernels.h"

namespace velmora::lm {

// Reads a file's tensors by name with their shapes checked: matrices stay in the file, small tensors
// are read as floats. A missing tensor or a wrong shape fails with LmError(engine, malformed), the
// message naming the kind of file ("model", "projector").
class TensorLoader {
public:
    explicit TensorLoader(const GgufFile& file, std::string fileKind = "model")
        : file_(file), fileKind_(std::move(fileKind)) {}

    bool has(const std::string& name) const { return file_.findTensor(name) != nullptr; }
    const GgufTensorInfo& require(const std::string& name) const;

    WeightMatrix matrix(const std::string& name, std::size_t columns, std::size_t rows) const;
    std::vector<float> vector(const std::string& name, std::size_t length) const;
    std::vector<float> optionalVector(const std::string& name, std::size_t length) const {
        return has(name) ? vector(name, length) : std::vector<float>{};
    }
    // A small tensor of any shape read whole as floats, its first dimension fastest.
    std::vector<float> floats(const std::string& name, std::vector<std::uint64_t> dims) const;
    // A [columns, rows, count] tensor as `count` matrices.
    std::vector<WeightMatrix> matrices(const std::string& name, std::size_t columns, std::size_t rows,
                                       std::size_t count) const;

    [[noreturn]] void malformed(const std::string& message) const;

private:
    const GgufFile& file_;
    std::string fileKind_;
};

}  // namespace velmora::lm
