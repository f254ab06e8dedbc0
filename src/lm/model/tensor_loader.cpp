#include "model/tensor_loader.h"

#include "lm/error.h"

namespace velmora::lm {

namespace {

std::string shapeText(const GgufTensorInfo& tensor) {
    std::string text = "[";
    for (std::size_t i = 0; i < tensor.dims.size(); ++i) text += (i ? ", " : "") + std::to_string(tensor.dims[i]);
    return text + "]";
}

}  // namespace

void TensorLoader::malformed(const std::string& message) const {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The " + fileKind_ + " file is malformed: " + message + ".");
}

const GgufTensorInfo& TensorLoader::require(const std::string& name) const {
    const auto* tensor = file_.findTensor(name);
    if (tensor == nullptr) malformed("it has no tensor " + name);
    return *tensor;
}

WeightMatrix TensorLoader::matrix(const std::string& name, std::size_t columns, std::size_t rows) const {
    const auto& tensor = require(name);
    if (tensor.dims.size() != 2 || tensor.dims[0] != columns || tensor.dims[1] != rows) {
        malformed("tensor " + name + " has shape " + shapeText(tensor) + ", expected [" + std::to_string(columns) +
                  ", " + std::to_string(rows) + "]");
    }
    return WeightMatrix{tensor.type, tensor.data, columns, rows, static_cast<std::size_t>(tensor.byteSize / rows)};
}

std::vector<float> TensorLoader::vector(const std::string& name, std::size_t length) const {
    const auto& tensor = require(name);
    if (tensor.dims.size() != 1 || tensor.dims[0] != length) {
        malformed("tensor " + name + " has shape " + shapeText(tensor) + ", expected [" + std::to_string(length) + "]");
    }
    std::vector<float> values(length);
    dequantize(tensor.type, tensor.data, values.data(), length);
    return values;
}

std::vector<float> TensorLoader::floats(const std::string& name, std::vector<std::uint64_t> dims) const {
    const auto& tensor = require(name);
    if (tensor.dims != dims) malformed("tensor " + name + " has shape " + shapeText(tensor) + ", not the expected one");
    std::size_t count = 1;
    for (auto d : dims) count *= static_cast<std::size_t>(d);
    std::vector<float> values(count);
    dequantize(tensor.type, tensor.data, values.data(), count);
    return values;
}

std::vector<WeightMatrix> TensorLoader::matrices(const std::string& name, std::size_t columns, std::size_t rows,
                                                 std::size_t count) const {
    const auto& tensor = require(name);
    if (tensor.dims != std::vector<std::uint64_t>{columns, rows, count}) {
        malformed("tensor " + name + " has shape " + shapeText(tensor) + ", not the expected one");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(tensor.byteSize / (rows * count));
    std::vector<WeightMatrix> result;
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(WeightMatrix{tensor.type, tensor.data + i * rows * rowBytes, columns, rows, rowBytes});
    }
    return result;
}

}  // namespace velmora::lm
