#include "private_inference_transport_core.h"

#include <condition_variable>
#include <semaphore>

#include "inference/channel/text_trimming.h"
#include "inference/inference_service_executable.h"
#include "platform/linux_wording.h"

namespace velmora::inference {
using Core = PrivateInferenceXPCTransport::Core;
namespace fs = std::filesystem;

namespace {

std::exception_ptr unavailable() {
    return std::make_exception_ptr(LocalGemmaDriverError::runtimeUnavailable(platform::linuxWording(driver_messages::kUnavailable)));
}

bool isFailure(const Core::Lifecycle::Outcome& outcome) { return std::holds_alternative<std::exception_ptr>(outcome); }

// The service took the request and never answered within the deadline: it hangs.
bool missedDeadline(const Core::Lifecycle::Outcome& outcome) {
    const auto* failure = std::get_if<std::exception_ptr>(&outcome);
    if (!failure || !*failure) return false;
    try {
        std::rethrow_exception(*failure);
    } catch (const LocalGemmaDriverError& error) {
        return error.kind() == LocalGemmaDriverError::Kind::requestTimedOut;
    } catch (...) {
        return false;
    }
}

}  // namespace

Core::Core(std::shared_ptr<const PrivateInferenceModelSource> models, std::shared_ptr<const LocalRuntimeSettingsStore> settings,
           PrivateInferenceTransportOptions transportOptions)
    : modelStore(std::move(models)), runtimeSettingsStore(std::move(settings)), options(std::move(transportOptions)) {
    if (options.serviceExecutable.empty()) {
        // Where the program belongs even when it is missing: starting it then fails as unavailable.
        options.serviceExecutable = privateInferenceServiceExecutable().value_or(
            applicationExecutableFolder().value_or(fs::path()) / kInferenceServiceProgramName);
    }
    if (!options.mainThread) {
        deliveryQueue = std::make_shared<SerialQueue>();
        options.mainThread = [queue = deliveryQueue](std::function<void()> work) { queue->async(std::move(work)); };
    }
    if (!options.deviceSnapshot) options.deviceSnapshot = [] { return DeviceCapabilityService().currentSnapshot(); };
    progressReceiver = std::make_shared<PrivateInferenceProgressReceiver>(options.mainThread);
    launcher = std::make_unique<PrivateInferenceServiceLauncher>(options.serviceExecutable);
}

PrivateInferenceIPCReply Core::performRequest(const PrivateInferenceIPCRequest& request, int modelFile,
                                              std::optional<int> imageFile,
                                              std::function<void(const std::string&)> onUpdate, std::stop_token stop,
                                              int projectorFile) {
    const std::string data = PrivateInferenceXPCTransport::encodedRequest(request);
    const std::string id = request.requestID;
    auto lifecycle = Lifecycle::create();
    if (onUpdate) {
        progressReceiver->registerHandler(id, [weak = std::weak_ptr<Lifecycle>(lifecycle), onUpdate](const std::string& text) {
            auto alive = weak.lock();
            if (alive && !alive->currentResult()) onUpdate(text);
        });
    }
    std::optional<Lifecycle::Outcome> outcome;
    std::binary_semaphore resumed(0);
    {
        std::stop_callback cancellation(stop, [lifecycle] {
            lifecycle->finish(std::make_exception_ptr(PrivateInferenceCancelled()));
        });
        auto completion = [this, id, &outcome, &resumed](Lifecycle::Outcome result) {
            finishRequest(id, result);
            outcome = std::move(result);
            resumed.release();
        };
        if (auto stored = lifecycle->attachCompletion(completion)) {
            completion(std::move(*stored));
        } else {
            bool busy = false;
            {
                std::lock_guard lock(connectionLock);
                if (activeRequest) {
                    busy = true;
                } else {
                    activeRequest = ActiveRequest{id, lifecycle};
                }
            }
            if (busy) {
                lifecycle->finish(std::make_exception_ptr(
                    LocalGemmaDriverError::runtimeUnavailable(std::string(driver_messages::kBusy))));
            } else if (lifecycle->currentResult()) {
                // Cancelled between attaching and taking the slot: release the slot again.
                finishRequest(id, std::make_exception_ptr(PrivateInferenceCancelled()));
            } else {
                lifecycle->startDeadline(options.deadline);
                auto proxy = serviceProxy(id, [lifecycle] { lifecycle->finish(unavailable()); });
                if (!proxy) {
                    lifecycle->finish(unavailable());
                } else {
                    auto reply = [lifecycle, id](std::optional<std::string> replyData, std::optional<PrivateInferenceError> error) {
                        try {
                            auto decoded = PrivateInferenceXPCTransport::decodedReply(replyData, error);
                            if (decoded.requestID == id && !trimmedWhitespaceAndNewlines(decoded.text).empty()) {
                                lifecycle->finish(std::move(decoded));
                            } else {
                                lifecycle->finish(std::make_exception_ptr(LocalGemmaDriverError::responseMissing()));
                            }
                        } catch (...) {
                            lifecycle->finish(std::current_exception());
                        }
                    };
                    if (imageFile) {
                        proxy->connection->analyzeImage(data, modelFile, *imageFile, reply, proxy->errorHandler, projectorFile);
                    } else {
                        proxy->connection->generate(data, modelFile, reply, proxy->errorHandler);
                    }
                }
            }
        }
        resumed.acquire();
    }
    progressReceiver->removeHandler(id);
    if (auto* failure = std::get_if<std::exception_ptr>(&*outcome)) std::rethrow_exception(*failure);
    return std::get<PrivateInferenceIPCReply>(std::move(*outcome));
}

void Core::finishRequest(const std::string& id, const Lifecycle::Outcome& outcome) {
    std::shared_ptr<PrivateInferenceServiceConnection> taken;
    bool ended = false;
    {
        std::lock_guard lock(connectionLock);
        if (activeRequest && activeRequest->id == id) {
            activeRequest.reset();
            if (isFailure(outcome)) taken = std::move(connection);
            // A service that missed the deadline would not stop the request, nor answer the next:
            // it is ended, before another request can reach it, and the next one starts a new one.
            if (taken && missedDeadline(outcome)) {
                launcher->endUnresponsiveService();
                ended = true;
            }
        }
    }
    if (taken) {
        // The service stops the request; the next one travels on a new connection.
        if (!ended) taken->cancel(id, [] {}, [] {});
        taken->invalidate();
    }
}

std::optional<Core::Proxy> Core::serviceProxy(const std::string& requestID,
                                              PrivateInferenceServiceConnection::ErrorHandler errorHandler) {
    std::shared_ptr<PrivateInferenceServiceConnection> current;
    {
        std::lock_guard lock(connectionLock);
        current = resolvedConnection(requestID);
    }
    if (!current) return std::nullopt;
    return Proxy{std::move(current), std::move(errorHandler)};
}

std::shared_ptr<PrivateInferenceServiceConnection> Core::resolvedConnection(const std::string& requestID) {
    if (!activeRequest || activeRequest->id != requestID || activeRequest->lifecycle->currentResult()) return nullptr;
    return openConnection();
}

std::shared_ptr<PrivateInferenceServiceConnection> Core::openConnection() {
    if (!connection) {
        UniqueFd socket;
        try {
            socket = launcher->connect();
        } catch (const std::exception&) {
            return nullptr;
        }
        std::weak_ptr<Core> weak = weak_from_this();
        connection = PrivateInferenceServiceConnection::activate(
            std::move(socket), progressReceiver, [weak](const PrivateInferenceServiceConnection* ended) {
                if (auto core = weak.lock()) core->connectionEnded(ended);
            });
    }
    return connection;
}

bool Core::performPreload(const PrivateInferenceIPCRequest& request, int modelFile, std::stop_token stop) {
    const std::string data = PrivateInferenceXPCTransport::encodedRequest(request);
    struct Wait {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::optional<bool> loaded;
        std::optional<PrivateInferenceError> error;
    };
    auto wait = std::make_shared<Wait>();
    const auto finish = [wait](std::optional<bool> loaded, std::optional<PrivateInferenceError> error) {
        std::lock_guard lock(wait->mutex);
        if (wait->done) return;
        wait->done = true;
        wait->loaded = loaded;
        wait->error = std::move(error);
        wait->changed.notify_all();
    };
    std::shared_ptr<PrivateInferenceServiceConnection> line;
    {
        // Under the lock that every request and abandon takes, so that a stop asked for before this
        // point is seen here and one asked for later finds the connection this opens.
        std::lock_guard lock(connectionLock);
        if (stop.stop_requested() || activeRequest) return false;
        line = openConnection();
    }
    if (!line) throw LocalGemmaDriverError::runtimeUnavailable(platform::linuxWording(driver_messages::kUnavailable));
    line->preload(data, modelFile, finish, [finish] { finish(std::nullopt, std::nullopt); });
    {
        const std::stop_callback onStop(stop, [this, line, finish] {
            std::shared_ptr<PrivateInferenceServiceConnection> taken;
            {
                std::lock_guard lock(connectionLock);
                // A request that started meanwhile keeps the connection and what was loaded for it.
                if (connection == line && !activeRequest) taken = std::move(connection);
            }
            if (taken) taken->invalidate();
            finish(false, std::nullopt);
        });
        std::unique_lock lock(wait->mutex);
        if (!wait->changed.wait_for(lock, options.deadline, [&] { return wait->done; })) return false;
    }
    std::lock_guard lock(wait->mutex);
    if (wait->error) throw LocalGemmaDriverError::runtimeUnavailable(platform::linuxWording(driver_messages::kUnavailable));
    return wait->loaded.value_or(false);
}

void Core::connectionEnded(const PrivateInferenceServiceConnection* ended) {
    std::shared_ptr<PrivateInferenceServiceConnection> dropped;
    std::shared_ptr<Lifecycle> lifecycle;
    {
        std::lock_guard lock(connectionLock);
        if (connection.get() != ended) return;   // one the transport dropped itself
        dropped = std::move(connection);
        launcher->serviceLost();
        if (activeRequest) lifecycle = activeRequest->lifecycle;
        activeRequest.reset();
    }
    if (lifecycle) lifecycle->finish(unavailable());
}

void Core::abandonConnection() {
    std::shared_ptr<PrivateInferenceServiceConnection> taken;
    std::optional<ActiveRequest> active;
    {
        std::lock_guard lock(connectionLock);
        taken = std::move(connection);
        active = std::move(activeRequest);
        activeRequest.reset();
    }
    // Finished first, so that the connection's end cannot report it as unavailable instead.
    if (active) active->lifecycle->finish(std::make_exception_ptr(PrivateInferenceCancelled()));
    if (taken && active) taken->cancel(active->id, [] {}, [] {});
    if (taken) taken->invalidate();
}

}  // namespace velmora::inference
