#include "images/safetensors_file.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>
#include <limits>

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"
#include "model_json.h"
#include "lm/error.h"
#include "lm/mapped_file.h"
#include "lm/tensor_type.h"

namespace velmora::images {
namespace {

[[noreturn]] void damaged(const std::string& label, const std::string& why) { throwDamaged(label, why); }

struct DTypeName {
    std::string_view name;
    TensorDType dtype;
};
constexpr DTypeName kDTypes[] = {
    {"F64", TensorDType::f64}, {"F32", TensorDType::f32}, {"F16", TensorDType::f16},
    {"BF16", TensorDType::bf16}, {"I64", TensorDType::i64}, {"I32", TensorDType::i32},
    {"I16", TensorDType::i16},  {"I8", TensorDType::i8},   {"U8", TensorDType::u8},
    {"BOOL", TensorDType::boolean},
};

std::uint64_t readU64(const std::byte* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | std::to_integer<std::uint64_t>(p[i]);
    return value;
}

// The JSON numbers of a header must be non-negative integers that fit in 64 bits.
std::uint64_t unsignedValue(const nlohmann::json& value, const std::string& label, const std::string& what) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
    damaged(label, what + " is not a non-negative whole number");
}

}  // namespace

std::size_t dtypeSize(TensorDType dtype) {
    switch (dtype) {
        case TensorDType::f64: case TensorDType::i64: return 8;
        case TensorDType::f32: case TensorDType::i32: return 4;
        case TensorDType::f16: case TensorDType::bf16: case TensorDType::i16: return 2;
        case TensorDType::i8: case TensorDType::u8: case TensorDType::boolean: return 1;
    }
    return 1;
}

std::string_view dtypeName(TensorDType dtype) {
    for (const auto& entry : kDTypes)
        if (entry.dtype == dtype) return entry.name;
    return "?";
}

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& path) {
    std::shared_ptr<const lm::MappedFile> map;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ImagePipelineError(ImagePipelineError::Kind::missingFile,
                                 "The image model file " + path.string() + " is missing.");
    try {
        map = std::make_shared<const lm::MappedFile>(path);
    } catch (const lm::LmError&) {
        throw ImagePipelineError(ImagePipelineError::Kind::missingFile,
                                 "The image model file " + path.string() + " could not be opened.");
    }
    SafetensorsFile file = parse(map->bytes(), path.parent_path().filename().string() + "/" + path.filename().string());
    file.map_ = std::move(map);
    return file;
}

