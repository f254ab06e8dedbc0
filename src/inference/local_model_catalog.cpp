#include "inference/local_model_descriptor.h"

#include <string>

#include "inference/catalog_gguf_builds.h"

namespace velmora::inference {
namespace {

// The hub accounts that publish the two community conversions; the catalog does not
// carry their names, so they are kept here in one place.
constexpr std::string_view kCommunityPublisher = "litert-community-members";

LocalModelDescriptor make(std::string id, std::string displayName, std::string fileName, std::string tagline,
                          std::string recommendation, const std::string& repository, bool downloadable,
                          LocalModelDownloadAccess access, std::int64_t minimumMemoryGB, double estimatedStorageGB,
                          bool supportsImage, bool supportsAudio, LocalModelRuntimeSupport support) {
    std::string source = std::string(kModelHubBaseURL) + "/" + repository;
    std::optional<std::string> download;
    // The runtime reads GGUF: the file, its address and its size come from the model's GGUF build.
    if (const CatalogGGUFBuild* build = catalogGGUFBuild(id)) {
        fileName = std::string(build->fileName);
        estimatedStorageGB = static_cast<double>(build->bytes) / static_cast<double>(1ULL << 30);
        if (downloadable) {
            download = std::string(kModelHubBaseURL) + "/" + std::string(build->repository) + "/resolve/main/" +
                       fileName + "?download=true";
        }
    } else if (downloadable) {
        download = source + "/resolve/main/" + fileName + "?download=true";
    }
    return LocalModelDescriptor{std::move(id),
                                std::move(displayName),
                                std::move(fileName),
                                std::move(tagline),
                                std::move(recommendation),
                                std::move(source),
                                std::move(download),
                                access,
                                minimumMemoryGB,
                                estimatedStorageGB,
                                supportsImage,
                                supportsAudio,
                                std::move(support)};
}

}  // namespace

const LocalModelDescriptor& LocalModelDescriptor::qwen3_0_6B() {
    static const LocalModelDescriptor entry = make(
        "qwen3-0.6b", "Qwen3 0.6B", "Qwen3-0.6B.litertlm",
        "Small, public, and no account needed. Experimental: check a reply before use.",
        "A small download for testing. Verify instruction-following before relying on it for personal conversation.",
        "litert-community/Qwen3-0.6B", true, LocalModelDownloadAccess::publicDirect, 4, 0.6, false, false,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "LiteRT-LM supports Qwen broadly and a public LiteRT-LM bundle exists, but Google does not list this one in the current public iPhone allowlist.",
            "Treat it as experimental on iPhone and keep Gemma 3n E2B around as the safety fallback."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::lfm2_5WebGPU230M() {
    static const LocalModelDescriptor entry = make(
        "lfm2-5-230m-webgpu", "LFM2.5 230M WebGPU", "lfm2-5-230m-webgpu",
        "Tiny browser/WebGPU test from the linked Hugging Face Space. No account or token needed.",
        "Use this to sanity-check the fast 230M WebGPU path on iPhone Safari. It is not a native downloaded chat model in this app yet.",
        "spaces/webml-community/lfm2-webgpu-kernels", false, LocalModelDownloadAccess::publicDirect, 4, 0.25, false, false,
        LocalModelRuntimeSupport::externalWebRuntime(
            "The linked demo runs LFM2.5 230M through browser WebGPU kernels instead of a LiteRT-LM .litertlm bundle.",
            "Open the demo to test it on iPhone; it will become a normal local chat option only after a native iOS bundle or bridge exists."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::qwen2_5_1_5B() {
    static const LocalModelDescriptor entry = make(
        "qwen2-5-1-5b-q8", "Qwen2.5 1.5B", "Qwen2.5-1.5B-Instruct_multi-prefill-seq_q8_ekv4096.litertlm",
        "No-account step up when Qwen3 feels too tiny.",
        "Good second download: public, still manageable, and stronger for writing and general reasoning than Qwen3 0.6B.",
        "litert-community/Qwen2.5-1.5B-Instruct", true, LocalModelDownloadAccess::publicDirect, 6, 1.5, false, false,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "A public LiteRT-LM bundle exists for this Qwen2.5 checkpoint, but it is not part of Google's current public iPhone allowlist.",
            "Expect it to be usable, but keep your official Gemma option installed in case the runtime rejects it on-device."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::deepSeekR1DistillQwen1_5B() {
    static const LocalModelDescriptor entry = make(
        "deepseek-r1-distill-qwen-1-5b-q8", "DeepSeek-R1 Qwen 1.5B", "DeepSeek-R1-Distill-Qwen-1.5B_multi-prefill-seq_q8_ekv4096.litertlm",
        "Best small experimental reasoning-style option in this build.",
        "Worth trying when you want more deliberate step-by-step answers and do not mind a more experimental path.",
        "litert-community/DeepSeek-R1-Distill-Qwen-1.5B", true, LocalModelDownloadAccess::publicDirect, 6, 1.7, false, false,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "The LiteRT-LM artifact is public, but Google does not currently advertise this reasoning checkpoint as an iPhone-listed model.",
            "Use it as an experimental alternate model, not your only installed local fallback."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma4E2B() {
    static const LocalModelDescriptor entry = make(
        "gemma-4-e2b", "Gemma 4 E2B", "gemma-4-E2B-it.litertlm",
        "Private on-device vision for one chosen photo at a time, plus text and audio.",
        "Best local vision path. In Rorevo Dovezuzoreriv, connect photos to someone and press Look locally; Tolva shows a draft for review before saving any context.",
        "litert-community/gemma-4-E2B-it-litert-lm", true, LocalModelDownloadAccess::publicDirect, 8, 2.5, true, true,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "Google lists Gemma 4 E2B for LiteRT-LM across iOS and desktop; Velmora Local treats its Apple runtime path as experimental.",
            "Start on Safe on 16e or Balanced. Photo understanding is explicit, local, and review-before-save."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::phi4Mini() {
    static const LocalModelDescriptor entry = make(
        "phi-4-mini-q8", "Phi-4 Mini", "Phi-4-mini-instruct_multi-prefill-seq_q8_ekv4096.litertlm",
        "Sharper larger experimental text model, but heavier for a 16e.",
        "Try this if you want a bigger local text-only model and are okay with slower startup and tighter memory headroom.",
        "litert-community/Phi-4-mini-instruct", true, LocalModelDownloadAccess::publicDirect, 8, 3.6, false, false,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "LiteRT-LM supports the Phi family broadly and a public LiteRT-LM artifact exists, but this checkpoint is not in Google's current public iPhone allowlist.",
            "Use it as a stretch option on a 16e, not the default."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::qwen3_4B() {
    static const LocalModelDescriptor entry = make(
        "qwen3-4b-mixed-int4", "Qwen3 4B", "qwen3_4b_mixed_int4.litertlm",
        "Newer no-account Qwen3 step up, but heavier and still experimental on iPhone.",
        "Try this after Qwen3 0.6B or Qwen2.5 if you want stronger local reasoning and have enough storage. Start with Safe on 16e.",
        "litert-community/Qwen3-4B", true, LocalModelDownloadAccess::publicDirect, 8, 2.6, false, false,
        LocalModelRuntimeSupport::experimentalOnIOS(
            "The public LiteRT-LM mixed INT4 bundle is optimized for on-device text generation and has phone-class Android benchmarks, but this build has not validated it on the paired iPhone 16e yet.",
            "Use it as an advanced no-account option, keep a smaller installed fallback, and start with Safe on 16e."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::vibeThinker3B8K() {
    static const LocalModelDescriptor entry = make(
        "vibethinker-3b-q8-ekv8192", "VibeThinker 3B 8K", "vibethinker3b_q8_ekv8192_lora16.litertlm",
        "Mac-first 8K local reasoning test. Public download, no token, and more context than the 4K packs.",
        "Try this on a 16 GB Mac when Private Tolva needs more local memory in the prompt. Keep Gemma or a smaller Qwen installed as the fallback.",
        std::string(kCommunityPublisher) + "/VibeThinker-3B-litert-lm", true, LocalModelDownloadAccess::publicDirect, 10, 3.2, false, false,
        LocalModelRuntimeSupport::experimentalOnMac(
            "The public LiteRT-LM bundle advertises an 8192-token KV cache and ships as a .litertlm file, but this app has not treated it as an iPhone-safe starter model.",
            "Use it as an advanced Mac option for larger-context Private Tolva, then switch back to Gemma or Qwen if it fails to initialize."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::codeGemma7B() {
    static const LocalModelDescriptor entry = make(
        "codegemma-7b-it-int4", "CodeGemma 7B", "codegemma-7b-it-int4-litertlm.litertlm",
        "New public LiteRT packaging for Google's coding specialist. About 4.4 GB and Mac-only here.",
        "Use this for private coding and technical prompts, not as Tolva's everyday relationship model. Keep a general chat model installed beside it.",
        "litert-community/codegemma-7b-it-int4-litertlm", true, LocalModelDownloadAccess::publicDirect, 12, 4.4, false, false,
        LocalModelRuntimeSupport::experimentalOnMac(
            "This is a recent LiteRT conversion of Google's CodeGemma instruction model and has not completed Velmora Local's Mac compatibility pass.",
            "Use it as an optional coding specialist and switch back to Gemma or Qwen for normal Tolva chat."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma3nE2B() {
    static const LocalModelDescriptor entry = make(
        "gemma-3n-e2b", "Gemma 3n E2B", "gemma-3n-E2B-it-int4.litertlm",
        "Official Google Gemma for iPhone, but it needs Hugging Face login and model approval.",
        "Use this when you specifically want the official Gemma 3n path. For a no-account first run, download Qwen3 or Qwen2.5 instead.",
        "google/gemma-3n-E2B-it-litert-lm", true, LocalModelDownloadAccess::gatedHuggingFace, 6, 3.2, true, true,
        LocalModelRuntimeSupport::supportedOnIOS());
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma3nE4B() {
    static const LocalModelDescriptor entry = make(
        "gemma-3n-e4b", "Gemma 3n E4B", "gemma-3n-E4B-it-int4.litertlm",
        "Higher-capacity official Gemma, still behind Hugging Face approval.",
        "Use this only after the smaller no-account models are working and you are willing to do the Hugging Face login/token step.",
        "google/gemma-3n-E4B-it-litert-lm", true, LocalModelDownloadAccess::gatedHuggingFace, 8, 4.3, true, true,
        LocalModelRuntimeSupport::supportedOnIOS());
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma31B() {
    static const LocalModelDescriptor entry = make(
        "gemma-3-1b", "Gemma 3 1B", "gemma3-1b-it-int4.litertlm",
        "Tiny Gemma fallback, but the repo is still gated on Hugging Face.",
        "Light and useful once approved, but not the beginner path. Start with Qwen3 if you do not want a Hugging Face account.",
        "litert-community/Gemma3-1B-IT", true, LocalModelDownloadAccess::gatedHuggingFace, 4, 0.6, false, false,
        LocalModelRuntimeSupport::supportedOnIOS());
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma3270M() {
    static const LocalModelDescriptor entry = make(
        "gemma-3-270m", "Gemma 3 270M", "gemma3-270m-it-q8.litertlm",
        "Google's smallest general chat Gemma. About 304 MB, fast to test, and gated by the Gemma license.",
        "Use this as the lightweight official-Google fallback when you want very low memory pressure. It is much less capable than the larger Tolva models, but useful for quick private prompts and runtime checks.",
        "litert-community/gemma-3-270m-it", true, LocalModelDownloadAccess::gatedHuggingFace, 4, 0.3, false, false,
        LocalModelRuntimeSupport::supportedOnIOS());
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma4E4B() {
    static const LocalModelDescriptor entry = make(
        "gemma-4-e4b", "Gemma 4 E4B", "gemma-4-E4B-it.litertlm",
        "Larger Gemma 4 build, but also not currently listed by Google for iPhone runtime support.",
        "Keep this for future runtime support, not for current iPhone testing.",
        "litert-community/gemma-4-E4B-it-litert-lm", true, LocalModelDownloadAccess::publicDirect, 12, 3.5, true, true,
        LocalModelRuntimeSupport::unavailableOnIOS(
            "This build has not validated Gemma 4 E4B on the paired iPhone 16e, and it asks for more RAM than that phone has.",
            "Switch to one of the listed iPhone models if you want the local runtime to initialize."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma412B() {
    static const LocalModelDescriptor entry = make(
        "gemma-4-12b", "Gemma 4 12B", "gemma-4-12B-it.litertlm",
        "Google's new desktop-class Gemma 4. Public 6.1 GB LiteRT-LM download for roomy Apple silicon Macs.",
        "Try this only on a Mac with at least 16 GB RAM and plenty of free storage. The current bundle supports text and audio; Velmora Local keeps image input off until the LiteRT release adds it.",
        "litert-community/gemma-4-12B-it-litert-lm", true, LocalModelDownloadAccess::publicDirect, 16, 6.1, false, true,
        LocalModelRuntimeSupport::experimentalOnMac(
            "The LiteRT Community publishes this bundle for macOS and Linux, but Velmora Local has not completed a full Tolva quality and stability pass on it yet.",
            "Keep a smaller installed model as fallback and start with the Balanced preset."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma426BA4B() {
    static const LocalModelDescriptor entry = make(
        "gemma-4-26b-a4b", "Gemma 4 26B A4B", "gemma-4-26B-A4B",
        "Google's 25.2B mixture-of-experts Gemma with 3.8B active parameters, 256K context, and text plus vision.",
        "Track this for a high-memory Mac or PC runtime. This exact link is the 48.1 GB base model, so Tolva chat should eventually use Google's instruction-tuned sibling or a trusted quantized build instead.",
        "google/gemma-4-26B-A4B", false, LocalModelDownloadAccess::publicDirect, 64, 48.1, true, false,
        LocalModelRuntimeSupport::externalDesktopRuntime(
            "Google publishes this checkpoint as public Apache 2.0 Transformers safetensors, not as a LiteRT-LM bundle the current Apple app can install.",
            "Open the source to inspect it now; use the future PC runtime or a validated desktop conversion when Tolva can run it locally."));
    return entry;
}

const LocalModelDescriptor& LocalModelDescriptor::gemma4E4BObliterated() {
    static const LocalModelDescriptor entry = make(
        "gemma-4-e4b-obliterated", "Gemma 4 E4B OBLITERATED", "gemma-4-E4B-it-OBLITERATED.litertlm",
        "An uncensored Gemma 4 E4B variant, but the public repo is not packaged for this iPhone runtime yet.",
        "The Hugging Face repo you linked is a raw safetensors Transformers model, not a LiteRT .litertlm bundle. It belongs in the catalog, but it cannot download or boot here until someone publishes a LiteRT conversion.",
        std::string(kCommunityPublisher) + "/gemma-4-E4B-it-OBLITERATED", false, LocalModelDownloadAccess::publicDirect, 12, 15.9, true, true,
        LocalModelRuntimeSupport::unavailableOnIOS(
            "This checkpoint is currently published as a Hugging Face safetensors model rather than a LiteRT bundle, so the app cannot install or run it on iPhone yet.",
            "Use the source link to track it, and switch to a LiteRT Gemma 4 build here until a .litertlm conversion exists."));
    return entry;
}

const std::vector<LocalModelDescriptor>& LocalModelDescriptor::catalog() {
    static const std::vector<LocalModelDescriptor> entries{
        qwen3_0_6B(),  lfm2_5WebGPU230M(), qwen2_5_1_5B(), deepSeekR1DistillQwen1_5B(), gemma4E2B(),
        phi4Mini(),    qwen3_4B(),         vibeThinker3B8K(), codeGemma7B(),            gemma3nE2B(),
        gemma3nE4B(),  gemma31B(),         gemma3270M(),   gemma4E4B(),                 gemma412B(),
        gemma426BA4B(), gemma4E4BObliterated(),
    };
    return entries;
}

const LocalModelDescriptor& LocalModelDescriptor::recommended() { return gemma4E2B(); }

}  // namespace velmora::inference
