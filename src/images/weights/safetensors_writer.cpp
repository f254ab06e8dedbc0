#include "images/safetensors_writer.h"

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "lm/tensor_type.h"

namespace velmora::images {

void SafetensorsWriter::add(std::string name, std::vector<std::int64_t> shape, std::span<const float> values) {
    entries_.push_back({std::move(name), std::move(shape), {values.begin(), values.end()}});
}

std::string SafetensorsWriter::bytes(bool halfPrecision) const {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    std::string data;
    for (const auto& entry : entries_) {
        const std::size_t begin = data.size();
        if (halfPrecision) {
            for (float v : entry.values) {
                const std::uint16_t bits = lm::floatToHalf(v);
                data.append(reinterpret_cast<const char*>(&bits), 2);
            }
        } else {
            data.append(reinterpret_cast<const char*>(entry.values.data()), entry.values.size() * 4);
        }
        header[entry.name] = {{"dtype", halfPrecision ? "F16" : "F32"},
                              {"shape", entry.shape},
                              {"data_offsets", {begin, data.size()}}};
    }
    std::string text = header.dump();
    text.append((8 - text.size() % 8) % 8, ' ');
    std::string out(8, '\0');
    std::uint64_t length = text.size();
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return out + text + data;
}

void SafetensorsWriter::write(const std::filesystem::path& path, bool halfPrecision) const {
    std::filesystem::create_directories(path.parent_path());
    const std::string content = bytes(halfPrecision);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!stream.flush())
        throw std::filesystem::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

}  // namespace velmora::images
