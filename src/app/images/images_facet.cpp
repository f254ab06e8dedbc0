#include "images/image_pipeline_error.h"
#include "app/images/images_facet.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/failure_log.h"
#include "app/json_variant.h"
#include "app/text_helpers.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "models/model_hub_errors.h"
#include "platform/user_defaults.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

using inference::LocalImageModelDescriptor;

}  // namespace

std::string shownImageModelName(const LocalImageModelDescriptor& descriptor) {
    return platform::linuxWording(descriptor.displayName);
}

namespace {

QVariantMap descriptorVariant(const LocalImageModelDescriptor& d) {
    return {{"id", toQString(d.id)},
            {"displayName", toQString(shownImageModelName(d))},
            {"tagline", toQString(platform::linuxWording(d.tagline))},
            {"recommendation", toQString(platform::linuxWording(d.recommendation))},
            {"sourceURL", toQString(d.sourceURL)},
            {"estimatedDownloadGB", d.estimatedDownloadGB},
            {"estimatedStorageGB", d.estimatedStorageGB},
            {"speedLabel", toQString(d.speedLabel)},
            {"defaultStepCount", static_cast<qlonglong>(d.defaultStepCount)},
            {"defaultGuidanceScale", static_cast<double>(d.defaultGuidanceScale)}};
}

std::optional<LocalImageModelDescriptor> catalogDescriptor(const QString& id) {
    for (const auto& d : LocalImageModelDescriptor::catalog()) {
        if (d.id == id.toStdString()) return d;
    }
    return std::nullopt;
}

// One decimal digit with a full stop whatever the locale.
QString gigabytes(double value) { return QString::number(value, 'f', 1) + QStringLiteral(" GB"); }

}  // namespace

ImagesFacet::ImagesFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat,
                         ModelsFacet& models)
    : QObject(&model), model_(model), services_(services), workspace_(workspace), chat_(chat), models_(models),
      progress_(
          this, [this](const std::string& id, ModelTransferState state) { setTransferState(id, std::move(state)); },
          [this](const std::string& id) { return transfers_[id].kind == ModelTransferState::Kind::downloading; }),
      previewFolder_(services.generatedImagePreviewFolder) {
    const auto& store = *services_.localImageModelStore;
    publishStatus(store.status(store.descriptor()));

    chat_.sendLocalImageRequest = [this](std::string content, bool clearsDraftOnStart) {
        return sendLocalImageRequest(std::move(content), clearsDraftOnStart);
    };
    chat_.recentImageDocuments = [this](std::string_view text) { return recentGeneratedImageDocuments(text); };
    workspace_.hooks().loadLocalGeneratedImages = [this] { loadLocalGeneratedImages(); };
    // A picture still being made is not published into a locked or signed-out workspace.
    const auto dropPrivateImages = [this] {
        generationStop_.request_stop();
        generationStop_ = std::stop_source();
        clearGeneratedImagePreviews();
    };
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, dropPrivateImages);
    connect(&workspace_, &WorkspaceFacet::signingOut, this, dropPrivateImages);
    for (auto signal : {&AppModel::localImageModelStatusChanged, &AppModel::imageModelTransferStatesChanged}) {
        connect(&model_, signal, this, &ImagesFacet::imageStateChanged);
    }
}

ImagesFacet::~ImagesFacet() {
    generationStop_.request_stop();
    for (auto& [id, stop] : downloadStops_) stop.request_stop();
    clearGeneratedImagePreviews();
}

