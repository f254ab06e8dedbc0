// A message-service package from arbitrary ZIP bytes: a clean refusal or a source, under
// small read limits so a bomb is refused quickly.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "vault/local_export_import.h"

namespace {

std::filesystem::path packagePath() {
    static const std::filesystem::path path = [] {
        std::filesystem::path folder = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        folder /= "velmora-fuzz-package-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        return folder / "package.zip";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = packagePath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    velmora::vault::LocalExportReadLimits limits;
    limits.maxEntryBytes = 4 << 20;
    limits.maxTotalBytes = 16 << 20;
    limits.maxEntries = 10'000;
    try {
        velmora::vault::LocalDiscordPackageImporter::importPackage(path, {}, limits);
    } catch (const velmora::vault::LocalExportImportError&) {
    }
    return 0;
}
