#include "inference/catalog_gguf_builds.h"

#include <array>
#include <string>

namespace velmora::inference {
namespace {

// Rounded sizes are given in decimal units, as the hub shows them.
constexpr std::uint64_t kMB = 1'000'000;
constexpr std::uint64_t kGB = 1'000'000'000;

constexpr std::array<CatalogGGUFBuild, 16> kBuilds{{
    {"qwen3-0.6b", "Qwen/Qwen3-0.6B-GGUF", "Qwen3-0.6B-Q8_0.gguf", 639'446'688, true, "qwen3"},
    {"qwen2-5-1-5b-q8", "Qwen/Qwen2.5-1.5B-Instruct-GGUF", "qwen2.5-1.5b-instruct-q8_0.gguf", 1'894'532'128, true,
     "qwen2", 4096},
    {"deepseek-r1-distill-qwen-1-5b-q8", "unsloth/DeepSeek-R1-Distill-Qwen-1.5B-GGUF",
     "DeepSeek-R1-Distill-Qwen-1.5B-Q8_0.gguf", 1890 * kMB, false, "qwen2", 4096},
    {"gemma-4-e2b", "google/gemma-4-E2B-it-qat-q4_0-gguf", "gemma-4-E2B_q4_0-it.gguf", 3'349'514'112, true, "gemma4"},
    {"phi-4-mini-q8", "lmstudio-community/Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf",
     2'491'874'400, true, "phi3", 4096},
    {"qwen3-4b-mixed-int4", "Qwen/Qwen3-4B-GGUF", "Qwen3-4B-Q4_K_M.gguf", 2'497'280'256, true, "qwen3"},
    {"vibethinker-3b-q8-ekv8192", "prithivMLmods/VibeThinker-3B-GGUF", "VibeThinker-3B.Q4_K_M.gguf", 1930 * kMB,
     false, "qwen2", 8192},
    {"codegemma-7b-it-int4", "bartowski/codegemma-7b-it-GGUF", "codegemma-7b-it-Q4_K_M.gguf", 5'329'759'232, true,
     "gemma"},
    {"gemma-3n-e2b", "unsloth/gemma-3n-E2B-it-GGUF", "gemma-3n-E2B-it-Q4_K_M.gguf", 3'026'881'888, true, "gemma3n"},
    {"gemma-3n-e4b", "unsloth/gemma-3n-E4B-it-GGUF", "gemma-3n-E4B-it-Q4_K_M.gguf", 4'539'054'208, true, "gemma3n"},
    {"gemma-3-1b", "ggml-org/gemma-3-1b-it-GGUF", "gemma-3-1b-it-Q8_0.gguf", 1070 * kMB, false, "gemma3"},
    {"gemma-3-270m", "ggml-org/gemma-3-270m-it-GGUF", "gemma-3-270m-it-Q8_0.gguf", 292 * kMB, false, "gemma3"},
    {"gemma-4-e4b", "google/gemma-4-E4B-it-qat-q4_0-gguf", "gemma-4-E4B_q4_0-it.gguf", 5150 * kMB, false, "gemma4"},
    {"gemma-4-12b", "google/gemma-4-12B-it-qat-q4_0-gguf", "gemma-4-12b-it-qat-q4_0.gguf", 6980 * kMB, false,
     "gemma4"},
    {"gemma-4-e4b-obliterated", "OBLITERATUS/gemma-4-E4B-it-OBLITERATED", "gemma-4-E4B-it-OBLITERATED-Q4_K_M.gguf",
     5 * kGB, false, "gemma4"},
    {"lfm2-5-230m-webgpu", "LiquidAI/LFM2.5-230M-GGUF", "LFM2.5-230M-Q8_0.gguf", 247 * kMB, false, "lfm2"},
}};

// The reference runtime's documentation points its image-capable Gemma 4 builds at these
// repositories; the projector does not depend on how the text model was quantised.
constexpr std::array<CatalogProjectorFile, 2> kProjectors{{
    {"gemma-4-e2b", "ggml-org/gemma-4-E2B-it-GGUF", "mmproj-gemma-4-E2B-it-f16.gguf", 990 * kMB, false},
    {"gemma-4-e4b", "ggml-org/gemma-4-E4B-it-GGUF", "mmproj-gemma-4-E4B-it-f16.gguf", 990 * kMB, false},
}};

}  // namespace

std::span<const CatalogGGUFBuild> catalogGGUFBuilds() { return kBuilds; }

const CatalogGGUFBuild* catalogGGUFBuild(std::string_view catalogID) {
    for (const auto& build : kBuilds) {
        if (build.catalogID == catalogID) return &build;
    }
    return nullptr;
}

std::span<const CatalogProjectorFile> catalogProjectorFiles() { return kProjectors; }

const CatalogProjectorFile* catalogProjectorFile(std::string_view catalogID) {
    for (const auto& projector : kProjectors) {
        if (projector.catalogID == catalogID) return &projector;
    }
    return nullptr;
}

std::optional<LocalModelDescriptor> projectorDownloadDescriptor(const LocalModelDescriptor& model) {
    const CatalogProjectorFile* projector = catalogProjectorFile(model.id);
    if (projector == nullptr || !model.downloadURL) return std::nullopt;
    LocalModelDescriptor download = model;
    download.fileName = std::string(projector->fileName);
    download.downloadURL = std::string(kModelHubBaseURL) + "/" + std::string(projector->repository) + "/resolve/main/" +
                           download.fileName + "?download=true";
    download.estimatedStorageGB = static_cast<double>(projector->bytes) / static_cast<double>(1ULL << 30);
    return download;
}

}  // namespace velmora::inference
