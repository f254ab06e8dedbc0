#include "random_gguf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora::lm::bench {

namespace {

constexpr std::size_t kAlignment = 32;

// GGUF value type numbers.
constexpr std::uint32_t kUint32 = 4, kInt32 = 5, kFloat32 = 6, kBool = 7, kString = 8, kArray = 9;

class Random {
public:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }   // [0, 1)

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
};

void putBytes(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    out.insert(out.end(), bytes, bytes + n);
}
void putU32(std::vector<unsigned char>& out, std::uint32_t v) { putBytes(out, &v, 4); }
void putU64(std::vector<unsigned char>& out, std::uint64_t v) { putBytes(out, &v, 8); }
void putString(std::vector<unsigned char>& out, const std::string& s) {
    putU64(out, s.size());
    putBytes(out, s.data(), s.size());
}
void putHalf(unsigned char* p, float v) {
    const std::uint16_t bits = floatToHalf(v);
    std::memcpy(p, &bits, 2);
}

std::size_t padded(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

TensorTypeTraits traitsOf(TensorType type) { return *tensorTypeTraits(static_cast<std::uint32_t>(type)); }

std::size_t valueCount(const RandomTensor& t) {
    std::size_t values = 1;
    for (auto d : t.dims) values *= d;
    return values;
}

std::size_t tensorBytes(const RandomTensor& t) {
    const auto traits = traitsOf(t.type);
    return valueCount(t) / traits.blockValues * traits.blockBytes;
}

void fillBlocks(TensorType type, float scale, unsigned char* data, std::size_t blocks, Random& random) {
    const std::size_t blockBytes = traitsOf(type).blockBytes;
    const std::size_t bytes = blocks * blockBytes;
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t v = random.next();
        std::memcpy(data + i, &v, 8);
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        unsigned char* block = data + b * blockBytes;
        switch (type) {
            case TensorType::q8_0: putHalf(block, scale * (0.0002f + 0.0002f * random.uniform())); break;
            case TensorType::q4_0:
                // Codes 1..15 (values -7..7): uniform nibbles would average -0.5 and give every row the
                // same bias, so a random model would answer every prompt with one token.
                for (std::size_t i = 2; i < blockBytes; ++i) {
                    const std::uint64_t r = random.next();
                    block[i] = static_cast<unsigned char>((1 + (r >> 8) % 15) | (1 + (r >> 32) % 15) << 4);
                }
                putHalf(block, scale * (0.003f + 0.003f * random.uniform()));
                break;
            case TensorType::q4_K:
                putHalf(block, scale * (0.0002f + 0.0002f * random.uniform()));
                putHalf(block + 2, scale * 0.0002f * random.uniform());
                break;
            case TensorType::q6_K: putHalf(block + 208, scale * (0.00002f + 0.00002f * random.uniform())); break;
            case TensorType::f16: putHalf(block, scale * (0.04f * random.uniform() - 0.02f)); break;
            case TensorType::bf16: {
                const float v = scale * (0.04f * random.uniform() - 0.02f);
                std::uint32_t bits;
                std::memcpy(&bits, &v, 4);
                const auto high = static_cast<std::uint16_t>(bits >> 16);
                std::memcpy(block, &high, 2);
                break;
            }
            default: break;
        }
    }
}

void writeTensor(std::FILE* out, const RandomTensor& t, Random& random) {
    const std::size_t bytes = tensorBytes(t);
    if (t.type == TensorType::f32) {
        const std::vector<float> values = t.values.empty() ? std::vector<float>(valueCount(t), 1.0f) : t.values;
        std::fwrite(values.data(), sizeof(float), values.size(), out);
    } else {
        // In slices of whole blocks: the largest tensors are gigabytes.
        const std::size_t blockBytes = traitsOf(t.type).blockBytes;
        const std::size_t blocks = bytes / blockBytes;
        const std::size_t slice = (std::size_t{16} << 20) / blockBytes;
        std::vector<unsigned char> buffer(std::min(blocks, slice) * blockBytes);
        for (std::size_t b = 0; b < blocks; b += slice) {
            const std::size_t n = std::min(slice, blocks - b);
            fillBlocks(t.type, t.scale, buffer.data(), n, random);
            std::fwrite(buffer.data(), 1, n * blockBytes, out);
        }
    }
    const std::vector<unsigned char> padding(padded(bytes) - bytes, 0);
    std::fwrite(padding.data(), 1, padding.size(), out);
}

}  // namespace

