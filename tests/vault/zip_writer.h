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

// How non-ASCII names are marked: with the UTF-8 flag, as current tools write them, or as
// bare bytes without it, as older tools did.
enum class ZipNames { flaggedUTF8, unflagged };

// Writes a deflated ZIP with libarchive; names are stored exactly as given (UTF-8).
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
              ZipNames names = ZipNames::flaggedUTF8);

}  // namespace velmora::vault::test
