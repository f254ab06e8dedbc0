#include "support/gguf_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace velmora::lm::test {

namespace {

template <typename T>
void appendPod(std::vector<std::byte>& out, T value) {
    const auto* p = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

void appendU32(std::vector<std::byte>& out, std::uint32_t value) { appendPod(out, value); }
void appendU64(std::vector<std::byte>& out, std::uint64_t value) { appendPod(out, value); }

void appendString(std::vector<std::byte>& out, const std::string& text) {
    appendU64(out, text.size());
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    out.insert(out.end(), p, p + text.size());
}

std::vector<std::byte> floatBytes(const std::vector<float>& values) {
    std::vector<std::byte> out(values.size() * 4);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

GgufWriter& GgufWriter::addRaw(const std::string& key, GgufValueType type, const std::vector<std::byte>& encoded) {
    appendString(metadata_, key);
    appendU32(metadata_, static_cast<std::uint32_t>(type));
    metadata_.insert(metadata_.end(), encoded.begin(), encoded.end());
    ++metadataCount_;
    if (key == "general.alignment") alignmentWritten_ = true;
    return *this;
}

GgufWriter& GgufWriter::addUint32(const std::string& key, std::uint32_t value) {
    std::vector<std::byte> e;
    appendPod(e, value);
    if (key == "general.alignment") alignment_ = value;
    return addRaw(key, GgufValueType::uint32, e);
}
GgufWriter& GgufWriter::addInt32(const std::string& key, std::int32_t value) {
    std::vector<std::byte> e;
    appendPod(e, value);
    return addRaw(key, GgufValueType::int32, e);
}
GgufWriter& GgufWriter::addUint64(const std::string& key, std::uint64_t value) {
    std::vector<std::byte> e;
    appendPod(e, value);
    return addRaw(key, GgufValueType::uint64, e);
}
GgufWriter& GgufWriter::addFloat32(const std::string& key, float value) {
    std::vector<std::byte> e;
    appendPod(e, value);
    return addRaw(key, GgufValueType::float32, e);
}
GgufWriter& GgufWriter::addFloat64(const std::string& key, double value) {
    std::vector<std::byte> e;
    appendPod(e, value);
    return addRaw(key, GgufValueType::float64, e);
}
GgufWriter& GgufWriter::addBool(const std::string& key, bool value) {
    return addRaw(key, GgufValueType::boolean, {std::byte{value ? std::uint8_t{1} : std::uint8_t{0}}});
}
GgufWriter& GgufWriter::addString(const std::string& key, const std::string& value) {
    std::vector<std::byte> e;
    appendString(e, value);
    return addRaw(key, GgufValueType::string, e);
}
GgufWriter& GgufWriter::addStringArray(const std::string& key, const std::vector<std::string>& values) {
    std::vector<std::byte> e;
    appendU32(e, static_cast<std::uint32_t>(GgufValueType::string));
    appendU64(e, values.size());
    for (const auto& v : values) appendString(e, v);
    return addRaw(key, GgufValueType::array, e);
}
GgufWriter& GgufWriter::addFloat32Array(const std::string& key, const std::vector<float>& values) {
    std::vector<std::byte> e;
    appendU32(e, static_cast<std::uint32_t>(GgufValueType::float32));
    appendU64(e, values.size());
    for (float v : values) appendPod(e, v);
    return addRaw(key, GgufValueType::array, e);
}
GgufWriter& GgufWriter::addInt32Array(const std::string& key, const std::vector<std::int32_t>& values) {
    std::vector<std::byte> e;
    appendU32(e, static_cast<std::uint32_t>(GgufValueType::int32));
    appendU64(e, values.size());
    for (auto v : values) appendPod(e, v);
    return addRaw(key, GgufValueType::array, e);
}

GgufWriter& GgufWriter::addBoolArray(const std::string& key, const std::vector<bool>& values) {
    std::vector<std::byte> e;
    appendU32(e, static_cast<std::uint32_t>(GgufValueType::boolean));
    appendU64(e, values.size());
    for (bool v : values) e.push_back(std::byte{v ? std::uint8_t{1} : std::uint8_t{0}});
    return addRaw(key, GgufValueType::array, e);
}

GgufWriter& GgufWriter::addTensor(const std::string& name, std::vector<std::uint64_t> dims, std::uint32_t type,
                                  std::vector<std::byte> data) {
    tensors_.push_back({name, std::move(dims), type, std::move(data), std::nullopt});
    return *this;
}

GgufWriter& GgufWriter::addF32(const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& values) {
    return addTensor(name, std::move(dims), static_cast<std::uint32_t>(TensorType::f32), floatBytes(values));
}

std::vector<std::byte> GgufWriter::bytes() const {
    std::vector<std::byte> out;
    const char magic[] = {'G', 'G', 'U', 'F'};
    for (char c : magic) out.push_back(static_cast<std::byte>(c));
    appendU32(out, version_);
    appendU64(out, tensors_.size());
    appendU64(out, metadataCount_);
    out.insert(out.end(), metadata_.begin(), metadata_.end());
    std::uint64_t offset = 0;
    std::vector<std::uint64_t> offsets;
    for (const auto& t : tensors_) {
        appendString(out, t.name);
        appendU32(out, static_cast<std::uint32_t>(t.dims.size()));
        for (auto d : t.dims) appendU64(out, d);
        appendU32(out, t.type);
        const std::uint64_t at = t.sharedWith ? offsets[*t.sharedWith] : offset;
        appendU64(out, at);
        offsets.push_back(at);
        if (!t.sharedWith) offset += (t.data.size() + alignment_ - 1) / alignment_ * alignment_;
    }
    const std::size_t dataStart = (out.size() + alignment_ - 1) / alignment_ * alignment_;
    out.resize(dataStart + offset);
    for (std::size_t i = 0; i < tensors_.size(); ++i) {
        if (tensors_[i].data.empty()) continue;   // shared tensors bring no data of their own
        std::memcpy(out.data() + dataStart + offsets[i], tensors_[i].data.data(), tensors_[i].data.size());
    }
    return out;
}

GgufWriter& GgufWriter::addSharedTensor(const std::string& name, std::vector<std::uint64_t> dims, std::uint32_t type,
                                        const std::string& sharedWith) {
    for (std::size_t i = 0; i < tensors_.size(); ++i) {
        if (tensors_[i].name == sharedWith) {
            tensors_.push_back({name, std::move(dims), type, {}, i});
            return *this;
        }
    }
    throw std::invalid_argument("no tensor " + sharedWith + " to share");
}

void GgufWriter::write(const std::filesystem::path& path) const {
    const auto data = bytes();
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velmora::lm::test