void RandomGguf::key(const std::string& name, std::uint32_t type) {
    putString(metadata_, name);
    putU32(metadata_, type);
    ++keys_;
}

void RandomGguf::addUint32(const std::string& name, std::uint32_t value) {
    key(name, kUint32);
    putU32(metadata_, value);
}

void RandomGguf::addFloat32(const std::string& name, float value) {
    key(name, kFloat32);
    putBytes(metadata_, &value, 4);
}

void RandomGguf::addBool(const std::string& name, bool value) {
    key(name, kBool);
    metadata_.push_back(value ? 1 : 0);
}

void RandomGguf::addString(const std::string& name, const std::string& value) {
    key(name, kString);
    putString(metadata_, value);
}

void RandomGguf::addInt32Array(const std::string& name, const std::vector<std::int32_t>& values) {
    key(name, kArray);
    putU32(metadata_, kInt32);
    putU64(metadata_, values.size());
    putBytes(metadata_, values.data(), values.size() * 4);
}

void RandomGguf::addBoolArray(const std::string& name, const std::vector<bool>& values) {
    key(name, kArray);
    putU32(metadata_, kBool);
    putU64(metadata_, values.size());
    for (bool v : values) metadata_.push_back(v ? 1 : 0);
}

void RandomGguf::addFloat32Array(const std::string& name, const std::vector<float>& values) {
    key(name, kArray);
    putU32(metadata_, kFloat32);
    putU64(metadata_, values.size());
    putBytes(metadata_, values.data(), values.size() * 4);
}

void RandomGguf::addStringArray(const std::string& name, const std::vector<std::string>& values) {
    key(name, kArray);
    putU32(metadata_, kString);
    putU64(metadata_, values.size());
    for (const auto& v : values) putString(metadata_, v);
}

void RandomGguf::addTensor(RandomTensor tensor) {
    const auto traits = tensorTypeTraits(static_cast<std::uint32_t>(tensor.type));
    if (!traits || tensor.dims.empty() || tensor.dims[0] % traits->blockValues != 0 ||
        (!tensor.values.empty() && (tensor.type != TensorType::f32 || tensor.values.size() != valueCount(tensor)))) {
        std::fprintf(stderr, "tensor %s: type and shape do not fit\n", tensor.name.c_str());
        std::exit(1);
    }
    tensors_.push_back(std::move(tensor));
}

void RandomGguf::write(const std::filesystem::path& path) const {
    std::vector<unsigned char> header;
    putBytes(header, "GGUF", 4);
    putU32(header, 3);
    putU64(header, tensors_.size());
    putU64(header, keys_);
    header.insert(header.end(), metadata_.begin(), metadata_.end());
    std::uint64_t offset = 0;
    for (const auto& t : tensors_) {
        putString(header, t.name);
        putU32(header, static_cast<std::uint32_t>(t.dims.size()));
        for (auto d : t.dims) putU64(header, d);
        putU32(header, static_cast<std::uint32_t>(t.type));
        putU64(header, offset);
        offset += padded(tensorBytes(t));
    }
    header.resize(padded(header.size()), 0);

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(header.data(), 1, header.size(), out);
    Random random;
    for (const auto& t : tensors_) writeTensor(out, t, random);
    if (std::ferror(out) != 0 || std::fclose(out) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::printf("%s: %.2f GB\n", path.c_str(), static_cast<double>(std::filesystem::file_size(path)) / 1e9);
}

}  // namespace velmora::lm::bench
