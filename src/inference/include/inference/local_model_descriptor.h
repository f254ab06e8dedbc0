#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::inference {

// Whether the model hub lets anyone download a model's file.
enum class LocalModelDownloadAccess { publicDirect, gatedHuggingFace };

// Whether and how the on-device runtime can run a model. Every kind but supportedOnIOS
// carries a reason and a next step, shown to the user when the model cannot run.
class LocalModelRuntimeSupport final {
public:
    enum class Kind {
        supportedOnIOS,
        experimentalOnIOS,
        experimentalOnMac,
        externalWebRuntime,
        externalDesktopRuntime,
        unavailableOnIOS,
    };

    static LocalModelRuntimeSupport supportedOnIOS() { return {Kind::supportedOnIOS, {}, {}}; }
    static LocalModelRuntimeSupport experimentalOnIOS(std::string reason, std::string nextStep) {
        return {Kind::experimentalOnIOS, std::move(reason), std::move(nextStep)};
    }
    static LocalModelRuntimeSupport experimentalOnMac(std::string reason, std::string nextStep) {
        return {Kind::experimentalOnMac, std::move(reason), std::move(nextStep)};
    }
    static LocalModelRuntimeSupport externalWebRuntime(std::string reason, std::string nextStep) {
        return {Kind::externalWebRuntime, std::move(reason), std::move(nextStep)};
    }
    static LocalModelRuntimeSupport externalDesktopRuntime(std::string reason, std::string nextStep) {
        return {Kind::externalDesktopRuntime, std::move(reason), std::move(nextStep)};
    }
    static LocalModelRuntimeSupport unavailableOnIOS(std::string reason, std::string nextStep) {
        return {Kind::unavailableOnIOS, std::move(reason), std::move(nextStep)};
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::string& nextStep() const noexcept { return nextStep_; }

    // True for the three kinds this application can run.
    bool isRunnable() const noexcept;
    bool isExperimental() const noexcept {
        return kind_ == Kind::experimentalOnIOS || kind_ == Kind::experimentalOnMac;
    }

    friend bool operator==(const LocalModelRuntimeSupport&, const LocalModelRuntimeSupport&) = default;

private:
    LocalModelRuntimeSupport(Kind kind, std::string reason, std::string nextStep)
        : kind_(kind), reason_(std::move(reason)), nextStep_(std::move(nextStep)) {}

    Kind kind_;
    std::string reason_;
    std::string nextStep_;
};

// One on-device language model: a built-in catalog entry or a model discovered on the hub.
// Addresses are absolute web address texts.
struct LocalModelDescriptor {
    std::string id;
    std::string displayName;
    std::string fileName;
    std::string tagline;
    std::string recommendation;
    std::string sourceURL;
    std::optional<std::string> downloadURL;
    LocalModelDownloadAccess downloadAccess = LocalModelDownloadAccess::publicDirect;
    std::int64_t minimumMemoryGB = 0;
    double estimatedStorageGB = 0;
    bool supportsImage = false;
    bool supportsAudio = false;
    LocalModelRuntimeSupport runtimeSupport = LocalModelRuntimeSupport::supportedOnIOS();

    friend bool operator==(const LocalModelDescriptor&, const LocalModelDescriptor&) = default;

    // The seventeen built-in models, in catalog order; built once on first use.
    static const std::vector<LocalModelDescriptor>& catalog();
    // The model the store falls back to when nothing is installed (gemma4E2B).
    static const LocalModelDescriptor& recommended();

    static const LocalModelDescriptor& qwen3_0_6B();
    static const LocalModelDescriptor& lfm2_5WebGPU230M();
    static const LocalModelDescriptor& qwen2_5_1_5B();
    static const LocalModelDescriptor& deepSeekR1DistillQwen1_5B();
    static const LocalModelDescriptor& gemma4E2B();
    static const LocalModelDescriptor& phi4Mini();
    static const LocalModelDescriptor& qwen3_4B();
    static const LocalModelDescriptor& vibeThinker3B8K();
    static const LocalModelDescriptor& codeGemma7B();
    static const LocalModelDescriptor& gemma3nE2B();
    static const LocalModelDescriptor& gemma3nE4B();
    static const LocalModelDescriptor& gemma31B();
    static const LocalModelDescriptor& gemma3270M();
    static const LocalModelDescriptor& gemma4E4B();
    static const LocalModelDescriptor& gemma412B();
    static const LocalModelDescriptor& gemma426BA4B();
    static const LocalModelDescriptor& gemma4E4BObliterated();

    // The short name used where space is short; built-in ids have fixed short names,
    // every other model shows its display name.
    std::string compactDisplayName() const;
    bool supportsDirectDownload() const noexcept { return downloadURL.has_value(); }
    // "4k input cap", "8k input cap", "512 input cap", from the context window.
    std::string runtimeContextLabel() const;

    // The context window a file name encodes as "ekv<digits>" (any letter case); the first
    // such marker wins; absent without one or when the number does not fit.
    static std::optional<std::int64_t> encodedContextWindow(std::string_view fileName);
    // The model's context window: a catalog model's from its build table (its GGUF file name has
    // no marker), any other model's from its file name.
    std::optional<std::int64_t> contextWindow() const;
};

// Hashing over all thirteen fields.
struct LocalModelDescriptorHash {
    std::size_t operator()(const LocalModelDescriptor& descriptor) const noexcept;
};

// Address of the public model hub that every built-in address starts with.
inline constexpr std::string_view kModelHubBaseURL = "https://huggingface.co";

}  // namespace velmora::inference
