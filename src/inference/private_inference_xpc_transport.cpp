#include "inference/private_inference_xpc_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "inference/channel/private_inference_channel.h"
#include "inference/private_inference_image_file.h"
#include "platform/crypto.h"
#include "private_inference_transport_core.h"
#include "platform/linux_wording.h"

namespace velmora::inference {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kHistoryWindow = 8;

UniqueFd openForReading(const fs::path& path) {
    UniqueFd handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!handle) throw fs::filesystem_error("model file", path, std::error_code(errno, std::generic_category()));
    return handle;
}

bool canRun(const LocalModelRuntimeSupport& support) {
    using Kind = LocalModelRuntimeSupport::Kind;
    return support.kind() == Kind::experimentalOnIOS || support.kind() == Kind::experimentalOnMac ||
           support.kind() == Kind::supportedOnIOS;
}

// The user's stored settings for the model, within what the model allows; nothing is written back.
void applyGenerationSettings(PrivateInferenceIPCRequest& request, const LocalModelDescriptor& descriptor,
                             const LocalRuntimeSettingsStore& store, const DeviceCapabilitySnapshot& snapshot) {
    const LocalRuntimeSettings settings = store.load(descriptor.id).value_or(LocalRuntimeSettings{}).clamped(descriptor, snapshot);
    request.backendPreference = std::string(rawValue(settings.backendPreference));
    request.contextWindowTokens = settings.contextWindowTokens;
    request.maxOutputTokens = settings.maxOutputTokens;
    request.cpuPrefillChunkSize = settings.cpuPrefillChunkSize;
    request.topK = settings.topK;
    request.topP = settings.topP;
    request.temperature = settings.temperature;
}

class StoreModels final : public PrivateInferenceModelSource {
public:
    explicit StoreModels(std::shared_ptr<const LocalModelStore> store) : store_(std::move(store)) {}
    LocalModelDescriptor activeDescriptor() const override { return store_->activeDescriptor(); }
    std::vector<LocalModelDescriptor> installedDescriptors() const override { return store_->installedDescriptors(); }
    std::optional<fs::path> installedModelURL(const LocalModelDescriptor& descriptor) const override {
        return store_->installedModelURL(descriptor);
    }
    std::optional<fs::path> installedProjectorURL(const LocalModelDescriptor& descriptor) const override {
        return store_->installedProjectorURL(descriptor);
    }

private:
    std::shared_ptr<const LocalModelStore> store_;
};

}  // namespace

PrivateInferenceXPCTransport::PrivateInferenceXPCTransport(std::shared_ptr<const LocalModelStore> modelStore,
                                                           std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                                                           PrivateInferenceTransportOptions options)
    : PrivateInferenceXPCTransport(std::make_shared<StoreModels>(std::move(modelStore)), std::move(runtimeSettingsStore),
                                   std::move(options)) {}

PrivateInferenceXPCTransport::PrivateInferenceXPCTransport(std::shared_ptr<const PrivateInferenceModelSource> modelStore,
                                                           std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                                                           PrivateInferenceTransportOptions options)
    : core_(std::make_shared<Core>(std::move(modelStore), std::move(runtimeSettingsStore), std::move(options))) {}

PrivateInferenceXPCTransport::~PrivateInferenceXPCTransport() { core_->abandonConnection(); }

LocalGemmaReply PrivateInferenceXPCTransport::send(const std::string& content, const std::optional<std::string>& conversationID,
                                                   const std::string& systemPrompt,
                                                   const std::optional<std::string>& extraContext,
                                                   const std::vector<PrivateInferenceHistoryEntry>& history,
                                                   std::stop_token stop) {
    return stream(content, conversationID, systemPrompt, extraContext, history, nullptr, std::move(stop));
}

LocalGemmaReply PrivateInferenceXPCTransport::stream(const std::string& content, const std::optional<std::string>& conversationID,
                                                     const std::string& systemPrompt,
                                                     const std::optional<std::string>& extraContext,
                                                     const std::vector<PrivateInferenceHistoryEntry>& history,
                                                     std::function<void(const std::string&)> onUpdate, std::stop_token stop) {
    const LocalModelDescriptor descriptor = core_->modelStore->activeDescriptor();
    if (!canRun(descriptor.runtimeSupport)) {
        throw LocalGemmaDriverError::unsupportedModel(descriptor.runtimeSupport.reason() + " " +
                                                      descriptor.runtimeSupport.nextStep());
    }
    const auto modelURL = core_->modelStore->installedModelURL(descriptor);
    if (!modelURL) throw LocalGemmaDriverError::modelNotInstalled(driver_messages::modelNotInstalled(descriptor.displayName));

    PrivateInferenceIPCRequest request;
    request.requestID = newRequestID();
    request.conversationID = conversationID;
    request.modelDisplayName = descriptor.displayName;
    request.content = content;
    request.systemPrompt = systemPrompt;
    request.extraContext = extraContext;
    request.historyJSON = historyJSON(history);
    applyGenerationSettings(request, descriptor, *core_->runtimeSettingsStore, core_->options.deviceSnapshot());
    request.usesVision = false;

    const UniqueFd model = openForReading(*modelURL);   // closed however the request ends
    const auto reply = core_->performRequest(request, model.get(), std::nullopt, std::move(onUpdate), std::move(stop));
    return {reply.text, reply.backendLabel, reply.warning};
}

