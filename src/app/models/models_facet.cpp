#include "inference/coalescing_storage_refresh.h"
#include "app/models/models_facet.h"

#include <QThreadPool>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/models/model_folder_watch.h"
#include "app/workspace/workspace_facet.h"
#include "app/worker.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

QString runtimeSupportKind(inference::LocalModelRuntimeSupport::Kind kind) {
    using Kind = inference::LocalModelRuntimeSupport::Kind;
    switch (kind) {
        case Kind::supportedOnIOS: return QStringLiteral("supportedOnIOS");
        case Kind::experimentalOnIOS: return QStringLiteral("experimentalOnIOS");
        case Kind::experimentalOnMac: return QStringLiteral("experimentalOnMac");
        case Kind::externalWebRuntime: return QStringLiteral("externalWebRuntime");
        case Kind::externalDesktopRuntime: return QStringLiteral("externalDesktopRuntime");
        case Kind::unavailableOnIOS: return QStringLiteral("unavailableOnIOS");
    }
    return {};
}

}  // namespace

ModelsFacet::ModelsFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace),
      storageRefresh_(std::make_unique<inference::CoalescingStorageRefresh>()),
      progress_(
          this, [this](const std::string& id, ModelTransferState state) { setTransferState(id, std::move(state)); },
          [this](const std::string& id) { return transfers_[id].kind == ModelTransferState::Kind::downloading; }) {
    // Other facets that change stored files ask for a recount through the workspace.
    workspace_.hooks().refreshLocalStorageReport = [this] { refreshLocalStorageReport(); };
    // Every published value the computed texts read re-announces them.
    for (auto signal : {&AppModel::localModelStatusChanged, &AppModel::localRuntimeSettingsChanged,
                        &AppModel::deviceCapabilitySnapshotChanged, &AppModel::modelBenchmarksChanged,
                        &AppModel::modelAccessStatesChanged, &AppModel::modelTransferStatesChanged,
                        &AppModel::hasHuggingFaceAccessTokenChanged, &AppModel::isCheckingHardwareModelRecommendationsChanged,
                        &AppModel::hardwareModelRecommendationCheckedAtChanged, &AppModel::hardwareModelRecommendationsChanged,
                        &AppModel::phaseChanged, &AppModel::localStorageReportChanged}) {
        connect(&model_, signal, this, &ModelsFacet::modelStateChanged);
    }
    // Locking or signing out drops the decrypted state: a count in flight is dropped with it.
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, [this] { cancelLocalStorageRefresh(); });
    connect(&workspace_, &WorkspaceFacet::signingOut, this, [this] { cancelLocalStorageRefresh(); });
    // A model file copied into the models folder by hand is read without a restart.
    ModelFolderWatch* folderWatch = nullptr;
    if (services_.localModelStore) {
        folderWatch = new ModelFolderWatch(services_.localModelStore->modelsDirectory(), [this] {
            if (!model_.hasOpenWorkspace()) return;
            refreshLocalModelStatus();
            Q_EMIT modelStateChanged();
        }, this);
    }
    // A workspace that opens has its models, storage and gated access read afresh.
    connect(&model_, &AppModel::phaseChanged, this, [this, folderWatch] {
        if (!model_.hasOpenWorkspace()) return;
        if (folderWatch) folderWatch->watch();
        refreshLocalModelStatus();
        if (model_.hasHuggingFaceAccessToken()) start(refreshOfficialModelAccessIfNeeded(false));
    });
}

ModelsFacet::~ModelsFacet() {
    for (auto& [id, task] : downloadTasks_) task.request_stop();
}

