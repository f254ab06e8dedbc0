#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::inference {

// The GGUF build this platform downloads for a catalog model: the hub repository and the file
// in it, the file's size, and the architecture its metadata names. The built-in catalog takes
// its file names, download addresses and sizes from these rows.
struct CatalogGGUFBuild {
    std::string_view catalogID;
    std::string_view repository;
    std::string_view fileName;
    std::uint64_t bytes;
    bool exactSize;  // false where only a rounded figure is known
    std::string_view architecture;
};

std::span<const CatalogGGUFBuild> catalogGGUFBuilds();
// nullptr for a model without a GGUF build.
const CatalogGGUFBuild* catalogGGUFBuild(std::string_view catalogID);

}  // namespace velmora::inference
