#include "inference/local_model_descriptor.h"

#include <charconv>
#include <functional>
#include <utility>

#include "inference/catalog_gguf_builds.h"
#include "text_folding.h"

namespace velmora::inference {

bool LocalModelRuntimeSupport::isRunnable() const noexcept {
    switch (kind_) {
        case Kind::supportedOnIOS:
        case Kind::experimentalOnIOS:
        case Kind::experimentalOnMac:
            return true;
        case Kind::externalWebRuntime:
        case Kind::externalDesktopRuntime:
        case Kind::unavailableOnIOS:
            return false;
    }
    return false;
}

std::string LocalModelDescriptor::compactDisplayName() const {
    static const std::pair<std::string_view, std::string_view> shortNames[] = {
        {"gemma-3n-e2b", "Gemma 3n"},
        {"gemma-3n-e4b", "Gemma 3n E4B"},
        {"gemma-3-1b", "Gemma 3 1B"},
        {"gemma-3-270m", "Gemma 3 270M"},
        {"qwen3-0.6b", "Qwen3"},
        {"lfm2-5-230m-webgpu", "LFM2 WebGPU"},
        {"qwen2-5-1-5b-q8", "Qwen2.5"},
        {"deepseek-r1-distill-qwen-1-5b-q8", "DeepSeek-R1"},
        {"qwen3-4b-mixed-int4", "Qwen3 4B"},
        {"vibethinker-3b-q8-ekv8192", "VibeThinker 8K"},
        {"phi-4-mini-q8", "Phi-4 Mini"},
        {"gemma-4-e2b", "Gemma 4 E2B"},
        {"gemma-4-e4b", "Gemma 4 E4B"},
        {"gemma-4-12b", "Gemma 4 12B"},
        {"gemma-4-26b-a4b", "Gemma 4 26B A4B"},
        {"codegemma-7b-it-int4", "CodeGemma 7B"},
        {"gemma-4-e4b-obliterated", "Gemma 4 OBLIT"},
    };
    for (const auto& [builtInID, shortName] : shortNames) {
        if (id == builtInID) return std::string(shortName);
    }
    return displayName;
}

std::optional<std::int64_t> LocalModelDescriptor::contextWindow() const {
    if (const CatalogGGUFBuild* build = catalogGGUFBuild(id); build && build->contextWindow > 0) return build->contextWindow;
    return encodedContextWindow(fileName);
}

std::string LocalModelDescriptor::runtimeContextLabel() const {
    const auto window = contextWindow();
    if (!window) return "4k input cap";
    if (*window >= 1024) return std::to_string(*window / 1024) + "k input cap";
    return std::to_string(*window) + " input cap";
}

std::optional<std::int64_t> LocalModelDescriptor::encodedContextWindow(std::string_view fileName) {
    const std::string lowered = lowercased(fileName);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = lowered.find("ekv"); at != std::string::npos; at = lowered.find("ekv", at + 1)) {
        std::size_t end = at + 3;
        while (end < lowered.size() && isDigit(lowered[end])) ++end;
        if (end == at + 3) continue;
        std::int64_t value = 0;
        const char* first = lowered.data() + at + 3;
        const char* last = lowered.data() + end;
        const auto [ptr, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || ptr != last) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t LocalModelDescriptorHash::operator()(const LocalModelDescriptor& d) const noexcept {
    const std::hash<std::string> text;
    std::size_t seed = 0;
    for (const std::string* field : {&d.id, &d.displayName, &d.fileName, &d.tagline, &d.recommendation, &d.sourceURL}) {
        combine(seed, text(*field));
    }
    combine(seed, d.downloadURL.has_value());
    if (d.downloadURL) combine(seed, text(*d.downloadURL));
    combine(seed, static_cast<std::size_t>(d.downloadAccess));
    combine(seed, std::hash<std::int64_t>{}(d.minimumMemoryGB));
    combine(seed, std::hash<double>{}(d.estimatedStorageGB));
    combine(seed, d.supportsImage);
    combine(seed, d.supportsAudio);
    combine(seed, static_cast<std::size_t>(d.runtimeSupport.kind()));
    combine(seed, text(d.runtimeSupport.reason()));
    combine(seed, text(d.runtimeSupport.nextStep()));
    return seed;
}

}  // namespace velmora::inference