void ModelsFacet::start(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

std::vector<std::string> ModelsFacet::sessionOwnerKeys() const { return workspace_.sessionOwnerKeys(); }

std::vector<inference::LocalModelDescriptor> ModelsFacet::combinedCatalog() const {
    auto all = services_.localModelStore->baseCatalog();
    const auto& custom = services_.localModelStore->customDescriptors();
    all.insert(all.end(), custom.begin(), custom.end());
    return all;
}

std::optional<inference::LocalModelDescriptor> ModelsFacet::descriptor(const std::string& id) const {
    for (const auto& d : combinedCatalog()) {
        if (d.id == id) return d;
    }
    if (const auto found = downloadDescriptors_.find(id); found != downloadDescriptors_.end()) return found->second;
    for (const auto& r : recommendations_) {
        if (r.localModelDescriptor().id == id) return r.localModelDescriptor();
    }
    return std::nullopt;
}

QVariantMap ModelsFacet::descriptorVariant(const inference::LocalModelDescriptor& d) {
    QVariantMap map{{"id", toQString(d.id)},
                    {"displayName", toQString(d.displayName)},
                    {"compactDisplayName", toQString(d.compactDisplayName())},
                    {"fileName", toQString(d.fileName)},
                    {"tagline", toQString(platform::linuxWording(d.tagline))},
                    {"recommendation", toQString(platform::linuxWording(d.recommendation))},
                    {"sourceURL", toQString(d.sourceURL)},
                    {"downloadURL", toQString(d.downloadURL)},
                    {"downloadAccess", d.downloadAccess == inference::LocalModelDownloadAccess::gatedHuggingFace
                                           ? QStringLiteral("gatedHuggingFace")
                                           : QStringLiteral("publicDirect")},
                    {"minimumMemoryGB", static_cast<qlonglong>(d.minimumMemoryGB)},
                    {"estimatedStorageGB", d.estimatedStorageGB},
                    {"supportsImage", d.supportsImage},
                    {"supportsAudio", d.supportsAudio},
                    {"runtimeSupport", runtimeSupportKind(d.runtimeSupport.kind())}};
    if (d.runtimeSupport.kind() != inference::LocalModelRuntimeSupport::Kind::supportedOnIOS) {
        map.insert("runtimeSupportReason", toQString(platform::linuxWording(d.runtimeSupport.reason())));
        map.insert("runtimeSupportNextStep", toQString(platform::linuxWording(d.runtimeSupport.nextStep())));
    }
    return map;
}

inference::DeviceCapabilitySnapshot ModelsFacet::deviceCapability() const {
    const auto map = model_.deviceCapabilitySnapshot();
    return {map.value("memoryGB").toDouble(), map.value("availableStorageGB").toDouble()};
}

void ModelsFacet::refreshDeviceCapability() {
    const auto& env = *services_.environment;
    model_.setDeviceCapabilitySnapshot(
        {{QStringLiteral("memoryGB"), static_cast<double>(env.physicalMemoryBytes()) / double(1ull << 30)},
         {QStringLiteral("availableStorageGB"), env.availableStorageGB()}});
}

// Off the main thread and not awaited: the next request opens a new connection.
void ModelsFacet::abandonConnection() {
    auto transport = services_.localGemmaService->runtimeDriver();
    workerPool()->start([transport] { transport->abandonConnection(); });
}

void ModelsFacet::download(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) start(downloadLocalModel(*d, false));
}
void ModelsFacet::cancelDownload(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) cancelLocalModelDownload(*d);
}
void ModelsFacet::retryDownload(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) start(retryLocalModelDownload(*d));
}
void ModelsFacet::deleteModel(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) deleteLocalModel(*d);
}
void ModelsFacet::activate(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) activateLocalModel(*d);
}
void ModelsFacet::benchmark() { start(benchmarkActiveLocalModel()); }
void ModelsFacet::refreshOfficialModelAccess(bool force) { start(refreshOfficialModelAccessIfNeeded(force)); }
void ModelsFacet::checkModelAccess(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) start(refreshModelAccess(*d, true));
}
void ModelsFacet::checkForBetterModels() { start(checkForBetterHardwareModels()); }
void ModelsFacet::downloadRecommendation(const QString& id) {
    for (const auto& r : recommendations_) {
        if (r.id() == id.toStdString()) {
            start(downloadHardwareModelRecommendation(r));
            return;
        }
    }
}

}  // namespace velmora::app
