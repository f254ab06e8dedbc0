#pragma once
#include <QCoroTask>
#include <cstdint>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/model_access_state.h"
#include "app/models/download_progress_pacer.h"
#include "inference/device_capability.h"
#include "inference/local_model_benchmark.h"
#include "inference/local_model_descriptor.h"
#include "inference/local_model_status.h"
#include "inference/local_runtime_settings.h"
#include "models/local_storage_report.h"
#include "models/model_discovery_service.h"
#include "models/model_download_service.h"
#include "models/transfer_rate.h"

namespace velmora::inference {
class CoalescingStorageRefresh;
}


namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// One model's download as the models page shows it; absent means idle.
struct ModelTransferState {
    enum class Kind { downloading, failed, idle, cancelling, cancelled };
    Kind kind = Kind::idle;
    double progress = 0;  // downloading
    std::string message;  // failed
    // downloading, once the server has announced the size: bytes on disk of the total, the
    // recent speed and the time left at it (absent until measured).
    std::uint64_t receivedBytes = 0;
    std::uint64_t totalBytes = 0;
    std::optional<double> bytesPerSecond;
    std::optional<std::int64_t> secondsRemaining;

    static ModelTransferState downloading(double fraction) {
        ModelTransferState state = of(Kind::downloading);
        state.progress = fraction;
        return state;
    }
    static ModelTransferState failed(std::string message) {
        ModelTransferState state = of(Kind::failed);
        state.message = std::move(message);
        return state;
    }
    static ModelTransferState of(Kind kind) {
        ModelTransferState state;
        state.kind = kind;
        return state;
    }
    friend bool operator==(const ModelTransferState&, const ModelTransferState&) = default;
};

// The local language models: storage report and free-space guard, downloads, activation and
// runtime settings, the quick reply check and its records, the model lists, gated access with
// the hub token, and hub discovery. Reached from QML as appModel.models.
class ModelsFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList officialIOSLocalModels READ officialIOSLocalModelsList NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList selectableLocalModels READ selectableLocalModelsList NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList unavailableLocalModels READ unavailableLocalModelsList NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList localChatDownloadModels READ localChatDownloadModelsList NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList installedSelectableLocalModels READ installedSelectableLocalModelsList NOTIFY modelStateChanged)
    Q_PROPERTY(QVariant recommendedFallbackLocalModel READ recommendedFallbackLocalModelValue NOTIFY modelStateChanged)
    Q_PROPERTY(QString recommendedFallbackButtonTitle READ recommendedFallbackButtonTitle NOTIFY modelStateChanged)
    Q_PROPERTY(QString deviceCapabilityLabel READ deviceCapabilityLabel NOTIFY modelStateChanged)
    Q_PROPERTY(int approvedOfficialModelCount READ approvedOfficialModelCount NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList managedModelDownloads READ managedModelDownloadsList NOTIFY modelStateChanged)
    Q_PROPERTY(QString activeLocalModelID READ activeLocalModelID NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantMap activeLocalModelDescriptor READ activeLocalModelDescriptorValue NOTIFY modelStateChanged)
    Q_PROPERTY(QString recommendedRuntimePreset READ recommendedRuntimePresetName NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantMap runtimeLimits READ runtimeLimits NOTIFY modelStateChanged)
    Q_PROPERTY(QString localRuntimeSettingsSummary READ localRuntimeSettingsSummary NOTIFY modelStateChanged)
    Q_PROPERTY(QString runtimeGuardrailSummary READ runtimeGuardrailSummary NOTIFY modelStateChanged)
    Q_PROPERTY(QString runtimeGuardrailDetail READ runtimeGuardrailDetail NOTIFY modelStateChanged)
    Q_PROPERTY(QString runtimeTuningAdvice READ runtimeTuningAdvice NOTIFY modelStateChanged)
    Q_PROPERTY(QVariant activeModelBenchmark READ activeModelBenchmarkValue NOTIFY modelStateChanged)
    Q_PROPERTY(bool hasVerifiedLocalReply READ hasVerifiedLocalReply NOTIFY modelStateChanged)
    Q_PROPERTY(bool shouldOfferSaferRuntimePreset READ shouldOfferSaferRuntimePreset NOTIFY modelStateChanged)
    Q_PROPERTY(QString runtimePresetHeadline READ runtimePresetHeadline NOTIFY modelStateChanged)
    Q_PROPERTY(QString runtimePresetSupportText READ runtimePresetSupportText NOTIFY modelStateChanged)
    Q_PROPERTY(QStringList benchmarkHighlights READ benchmarkHighlights NOTIFY modelStateChanged)
    Q_PROPERTY(QString hardwareModelDiscoveryStatusLine READ hardwareModelDiscoveryStatusLine NOTIFY modelStateChanged)
    // The models page's rows: a descriptor's fields with its "installed", "active", "fit",
    // "access" ({state, reason}) and "transfer" (see transferVariant) beside them.
    Q_PROPERTY(bool isLocalModelReady READ isLocalModelReady NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantMap activeModelRow READ activeModelRow NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantMap recommendedModelRow READ recommendedModelRow NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList chatModelRows READ chatModelRows NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList downloadRows READ downloadRows NOTIFY modelStateChanged)
    Q_PROPERTY(QVariantList labModelRows READ labModelRows NOTIFY modelStateChanged)
    // Each recommendation's fields with its descriptor's row under "model".
    Q_PROPERTY(QVariantList discoveryRows READ discoveryRows NOTIFY modelStateChanged)
    // The preset whose settings are in force ("" when none matches).
    Q_PROPERTY(QString matchingRuntimePreset READ matchingRuntimePreset NOTIFY modelStateChanged)
    Q_PROPERTY(QString huggingFaceTokensURL READ huggingFaceTokensURL CONSTANT)
    Q_PROPERTY(QString officialGemmaSourceURL READ officialGemmaSourceURL CONSTANT)
    // How every access token starts, for the page's setup steps.
    Q_PROPERTY(QString accessTokenPrefix READ accessTokenPrefix CONSTANT)

