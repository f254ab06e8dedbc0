#include "inference_service/private_inference_service.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "inference/channel/private_inference_channel.h"
#include "inference_service/private_inference_cache_cleanup.h"
#include "inference_service/service_errors.h"

namespace velmora::inference_service {
using namespace velmora::inference;
namespace fs = std::filesystem;

void PrivateInferenceService::serve(UniqueFd connection, ServiceEnvironment environment) {
    auto service = std::make_shared<PrivateInferenceService>(std::move(connection), std::move(environment));
    service->start();
}

PrivateInferenceService::PrivateInferenceService(UniqueFd connection, ServiceEnvironment environment)
    : connection_(std::move(connection)), environment_(std::move(environment)), owner_(RetainedRuntime::newOwner()) {}

PrivateInferenceService::~PrivateInferenceService() = default;

void PrivateInferenceService::start() {
    // The connection keeps its service object until it ends; the end is told to the object once.
    connection_.start([self = shared_from_this()](ReceivedFrame frame) { self->handleFrame(std::move(frame)); },
                      [weak = weak_from_this()] {
                          if (auto self = weak.lock()) self->connectionInvalidated();
                      });
}

PrivateInferenceService::DataReply PrivateInferenceService::dataReply(std::uint64_t replyID) {
    return [weak = weak_from_this(), replyID](std::optional<std::string> data, std::optional<PrivateInferenceError> error) {
        auto self = weak.lock();
        if (!self) return;
        self->connection_.send(encodeServiceAnswer({replyID, std::move(data), std::move(error), std::nullopt}));
    };
}

PrivateInferenceService::Acknowledgement PrivateInferenceService::acknowledgement(std::uint64_t replyID) {
    return [weak = weak_from_this(), replyID] {
        if (auto self = weak.lock()) self->connection_.send(encodeServiceAnswer({replyID, {}, {}, {}}));
    };
}

void PrivateInferenceService::handleFrame(ReceivedFrame frame) {
    if (frame.status != ReceivedFrame::Status::complete) {
        // Answer what can still be recognised; a frame without a readable header is dropped.
        if (auto header = recoverServiceCallHeader(frame.text)) {
            answerUnreadable(*header, frame.status == ReceivedFrame::Status::oversized);
        }
        return;
    }
    ServiceCall call;
    try {
        call = decodeServiceCall(frame.text);
    } catch (const ChannelFrameError&) {
        if (auto header = recoverServiceCallHeader(frame.text)) answerUnreadable(*header, false);
        return;
    }
    auto& descriptors = frame.descriptors;
    if (call.message == wire::kRuntimeStatus) {
        connection_.send(encodeServiceAnswer({call.replyID, {}, {}, true}));
    } else if (call.message == wire::kGenerate) {
        if (descriptors.size() != 1) return answerUnreadable(call, false);
        yieldPreload();
        generate(std::move(*call.requestData), std::move(descriptors[0]), dataReply(call.replyID));
    } else if (call.message == wire::kAnalyzeImage) {
        if (descriptors.size() != 2 && descriptors.size() != 3) return answerUnreadable(call, false);
        yieldPreload();
        UniqueFd projector = descriptors.size() == 3 ? std::move(descriptors[2]) : UniqueFd();
        analyzeImage(std::move(*call.requestData), std::move(descriptors[0]), std::move(descriptors[1]),
                     std::move(projector), dataReply(call.replyID));
    } else if (call.message == wire::kPreload) {
        if (descriptors.size() != 1) return answerUnreadable(call, false);
        preload(std::move(*call.requestData), std::move(descriptors[0]), call.replyID);
    } else if (call.message == wire::kCancel) {
        cancel(std::move(*call.requestID), acknowledgement(call.replyID));
    } else if (call.message == wire::kReset) {
        reset(acknowledgement(call.replyID));
    }
}

void PrivateInferenceService::answerUnreadable(const ServiceCall& header, bool oversized) {
    if (header.message == wire::kPreload) {
        const auto error = oversized ? serviceError(kRequestBudgetExceeded)
                                     : boundaryError(std::make_exception_ptr(ChannelFrameError("unreadable call")));
        connection_.send(encodeServiceAnswer({header.replyID, {}, error, {}}));
    } else if (header.message == wire::kGenerate || header.message == wire::kAnalyzeImage) {
        const bool vision = header.message == wire::kAnalyzeImage;
        auto error = oversized ? serviceError(vision ? kVisionBudgetExceeded : kRequestBudgetExceeded)
                               : boundaryError(std::make_exception_ptr(ChannelFrameError("unreadable call")));
        dataReply(header.replyID)(std::nullopt, std::move(error));
    } else if (header.message == wire::kRuntimeStatus) {
        connection_.send(encodeServiceAnswer({header.replyID, {}, {}, true}));
    } else {
        acknowledgement(header.replyID)();
    }
}

void PrivateInferenceService::generate(std::string requestData, UniqueFd modelFile, DataReply reply) {
    if (requestData.size() > kChannelPayloadLimitBytes) {
        reply(std::nullopt, serviceError(kRequestBudgetExceeded));
        return;
    }
    queue_.async([self = shared_from_this(), data = std::move(requestData), model = std::make_shared<UniqueFd>(std::move(modelFile)),
                  reply = std::move(reply)] {
        try {
            const auto request = decodeRequest(data);
            validate(request);
            auto bridge = self->prepareBridge(request, std::move(*model));
            const std::uint64_t serial = self->activeSerial_;
            std::weak_ptr<PrivateInferenceService> weak = self;
            bridge->sendMessageStream(
                request.content, request.extraContext,
                [weak, requestID = request.requestID](const std::string& textSoFar) {
                    if (auto service = weak.lock()) {
                        service->connection_.send(encodeProgressUpdate({requestID, textSoFar}));
                    }
                },
                [weak, serial, request, reply](std::optional<GemmaBridgeResult> result, std::exception_ptr failure) {
                    auto service = weak.lock();
                    if (!service) return;
                    service->queue_.async([service, serial, request, reply, result = std::move(result), failure] {
                        service->completeTextRequest(serial, request, result, failure, reply);
                    });
                });
        } catch (...) {
            self->clearActiveRequest();
            reply(std::nullopt, boundaryError(std::current_exception()));
        }
    });
}

void PrivateInferenceService::completeTextRequest(std::uint64_t serial, const PrivateInferenceIPCRequest& request,
                                                  std::optional<GemmaBridgeResult> result, std::exception_ptr failure,
                                                  const DataReply& reply) {
    if (failure) {
        reply(std::nullopt, boundaryError(failure));
    } else if (!result) {
        reply(std::nullopt, serviceError(kNoResult));
    } else {
        std::string data = encodeReply({request.requestID, result->text, request.modelDisplayName, result->backendLabel,
                                        result->warning});
        if (data.size() > kChannelPayloadLimitBytes) {
            reply(std::nullopt, serviceError(kResultBudgetExceeded));
        } else {
            reply(std::move(data), std::nullopt);
        }
    }
    // A request that was cancelled or replaced meanwhile must not release its successor.
    if (activeSerial_ == serial) clearActiveRequest(!failure && result);
}

void PrivateInferenceService::analyzeImage(std::string requestData, UniqueFd modelFile, UniqueFd imageFile,
                                           UniqueFd projectorFile, DataReply reply) {
    if (requestData.size() > kChannelPayloadLimitBytes) {
        reply(std::nullopt, serviceError(kVisionBudgetExceeded));
        return;
    }
    auto model = std::make_shared<UniqueFd>(std::move(modelFile));
    auto image = std::make_shared<UniqueFd>(std::move(imageFile));
    auto projector = std::make_shared<UniqueFd>(std::move(projectorFile));
    queue_.async([self = shared_from_this(), data = std::move(requestData), model, image, projector, reply = std::move(reply)] {
        try {
            const auto request = decodeRequest(data);
            validate(request);
            if (!request.usesVision) throw serviceError("The request does not ask for vision.");
            auto bridge = self->prepareBridge(request, std::move(*model), std::move(*projector));
            self->retainedImageFile_ = std::move(*image);
            const std::string imagePath = "/dev/fd/" + std::to_string(self->retainedImageFile_.get());
            const GemmaBridgeResult result = bridge->sendMessage(request.content, {imagePath}, request.extraContext);
            std::string encoded = encodeReply({request.requestID, result.text, request.modelDisplayName,
                                               result.backendLabel, result.warning});
            if (encoded.size() > kChannelPayloadLimitBytes) throw serviceError(kResultBudgetExceeded);
            self->clearActiveRequest(true);
            reply(std::move(encoded), std::nullopt);
        } catch (...) {
            self->clearActiveRequest();
            reply(std::nullopt, boundaryError(std::current_exception()));
        }
    });
}

void PrivateInferenceService::preload(std::string requestData, UniqueFd modelFile, std::uint64_t replyID) {
    const auto answer = [weak = weak_from_this(), replyID](std::optional<bool> loaded, std::optional<PrivateInferenceError> error) {
        if (auto self = weak.lock()) self->connection_.send(encodeServiceAnswer({replyID, {}, std::move(error), loaded}));
    };
    if (requestData.size() > kChannelPayloadLimitBytes) {
        answer(std::nullopt, serviceError(kRequestBudgetExceeded));
        return;
    }
    queue_.async([self = shared_from_this(), data = std::move(requestData),
                  model = std::make_shared<UniqueFd>(std::move(modelFile)), answer] {
        const auto finished = [&] {
            {
                std::lock_guard lock(self->cancelMutex_);
                self->preloading_ = false;
            }
            // The engine is in the retained runtime already; nothing else of the preload stays.
            self->clearActiveRequest();
        };
        try {
            const auto request = decodeRequest(data);
            validatePreload(request);
            if (!self->environment_.retainedRuntime) {
                answer(false, std::nullopt);
                return;
            }
            auto bridge = self->prepareBridge(request, std::move(*model));
            {
                std::lock_guard lock(self->cancelMutex_);
                self->preloading_ = !self->ended_;
            }
            const bool loaded = self->preloading_ && bridge->preload();
            finished();
            answer(loaded, std::nullopt);
        } catch (...) {
            finished();
            answer(std::nullopt, boundaryError(std::current_exception()));
        }
    });
}

void PrivateInferenceService::yieldPreload() {
    std::lock_guard lock(cancelMutex_);
    if (preloading_ && cancellableBridge_) cancellableBridge_->cancelActiveGeneration();
}

void PrivateInferenceService::cancel(std::string requestID, Acknowledgement ack) {
    queue_.async([self = shared_from_this(), requestID = std::move(requestID), ack = std::move(ack)] {
        if (self->activeRequestID_ && *self->activeRequestID_ == requestID) {
            self->activeBridge_->cancelActiveGeneration();
            self->clearActiveRequest();
        }
        ack();
    });
}

void PrivateInferenceService::reset(Acknowledgement ack) {
    queue_.async([self = shared_from_this(), ack = std::move(ack)] {
        self->clearActiveRequest();
        if (self->environment_.retainedRuntime) self->environment_.retainedRuntime->dropOwner(self->owner_);
        ack();
    });
}

void PrivateInferenceService::connectionInvalidated() {
    {
        std::lock_guard lock(cancelMutex_);
        ended_ = true;
        if (cancellableBridge_) cancellableBridge_->cancelActiveGeneration();
    }
    // A lock or the application's abandon ends the connection: nothing of its conversations stays.
    queue_.async([self = shared_from_this()] {
        self->clearActiveRequest();
        if (self->environment_.retainedRuntime) self->environment_.retainedRuntime->dropOwner(self->owner_);
    });
}

std::shared_ptr<RuntimeBridge> PrivateInferenceService::prepareBridge(const PrivateInferenceIPCRequest& request,
                                                                      UniqueFd modelFile, UniqueFd projectorFile) {
    clearActiveRequest();
    retainedModelFile_ = std::move(modelFile);
    retainedProjectorFile_ = std::move(projectorFile);
    activeRequestID_ = request.requestID;
    activeSerial_ = ++lastSerial_;
    const fs::path workFolder = environment_.workFolder();
    // The identifier was checked to be a UUID, so the name stays inside the work folder.
    const fs::path alias = workFolder / (request.requestID + ".litertlm");
    ::unlink(alias.c_str());
    const std::string target = "/dev/fd/" + std::to_string(retainedModelFile_.get());
    if (::symlink(target.c_str(), alias.c_str()) != 0) {
        throw fs::filesystem_error("model alias", alias, std::error_code(errno, std::generic_category()));
    }
    retainedModelAliasURL_ = alias;
    auto bridge = environment_.bridgeFactory(
        {alias.string(), environment_.workFolder().string(), request.systemPrompt, request.historyJSON, configurationFor(request),
         retainedModelFile_.get(), environment_.retainedRuntime, owner_, retainedProjectorFile_.get()});
    activeBridge_ = bridge;
    std::lock_guard lock(cancelMutex_);
    cancellableBridge_ = bridge;
    return bridge;
}

void PrivateInferenceService::clearActiveRequest(bool handOver) {
    if (activeBridge_) {
        activeBridge_->cancelActiveGeneration();
        if (handOver) {
            activeBridge_->handOverConversationAndEngine();
        } else {
            activeBridge_->dropConversationAndEngine();
        }
    }
    {
        std::lock_guard lock(cancelMutex_);
        cancellableBridge_.reset();
    }
    activeBridge_.reset();
    activeRequestID_.reset();
    activeSerial_ = 0;
    retainedModelFile_.reset();
    retainedImageFile_.reset();
    retainedProjectorFile_.reset();
    if (retainedModelAliasURL_) {
        try {
            removePackedWeights(*retainedModelAliasURL_);
        } catch (const std::exception&) {
            // The alias goes regardless.
        }
        ::unlink(retainedModelAliasURL_->c_str());
    }
    retainedModelAliasURL_.reset();
}

}  // namespace velmora::inference_service
