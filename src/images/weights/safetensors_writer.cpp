#include "images/safetensors_writer.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "lm/tensor_type.h"

namespace velmora::images {

std::size_t SafetensorsWriter::Entry::count() const {
    std::size_t n = 1;
    for (auto d : shape) n *= std::size_t(d);
    return n;
}

void SafetensorsWriter::add(std::string name, std::vector<std::int64_t> shape, std::span<const float> values) {
    entries_.push_back({std::move(name), std::move(shape), {values.begin(), values.end()}, {}});
}

void SafetensorsWriter::addGenerated(std::string name, std::vector<std::int64_t> shape, Fill fill) {
    entries_.push_back({std::move(name), std::move(shape), {}, std::move(fill)});
}

std::string SafetensorsWriter::header(bool halfPrecision) const {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    std::size_t offset = 0;
    for (const auto& entry : entries_) {
        const std::size_t size = entry.count() * (halfPrecision ? 2 : 4);
        header[entry.name] = {{"dtype", halfPrecision ? "F16" : "F32"},
                              {"shape", entry.shape},
                              {"data_offsets", {offset, offset + size}}};
        offset += size;
    }
    std::string text = header.dump();
    text.append((8 - text.size() % 8) % 8, ' ');
    std::string out(8, '\0');
    const std::uint64_t length = text.size();
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return out + text;
}

void SafetensorsWriter::writeData(std::ostream& out, const Entry& entry, bool halfPrecision) const {
    std::vector<float> generated;
    std::span<const float> values = entry.values;
    if (entry.fill) {
        generated.resize(entry.count());
        entry.fill(generated);
        values = generated;
    }
    if (halfPrecision) {
        std::vector<std::uint16_t> half(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) half[i] = lm::floatToHalf(values[i]);
        out.write(reinterpret_cast<const char*>(half.data()), std::streamsize(half.size() * 2));
    } else {
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
    }
}

std::string SafetensorsWriter::bytes(bool halfPrecision) const {
    std::ostringstream out;
    out << header(halfPrecision);
    for (const auto& entry : entries_) writeData(out, entry, halfPrecision);
    return out.str();
}

void SafetensorsWriter::write(const std::filesystem::path& path, bool halfPrecision) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << header(halfPrecision);
    for (const auto& entry : entries_) writeData(stream, entry, halfPrecision);
    if (!stream.flush())
        throw std::filesystem::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

}  // namespace velmora::images
