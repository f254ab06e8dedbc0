#include "inference/local_model_status.h"
#include "platform/linux_wording.h"

namespace velmora::inference {
LocalModelStatus LocalModelStatus::of(const LocalModelDescriptor& descriptor,
                                      std::optional<std::filesystem::path> file, bool runtimeAvailable) {
    if (!descriptor.runtimeSupport.isRunnable()) return unsupported(descriptor, std::move(file));
    if (!file) return notInstalled(descriptor);
    if (runtimeAvailable) return ready(descriptor, std::move(*file));
    return installedButRuntimeUnavailable(descriptor, std::move(*file));
}

bool LocalModelStatus::isInstalled() const noexcept {
    switch (kind_) {
        case Kind::notInstalled:
            return false;
        case Kind::unsupported:
            return file_.has_value();
        case Kind::installedButRuntimeUnavailable:
        case Kind::ready:
            return true;
    }
    return false;
}

std::string LocalModelStatus::title() const {
    const std::string& name = descriptor_.displayName;
    using Support = LocalModelRuntimeSupport::Kind;
    switch (kind_) {
        case Kind::notInstalled:
            return name + " not installed";
        case Kind::unsupported:
            if (descriptor_.runtimeSupport.kind() == Support::externalWebRuntime) return name + " opens in browser";
            if (file_) return platform::linuxWording("{} installed, but not available on this Mac", {name});
            return platform::linuxWording("{} not available on this Mac", {name});
        case Kind::installedButRuntimeUnavailable:
            return name + " installed";
        case Kind::ready:
            if (descriptor_.runtimeSupport.isExperimental()) return name + " installed (experimental)";
            return name + " installed";
    }
    return name;
}

std::string LocalModelStatus::detail() const {
    const std::string& name = descriptor_.displayName;
    const auto& support = descriptor_.runtimeSupport;
    switch (kind_) {
        case Kind::notInstalled:
            if (descriptor_.downloadAccess == LocalModelDownloadAccess::gatedHuggingFace) {
                return name + " is gated by Hugging Face. Use a no-account model first unless you already have approved access.";
            }
            return "Download " + name + " in-app to make it available for local replies.";
        case Kind::unsupported: {
            const std::string why = support.reason() + " " + support.nextStep();
            if (file_) return file_->filename().string() + " is already stored locally, but " + why;
            return why;
        }
        case Kind::installedButRuntimeUnavailable:
            return platform::linuxWording("{} is stored locally. The model asset is ready, but the linked "
                                          "`LiteRTLMC.xcframework` runtime is still missing from this build.",
                                          {descriptor_.fileName});
        case Kind::ready:
            if (support.isExperimental()) {
                return platform::linuxWording("The local model is installed and the native runtime bridge is "
                                              "available. This model is still experimental on this Mac.");
            }
            return "The local model is installed and the native runtime bridge is available.";
    }
    return {};
}

}  // namespace velmora::inference
