#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace velmora::test {

// Bytes of a model file that tell their own position apart, behind the header a GGUF file
// starts with (version 3, no tensors, "general.architecture" = "llama"), so a download takes
// them for a model. At least the header's 59 bytes.
inline std::string modelFileBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    std::string header = "GGUF";
    const auto put = [&header](auto value) { header.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(std::uint32_t{3});
    put(std::uint64_t{0});
    put(std::uint64_t{1});
    const std::string key = "general.architecture", value = "llama";
    put(std::uint64_t{key.size()});
    header += key;
    put(std::uint32_t{8});
    put(std::uint64_t{value.size()});
    header += value;
    bytes.replace(0, std::min(header.size(), size), header, 0, std::min(header.size(), size));
    return bytes;
}

}  // namespace velmora::test
