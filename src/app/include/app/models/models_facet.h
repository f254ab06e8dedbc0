#pragma once
#include <QCoroTask>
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
#include "inference/device_capability.h"
#include "inference/local_model_benchmark.h"
#include "inference/local_model_descriptor.h"
#include "inference/local_model_status.h"
#include "inference/local_runtime_settings.h"
#include "models/local_storage_report.h"
#include "models/model_discovery_service.h"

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

    static ModelTransferState downloading(double fraction) { return {Kind::downloading, fraction, {}}; }
    static ModelTransferState failed(std::string message) { return {Kind::failed, 0, std::move(message)}; }
    static ModelTransferState of(Kind kind) { return {kind, 0, {}}; }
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
    Q_INVOKABLE void checkModelAccess(const QString& id);
    Q_INVOKABLE void saveHuggingFaceAccessToken(const QString& token);
    Q_INVOKABLE void clearHuggingFaceAccessToken();
    static std::string normalizedHuggingFaceToken(std::string_view text);
    static bool looksLikeHuggingFaceToken(std::string_view text);

    // Hub discovery.
    const std::vector<models::HardwareModelRecommendation>& recommendations() const { return recommendations_; }
    QString hardwareModelDiscoveryStatusLine() const;
    QCoro::Task<> checkForBetterHardwareModels();
    QCoro::Task<> downloadHardwareModelRecommendation(models::HardwareModelRecommendation recommendation);
    Q_INVOKABLE void checkForBetterModels();
    Q_INVOKABLE void downloadRecommendation(const QString& id);

signals:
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
    std::map<std::string, std::stop_source> downloadTasks_;
    std::map<std::string, inference::LocalModelDescriptor> downloadDescriptors_;
    std::map<std::string, bool> discoveredDownloads_;

    std::vector<models::HardwareModelRecommendation> recommendations_;
};

}  // namespace velmora::app
