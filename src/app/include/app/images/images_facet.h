#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "images/local_image_model_store.h"
#include "records/local_generated_image.h"
#include "vault/local_data_vault_document.h"

#include "app/models/download_progress_pacer.h"
#include "app/models/models_facet.h"

namespace velmora::app {

class AppModel;
class AppServices;
class ChatFacet;
class WorkspaceFacet;

// An image model's name as this computer shows it (the catalog names the other platform's format).
std::string shownImageModelName(const inference::LocalImageModelDescriptor& descriptor);

// Local image generation: the image model (status, activation, download and install), making
// one picture at a time on a worker, the owner's encrypted picture library, short-lived
// decrypted previews and pictures asked for in chat. Reached from QML as appModel.images.
class ImagesFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isImageModelReady READ isImageModelReady NOTIFY imageStateChanged)
    // The catalog's image models in order: a descriptor's fields with "installed", "active"
    // and "transfer" (as the language models publish it) beside them.
    Q_PROPERTY(QVariantList imageModelRows READ imageModelRows NOTIFY imageStateChanged)

public:
    ImagesFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat,
                ModelsFacet& models);
    ~ImagesFacet() override;

    // Model status, activation and download.
    Q_INVOKABLE void refreshLocalImageModelStatus();
    void activateLocalImageModel(const inference::LocalImageModelDescriptor& descriptor);
    QCoro::Task<> downloadLocalImageModel(inference::LocalImageModelDescriptor descriptor);
    ModelTransferState imageTransferState(const inference::LocalImageModelDescriptor& descriptor) const;
    const images::LocalImageModelStatus& localImageModelStatusValue() const { return status_; }
    Q_INVOKABLE void activateImageModel(const QString& id);
    Q_INVOKABLE void downloadImageModel(const QString& id);
    // Stops a running download of that model; its files are removed and the row shows it stopped.
    Q_INVOKABLE void cancelImageModelDownload(const QString& id);
    Q_INVOKABLE QVariantMap imageTransferState(const QString& id) const;
    Q_INVOKABLE QVariantList imageModelCatalog() const;
    bool isImageModelReady() const { return status_.isReady(); }
    QVariantList imageModelRows() const;

    // Generation and the library.
    QCoro::Task<> generateLocalImage(QString prompt, QString negativePrompt);
    Q_INVOKABLE void generate(const QString& prompt, const QString& negativePrompt) {
        start(generateLocalImage(prompt, negativePrompt));
    }
    std::filesystem::path localImageOutputDirectoryURL() const;
    std::filesystem::path ensureLocalImageOutputDirectory() const;
    Q_INVOKABLE void openGeneratedLocalImagesFolder();
    std::optional<std::string> generatedLocalImageData(const records::LocalGeneratedImage& image);
    // Decrypts the picture into a short-lived private file on a worker, then opens that.
    QCoro::Task<> openGeneratedLocalImage(records::LocalGeneratedImage image);
    // Deletes the picture's files on a worker, then takes it out of the library and the thread.
    QCoro::Task<> deleteGeneratedLocalImage(records::LocalGeneratedImage image);
    // From QML, a picture is passed as published (a map; a JS object arrives converted to one).
    // Reads and decrypts a stored picture on a worker; generatedLocalImageUnlocked follows with
    // its bytes (empty when it could not be opened).
    Q_INVOKABLE void unlockGeneratedLocalImage(const QVariantMap& image);
    Q_INVOKABLE void openGeneratedLocalImage(const QVariantMap& image);
    Q_INVOKABLE void deleteGeneratedLocalImage(const QVariantMap& image);
    Q_INVOKABLE void clearGeneratedImagePreviews();
    Q_INVOKABLE void loadLocalGeneratedImages();
    std::vector<records::LocalGeneratedImage> localGeneratedImagesValue() const;
    std::optional<records::LocalGeneratedImage> lastGeneratedLocalImageValue() const;
    static std::string localGeneratedImageFileName(const QDateTime& createdAt);

    // Pictures asked for in chat and the library as turn context.
    QCoro::Task<> sendLocalImageRequest(std::string content, bool clearsDraftOnStart);
    std::vector<vault::LocalDataVaultDocument> recentGeneratedImageDocuments(std::string_view text) const;

    // How long a decrypted preview lives (tests shorten it).
    std::chrono::milliseconds previewLifetime{std::chrono::seconds(120)};
    const std::set<std::filesystem::path>& temporaryGeneratedImagePreviewURLs() const { return previews_; }

Q_SIGNALS:
    void imageStateChanged();
    void generatedLocalImageUnlocked(const QString& id, const QByteArray& bytes);

private:
    void start(QCoro::Task<> task);
    QCoro::Task<> unlockGeneratedLocalImage(records::LocalGeneratedImage image);
    void reportUnreadableImage(const records::LocalGeneratedImage& image);
    void publishStatus(images::LocalImageModelStatus status);
    void publishDeviceCapability();
    void setTransferState(const std::string& id, ModelTransferState state);
    void publishLibrary(const std::vector<records::LocalGeneratedImage>& images,
                        const std::optional<std::string>& lastID);
    void openWithDefaultApplication(const std::filesystem::path& path);
    std::optional<std::string> ownerKey() const;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    ChatFacet& chat_;
    ModelsFacet& models_;
    images::LocalImageModelStatus status_;
    std::map<std::string, ModelTransferState> transfers_;
    std::map<std::string, std::stop_source> downloadStops_;  // one per running download
    DownloadProgressPacer progress_;
    std::set<std::filesystem::path> previews_;
    // Bumped when the previews are cleared: a preview written meanwhile is removed, not opened.
    quint64 previewGeneration_ = 0;
    // A copy: the destructor runs after the controller has released its services.
    std::filesystem::path previewFolder_;
    // Stops the picture being made when the workspace locks, signs out or the program quits.
    std::stop_source generationStop_;
};

}  // namespace velmora::app