SafetensorsFile SafetensorsFile::parse(std::span<const std::byte> bytes, std::string label) {
    SafetensorsFile file;
    file.label_ = std::move(label);
    if (bytes.size() < 8) damaged(file.label_, "it is shorter than its header");
    const std::uint64_t headerLength = readU64(bytes.data());
    if (headerLength > kMaximumHeaderBytes) damaged(file.label_, "its header is too large");
    if (headerLength > bytes.size() - 8) damaged(file.label_, "its header runs past the end of the file");
    const auto* headerStart = reinterpret_cast<const char*>(bytes.data() + 8);
    const auto data = bytes.subspan(8 + headerLength);

    nlohmann::json header;
    try {
        header = nlohmann::json::parse(headerStart, headerStart + headerLength);
    } catch (const nlohmann::json::exception&) {
        damaged(file.label_, "its header is not JSON");
    }
    if (!header.is_object()) damaged(file.label_, "its header is not a JSON object");

    for (const auto& [name, entry] : header.items()) {
        if (name == "__metadata__") continue;
        if (!entry.is_object()) damaged(file.label_, "tensor " + name + " has no description");
        const auto dtypeIt = entry.find("dtype");
        const auto shapeIt = entry.find("shape");
        const auto offsetsIt = entry.find("data_offsets");
        if (dtypeIt == entry.end() || !dtypeIt->is_string() || shapeIt == entry.end() || !shapeIt->is_array() ||
            offsetsIt == entry.end() || !offsetsIt->is_array() || offsetsIt->size() != 2)
            damaged(file.label_, "tensor " + name + " lacks its type, shape or offsets");

        SafetensorsTensor tensor;
        tensor.name = name;
        const auto dtypeText = dtypeIt->get<std::string>();
        const auto known = std::find_if(std::begin(kDTypes), std::end(kDTypes),
                                        [&](const DTypeName& d) { return d.name == dtypeText; });
        if (known == std::end(kDTypes)) damaged(file.label_, "tensor " + name + " has the unknown type " + dtypeText);
        tensor.dtype = known->dtype;

        std::uint64_t count = 1;
        for (const auto& dimension : *shapeIt) {
            const std::uint64_t d = unsignedValue(dimension, file.label_, "a dimension of " + name);
            if (d != 0 && count > std::numeric_limits<std::uint64_t>::max() / d)
                damaged(file.label_, "tensor " + name + " has an impossible shape");
            count *= d;
            if (d > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                damaged(file.label_, "tensor " + name + " has an impossible shape");
            tensor.shape.push_back(static_cast<std::int64_t>(d));
        }
        const std::uint64_t begin = unsignedValue((*offsetsIt)[0], file.label_, "an offset of " + name);
        const std::uint64_t end = unsignedValue((*offsetsIt)[1], file.label_, "an offset of " + name);
        if (begin > end || end > data.size()) damaged(file.label_, "tensor " + name + " lies outside the file");
        const std::uint64_t size = dtypeSize(tensor.dtype);
        if (count > std::numeric_limits<std::uint64_t>::max() / size || count * size != end - begin)
            damaged(file.label_, "tensor " + name + " does not match its shape");
        tensor.elementCount = static_cast<std::size_t>(count);
        tensor.data = data.subspan(begin, end - begin);
        file.tensors_.push_back(std::move(tensor));
    }
    std::sort(file.tensors_.begin(), file.tensors_.end(),
              [](const SafetensorsTensor& a, const SafetensorsTensor& b) { return a.name < b.name; });
    return file;
}

SafetensorsFile SafetensorsFile::recorder() {
    SafetensorsFile file;
    file.label_ = "recorder";
    file.recorded_ = std::make_shared<std::vector<std::pair<std::string, std::vector<std::int64_t>>>>();
    return file;
}

std::vector<std::pair<std::string, std::vector<std::int64_t>>> SafetensorsFile::recorded() const {
    if (!recorded_) return {};
    return *recorded_;
}

const SafetensorsTensor* SafetensorsFile::find(std::string_view name) const {
    if (recorded_) {
        static const SafetensorsTensor present;
        return &present;
    }
    const auto it = std::lower_bound(tensors_.begin(), tensors_.end(), name,
                                     [](const SafetensorsTensor& t, std::string_view n) { return t.name < n; });
    return it != tensors_.end() && it->name == name ? &*it : nullptr;
}

const SafetensorsTensor* SafetensorsFile::checked(std::string_view name, std::span<const std::int64_t> shape) const {
    if (recorded_) return nullptr;
    const SafetensorsTensor* tensor = find(name);
    if (!tensor) damaged(label_, "the tensor " + std::string(name) + " is missing");
    if (!std::equal(shape.begin(), shape.end(), tensor->shape.begin(), tensor->shape.end())) {
        std::string expected, found;
        for (auto d : shape) expected += (expected.empty() ? "" : "x") + std::to_string(d);
        for (auto d : tensor->shape) found += (found.empty() ? "" : "x") + std::to_string(d);
        damaged(label_, "the tensor " + tensor->name + " has the shape " + found + " instead of " + expected);
    }
    return tensor;
}

std::vector<float> SafetensorsFile::floats(std::string_view name, std::span<const std::int64_t> shape) const {
    const SafetensorsTensor* tensor = checked(name, shape);
    std::vector<float> out(tensor ? tensor->elementCount : 0);
    readFloats(name, shape, out.data());
    return out;
}

bool SafetensorsFile::readFloats(std::string_view name, std::span<const std::int64_t> shape, float* out) const {
    if (recorded_) {
        recorded_->emplace_back(std::string(name), std::vector<std::int64_t>(shape.begin(), shape.end()));
        return false;
    }
    const SafetensorsTensor* tensor = checked(name, shape);
    const std::byte* p = tensor->data.data();
    const std::size_t count = tensor->elementCount;
    switch (tensor->dtype) {
        case TensorDType::f32:
            std::memcpy(out, p, count * 4);
            break;
        case TensorDType::f16:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t bits;
                std::memcpy(&bits, p + 2 * i, 2);
                out[i] = lm::halfToFloat(bits);
            }
            break;
        case TensorDType::bf16:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t bits;
                std::memcpy(&bits, p + 2 * i, 2);
                const std::uint32_t wide = std::uint32_t(bits) << 16;
                std::memcpy(&out[i], &wide, 4);
            }
            break;
        default:
            damaged(label_, "the tensor " + tensor->name + " has the type " + std::string(dtypeName(tensor->dtype)) +
                                " where floating-point numbers are needed");
    }
    if (map_) {
        // The converted copy is what the network keeps; dropping the file's pages now keeps a
        // model's peak memory near one copy of its weights. They are read again if asked for.
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto begin = (std::uintptr_t(p) + page - 1) / page * page;
        const auto end = (std::uintptr_t(p) + tensor->data.size()) / page * page;
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
    return true;
}

}  // namespace velmora::images