void ImagesFacet::start(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

std::optional<std::string> ImagesFacet::ownerKey() const {
    const auto keys = workspace_.sessionOwnerKeys();
    return keys.empty() ? std::nullopt : std::optional(keys.front());
}

void ImagesFacet::publishStatus(images::LocalImageModelStatus status) {
    status_ = std::move(status);
    QVariantMap published{{"kind", status_.isReady() ? QStringLiteral("ready") : QStringLiteral("notInstalled")},
                          {"descriptor", descriptorVariant(status_.descriptor)},
                          {"modelID", toQString(status_.descriptor.id)},
                          {"displayName", toQString(shownImageModelName(status_.descriptor))}};
    if (status_.isReady()) {
        published.insert("resourcesURL", toQString(records::LocalGeneratedImage::fileURLText(status_.folder)));
    }
    model_.setLocalImageModelStatus(published);
}

void ImagesFacet::publishDeviceCapability() {
    const auto& env = *services_.environment;
    model_.setDeviceCapabilitySnapshot(
        {{"memoryGB", static_cast<double>(env.physicalMemoryBytes()) / 1073741824.0},
         {"availableStorageGB", env.availableStorageGB()}});
}

void ImagesFacet::refreshLocalImageModelStatus() {
    const auto& store = *services_.localImageModelStore;
    publishStatus(store.status(store.descriptor()));
    publishDeviceCapability();
    models_.refreshLocalStorageReport();
}

void ImagesFacet::activateLocalImageModel(const LocalImageModelDescriptor& descriptor) {
    try {
        services_.defaults->set(images::LocalImageModelStore::activeModelKey(), descriptor.id);
    } catch (const std::exception& error) {
        model_.setLocalImageGenerationMessage(toQString(settingNotSavedSentence(error)));
        return;
    }
    refreshLocalImageModelStatus();
    model_.setLocalImageGenerationMessage(toQString(shownImageModelName(descriptor) + " selected for local image generation."));
}

void ImagesFacet::activateImageModel(const QString& id) {
    if (const auto descriptor = catalogDescriptor(id)) activateLocalImageModel(*descriptor);
}

void ImagesFacet::downloadImageModel(const QString& id) {
    if (const auto descriptor = catalogDescriptor(id)) start(downloadLocalImageModel(*descriptor));
}

void ImagesFacet::cancelImageModelDownload(const QString& id) {
    const auto found = downloadStops_.find(id.toStdString());
    if (found == downloadStops_.end()) return;
    setTransferState(found->first, ModelTransferState::of(ModelTransferState::Kind::cancelling));
    found->second.request_stop();
}

QVariantList ImagesFacet::imageModelRows() const {
    QVariantList rows;
    const auto& store = *services_.localImageModelStore;
    const auto active = store.descriptor();
    for (const auto& d : LocalImageModelDescriptor::catalog()) {
        QVariantMap row = descriptorVariant(d);
        const bool installed = store.status(d).isReady();
        row.insert("installed", installed);
        row.insert("active", installed && d == active);
        row.insert("transfer", ModelsFacet::transferVariant(imageTransferState(d)));
        rows.push_back(row);
    }
    return rows;
}

QVariantList ImagesFacet::imageModelCatalog() const {
    QVariantList list;
    for (const auto& d : LocalImageModelDescriptor::catalog()) list.push_back(descriptorVariant(d));
    return list;
}

ModelTransferState ImagesFacet::imageTransferState(const LocalImageModelDescriptor& descriptor) const {
    const auto found = transfers_.find(descriptor.id);
    return found == transfers_.end() ? ModelTransferState{} : found->second;
}

QVariantMap ImagesFacet::imageTransferState(const QString& id) const {
    const auto found = transfers_.find(id.toStdString());
    return ModelsFacet::transferVariant(found == transfers_.end() ? ModelTransferState{} : found->second);
}

void ImagesFacet::setTransferState(const std::string& id, ModelTransferState state) {
    transfers_[id] = std::move(state);
    auto published = model_.imageModelTransferStates();
    published.insert(toQString(id), ModelsFacet::transferVariant(transfers_[id]));
    model_.setImageModelTransferStates(published);
}

QCoro::Task<> ImagesFacet::downloadLocalImageModel(LocalImageModelDescriptor descriptor) {
    using Kind = ModelTransferState::Kind;
    const auto id = descriptor.id;
    const auto current = imageTransferState(descriptor).kind;
    if (current == Kind::downloading || current == Kind::cancelling) co_return;
    publishDeviceCapability();
    const double required = descriptor.estimatedDownloadGB + descriptor.estimatedStorageGB + 1.0;
    const double available = model_.deviceCapabilitySnapshot().value("availableStorageGB").toDouble();
    if (!(available >= required)) {
        const QString text = toQString(platform::linuxWording(
            "Need about {}; this Mac has {} free.", {gigabytes(required).toStdString(), gigabytes(available).toStdString()}));
        setTransferState(id, ModelTransferState::failed(text.toStdString()));
        model_.setLocalImageGenerationMessage(text +
                                              QStringLiteral(" Free up storage, then try the image model download again."));
        co_return;
    }
    setTransferState(id, ModelTransferState::downloading(0.01));
    model_.setLocalImageGenerationMessage(
        toQString(platform::linuxWording("Downloading {}. Keep Velmora Local open on Wi-Fi until it finishes.",
                                         {shownImageModelName(descriptor)})));

    QPointer<ImagesFacet> self(this);
    auto downloads = services_.localImageDownloadService;
    auto store = services_.localImageModelStore;
    std::stop_source stopSource;
    downloadStops_[id] = stopSource;
    const auto stop = stopSource.get_token();
    // Reports arrive on the downloading thread; a facet that is gone drops them.
    progress_.restart(id);
    auto progress = [self, id](const models::DownloadProgress& received) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, received] {
            if (!self || self->transfers_[id].kind != Kind::downloading) return;
            self->progress_.report(id, received);
        });
    };
    try {
        auto work = runOnWorker(
            [downloads, descriptor, progress, stop] { return downloads->download(descriptor, progress, stop); },
            longWorkPool());
        const std::filesystem::path folder = co_await work;
        if (!self) co_return;
        if (stop.stop_requested()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder.parent_path(), ignored);
            throw models::ModelWorkCancelled();
        }
        // Moving the folder into place can cross disks; it stays off the main thread.
        auto install = runOnWorker([store, folder, descriptor] { store->installDownloadedModelPackage(folder, descriptor); },
                                   longWorkPool());
        co_await install;
    } catch (const std::exception& error) {
        if (!self) co_return;
        downloadStops_.erase(id);
        progress_.forget(id);
        if (stop.stop_requested()) {
            setTransferState(id, ModelTransferState::of(Kind::cancelled));
            model_.setLocalImageGenerationMessage(QString());
            co_return;
        }
        logFailureDetail(error);
        const auto sentence = failureSentence(error);
        setTransferState(id, ModelTransferState::failed(sentence));
        model_.setLocalImageGenerationMessage(toQString(sentence));
        co_return;
    }
    if (!self) co_return;
    downloadStops_.erase(id);
    progress_.forget(id);
    setTransferState(id, ModelTransferState::of(Kind::idle));
    refreshLocalImageModelStatus();
    model_.setLocalImageGenerationMessage(toQString(shownImageModelName(descriptor) + " is ready. Ask Tolva to generate an image."));
}

