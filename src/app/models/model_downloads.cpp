#include "models/model_download_service.h"
#include "app/models/models_facet.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/failure_log.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "images/local_image_model_download_service.h"
#include "inference/catalog_gguf_builds.h"

namespace velmora::app {

namespace {

const std::string kCleanupFailed = models::ModelDownloadError::cancelledCleanupFailed().what();

}  // namespace

QVariantMap ModelsFacet::transferVariant(const ModelTransferState& state) {
    switch (state.kind) {
        case ModelTransferState::Kind::downloading: {
            QVariantMap map{{"state", "downloading"}, {"progress", state.progress}};
            if (state.totalBytes > 0) {
                map.insert("receivedBytes", static_cast<qulonglong>(state.receivedBytes));
                map.insert("totalBytes", static_cast<qulonglong>(state.totalBytes));
            }
            if (state.bytesPerSecond) map.insert("bytesPerSecond", *state.bytesPerSecond);
            if (state.secondsRemaining) map.insert("secondsRemaining", static_cast<qlonglong>(*state.secondsRemaining));
            return map;
        }
        case ModelTransferState::Kind::failed: return {{"state", "failed"}, {"message", toQString(state.message)}};
        case ModelTransferState::Kind::idle: return {{"state", "idle"}};
        case ModelTransferState::Kind::cancelling: return {{"state", "cancelling"}};
        case ModelTransferState::Kind::cancelled: return {{"state", "cancelled"}};
    }
    return {};
}

void ModelsFacet::setTransferState(const std::string& id, ModelTransferState state) {
    transfers_[id] = std::move(state);
    auto published = model_.modelTransferStates();
    published.insert(toQString(id), transferVariant(transfers_[id]));
    model_.setModelTransferStates(published);
}

ModelTransferState ModelsFacet::transferState(const inference::LocalModelDescriptor& descriptor) const {
    const auto found = transfers_.find(descriptor.id);
    return found == transfers_.end() ? ModelTransferState{} : found->second;
}

std::vector<inference::LocalModelDescriptor> ModelsFacet::managedModelDownloads() const {
    std::vector<inference::LocalModelDescriptor> managed;
    for (const auto& [id, d] : downloadDescriptors_) {
        const auto found = transfers_.find(id);
        if (found != transfers_.end() && found->second.kind != ModelTransferState::Kind::idle) managed.push_back(d);
    }
    std::stable_sort(managed.begin(), managed.end(), [](const auto& a, const auto& b) { return a.displayName < b.displayName; });
    return managed;
}

QCoro::Task<> ModelsFacet::downloadLocalModel(inference::LocalModelDescriptor descriptor, bool persistDiscoveredDescriptor) {
    const auto id = descriptor.id;
    if (downloadTasks_.contains(id)) co_return;
    downloadDescriptors_[id] = descriptor;
    discoveredDownloads_[id] = persistDiscoveredDescriptor;
    std::stop_source stop;
    downloadTasks_.emplace(id, stop);
    QPointer<ModelsFacet> self(this);
    co_await performLocalModelDownload(std::move(descriptor), persistDiscoveredDescriptor, stop.get_token());
    if (!self) co_return;
    downloadTasks_.erase(id);
    progress_.forget(id);
}

void ModelsFacet::cancelLocalModelDownload(const inference::LocalModelDescriptor& descriptor) {
    const auto found = downloadTasks_.find(descriptor.id);
    if (found == downloadTasks_.end()) return;
    setTransferState(descriptor.id, ModelTransferState::of(ModelTransferState::Kind::cancelling));
    found->second.request_stop();
}

QCoro::Task<> ModelsFacet::retryLocalModelDownload(inference::LocalModelDescriptor descriptor) {
    const auto found = discoveredDownloads_.find(descriptor.id);
    const bool persist = found != discoveredDownloads_.end() && found->second;
    co_await downloadLocalModel(std::move(descriptor), persist);
}

QCoro::Task<> ModelsFacet::performLocalModelDownload(inference::LocalModelDescriptor descriptor,
                                                     bool persistDiscoveredDescriptor, std::stop_token stop) {
    using Kind = ModelTransferState::Kind;
    const auto id = descriptor.id;
    const auto state = transferState(descriptor).kind;
    if (state == Kind::downloading || state == Kind::cancelling) co_return;
    if (stop.stop_requested()) {
        setTransferState(id, ModelTransferState::of(Kind::cancelled));
        co_return;
    }
    if (!descriptor.runtimeSupport.isRunnable()) {
        model_.setErrorMessage(toQString(descriptor.runtimeSupport.reason() + " " + descriptor.runtimeSupport.nextStep()));
        co_return;
    }
    const bool gated = descriptor.downloadAccess == inference::LocalModelDownloadAccess::gatedHuggingFace;
    if (gated && !model_.hasHuggingFaceAccessToken()) {
        model_.setErrorMessage(toQString(
            descriptor.displayName +
            " is gated by Hugging Face. For no account, use Qwen3, Qwen2.5, or Gemma 4 E2B. For this official Gemma path, "
            "create or sign into Hugging Face, approve the model, then paste a read token."));
        co_return;
    }
    refreshDeviceCapability();
    const auto refuseForSpace = [&](const models::LocalModelStorageBlock& block) {
        block_ = block;
        publishStorageBlock();
        setTransferState(id, ModelTransferState::failed(block.shortMessage()));
        model_.setErrorMessage(toQString(block.alertMessage()));
    };
    if (const auto block = models::LocalModelStorageBlock::evaluate(descriptor, deviceCapability().availableStorageGB)) {
        refuseForSpace(*block);
        co_return;
    }
    clearStorageBlock(descriptor);
    setTransferState(id, ModelTransferState::downloading(0.01));

    QPointer<ModelsFacet> self(this);
    std::optional<std::filesystem::path> file;
    auto downloads = services_.modelDownloadService;
    try {
        if (stop.stop_requested()) throw models::ModelWorkCancelled();
        std::optional<std::string> token;
        if (gated) {
            co_await refreshModelAccess(descriptor, true);
            if (!self) co_return;
            if (stop.stop_requested()) throw models::ModelWorkCancelled();
            if (accessState(descriptor) == ModelAccessState::gated) {
                const auto detail = modelAccessDetail(modelAccessStateValue(ModelAccessState::gated));
                setTransferState(id, ModelTransferState::failed(
                                         detail.isNull() ? "This model still needs approval on Hugging Face."
                                                         : detail.toStdString()));
                model_.setErrorMessage(detail);
                co_return;
            }
            try {
                auto tokens = services_.huggingFaceAccessTokenStore;
                auto read = runOnWorker([tokens] { return tokens->loadToken(); });
                token = co_await read;
            } catch (const std::exception&) {
                token.reset();
            }
            if (!self) co_return;
        }
        // Progress arrives on the downloading thread; only a running download shows it, so a
        // stop in progress is never overwritten.
        progress_.restart(id);
        auto progress = [self, id](const models::DownloadProgress& received) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, received] {
                if (!self || self->transfers_[id].kind != Kind::downloading) return;
                self->progress_.report(id, received);
            });
        };
        auto work = runOnWorker([downloads, descriptor, token, progress, stop] {
            return downloads->download(descriptor, token, progress, stop);
        }, longWorkPool());
        file = co_await work;
        if (!self) {
            // Nobody is left to install it.
            try {
                downloads->discardCancelledDownload(*file);
            } catch (const std::exception&) {
            }
            co_return;
        }
        if (stop.stop_requested()) throw models::ModelWorkCancelled();
        if (persistDiscoveredDescriptor) services_.localModelStore->upsertCustomDescriptor(descriptor);
        const bool makeActive = model_.localModelStatus().value("kind").toString() != QLatin1String("ready") &&
                                !model_.isSendingMessage() && !model_.isBenchmarkingLocalModel();
        auto store = services_.localModelStore;
        const auto source = *file;
        // Copying across disks can take a while; the active choice is written back here.
        auto install = runOnWorker(
            [store, source, descriptor] { return store->installDownloadedModel(source, descriptor, false); }, longWorkPool());
        co_await install;
        if (!self) co_return;
        file.reset();
        // An image-capable model reads pictures through its projector, fetched next into the
        // model's folder. The model stays installed when only the projector fails.
        std::optional<std::string> projectorFailure;
        auto projector = inference::projectorDownloadDescriptor(descriptor);
        for (const auto& found : recommendations_) {
            if (!projector && found.localModelDescriptor().id == id) projector = found.projectorDownloadDescriptor();
        }
        if (projector && !store->installedProjectorURL(descriptor) && !stop.stop_requested()) {
            progress_.restart(id);
            auto fetch = runOnWorker([downloads, store, projector = *projector, descriptor, token, progress, stop] {
                const auto fetched = downloads->download(projector, token, progress, stop);
                try {
                    store->installDownloadedProjector(fetched, descriptor);
                } catch (const std::exception&) {
                    try {
                        downloads->discardCancelledDownload(fetched);
                    } catch (const std::exception&) {
                    }
                    throw;
                }
            }, longWorkPool());
            try {
                co_await fetch;
            } catch (const std::exception& error) {
                if (!stop.stop_requested()) {
                    logFailureDetail(error);
                    projectorFailure = error.what();
                }
            }
            if (!self) co_return;
        }
        // The model is installed whatever happens to the setting that makes it the active one.
        bool activated = false;
        std::optional<std::string> activationFailure;
        if (makeActive) {
            try {
                services_.defaults->set(inference::LocalModelStore::activeModelIDKey(), id);
                activated = true;
            } catch (const std::exception& error) {
                activationFailure = descriptor.displayName + " is installed, but could not be made the active model. " +
                                    settingNotSavedSentence(error);
            }
        }
        setTransferState(id, ModelTransferState::of(Kind::idle));
        setAccessState(id, ModelAccessState::approved);
        clearStorageBlock(descriptor);
        if (activated) loadRuntimeSettings(descriptor);
        refreshLocalModelStatus();
        model_.setErrorMessage(projectorFailure ? toQString(descriptor.displayName +
                                                            " is installed, but its image reader could not be downloaded: " +
                                                            *projectorFailure)
                               : activationFailure ? toQString(*activationFailure)
                                                   : QString());
    } catch (const models::ModelStorageShortage& shortage) {
        if (!self) co_return;
        refuseForSpace(shortage.block());
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (stop.stop_requested()) {
            if (file) {
                try {
                    downloads->discardCancelledDownload(*file);
                } catch (const std::exception&) {
                    setTransferState(id, ModelTransferState::failed(kCleanupFailed));
                    co_return;
                }
            }
            const auto* download = dynamic_cast<const models::ModelDownloadError*>(&error);
            const bool cleanupFailed =
                download && download->kind() == models::ModelDownloadError::Kind::cancelledCleanupFailed;
            setTransferState(id, cleanupFailed ? ModelTransferState::failed(kCleanupFailed)
                                               : ModelTransferState::of(Kind::cancelled));
            co_return;
        }
        // A file that arrived but could not be installed is not kept in the temporary folder.
        if (file) {
            try {
                downloads->discardCancelledDownload(*file);
            } catch (const std::exception&) {
            }
        }
        logFailureDetail(error);
        const std::string message = error.what();
        setTransferState(id, ModelTransferState::failed(message));
        if (const auto* failure = dynamic_cast<const models::ModelDownloadError*>(&error);
            gated && failure && failure->kind() == models::ModelDownloadError::Kind::httpFailure &&
            failure->authenticated() && (failure->statusCode() == 401 || failure->statusCode() == 403)) {
            setAccessState(id, ModelAccessState::gated);
        }
        model_.setErrorMessage(toQString(message));
    }
}

void ModelsFacet::deleteLocalModel(const inference::LocalModelDescriptor& descriptor) {
    auto& store = *services_.localModelStore;
    if (!store.status(descriptor, services_.localGemmaService->runtimeAvailable()).isInstalled()) return;
    const bool wasActive = descriptor == activeLocalModelDescriptor();
    try {
        store.deleteInstalledModel(descriptor);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        refreshLocalStorageReport();
        return;
    }
    setTransferState(descriptor.id, ModelTransferState::of(ModelTransferState::Kind::idle));
    if (wasActive) {
        loadRuntimeSettings(store.activeDescriptor());
        abandonConnection();
    }
    refreshLocalModelStatus();
    model_.setErrorMessage(QString());
}

void ModelsFacet::clearTemporaryModelDownloads() {
    try {
        services_.modelDownloadService->clearTemporaryDownloads();
        // "Temp" counts the image downloads too.
        if (services_.localImageDownloadService) services_.localImageDownloadService->clearTemporaryDownloads();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(failureSentence(error)));
        return;
    }
    refreshLocalStorageReport();
    model_.setErrorMessage(QString());
}

}  // namespace velmora::app
