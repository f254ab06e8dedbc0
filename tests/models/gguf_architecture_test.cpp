#include "models/gguf_architecture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gguf_bytes.h"

namespace velmora::models {
namespace {

TEST(GGUFArchitecture, ReadsTheArchitectureFromTheLeadingBytesOnly) {
    using testing::GGUFHeader;
    const std::string llama = GGUFHeader().text("general.name", "Tiny").number("general.alignment", 32)
                                  .array("tokenizer.ggml.scores", 3).text("general.architecture", "llama").bytes();
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> architecture;
    } cases[] = {
        {"whole header", llama, "llama"},
        {"with the rest of the file after it", llama + std::string(1000, '\x7f'), "llama"},
        {"cut off before the key", llama.substr(0, llama.size() - 3), std::nullopt},
        {"not GGUF", "PK\x03\x04" + llama.substr(4), std::nullopt},
        {"empty", "", std::nullopt},
        {"a length running past the end", GGUFHeader().text("general.architecture", "qwen3").bytes().substr(0, 30),
         std::nullopt},
        {"the key with a number", GGUFHeader().number("general.architecture", 7).bytes(), std::nullopt},
        {"version 2", GGUFHeader(2).text("general.architecture", "gemma3").bytes(), "gemma3"},
        {"unknown version", GGUFHeader(9).text("general.architecture", "gemma3").bytes(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ggufArchitecture(c.bytes), c.architecture) << c.name;
}

TEST(GGUFArchitecture, KnowsWhichArchitecturesTheRuntimeRuns) {
    for (const char* runs : {"llama", "qwen2", "qwen3", "gemma", "gemma2", "gemma3", "gemma3n", "gemma4", "phi3", "lfm2"}) {
        EXPECT_TRUE(runtimeRunsArchitecture(runs)) << runs;
    }
    for (const char* not_ : {"mamba", "bert", "LLAMA", "", "clip"}) EXPECT_FALSE(runtimeRunsArchitecture(not_)) << not_;
}

}  // namespace
}  // namespace velmora::models

#include <fstream>

#include "inference/local_model_descriptor.h"
#include "models/model_architecture.h"
#include "test_support/temp_folder.h"

namespace velmora::models {
namespace {

TEST(ModelArchitecture, ComesFromTheInstalledFileElseTheCatalogBuild) {
    using D = inference::LocalModelDescriptor;
    test::TempFolder folder;
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return std::optional(folder / name);
    };
    const auto qwenFile = write("q.gguf", testing::GGUFHeader().text("general.architecture", "qwen3").bytes());
    const auto bundle = write("b.litertlm", "PK not gguf");
    const auto mambaFile = write("m.gguf", testing::GGUFHeader().text("general.architecture", "mamba").bytes());
    D custom = D::qwen3_0_6B();
    custom.id = "discovered-x";
    const struct {
        const char* name;
        D descriptor;
        std::optional<std::filesystem::path> file;
        std::optional<std::string> architecture;
        bool runs;
    } cases[] = {
        {"catalog, not installed", D::qwen3_0_6B(), std::nullopt, "qwen3", true},
        {"gemma 4", D::gemma4E2B(), std::nullopt, "gemma4", true},
        {"gemma 3n", D::gemma3nE2B(), std::nullopt, "gemma3n", true},
        {"installed file decides", D::gemma4E2B(), qwenFile, "qwen3", true},
        {"installed file the runtime lacks", D::gemma4E2B(), mambaFile, "mamba", false},
        {"unreadable file falls back to the catalog", D::gemma4E2B(), bundle, "gemma4", true},
        {"unknown model", custom, std::nullopt, std::nullopt, true},
        {"missing file", custom, folder / "gone.gguf", std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modelArchitecture(c.descriptor, c.file), c.architecture) << c.name;
        EXPECT_EQ(runtimeRunsModel(c.descriptor, c.file), c.runs) << c.name;
    }
}

}  // namespace
}  // namespace velmora::models
