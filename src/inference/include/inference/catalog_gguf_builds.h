#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "inference/local_model_descriptor.h"

namespace velmora::inference {

// The GGUF build this platform downloads for a catalog model: the hub repository and the file
// in it, the file's size, the architecture its metadata names, and the context window the
// catalog gives the model. The built-in catalog takes its file names, download addresses and
// sizes from these rows.
struct CatalogGGUFBuild {
    std::string_view catalogID;
    std::string_view repository;
    std::string_view fileName;
    std::uint64_t bytes;
    bool exactSize;  // false where only a rounded figure is known
    std::string_view architecture;
    // Tokens; 0 where the catalog gives none. The catalog's own files carry their window in their
    // names ("_ekv8192"); the GGUF builds' names do not.
    std::int64_t contextWindow = 0;
};

std::span<const CatalogGGUFBuild> catalogGGUFBuilds();
// nullptr for a model without a GGUF build.
const CatalogGGUFBuild* catalogGGUFBuild(std::string_view catalogID);

// The vision projector ("mmproj" GGUF: image encoder and projection into the model's embeddings)
// an image-capable catalog model reads pictures with, and the hub repository publishing it. It
// is downloaded into the model's folder after the model.
struct CatalogProjectorFile {
    std::string_view catalogID;
    std::string_view repository;
    std::string_view fileName;
    std::uint64_t bytes;
    bool exactSize;
};

std::span<const CatalogProjectorFile> catalogProjectorFiles();
// nullptr for a model without a projector.
const CatalogProjectorFile* catalogProjectorFile(std::string_view catalogID);
// What the model download service fetches for a catalog model's projector: the model's own
// descriptor with the projector's file, address and size; absent for a model without one or
// that cannot be downloaded.
std::optional<LocalModelDescriptor> projectorDownloadDescriptor(const LocalModelDescriptor& model);

}  // namespace velmora::inference
