#include "inference/local_model_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "inference/catalog_gguf_builds.h"
#include "inference/local_image_model_descriptor.h"

namespace velmora::inference {
namespace {
using Support = LocalModelRuntimeSupport::Kind;
using Access = LocalModelDownloadAccess;

struct CatalogRow {
    const LocalModelDescriptor& (*member)();
    const char* id;
    const char* displayName;
    const char* fileName;
    const char* repository;
    bool downloadable;
    Access access;
    std::int64_t memoryGB;
    double storageGB;
    bool image;
    bool audio;
    Support support;
    std::optional<std::int64_t> window;
    const char* compactName;
    const char* ggufRepository;  // where the file is downloaded from, when not the source repository
};

double gib(std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(1ULL << 30); }

const std::string kVibeRepository = "litert-community-members/VibeThinker-3B-litert-lm";
const std::string kObliteratedRepository = "litert-community-members/gemma-4-E4B-it-OBLITERATED";

const std::vector<CatalogRow>& rows() {
    using D = LocalModelDescriptor;
    static const std::vector<CatalogRow> table{
        {D::qwen3_0_6B, "qwen3-0.6b", "Qwen3 0.6B", "Qwen3-0.6B-Q8_0.gguf", "litert-community/Qwen3-0.6B", true,
         Access::publicDirect, 4, gib(639'446'688), false, false, Support::experimentalOnIOS, std::nullopt, "Qwen3", "Qwen/Qwen3-0.6B-GGUF"},
        {D::lfm2_5WebGPU230M, "lfm2-5-230m-webgpu", "LFM2.5 230M WebGPU", "LFM2.5-230M-Q8_0.gguf",
         "spaces/webml-community/lfm2-webgpu-kernels", false, Access::publicDirect, 4, gib(247'000'000), false, false,
         Support::externalWebRuntime, std::nullopt, "LFM2 WebGPU", "LiquidAI/LFM2.5-230M-GGUF"},
        {D::qwen2_5_1_5B, "qwen2-5-1-5b-q8", "Qwen2.5 1.5B",
         "qwen2.5-1.5b-instruct-q8_0.gguf", "litert-community/Qwen2.5-1.5B-Instruct", true,
         Access::publicDirect, 6, gib(1'894'532'128), false, false, Support::experimentalOnIOS, std::nullopt, "Qwen2.5", "Qwen/Qwen2.5-1.5B-Instruct-GGUF"},
        {D::deepSeekR1DistillQwen1_5B, "deepseek-r1-distill-qwen-1-5b-q8", "DeepSeek-R1 Qwen 1.5B",
         "DeepSeek-R1-Distill-Qwen-1.5B-Q8_0.gguf",
         "litert-community/DeepSeek-R1-Distill-Qwen-1.5B", true, Access::publicDirect, 6, gib(1'890'000'000), false, false,
         Support::experimentalOnIOS, std::nullopt, "DeepSeek-R1", "unsloth/DeepSeek-R1-Distill-Qwen-1.5B-GGUF"},
        {D::gemma4E2B, "gemma-4-e2b", "Gemma 4 E2B", "gemma-4-E2B_q4_0-it.gguf",
         "litert-community/gemma-4-E2B-it-litert-lm", true, Access::publicDirect, 8, gib(3'349'514'112), true, true,
         Support::experimentalOnIOS, std::nullopt, "Gemma 4 E2B", "google/gemma-4-E2B-it-qat-q4_0-gguf"},
        {D::phi4Mini, "phi-4-mini-q8", "Phi-4 Mini", "Phi-4-mini-instruct-Q4_K_M.gguf",
         "litert-community/Phi-4-mini-instruct", true, Access::publicDirect, 8, gib(2'491'874'400), false, false,
         Support::experimentalOnIOS, std::nullopt, "Phi-4 Mini", "lmstudio-community/Phi-4-mini-instruct-GGUF"},
        {D::qwen3_4B, "qwen3-4b-mixed-int4", "Qwen3 4B", "Qwen3-4B-Q4_K_M.gguf", "litert-community/Qwen3-4B",
         true, Access::publicDirect, 8, gib(2'497'280'256), false, false, Support::experimentalOnIOS, std::nullopt, "Qwen3 4B", "Qwen/Qwen3-4B-GGUF"},
        {D::vibeThinker3B8K, "vibethinker-3b-q8-ekv8192", "VibeThinker 3B 8K",
         "VibeThinker-3B.Q4_K_M.gguf", kVibeRepository.c_str(), true, Access::publicDirect, 10, gib(1'930'000'000),
         false, false, Support::experimentalOnMac, std::nullopt, "VibeThinker 8K", "prithivMLmods/VibeThinker-3B-GGUF"},
        {D::codeGemma7B, "codegemma-7b-it-int4", "CodeGemma 7B", "codegemma-7b-it-Q4_K_M.gguf",
         "litert-community/codegemma-7b-it-int4-litertlm", true, Access::publicDirect, 12, gib(5'329'759'232), false, false,
         Support::experimentalOnMac, std::nullopt, "CodeGemma 7B", "bartowski/codegemma-7b-it-GGUF"},
        {D::gemma3nE2B, "gemma-3n-e2b", "Gemma 3n E2B", "gemma-3n-E2B-it-Q4_K_M.gguf",
         "google/gemma-3n-E2B-it-litert-lm", true, Access::gatedHuggingFace, 6, gib(3'026'881'888), true, true,
         Support::supportedOnIOS, std::nullopt, "Gemma 3n", "unsloth/gemma-3n-E2B-it-GGUF"},
        {D::gemma3nE4B, "gemma-3n-e4b", "Gemma 3n E4B", "gemma-3n-E4B-it-Q4_K_M.gguf",
         "google/gemma-3n-E4B-it-litert-lm", true, Access::gatedHuggingFace, 8, gib(4'539'054'208), true, true,
         Support::supportedOnIOS, std::nullopt, "Gemma 3n E4B", "unsloth/gemma-3n-E4B-it-GGUF"},
        {D::gemma31B, "gemma-3-1b", "Gemma 3 1B", "gemma-3-1b-it-Q8_0.gguf", "litert-community/Gemma3-1B-IT", true,
         Access::gatedHuggingFace, 4, gib(1'070'000'000), false, false, Support::supportedOnIOS, std::nullopt, "Gemma 3 1B", "ggml-org/gemma-3-1b-it-GGUF"},
        {D::gemma3270M, "gemma-3-270m", "Gemma 3 270M", "gemma-3-270m-it-Q8_0.gguf",
         "litert-community/gemma-3-270m-it", true, Access::gatedHuggingFace, 4, gib(292'000'000), false, false,
         Support::supportedOnIOS, std::nullopt, "Gemma 3 270M", "ggml-org/gemma-3-270m-it-GGUF"},
        {D::gemma4E4B, "gemma-4-e4b", "Gemma 4 E4B", "gemma-4-E4B_q4_0-it.gguf",
         "litert-community/gemma-4-E4B-it-litert-lm", true, Access::publicDirect, 12, gib(5'150'000'000), true, true,
         Support::unavailableOnIOS, std::nullopt, "Gemma 4 E4B", "google/gemma-4-E4B-it-qat-q4_0-gguf"},
        {D::gemma412B, "gemma-4-12b", "Gemma 4 12B", "gemma-4-12b-it-qat-q4_0.gguf",
         "litert-community/gemma-4-12B-it-litert-lm", true, Access::publicDirect, 16, gib(6'980'000'000), false, true,
         Support::experimentalOnMac, std::nullopt, "Gemma 4 12B", "google/gemma-4-12B-it-qat-q4_0-gguf"},
        {D::gemma426BA4B, "gemma-4-26b-a4b", "Gemma 4 26B A4B", "gemma-4-26B-A4B", "google/gemma-4-26B-A4B", false,
         Access::publicDirect, 64, 48.1, true, false, Support::externalDesktopRuntime, std::nullopt,
         "Gemma 4 26B A4B", nullptr},
        {D::gemma4E4BObliterated, "gemma-4-e4b-obliterated", "Gemma 4 E4B OBLITERATED",
         "gemma-4-E4B-it-OBLITERATED-Q4_K_M.gguf", kObliteratedRepository.c_str(), false, Access::publicDirect, 12, gib(5'000'000'000),
         true, true, Support::unavailableOnIOS, std::nullopt, "Gemma 4 OBLIT", "OBLITERATUS/gemma-4-E4B-it-OBLITERATED"},
    };
    return table;
}

TEST(LocalModelCatalog, HoldsTheSeventeenModelsInOrderWithTheirNeedsAndAddresses) {
    const auto& catalog = LocalModelDescriptor::catalog();
    ASSERT_EQ(catalog.size(), 17u);
    ASSERT_EQ(rows().size(), 17u);
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const CatalogRow& row = rows()[i];
        const LocalModelDescriptor& d = catalog[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(d, row.member());
        EXPECT_EQ(d.id, row.id);
        EXPECT_EQ(d.displayName, row.displayName);
        EXPECT_EQ(d.fileName, row.fileName);
        const std::string source = "https://huggingface.co/" + std::string(row.repository);
        EXPECT_EQ(d.sourceURL, source);
        if (row.downloadable) {
            const std::string download =
                row.ggufRepository ? "https://huggingface.co/" + std::string(row.ggufRepository) : source;
            EXPECT_EQ(d.downloadURL, download + "/resolve/main/" + row.fileName + "?download=true");
        } else {
            EXPECT_EQ(d.downloadURL, std::nullopt);
        }
        EXPECT_EQ(d.supportsDirectDownload(), row.downloadable) << "gated entries still download directly";
        EXPECT_EQ(d.downloadAccess, row.access);
        EXPECT_EQ(d.minimumMemoryGB, row.memoryGB);
        EXPECT_EQ(d.estimatedStorageGB, row.storageGB);
        EXPECT_EQ(d.supportsImage, row.image);
        EXPECT_EQ(d.supportsAudio, row.audio);
        EXPECT_EQ(d.runtimeSupport.kind(), row.support);
        EXPECT_EQ(d.runtimeSupport.reason().empty(), row.support == Support::supportedOnIOS);
        EXPECT_EQ(d.runtimeSupport.nextStep().empty(), row.support == Support::supportedOnIOS);
        EXPECT_FALSE(d.tagline.empty());
        EXPECT_FALSE(d.recommendation.empty());
        EXPECT_EQ(LocalModelDescriptor::encodedContextWindow(d.fileName), row.window);
        EXPECT_EQ(d.compactDisplayName(), row.compactName);
    }
    std::set<std::string> ids;
    for (const auto& d : catalog) ids.insert(d.id);
    EXPECT_EQ(ids.size(), 17u) << "ids are unique";
}

TEST(LocalModelCatalog, RecommendsGemma4E2BNotTheFirstEntry) {
    EXPECT_EQ(LocalModelDescriptor::recommended(), LocalModelDescriptor::catalog()[4]);
    EXPECT_EQ(LocalModelDescriptor::recommended().displayName, "Gemma 4 E2B");
    EXPECT_NE(LocalModelDescriptor::recommended(), LocalModelDescriptor::catalog()[0]);
}

TEST(LocalModelCatalog, KeepsTheTextsWordForWord) {
    const auto& qwen = LocalModelDescriptor::qwen3_0_6B();
    EXPECT_EQ(qwen.tagline, "Small, public, and no account needed. Experimental: check a reply before use.");
    EXPECT_EQ(qwen.runtimeSupport.reason(),
              "LiteRT-LM supports Qwen broadly and a public LiteRT-LM bundle exists, but Google does not list this one "
              "in the current public iPhone allowlist.");
    EXPECT_EQ(qwen.runtimeSupport.nextStep(),
              "Treat it as experimental on iPhone and keep Gemma 3n E2B around as the safety fallback.");
    const auto& e2b = LocalModelDescriptor::gemma4E2B();
    EXPECT_EQ(e2b.recommendation,
              "Best local vision path. In Rorevo Dovezuzoreriv, connect photos to someone and press Look locally; Tolva "
              "shows a draft for review before saving any context.");
    EXPECT_EQ(e2b.runtimeSupport.nextStep(),
              "Start on Safe on 16e or Balanced. Photo understanding is explicit, local, and review-before-save.");
    EXPECT_EQ(LocalModelDescriptor::gemma3270M().tagline,
              "Google's smallest general chat Gemma. About 304 MB, fast to test, and gated by the Gemma license.");
    EXPECT_EQ(LocalModelDescriptor::gemma3nE2B().recommendation,
              "Use this when you specifically want the official Gemma 3n path. For a no-account first run, download "
              "Qwen3 or Qwen2.5 instead.");
    const auto& obliterated = LocalModelDescriptor::gemma4E4BObliterated();
    EXPECT_EQ(obliterated.recommendation,
              "The Hugging Face repo you linked is a raw safetensors Transformers model, not a LiteRT .litertlm bundle. "
              "It belongs in the catalog, but it cannot download or boot here until someone publishes a LiteRT "
              "conversion.");
    EXPECT_EQ(obliterated.runtimeSupport.nextStep(),
              "Use the source link to track it, and switch to a LiteRT Gemma 4 build here until a .litertlm conversion "
              "exists.");
    EXPECT_EQ(LocalModelDescriptor::gemma426BA4B().tagline,
              "Google's 25.2B mixture-of-experts Gemma with 3.8B active parameters, 256K context, and text plus vision.");
}

TEST(LocalModelCatalog, ADiscoveredModelShowsItsDisplayNameEvenWhenItCopiesABuiltInName) {
    LocalModelDescriptor discovered = LocalModelDescriptor::gemma3nE2B();
    discovered.id = "discovered-gemma-3n";
    EXPECT_EQ(discovered.compactDisplayName(), "Gemma 3n E2B");
    EXPECT_EQ(LocalModelDescriptor::gemma3nE2B().compactDisplayName(), "Gemma 3n");
    EXPECT_EQ(LocalModelDescriptor::gemma3nE4B().compactDisplayName(), "Gemma 3n E4B");
}

TEST(LocalModelCatalog, ReadsTheContextWindowAFileNameEncodes) {
    const struct {
        const char* fileName;
        std::optional<std::int64_t> window;
    } cases[] = {
        {"Qwen2.5-1.5B-Instruct_multi-prefill-seq_q8_ekv4096.litertlm", 4096},
        {"vibethinker3b_q8_ekv8192_lora16.litertlm", 8192},
        {"gemma-4-E2B-it.litertlm", std::nullopt},
        {"model_EKV2048.litertlm", 2048},
        {"model_ekv.litertlm", std::nullopt},
        {"model_ekvx_ekv1024.litertlm", 1024},
        {"a_ekv512_b_ekv8192.litertlm", 512},
        {"a_ekv99999999999999999999999.litertlm", std::nullopt},
        {"", std::nullopt},
        {"ekv0", 0},
        {"\xe2\x84\xaa" "ekvx", std::nullopt},  // a Kelvin sign lower-cases to "k"
        {"e\xe2\x84\xaav4096", 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalModelDescriptor::encodedContextWindow(c.fileName), c.window) << c.fileName;
    }
}

TEST(LocalModelCatalog, LabelsTheInputCapFromTheWindow) {
    const struct {
        const char* fileName;
        const char* label;
    } cases[] = {
        {"plain.litertlm", "4k input cap"},
        {"m_ekv4096.litertlm", "4k input cap"},
        {"m_ekv8192.litertlm", "8k input cap"},
        {"m_ekv1500.litertlm", "1k input cap"},
        {"m_ekv1024.litertlm", "1k input cap"},
        {"m_ekv1023.litertlm", "1023 input cap"},
        {"m_ekv512.litertlm", "512 input cap"},
    };
    for (const auto& c : cases) {
        LocalModelDescriptor d = LocalModelDescriptor::qwen3_0_6B();
        d.fileName = c.fileName;
        EXPECT_EQ(d.runtimeContextLabel(), c.label) << c.fileName;
    }
}

// The GGUF builds' file names carry no window marker: the build table gives the catalog's windows.
TEST(LocalModelCatalog, CatalogModelsKeepTheirWindowsUnderTheirGGUFFileNames) {
    const std::pair<const LocalModelDescriptor&, std::optional<std::int64_t>> cases[] = {
        {LocalModelDescriptor::vibeThinker3B8K(), 8192}, {LocalModelDescriptor::qwen2_5_1_5B(), 4096},
        {LocalModelDescriptor::deepSeekR1DistillQwen1_5B(), 4096}, {LocalModelDescriptor::phi4Mini(), 4096},
        {LocalModelDescriptor::qwen3_0_6B(), std::nullopt}, {LocalModelDescriptor::gemma4E2B(), std::nullopt},
    };
    for (const auto& [descriptor, window] : cases) {
        EXPECT_EQ(descriptor.fileName.find("ekv"), std::string::npos) << descriptor.fileName;
        EXPECT_EQ(descriptor.contextWindow(), window) << descriptor.id;
    }
    EXPECT_EQ(LocalModelDescriptor::vibeThinker3B8K().runtimeContextLabel(), "8k input cap");
    // A discovered model is known by its file name alone, whatever its name says.
    LocalModelDescriptor discovered = LocalModelDescriptor::vibeThinker3B8K();
    discovered.id = "hub-vibethinker";
    EXPECT_EQ(discovered.contextWindow(), std::nullopt);
    discovered.fileName = "vibe_ekv2048.gguf";
    EXPECT_EQ(discovered.contextWindow(), 2048);
}

TEST(LocalModelCatalog, DescriptorsDifferingInOneTextAreNotEqualAndHashApart) {
    LocalModelDescriptor changed = LocalModelDescriptor::qwen3_0_6B();
    changed.tagline += " ";
    EXPECT_NE(changed, LocalModelDescriptor::qwen3_0_6B());
    LocalModelDescriptor noDownload = LocalModelDescriptor::qwen3_0_6B();
    noDownload.downloadURL.reset();
    EXPECT_NE(noDownload, LocalModelDescriptor::qwen3_0_6B());
    const LocalModelDescriptorHash hash;
    EXPECT_EQ(hash(LocalModelDescriptor::qwen3_0_6B()), hash(LocalModelDescriptor::catalog()[0]));
    EXPECT_NE(hash(changed), hash(LocalModelDescriptor::qwen3_0_6B()));
    EXPECT_NE(LocalModelRuntimeSupport::experimentalOnIOS("a", "b"), LocalModelRuntimeSupport::experimentalOnMac("a", "b"));
    EXPECT_NE(LocalModelRuntimeSupport::experimentalOnIOS("a", "b"), LocalModelRuntimeSupport::experimentalOnIOS("a", "c"));
}

TEST(LocalImageModelCatalog, HoldsTheThreePackagesWithTheirDefaults) {
    const auto& catalog = LocalImageModelDescriptor::catalog();
    ASSERT_EQ(catalog.size(), 3u);
    const struct {
        const char* id;
        const char* displayName;
        const char* repository;
        const char* folder;
        const char* speed;
        double downloadGB;
        double storageGB;
        float guidance;
    } rows[] = {
        {"coreml-sd-2-1-palettized", "SD 2.1 Core ML", "apple/coreml-stable-diffusion-2-1-base-palettized",
         "coreml-stable-diffusion-2-1-base-palettized_split_einsum_v2_compiled", "First", 1.1, 2.8, 7.0f},
        {"coreml-sd-2-palettized", "SD 2.0 Core ML", "apple/coreml-stable-diffusion-2-base-palettized",
         "coreml-stable-diffusion-2-base-palettized_split_einsum_v2_compiled", "Fallback", 1.1, 2.8, 7.0f},
        {"coreml-sd-1-5-palettized", "SD 1.5 Core ML", "apple/coreml-stable-diffusion-v1-5-palettized",
         "coreml-stable-diffusion-v1-5-palettized_split_einsum_v2_compiled", "Classic", 1.6, 3.4, 7.5f},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& d = catalog[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(d.id, rows[i].id);
        EXPECT_EQ(d.displayName, rows[i].displayName);
        EXPECT_EQ(d.packageFolderName, rows[i].folder);
        EXPECT_EQ(d.fileName, std::string(rows[i].folder) + ".zip");
        const std::string source = "https://huggingface.co/" + std::string(rows[i].repository);
        EXPECT_EQ(d.sourceURL, source);
        EXPECT_EQ(d.downloadURL, source + "/resolve/main/" + d.fileName + "?download=true");
        EXPECT_EQ(d.speedLabel, rows[i].speed);
        EXPECT_EQ(d.estimatedDownloadGB, rows[i].downloadGB);
        EXPECT_EQ(d.estimatedStorageGB, rows[i].storageGB);
        EXPECT_EQ(d.defaultStepCount, 24);
        EXPECT_EQ(d.defaultGuidanceScale, rows[i].guidance);
    }
    EXPECT_EQ(LocalImageModelDescriptor::recommended(), catalog[0]);
    EXPECT_EQ(LocalImageModelDescriptor::recommended().displayName, "SD 2.1 Core ML");
    EXPECT_EQ(LocalImageModelDescriptor::coreMLSD15().recommendation,
              "Use this if you want the classic SD 1.5 feel or broader prompt/style compatibility.");
}

}  // namespace
}  // namespace velmora::inference

namespace velmora::inference {
namespace {

TEST(CatalogGGUFBuilds, EveryDownloadableModelHasOneBuildAndEveryBuildACatalogModel) {
    std::set<std::string_view> seen;
    for (const auto& build : catalogGGUFBuilds()) {
        EXPECT_TRUE(seen.insert(build.catalogID).second) << build.catalogID;
        const auto& catalog = LocalModelDescriptor::catalog();
        EXPECT_TRUE(std::any_of(catalog.begin(), catalog.end(), [&](const auto& d) { return d.id == build.catalogID; }))
            << build.catalogID;
        EXPECT_TRUE(build.fileName.ends_with(".gguf")) << build.fileName;
        EXPECT_GT(build.bytes, 0u);
    }
    for (const auto& d : LocalModelDescriptor::catalog()) {
        if (d.supportsDirectDownload()) {
            EXPECT_NE(catalogGGUFBuild(d.id), nullptr) << d.id;
        }
    }
    EXPECT_EQ(catalogGGUFBuild("no-such-model"), nullptr);
}

TEST(CatalogGGUFBuilds, ProjectorsBelongToDownloadableImageModelsAndLandInTheirFolders) {
    for (const auto& projector : catalogProjectorFiles()) {
        SCOPED_TRACE(std::string(projector.catalogID));
        const auto& catalog = LocalModelDescriptor::catalog();
        const auto model = std::find_if(catalog.begin(), catalog.end(), [&](const auto& d) { return d.id == projector.catalogID; });
        ASSERT_NE(model, catalog.end());
        EXPECT_TRUE(model->supportsImage);
        EXPECT_TRUE(projector.fileName.starts_with("mmproj") && projector.fileName.ends_with(".gguf"));
        const auto download = projectorDownloadDescriptor(*model);
        ASSERT_TRUE(download);
        EXPECT_EQ(download->id, model->id);
        EXPECT_EQ(download->fileName, projector.fileName);
        EXPECT_EQ(download->downloadURL, "https://huggingface.co/" + std::string(projector.repository) + "/resolve/main/" +
                                             std::string(projector.fileName) + "?download=true");
    }
    EXPECT_NE(catalogProjectorFile("gemma-4-e2b"), nullptr) << "the recommended model reads photos";
    EXPECT_FALSE(projectorDownloadDescriptor(LocalModelDescriptor::qwen3_0_6B()));
}

}  // namespace
}  // namespace velmora::inference