public:
    ModelsFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);
    ~ModelsFacet() override;

    // The combined catalog: built-in entries, then downloaded discovered ones.
    std::vector<inference::LocalModelDescriptor> combinedCatalog() const;
    std::optional<inference::LocalModelDescriptor> descriptor(const std::string& id) const;
    static QVariantMap descriptorVariant(const inference::LocalModelDescriptor& descriptor);

    // Storage report and free-space guard.
    const models::LocalStorageReport& localStorageReportValue() const { return report_; }
    const std::optional<models::LocalModelStorageBlock>& localModelStorageBlockValue() const { return block_; }
    Q_INVOKABLE void refreshLocalStorageReport();
    void refreshLocalModelStorageBlock();
    void cancelLocalStorageRefresh();

    // Downloads.
    QCoro::Task<> downloadLocalModel(inference::LocalModelDescriptor descriptor, bool persistDiscoveredDescriptor = false);
    void cancelLocalModelDownload(const inference::LocalModelDescriptor& descriptor);
    QCoro::Task<> retryLocalModelDownload(inference::LocalModelDescriptor descriptor);
    ModelTransferState transferState(const inference::LocalModelDescriptor& descriptor) const;
    // The published form of a download state; image models use it too.
    static QVariantMap transferVariant(const ModelTransferState& state);
    std::vector<inference::LocalModelDescriptor> managedModelDownloads() const;
    void deleteLocalModel(const inference::LocalModelDescriptor& descriptor);
    Q_INVOKABLE void clearTemporaryModelDownloads();
    Q_INVOKABLE void download(const QString& id);
    Q_INVOKABLE void cancelDownload(const QString& id);
    Q_INVOKABLE void retryDownload(const QString& id);
    Q_INVOKABLE void deleteModel(const QString& id);

    // Activation and runtime settings.
    inference::LocalModelDescriptor activeLocalModelDescriptor() const;
    QVariantMap activeLocalModelDescriptorValue() const { return descriptorVariant(activeLocalModelDescriptor()); }
    inference::LocalRuntimeSettings localRuntimeSettingsValue() const;
    inference::DeviceCapabilitySnapshot deviceCapability() const;
    void refreshLocalModelStatus();
    void activateLocalModel(const inference::LocalModelDescriptor& descriptor);
    void loadRuntimeSettings(const inference::LocalModelDescriptor& descriptor);
    inference::LocalRuntimeSettings savedRuntimeSettings(const inference::LocalModelDescriptor& descriptor);
    void updateLocalRuntimeSettings(const std::function<void(inference::LocalRuntimeSettings&)>& edit);
    void applyRuntimePreset(inference::LocalRuntimePreset preset);
    inference::LocalRuntimePreset recommendedRuntimePreset() const;
    inference::LocalRuntimeSettings recommendedSettings(const inference::LocalModelDescriptor& descriptor) const;
    Q_INVOKABLE void activate(const QString& id);
    Q_INVOKABLE void applyPreset(const QString& preset);
    Q_INVOKABLE void setBackendPreference(const QString& preference);
    Q_INVOKABLE void setCreativity(double value);
    // field: contextWindowTokens, maxOutputTokens, topK or cpuPrefillChunkSize (rounded), or
    // temperature or topP.
    Q_INVOKABLE void setRuntimeValue(const QString& field, double value);
    QString activeLocalModelID() const;
    QString recommendedRuntimePresetName() const;
    QVariantMap runtimeLimits() const;
    QString localRuntimeSettingsSummary() const;
    QString runtimeGuardrailSummary() const;
    QString runtimeGuardrailDetail() const;
    QString runtimeTuningAdvice() const;

    // The quick reply check and its records.
    QCoro::Task<> benchmarkActiveLocalModel();
    Q_INVOKABLE void benchmark();
    void recordBenchmarkFailure(const std::string& modelID, const std::string& message,
                                const std::optional<std::string>& runtimeSummary);
    std::map<std::string, inference::LocalModelBenchmark> benchmarks() const;
    std::optional<inference::LocalModelBenchmark> activeModelBenchmark() const;
    QVariant activeModelBenchmarkValue() const;
    bool hasVerifiedLocalReply() const;
    bool shouldOfferSaferRuntimePreset() const;
    QString runtimePresetHeadline() const;
    QString runtimePresetSupportText() const;
    QStringList benchmarkHighlights() const;

    // Model lists.
    std::vector<inference::LocalModelDescriptor> officialIOSLocalModels() const;
    std::vector<inference::LocalModelDescriptor> selectableLocalModels() const;
    std::vector<inference::LocalModelDescriptor> unavailableLocalModels() const;
    std::vector<inference::LocalModelDescriptor> localChatDownloadModels() const;
    std::vector<inference::LocalModelDescriptor> installedSelectableLocalModels() const;
    inference::ModelFit fit(const inference::LocalModelDescriptor& descriptor) const;
    Q_INVOKABLE QString fitBadge(const QString& id) const;
    int recommendationScore(const inference::LocalModelDescriptor& descriptor) const;
    std::optional<inference::LocalModelDescriptor> recommendedFallbackLocalModel() const;
    QString recommendedFallbackButtonTitle() const;
    QString deviceCapabilityLabel() const;
    int approvedOfficialModelCount() const;
    QVariantList officialIOSLocalModelsList() const;
    QVariantList selectableLocalModelsList() const;
    QVariantList unavailableLocalModelsList() const;
    QVariantList localChatDownloadModelsList() const;
    QVariantList installedSelectableLocalModelsList() const;
    QVariant recommendedFallbackLocalModelValue() const;
    QVariantList managedModelDownloadsList() const;

    // Gated access and the hub token.
    ModelAccessState accessState(const inference::LocalModelDescriptor& descriptor) const;
    QCoro::Task<> refreshModelAccess(inference::LocalModelDescriptor descriptor, bool force);
    QCoro::Task<> refreshOfficialModelAccessIfNeeded(bool force);
    Q_INVOKABLE void refreshOfficialModelAccess(bool force);
    // Stops the running re-check of the official models before its next model (the page that
    // asked for it went away); a check already sent finishes and is recorded.
    Q_INVOKABLE void cancelOfficialModelAccessRefresh() { ++accessRefreshGeneration_; }
    Q_INVOKABLE void checkModelAccess(const QString& id);
    Q_INVOKABLE void saveHuggingFaceAccessToken(const QString& token);
    Q_INVOKABLE void clearHuggingFaceAccessToken();
    static std::string normalizedHuggingFaceToken(std::string_view text);
    static bool looksLikeHuggingFaceToken(std::string_view text);

    // Hub discovery.
    const std::vector<models::HardwareModelRecommendation>& recommendations() const { return recommendations_; }
    // Shows these recommendations (the outcome of a discovery run).
    void publishRecommendations(std::vector<models::HardwareModelRecommendation> recommendations);
    QString hardwareModelDiscoveryStatusLine() const;
    QCoro::Task<> checkForBetterHardwareModels();
    QCoro::Task<> downloadHardwareModelRecommendation(models::HardwareModelRecommendation recommendation);
    Q_INVOKABLE void checkForBetterModels();
    Q_INVOKABLE void downloadRecommendation(const QString& id);

    // The models page (models_page.cpp).
    static QString fitName(inference::ModelFit fit);  // "good", "caution" or "poor"
    bool isLocalModelReady() const;
    QVariantMap modelRow(const inference::LocalModelDescriptor& descriptor) const;
    QVariantMap activeModelRow() const;
    QVariantMap recommendedModelRow() const;
    QVariantList chatModelRows() const;
    QVariantList downloadRows() const;
    QVariantList labModelRows() const;
    QVariantList discoveryRows() const;
    QString matchingRuntimePreset() const;
    QString huggingFaceTokensURL() const;
    QString officialGemmaSourceURL() const;
    QString accessTokenPrefix() const;
    // Opens an https web page in the browser; a catalog page on the built-in hub opens on the
    // hub in use. Any other scheme opens nothing.
    Q_INVOKABLE void openWebPage(const QString& url);
    Q_INVOKABLE void openModelPage(const QString& id);
    // The page's open-private-chat step: the private lane's local thread, no connection left
    // over from a check, then the chat tab.
    QCoro::Task<> openPrivateChat();
    Q_INVOKABLE void startPrivateChat() { start(openPrivateChat()); }
    Q_INVOKABLE static QString normalizedToken(const QString& text);
    // How a web page is opened (the desktop's browser; tests record it).
    void setUrlOpener(std::function<void(const std::string&)> opener) { openUrl_ = std::move(opener); }

