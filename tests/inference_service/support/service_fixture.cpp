#include "service_fixture.h"

#include <fcntl.h>

#include <algorithm>
#include <fstream>

#include "inference/channel/frame_socket.h"
#include "inference_service/private_inference_service.h"
#include "scripted_bridge.h"

namespace velmora::inference_service::test {
using namespace velmora::inference;
namespace fs = std::filesystem;
constexpr auto kWait = std::chrono::seconds(10);

PrivateInferenceIPCRequest sampleRequest(const std::string& content) {
    PrivateInferenceIPCRequest r;
    r.requestID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    r.modelDisplayName = "Test Model";
    r.content = content;
    r.systemPrompt = "You are Tolva.";
    r.backendPreference = "automatic";
    r.contextWindowTokens = 3072;
    r.maxOutputTokens = 768;
    r.cpuPrefillChunkSize = 256;
    r.topK = 64;
    r.topP = 0.95;
    r.temperature = 0.7;
    return r;
}

void UpdateLog::add(const std::string& requestID, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        updates_.emplace_back(requestID, text);
    }
    changed_.notify_all();
}

std::vector<std::string> UpdateLog::texts(const std::string& requestID) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& [id, text] : updates_) {
        if (id == requestID) texts.push_back(text);
    }
    return texts;
}

bool UpdateLog::waitFor(const std::string& requestID, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::any_of(updates_.begin(), updates_.end(), [&](const auto& u) { return u.first == requestID; });
    });
}

Client::Client(UniqueFd socket) {
    auto receiver = std::make_shared<PrivateInferenceProgressReceiver>([](std::function<void()> work) { work(); });
    connection = PrivateInferenceServiceConnection::activate(std::move(socket), receiver, nullptr);
    receiver_ = receiver;
}

Client::~Client() { connection->invalidate(); }

std::future<DataAnswer> Client::generateLater(const std::string& data, int modelFile) {
    auto promise = std::make_shared<std::promise<DataAnswer>>();
    auto future = promise->get_future();
    try {
        const auto id = decodeRequest(data).requestID;
        receiver_->registerHandler(id, [this, id](const std::string& text) { updates.add(id, text); });
    } catch (const std::exception&) {
    }
    connection->generate(
        data, modelFile,
        [promise](std::optional<std::string> d, std::optional<PrivateInferenceError> e) { promise->set_value({d, e, false}); },
        [promise] { promise->set_value({std::nullopt, std::nullopt, true}); });
    return future;
}

DataAnswer Client::generate(const std::string& data, int modelFile) {
    auto future = generateLater(data, modelFile);
    if (future.wait_for(kWait) != std::future_status::ready) return {std::nullopt, std::nullopt, true};
    return future.get();
}

DataAnswer Client::analyzeImage(const std::string& data, int modelFile, int imageFile, int projectorFile) {
    auto promise = std::make_shared<std::promise<DataAnswer>>();
    auto future = promise->get_future();
    connection->analyzeImage(
        data, modelFile, imageFile,
        [promise](std::optional<std::string> d, std::optional<PrivateInferenceError> e) { promise->set_value({d, e, false}); },
        [promise] { promise->set_value({std::nullopt, std::nullopt, true}); }, projectorFile);
    if (future.wait_for(kWait) != std::future_status::ready) return {std::nullopt, std::nullopt, true};
    return future.get();
}

std::future<PreloadAnswer> Client::preloadLater(const std::string& data, int modelFile) {
    auto promise = std::make_shared<std::promise<PreloadAnswer>>();
    auto future = promise->get_future();
    connection->preload(
        data, modelFile,
        [promise](std::optional<bool> loaded, std::optional<PrivateInferenceError> e) { promise->set_value({loaded, e, false}); },
        [promise] { promise->set_value({std::nullopt, std::nullopt, true}); });
    return future;
}

void Client::cancel(const std::string& requestID) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    connection->cancel(requestID, [done] { done->set_value(); }, [done] { done->set_value(); });
    future.wait_for(kWait);
}

void Client::reset() {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    connection->reset([done] { done->set_value(); }, [done] { done->set_value(); });
    future.wait_for(kWait);
}

bool Client::runtimeStatus() {
    auto done = std::make_shared<std::promise<bool>>();
    auto future = done->get_future();
    connection->runtimeStatus([done](bool value) { done->set_value(value); }, [done] { done->set_value(false); });
    return future.wait_for(kWait) == std::future_status::ready && future.get();
}

InProcessService::InProcessService() : workFolder(dir / "PrivateInference"), modelFile(dir / "model.gguf") {
    fs::create_directories(workFolder);
    std::ofstream(modelFile) << "GGUF-test-model";
    ScriptedBridge::forgetMade();
}

InProcessService::~InProcessService() { ScriptedBridge::forgetMade(); }

std::unique_ptr<Client> InProcessService::connect() { return std::make_unique<Client>(connectRaw()); }

UniqueFd InProcessService::connectRaw() {
    auto [serviceEnd, clientEnd] = seqpacketPair();
    PrivateInferenceService::serve(std::move(serviceEnd), {ScriptedBridge::factory(), [folder = workFolder] { return folder; }});
    return std::move(clientEnd);
}

std::vector<std::string> InProcessService::workFolderEntries() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(workFolder)) entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

UniqueFd InProcessService::openModel() const { return UniqueFd(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC)); }

}  // namespace velmora::inference_service::test