QCoro::Task<> ImagesFacet::generateLocalImage(QString promptText, QString negativeText) {
    if (model_.phase() != AppModel::Phase::signedIn) {
        model_.setLocalImageGenerationMessage(QStringLiteral("The account-free workspace supports text chats for now."));
        co_return;
    }
    const QString prompt = trimmedNonEmpty(promptText);
    if (prompt.isNull()) {
        model_.setLocalImageGenerationMessage(QStringLiteral("Add a prompt first."));
        co_return;
    }
    if (model_.isGeneratingLocalImage()) co_return;
    if (!status_.isReady()) {
        model_.setLocalImageGenerationMessage(
            QStringLiteral("Download a local image model first, then ask Tolva to make images."));
        model_.setSelectedTab(AppModel::SignedInTab::models);
        co_return;
    }
    const auto descriptor = status_.descriptor;
    const auto folder = status_.folder;
    model_.setIsGeneratingLocalImage(true);
    model_.setLocalImageGenerationProgressText(QString());
    model_.setLocalImageGenerationMessage(toQString("Generating locally with " + shownImageModelName(descriptor) + "..."));
    const QString negative = negativeText.trimmed();

    images::LocalImageGenerationRequest request;
    request.prompt = prompt.toStdString();
    request.negativePrompt = negative.toStdString();
    request.stepCount = descriptor.defaultStepCount;
    request.guidanceScale = descriptor.defaultGuidanceScale;
    request.seed = 0;

    QPointer<ImagesFacet> self(this);
    const auto stop = generationStop_.get_token();
    // A lock or quit ends the picture quietly: the workspace it was for is gone.
    const auto finish = [self, stop](const QString& message) {
        if (!self) return;
        if (!stop.stop_requested()) self->model_.setLocalImageGenerationMessage(message);
        self->model_.setLocalImageGenerationProgressText(QString());
        self->model_.setIsGeneratingLocalImage(false);
    };
    auto progress = [self, stop](std::int64_t step, std::int64_t count) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, stop, step, count] {
            if (!self || stop.stop_requested() || !self->model_.isGeneratingLocalImage()) return;
            self->model_.setLocalImageGenerationProgressText(QStringLiteral("Step %1 of %2").arg(std::min(step + 1, count)).arg(count));
        });
    };
    records::LocalGeneratedImage image;
    std::vector<records::LocalGeneratedImage> stored;
    try {
        auto service = services_.localImageGenerationService;
        auto work = runOnWorker([service, descriptor, folder, request, progress, stop] {
            return service->generate(descriptor, folder, request, progress, stop);
        }, longWorkPool());
        auto result = co_await work;
        if (!self) co_return;
        if (stop.stop_requested()) throw images::ImageGenerationCancelled();

        const QDateTime now = QDateTime::currentDateTime();
        image.id = localGeneratedImageFileName(now);
        image.prompt = request.prompt;
        if (!request.negativePrompt.empty()) image.negativePrompt = request.negativePrompt;
        image.fileURL = records::LocalGeneratedImage::fileURLText(localImageOutputDirectoryURL() / image.id);
        image.createdAt = records::Date(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
        image.modelID = descriptor.id;
        image.modelDisplayName = shownImageModelName(descriptor);
        image.laneTitle = chat_.activeThreadLaneTitle().toStdString();
        image.localSessionID = toOptional(model_.activeLocalSessionID().isEmpty() ? QString() : model_.activeLocalSessionID());
        image.seed = result.seed;
        image.duration = result.duration;

        auto library = services_.localImageLibraryStore;
        auto append = runOnWorker([library, image, png = std::move(result.pngData), owner = ownerKey()] {
            return library->append(image, png, owner);
        });
        stored = co_await append;
    } catch (const std::exception& error) {
        finish(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self) co_return;
    if (stop.stop_requested()) {
        finish(QString());
        co_return;
    }
    const auto& name = image.id;
    publishLibrary(stored, name);
    finish(toQString("Encrypted " + pngName(name) + " in your private local image library."));
    models_.refreshLocalStorageReport();
}

}  // namespace velmora::app