LocalVisionReply PrivateInferenceXPCTransport::analyzeImage(const fs::path& image, const std::string& prompt,
                                                            const std::string& systemPrompt, std::stop_token stop) {
    std::optional<LocalModelDescriptor> descriptor;
    for (const auto& installed : core_->modelStore->installedDescriptors()) {
        if (installed.supportsImage && canRun(installed.runtimeSupport) && core_->modelStore->installedProjectorURL(installed)) {
            descriptor = installed;
            break;
        }
    }
    const auto visionMissing = [] {
        return LocalGemmaDriverError::modelNotInstalled(std::string(driver_messages::kVisionModelMissing));
    };
    if (!descriptor) throw visionMissing();
    const auto modelURL = core_->modelStore->installedModelURL(*descriptor);
    const auto projectorURL = core_->modelStore->installedProjectorURL(*descriptor);
    if (!modelURL || !projectorURL) throw visionMissing();
    // Checked on the open handle, so the file sent is the file checked.
    PrivateInferenceImageFile imageFile = openPrivateInferenceImage(image);

    PrivateInferenceIPCRequest request;
    request.requestID = newRequestID();
    request.modelDisplayName = descriptor->displayName;
    request.content = prompt;
    request.systemPrompt = systemPrompt;
    applyGenerationSettings(request, *descriptor, *core_->runtimeSettingsStore, core_->options.deviceSnapshot());
    request.usesVision = true;

    const UniqueFd model = openForReading(*modelURL);
    // The service opens no file by path: the projector travels as a third handle.
    const UniqueFd projector = openForReading(*projectorURL);
    const auto reply =
        core_->performRequest(request, model.get(), imageFile.handle.get(), nullptr, std::move(stop), projector.get());
    return {reply.text, reply.modelDisplayName, reply.backendLabel, reply.warning};
}

bool PrivateInferenceXPCTransport::preload(const std::string& systemPrompt, std::stop_token stop) {
    const LocalModelDescriptor descriptor = core_->modelStore->activeDescriptor();
    if (!canRun(descriptor.runtimeSupport)) return false;
    const auto modelURL = core_->modelStore->installedModelURL(descriptor);
    if (!modelURL) return false;

    // The request a turn on this model would send, without the turn: the engine kept for it serves only
    // a request of the same file and settings.
    PrivateInferenceIPCRequest request;
    request.requestID = newRequestID();
    request.modelDisplayName = descriptor.displayName;
    request.systemPrompt = systemPrompt;
    applyGenerationSettings(request, descriptor, *core_->runtimeSettingsStore, core_->options.deviceSnapshot());
    request.usesVision = false;

    const UniqueFd model = openForReading(*modelURL);
    return core_->performPreload(request, model.get(), std::move(stop));
}

void PrivateInferenceXPCTransport::abandonConnection() { core_->abandonConnection(); }

bool PrivateInferenceXPCTransport::runtimeAvailable() const {
    struct stat info {};
    const auto& executable = core_->options.serviceExecutable;
    return ::stat(executable.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(executable.c_str(), X_OK) == 0;
}

pid_t PrivateInferenceXPCTransport::servicePid() const { return core_->launcher->servicePid(); }

std::optional<std::string> PrivateInferenceXPCTransport::historyJSON(const std::vector<PrivateInferenceHistoryEntry>& history) {
    using Json = nlohmann::ordered_json;
    Json entries = Json::array();
    const std::size_t first = history.size() > kHistoryWindow ? history.size() - kHistoryWindow : 0;
    for (std::size_t i = first; i < history.size(); ++i) {
        const auto& entry = history[i];
        if (entry.role == PrivateInferenceHistoryEntry::Role::system) continue;
        Json item = Json::object();
        item["role"] = entry.role == PrivateInferenceHistoryEntry::Role::user ? "user" : "assistant";
        item["content"] = entry.text;
        entries.push_back(std::move(item));
    }
    if (entries.empty()) return std::nullopt;
    std::string text = entries.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kHistoryLimitBytes) return std::nullopt;
    return text;
}

std::string PrivateInferenceXPCTransport::encodedRequest(const PrivateInferenceIPCRequest& request) {
    std::string data = encodeRequest(request);
    if (data.size() > kChannelPayloadLimitBytes) {
        throw LocalGemmaDriverError::unsupportedModel(std::string(driver_messages::kContextTooLarge));
    }
    return data;
}

PrivateInferenceIPCReply PrivateInferenceXPCTransport::decodedReply(const std::optional<std::string>& data,
                                                                    const std::optional<PrivateInferenceError>& error) {
    if (error && error->domain() == runtimeErrorDomain() && error->code() == kContextWindowExceededCode) {
        // Retrying the same turn would fail the same way; the user is told what helps.
        throw LocalGemmaDriverError::unsupportedModel(std::string(driver_messages::kContextWindowExceeded));
    }
    if (error) throw LocalGemmaDriverError::runtimeUnavailable(platform::linuxWording(driver_messages::kUnavailable));
    if (!data || data->size() > kChannelPayloadLimitBytes) throw LocalGemmaDriverError::responseMissing();
    return decodeReply(*data);
}

std::string PrivateInferenceXPCTransport::newRequestID() {
    std::string bytes = platform::crypto::randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);   // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);   // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace velmora::inference