Q_SIGNALS:
    void modelStateChanged();

private:
    QCoro::Task<> performLocalModelDownload(inference::LocalModelDescriptor descriptor, bool persistDiscoveredDescriptor,
                                            std::stop_token stop);
    void setTransferState(const std::string& id, ModelTransferState state);
    void setAccessState(const std::string& id, ModelAccessState state, const QString& reason = QString());
    void clearAccessStates();
    void publishAccessStates();
    void publishStorageBlock();
    void clearStorageBlock(const inference::LocalModelDescriptor& descriptor);
    void refreshDeviceCapability();
    void publishRuntimeSettings(const inference::LocalRuntimeSettings& settings);
    void saveRuntimeSettings(const inference::LocalRuntimeSettings& settings, const std::string& id);
    void putSettingsInForce(const inference::LocalRuntimeSettings& settings);
    void publishBenchmarks(const std::map<std::string, inference::LocalModelBenchmark>& records);
    // Published without saving: the records as the store holds them.
    void showBenchmarks(const std::map<std::string, inference::LocalModelBenchmark>& records);
    void abandonConnection();
    void start(QCoro::Task<> task);
    std::vector<std::string> sessionOwnerKeys() const;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;

    models::LocalStorageReport report_;
    std::optional<models::LocalModelStorageBlock> block_;
    quint64 storageGeneration_ = 0;
    std::unique_ptr<inference::CoalescingStorageRefresh> storageRefresh_;

    std::map<std::string, ModelTransferState> transfers_;
    std::map<std::string, std::pair<ModelAccessState, QString>> access_;
    // Each re-check of the official models runs while this still counts its own start.
    std::uint64_t accessRefreshGeneration_ = 0;
    std::map<std::string, std::stop_source> downloadTasks_;
    std::map<std::string, inference::LocalModelDescriptor> downloadDescriptors_;
    std::map<std::string, bool> discoveredDownloads_;
    DownloadProgressPacer progress_;

    std::vector<models::HardwareModelRecommendation> recommendations_;
    std::function<void(const std::string&)> openUrl_;
};

}  // namespace velmora::app
