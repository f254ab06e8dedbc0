#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::vault::test {

struct ZipEntry {
    ZipEntry(std::string name, std::string data, std::string symlinkTarget = {})
        : name(std::move(name)), data(std::move(data)), symlinkTarget(std::move(symlinkTarget)) {}
    std::string name;
    std::string data;
    std::string symlinkTarget;  // non-empty makes a link entry
};

// Writes a deflated ZIP with libarchive; names are stored exactly as given.
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace velmora::vault::test
