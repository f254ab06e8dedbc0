#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/chat_facet.h"

#include "inference/device_capability.h"
#include "inference/local_model_status.h"
#include "inference/local_runtime_settings.h"

namespace velmora::app {

class AppServices;
class AccountFacet;
class WorkspaceFacet;
class ModelsFacet;
class PeopleFacet;
class WalletFacet;
class MessagesFacet;
class ImagesFacet;
class LifeContextFacet;
class VaultFacet;
class WorldModelFacet;

// Declares the getter, the change-emitting setter and the member of one published value.
#define VELMORA_APP_STATE(Type, name, setter)      \
public:                                             \
    const Type& name() const { return name##_; }    \
    void setter(const Type& value) {                \
        if (name##_ == value) return;               \
        name##_ = value;                            \
        Q_EMIT name##Changed();                       \
    }                                               \
                                                    \
private:                                            \
    Type name##_{};

// The one application controller the views observe. It holds the published state; the
// operations live in facet objects that it owns.
//
// Facet pattern: a facet is a QObject in its own folder (src/app/<facet>/, public header in
// include/app/<facet>/), constructed by AppModel with a reference to it and to the shared
// AppServices, reached from QML as a constant property (appModel.account, appModel.workspace,
// later appModel.chat, appModel.models, appModel.people, appModel.wallet). A facet writes the
// published values through AppModel's setters, runs blocking core work on the worker pool
// (runOnWorker in app/worker.h) and publishes back on the main thread. Published values that
// are records travel to QML as QVariant maps and lists made from the records' JSON; the
// facet that owns a record keeps the typed value beside it.
//
// Optional texts are null QStrings when absent; optional records are invalid QVariants.
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(SignedInTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // The profile page made next opens its sources layer and brings it into view (the people
    // screen's way to the sources); the page clears it.
    Q_PROPERTY(bool profileOpensSources READ profileOpensSources WRITE setProfileOpensSources NOTIFY
                   profileOpensSourcesChanged)
    Q_PROPERTY(QString selectedConversationSource READ selectedConversationSource WRITE setSelectedConversationSource NOTIFY selectedConversationSourceChanged)
    Q_PROPERTY(VelmoraReplyPath selectedVelmoraReplyPath READ selectedVelmoraReplyPath WRITE setSelectedVelmoraReplyPath NOTIFY selectedVelmoraReplyPathChanged)
    Q_PROPERTY(AuthMode authMode READ authMode WRITE setAuthMode NOTIFY authModeChanged)
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString verificationCode READ verificationCode WRITE setVerificationCode NOTIFY verificationCodeChanged)
    Q_PROPERTY(AuthStage authStage READ authStage NOTIFY authStageChanged)
    Q_PROPERTY(bool showsVelmoraConnection READ showsVelmoraConnection WRITE setShowsVelmoraConnection NOTIFY showsVelmoraConnectionChanged)
    Q_PROPERTY(QString signupDisplayName READ signupDisplayName WRITE setSignupDisplayName NOTIFY signupDisplayNameChanged)
    Q_PROPERTY(QString signupBirthdayMonth READ signupBirthdayMonth WRITE setSignupBirthdayMonth NOTIFY signupBirthdayMonthChanged)
    Q_PROPERTY(QString signupBirthdayDay READ signupBirthdayDay WRITE setSignupBirthdayDay NOTIFY signupBirthdayDayChanged)
    Q_PROPERTY(QString signupBirthdayYear READ signupBirthdayYear WRITE setSignupBirthdayYear NOTIFY signupBirthdayYearChanged)
    Q_PROPERTY(QString signupOccupation READ signupOccupation WRITE setSignupOccupation NOTIFY signupOccupationChanged)
    Q_PROPERTY(QString authStatusMessage READ authStatusMessage NOTIFY authStatusMessageChanged)
    Q_PROPERTY(QVariant authNoticeTone READ authNoticeTone NOTIFY authNoticeToneChanged)
    Q_PROPERTY(QString lastSentPhoneNumber READ lastSentPhoneNumber NOTIFY lastSentPhoneNumberChanged)
    Q_PROPERTY(bool isSendingCode READ isSendingCode NOTIFY isSendingCodeChanged)
    Q_PROPERTY(bool isVerifyingCode READ isVerifyingCode NOTIFY isVerifyingCodeChanged)
    Q_PROPERTY(bool isSendingMessage READ isSendingMessage NOTIFY isSendingMessageChanged)
    Q_PROPERTY(QDateTime localReplyStartedAt READ localReplyStartedAt NOTIFY localReplyStartedAtChanged)
    Q_PROPERTY(bool localReplyHasOutput READ localReplyHasOutput NOTIFY localReplyHasOutputChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString assistantWarning READ assistantWarning NOTIFY assistantWarningChanged)
    Q_PROPERTY(QString privateMemoryAccessNotice READ privateMemoryAccessNotice NOTIFY privateMemoryAccessNoticeChanged)
    Q_PROPERTY(QString providerLabel READ providerLabel NOTIFY providerLabelChanged)
    Q_PROPERTY(QVariant personalization READ personalization NOTIFY personalizationChanged)
    Q_PROPERTY(QVariantMap personalizationSettings READ personalizationSettings WRITE setPersonalizationSettings NOTIFY personalizationSettingsChanged)
    Q_PROPERTY(QVariantMap assistantIdentitySettings READ assistantIdentitySettings NOTIFY assistantIdentitySettingsChanged)
    Q_PROPERTY(QVariantMap localRuntimeSettings READ localRuntimeSettings NOTIFY localRuntimeSettingsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(QString peopleConversationName READ peopleConversationName NOTIFY peopleConversationNameChanged)
    Q_PROPERTY(QVariant activeLocalPlaygroundStarter READ activeLocalPlaygroundStarter WRITE setActiveLocalPlaygroundStarter NOTIFY activeLocalPlaygroundStarterChanged)
    Q_PROPERTY(QVariant activeLocalReplyLens READ activeLocalReplyLens WRITE setActiveLocalReplyLens NOTIFY activeLocalReplyLensChanged)
    Q_PROPERTY(QVariantMap localModelStatus READ localModelStatus NOTIFY localModelStatusChanged)
    Q_PROPERTY(QVariantMap modelTransferStates READ modelTransferStates WRITE setModelTransferStates NOTIFY modelTransferStatesChanged)
    Q_PROPERTY(QVariantMap modelAccessStates READ modelAccessStates NOTIFY modelAccessStatesChanged)
    Q_PROPERTY(QVariantMap localStorageReport READ localStorageReport NOTIFY localStorageReportChanged)
    Q_PROPERTY(bool isRefreshingLocalStorageReport READ isRefreshingLocalStorageReport NOTIFY isRefreshingLocalStorageReportChanged)
    Q_PROPERTY(QVariant localModelStorageBlock READ localModelStorageBlock NOTIFY localModelStorageBlockChanged)
    Q_PROPERTY(QVariantList localSessions READ localSessions NOTIFY localSessionsChanged)
    Q_PROPERTY(QVariant localDataVault READ localDataVault NOTIFY localDataVaultChanged)
    Q_PROPERTY(QVariantList relationshipPeople READ relationshipPeople NOTIFY relationshipPeopleChanged)
    Q_PROPERTY(QVariant personalWorldModel READ personalWorldModel NOTIFY personalWorldModelChanged)
    Q_PROPERTY(bool isConsolidatingPersonalWorldModel READ isConsolidatingPersonalWorldModel NOTIFY isConsolidatingPersonalWorldModelChanged)
    Q_PROPERTY(bool allowsAutomaticBackgroundWork READ allowsAutomaticBackgroundWork NOTIFY allowsAutomaticBackgroundWorkChanged)
    Q_PROPERTY(QString worldModelConsolidationMessage READ worldModelConsolidationMessage NOTIFY worldModelConsolidationMessageChanged)
    Q_PROPERTY(QVariantList localWallets READ localWallets NOTIFY localWalletsChanged)
    Q_PROPERTY(QVariantMap localWalletSnapshots READ localWalletSnapshots NOTIFY localWalletSnapshotsChanged)
    Q_PROPERTY(QStringList refreshingLocalWalletIDs READ refreshingLocalWalletIDs NOTIFY refreshingLocalWalletIDsChanged)
    Q_PROPERTY(QString localWalletMessage READ localWalletMessage WRITE setLocalWalletMessage NOTIFY localWalletMessageChanged)
    Q_PROPERTY(QVariantMap relationshipVisionDrafts READ relationshipVisionDrafts NOTIFY relationshipVisionDraftsChanged)
    Q_PROPERTY(QString activeRelationshipVisionPersonID READ activeRelationshipVisionPersonID NOTIFY activeRelationshipVisionPersonIDChanged)
    Q_PROPERTY(QString relationshipVisionMessage READ relationshipVisionMessage NOTIFY relationshipVisionMessageChanged)
    Q_PROPERTY(QVariantMap lifeContextAccessStates READ lifeContextAccessStates NOTIFY lifeContextAccessStatesChanged)
    Q_PROPERTY(QString activeLifeContextOperation READ activeLifeContextOperation NOTIFY activeLifeContextOperationChanged)
    Q_PROPERTY(QString lifeContextMessage READ lifeContextMessage NOTIFY lifeContextMessageChanged)
    Q_PROPERTY(QString activeLocalSessionID READ activeLocalSessionID NOTIFY activeLocalSessionIDChanged)
    Q_PROPERTY(QVariantMap deviceCapabilitySnapshot READ deviceCapabilitySnapshot NOTIFY deviceCapabilitySnapshotChanged)
    Q_PROPERTY(QVariant localRecoveryState READ localRecoveryState NOTIFY localRecoveryStateChanged)
    Q_PROPERTY(bool hasHuggingFaceAccessToken READ hasHuggingFaceAccessToken NOTIFY hasHuggingFaceAccessTokenChanged)
    Q_PROPERTY(QVariantMap modelBenchmarks READ modelBenchmarks NOTIFY modelBenchmarksChanged)
    Q_PROPERTY(bool isSyncingLocalDataVault READ isSyncingLocalDataVault NOTIFY isSyncingLocalDataVaultChanged)
    Q_PROPERTY(bool isImportingLocalPhotos READ isImportingLocalPhotos NOTIFY isImportingLocalPhotosChanged)
    Q_PROPERTY(bool isImportingLocalChatGPTData READ isImportingLocalChatGPTData NOTIFY isImportingLocalChatGPTDataChanged)
    Q_PROPERTY(QString localChatGPTImportMessage READ localChatGPTImportMessage NOTIFY localChatGPTImportMessageChanged)
    Q_PROPERTY(QString localChatGPTImportErrorMessage READ localChatGPTImportErrorMessage WRITE setLocalChatGPTImportErrorMessage NOTIFY localChatGPTImportErrorMessageChanged)
    Q_PROPERTY(bool isScanningLocalChatGPTFiles READ isScanningLocalChatGPTFiles NOTIFY isScanningLocalChatGPTFilesChanged)
    Q_PROPERTY(QVariantList localChatGPTFileCandidates READ localChatGPTFileCandidates NOTIFY localChatGPTFileCandidatesChanged)
    Q_PROPERTY(QString localChatGPTScanMessage READ localChatGPTScanMessage NOTIFY localChatGPTScanMessageChanged)
    Q_PROPERTY(bool isImportingLocalDiscordData READ isImportingLocalDiscordData NOTIFY isImportingLocalDiscordDataChanged)
    Q_PROPERTY(QString localDiscordImportMessage READ localDiscordImportMessage NOTIFY localDiscordImportMessageChanged)
    Q_PROPERTY(QString localDiscordImportErrorMessage READ localDiscordImportErrorMessage WRITE setLocalDiscordImportErrorMessage NOTIFY localDiscordImportErrorMessageChanged)
    Q_PROPERTY(bool isScanningLocalDiscordFiles READ isScanningLocalDiscordFiles NOTIFY isScanningLocalDiscordFilesChanged)
    Q_PROPERTY(QVariantList localDiscordFileCandidates READ localDiscordFileCandidates NOTIFY localDiscordFileCandidatesChanged)
    Q_PROPERTY(QString localDiscordScanMessage READ localDiscordScanMessage NOTIFY localDiscordScanMessageChanged)
    Q_PROPERTY(bool isBenchmarkingLocalModel READ isBenchmarkingLocalModel NOTIFY isBenchmarkingLocalModelChanged)
    Q_PROPERTY(bool isCheckingHardwareModelRecommendations READ isCheckingHardwareModelRecommendations WRITE setIsCheckingHardwareModelRecommendations NOTIFY isCheckingHardwareModelRecommendationsChanged)
    Q_PROPERTY(QVariantList hardwareModelRecommendations READ hardwareModelRecommendations WRITE setHardwareModelRecommendations NOTIFY hardwareModelRecommendationsChanged)
    Q_PROPERTY(QString hardwareModelRecommendationMessage READ hardwareModelRecommendationMessage WRITE setHardwareModelRecommendationMessage NOTIFY hardwareModelRecommendationMessageChanged)
    Q_PROPERTY(QDateTime hardwareModelRecommendationCheckedAt READ hardwareModelRecommendationCheckedAt NOTIFY hardwareModelRecommendationCheckedAtChanged)
    Q_PROPERTY(QString activeThinkingSummary READ activeThinkingSummary NOTIFY activeThinkingSummaryChanged)
    Q_PROPERTY(QStringList activeThinkingHighlights READ activeThinkingHighlights NOTIFY activeThinkingHighlightsChanged)
    Q_PROPERTY(QString localImageBackendURLString READ localImageBackendURLString NOTIFY localImageBackendURLStringChanged)
    Q_PROPERTY(QString localImageBackendStatus READ localImageBackendStatus NOTIFY localImageBackendStatusChanged)
    Q_PROPERTY(bool isGeneratingLocalImage READ isGeneratingLocalImage NOTIFY isGeneratingLocalImageChanged)
    Q_PROPERTY(QString localImageGenerationMessage READ localImageGenerationMessage NOTIFY localImageGenerationMessageChanged)
    Q_PROPERTY(QVariant lastGeneratedLocalImage READ lastGeneratedLocalImage NOTIFY lastGeneratedLocalImageChanged)
    Q_PROPERTY(QVariantMap localImageModelStatus READ localImageModelStatus NOTIFY localImageModelStatusChanged)
    Q_PROPERTY(QVariantMap imageModelTransferStates READ imageModelTransferStates NOTIFY imageModelTransferStatesChanged)
    Q_PROPERTY(QVariantList localGeneratedImages READ localGeneratedImages NOTIFY localGeneratedImagesChanged)
    Q_PROPERTY(QString localImageGenerationProgressText READ localImageGenerationProgressText NOTIFY localImageGenerationProgressTextChanged)
    Q_PROPERTY(bool hasOpenWorkspace READ hasOpenWorkspace NOTIFY phaseChanged)
    Q_MOC_INCLUDE("app/account/account_facet.h")
    Q_MOC_INCLUDE("app/workspace/workspace_facet.h")
    Q_MOC_INCLUDE("app/people/people_facet.h")
    Q_PROPERTY(velmora::app::AccountFacet* account READ account CONSTANT)
    Q_PROPERTY(velmora::app::WorkspaceFacet* workspace READ workspace CONSTANT)
    Q_PROPERTY(velmora::app::ChatFacet* chat READ chat CONSTANT)
    Q_MOC_INCLUDE("app/models/models_facet.h")
    Q_PROPERTY(velmora::app::ModelsFacet* models READ models CONSTANT)
    Q_PROPERTY(velmora::app::PeopleFacet* people READ people CONSTANT)
    Q_MOC_INCLUDE("app/wallet/wallet_facet.h")
    Q_PROPERTY(velmora::app::WalletFacet* wallet READ wallet CONSTANT)
    Q_MOC_INCLUDE("app/messages/messages_facet.h")
    Q_PROPERTY(velmora::app::MessagesFacet* messagesCompanion READ messagesCompanion CONSTANT)
    Q_MOC_INCLUDE("app/images/images_facet.h")
    Q_PROPERTY(velmora::app::ImagesFacet* images READ images CONSTANT)
    Q_MOC_INCLUDE("app/lifecontext/life_context_facet.h")
    Q_PROPERTY(velmora::app::LifeContextFacet* lifeContext READ lifeContext CONSTANT)
    Q_MOC_INCLUDE("app/vault/vault_facet.h")
    Q_PROPERTY(velmora::app::VaultFacet* vault READ vault CONSTANT)
    Q_MOC_INCLUDE("app/worldmodel/world_model_facet.h")
    Q_PROPERTY(velmora::app::WorldModelFacet* worldModel READ worldModel CONSTANT)

public:
    enum class Phase { launching, signedOut, localOnly, signedIn };
    Q_ENUM(Phase)
    enum class SignedInTab { chat, connections, wallet, models, profile };
    Q_ENUM(SignedInTab)
    enum class VelmoraReplyPath { localTolva, velmoraTolva };
    Q_ENUM(VelmoraReplyPath)
    enum class AuthMode { signIn, createAccount };
    Q_ENUM(AuthMode)
    enum class AuthStage { phone, verify };
    Q_ENUM(AuthStage)
    enum class AuthNoticeTone { success, warning };
    Q_ENUM(AuthNoticeTone)

    // Builds the services in their fixed order (see AppServices) and computes the first
    // state; loads no workspace data and reads no keychain item.
    explicit AppModel(std::shared_ptr<AppServices> services, QObject* parent = nullptr);
    ~AppModel() override;

    bool hasOpenWorkspace() const { return phase_ == Phase::signedIn || phase_ == Phase::localOnly; }
    AccountFacet* account() const { return account_; }
    WorkspaceFacet* workspace() const { return workspace_; }
    ChatFacet* chat() const { return chat_; }
    ModelsFacet* models() const { return models_; }
    PeopleFacet* people() const { return people_; }
    WalletFacet* wallet() const { return wallet_; }
    MessagesFacet* messagesCompanion() const { return messagesCompanion_; }
    ImagesFacet* images() const { return images_; }
    LifeContextFacet* lifeContext() const { return lifeContext_; }
    VaultFacet* vault() const { return vault_; }
    WorldModelFacet* worldModel() const { return worldModel_; }
    AppServices& services() const { return *services_; }

    // Preference keys read at construction.
    static std::string automaticWorkKey();
    static std::string localImageBackendURLKey();
    static QVariantMap modelStatusVariant(const inference::LocalModelStatus& status);

    const QString& draft() const { return draft_; }
    // Clearing the composer forgets which person a prepared conversation was about.
    void setDraft(const QString& value);

    VELMORA_APP_STATE(Phase, phase, setPhase)
    VELMORA_APP_STATE(SignedInTab, selectedTab, setSelectedTab)
    VELMORA_APP_STATE(bool, profileOpensSources, setProfileOpensSources)
    VELMORA_APP_STATE(QString, selectedConversationSource, setSelectedConversationSource)
    VELMORA_APP_STATE(VelmoraReplyPath, selectedVelmoraReplyPath, setSelectedVelmoraReplyPath)
    VELMORA_APP_STATE(AuthMode, authMode, setAuthMode)
    VELMORA_APP_STATE(QString, phoneNumber, setPhoneNumber)
    VELMORA_APP_STATE(QString, verificationCode, setVerificationCode)
    VELMORA_APP_STATE(AuthStage, authStage, setAuthStage)
    VELMORA_APP_STATE(bool, showsVelmoraConnection, setShowsVelmoraConnection)
    VELMORA_APP_STATE(QString, signupDisplayName, setSignupDisplayName)
    VELMORA_APP_STATE(QString, signupBirthdayMonth, setSignupBirthdayMonth)
    VELMORA_APP_STATE(QString, signupBirthdayDay, setSignupBirthdayDay)
    VELMORA_APP_STATE(QString, signupBirthdayYear, setSignupBirthdayYear)
    VELMORA_APP_STATE(QString, signupOccupation, setSignupOccupation)
    VELMORA_APP_STATE(QString, authStatusMessage, setAuthStatusMessage)
    VELMORA_APP_STATE(QVariant, authNoticeTone, setAuthNoticeTone)
    VELMORA_APP_STATE(QString, lastSentPhoneNumber, setLastSentPhoneNumber)
    VELMORA_APP_STATE(bool, isSendingCode, setIsSendingCode)
    VELMORA_APP_STATE(bool, isVerifyingCode, setIsVerifyingCode)
    VELMORA_APP_STATE(bool, isSendingMessage, setIsSendingMessage)
    VELMORA_APP_STATE(QDateTime, localReplyStartedAt, setLocalReplyStartedAt)
    VELMORA_APP_STATE(bool, localReplyHasOutput, setLocalReplyHasOutput)
    VELMORA_APP_STATE(QString, errorMessage, setErrorMessage)
    VELMORA_APP_STATE(QString, assistantWarning, setAssistantWarning)
    VELMORA_APP_STATE(QString, privateMemoryAccessNotice, setPrivateMemoryAccessNotice)
    VELMORA_APP_STATE(QString, providerLabel, setProviderLabel)
    VELMORA_APP_STATE(QVariant, personalization, setPersonalization)
    VELMORA_APP_STATE(QVariantMap, personalizationSettings, setPersonalizationSettings)
    VELMORA_APP_STATE(QVariantMap, assistantIdentitySettings, setAssistantIdentitySettings)
    VELMORA_APP_STATE(QVariantMap, localRuntimeSettings, setLocalRuntimeSettings)
    VELMORA_APP_STATE(QVariantList, messages, setMessages)
    VELMORA_APP_STATE(QString, peopleConversationName, setPeopleConversationName)
    VELMORA_APP_STATE(QVariant, activeLocalPlaygroundStarter, setActiveLocalPlaygroundStarter)
    VELMORA_APP_STATE(QVariant, activeLocalReplyLens, setActiveLocalReplyLens)
    VELMORA_APP_STATE(QVariantMap, localModelStatus, setLocalModelStatus)
    VELMORA_APP_STATE(QVariantMap, modelTransferStates, setModelTransferStates)
    VELMORA_APP_STATE(QVariantMap, modelAccessStates, setModelAccessStates)
    VELMORA_APP_STATE(QVariantMap, localStorageReport, setLocalStorageReport)
    VELMORA_APP_STATE(bool, isRefreshingLocalStorageReport, setIsRefreshingLocalStorageReport)
    VELMORA_APP_STATE(QVariant, localModelStorageBlock, setLocalModelStorageBlock)
    VELMORA_APP_STATE(QVariantList, localSessions, setLocalSessions)
    VELMORA_APP_STATE(QVariant, localDataVault, setLocalDataVault)
    VELMORA_APP_STATE(QVariantList, relationshipPeople, setRelationshipPeople)
    VELMORA_APP_STATE(QVariant, personalWorldModel, setPersonalWorldModel)
    VELMORA_APP_STATE(bool, isConsolidatingPersonalWorldModel, setIsConsolidatingPersonalWorldModel)
    VELMORA_APP_STATE(bool, allowsAutomaticBackgroundWork, setAllowsAutomaticBackgroundWork)
    VELMORA_APP_STATE(QString, worldModelConsolidationMessage, setWorldModelConsolidationMessage)
    VELMORA_APP_STATE(QVariantList, localWallets, setLocalWallets)
    VELMORA_APP_STATE(QVariantMap, localWalletSnapshots, setLocalWalletSnapshots)
    VELMORA_APP_STATE(QStringList, refreshingLocalWalletIDs, setRefreshingLocalWalletIDs)
    VELMORA_APP_STATE(QString, localWalletMessage, setLocalWalletMessage)
    VELMORA_APP_STATE(QVariantMap, relationshipVisionDrafts, setRelationshipVisionDrafts)
    VELMORA_APP_STATE(QString, activeRelationshipVisionPersonID, setActiveRelationshipVisionPersonID)
    VELMORA_APP_STATE(QString, relationshipVisionMessage, setRelationshipVisionMessage)
    VELMORA_APP_STATE(QVariantMap, lifeContextAccessStates, setLifeContextAccessStates)
    VELMORA_APP_STATE(QString, activeLifeContextOperation, setActiveLifeContextOperation)
    VELMORA_APP_STATE(QString, lifeContextMessage, setLifeContextMessage)
    VELMORA_APP_STATE(QString, activeLocalSessionID, setActiveLocalSessionID)
    VELMORA_APP_STATE(QVariantMap, deviceCapabilitySnapshot, setDeviceCapabilitySnapshot)
    VELMORA_APP_STATE(QVariant, localRecoveryState, setLocalRecoveryState)
    VELMORA_APP_STATE(bool, hasHuggingFaceAccessToken, setHasHuggingFaceAccessToken)
    VELMORA_APP_STATE(QVariantMap, modelBenchmarks, setModelBenchmarks)
    VELMORA_APP_STATE(bool, isSyncingLocalDataVault, setIsSyncingLocalDataVault)
    VELMORA_APP_STATE(bool, isImportingLocalPhotos, setIsImportingLocalPhotos)
    VELMORA_APP_STATE(bool, isImportingLocalChatGPTData, setIsImportingLocalChatGPTData)
    VELMORA_APP_STATE(QString, localChatGPTImportMessage, setLocalChatGPTImportMessage)
    VELMORA_APP_STATE(QString, localChatGPTImportErrorMessage, setLocalChatGPTImportErrorMessage)
    VELMORA_APP_STATE(bool, isScanningLocalChatGPTFiles, setIsScanningLocalChatGPTFiles)
    VELMORA_APP_STATE(QVariantList, localChatGPTFileCandidates, setLocalChatGPTFileCandidates)
    VELMORA_APP_STATE(QString, localChatGPTScanMessage, setLocalChatGPTScanMessage)
    VELMORA_APP_STATE(bool, isImportingLocalDiscordData, setIsImportingLocalDiscordData)
    VELMORA_APP_STATE(QString, localDiscordImportMessage, setLocalDiscordImportMessage)
    VELMORA_APP_STATE(QString, localDiscordImportErrorMessage, setLocalDiscordImportErrorMessage)
    VELMORA_APP_STATE(bool, isScanningLocalDiscordFiles, setIsScanningLocalDiscordFiles)
    VELMORA_APP_STATE(QVariantList, localDiscordFileCandidates, setLocalDiscordFileCandidates)
    VELMORA_APP_STATE(QString, localDiscordScanMessage, setLocalDiscordScanMessage)
    VELMORA_APP_STATE(bool, isBenchmarkingLocalModel, setIsBenchmarkingLocalModel)
    VELMORA_APP_STATE(bool, isCheckingHardwareModelRecommendations, setIsCheckingHardwareModelRecommendations)
    VELMORA_APP_STATE(QVariantList, hardwareModelRecommendations, setHardwareModelRecommendations)
    VELMORA_APP_STATE(QString, hardwareModelRecommendationMessage, setHardwareModelRecommendationMessage)
    VELMORA_APP_STATE(QDateTime, hardwareModelRecommendationCheckedAt, setHardwareModelRecommendationCheckedAt)
    VELMORA_APP_STATE(QString, activeThinkingSummary, setActiveThinkingSummary)
    VELMORA_APP_STATE(QStringList, activeThinkingHighlights, setActiveThinkingHighlights)
    VELMORA_APP_STATE(QString, localImageBackendURLString, setLocalImageBackendURLString)
    VELMORA_APP_STATE(QString, localImageBackendStatus, setLocalImageBackendStatus)
    VELMORA_APP_STATE(bool, isGeneratingLocalImage, setIsGeneratingLocalImage)
    VELMORA_APP_STATE(QString, localImageGenerationMessage, setLocalImageGenerationMessage)
    VELMORA_APP_STATE(QVariant, lastGeneratedLocalImage, setLastGeneratedLocalImage)
    VELMORA_APP_STATE(QVariantMap, localImageModelStatus, setLocalImageModelStatus)
    VELMORA_APP_STATE(QVariantMap, imageModelTransferStates, setImageModelTransferStates)
    VELMORA_APP_STATE(QVariantList, localGeneratedImages, setLocalGeneratedImages)
    VELMORA_APP_STATE(QString, localImageGenerationProgressText, setLocalImageGenerationProgressText)

Q_SIGNALS:
    void phaseChanged();
    void selectedTabChanged();
    void profileOpensSourcesChanged();
    void selectedConversationSourceChanged();
    void selectedVelmoraReplyPathChanged();
    void authModeChanged();
    void phoneNumberChanged();
    void verificationCodeChanged();
    void authStageChanged();
    void showsVelmoraConnectionChanged();
    void signupDisplayNameChanged();
    void signupBirthdayMonthChanged();
    void signupBirthdayDayChanged();
    void signupBirthdayYearChanged();
    void signupOccupationChanged();
    void authStatusMessageChanged();
    void authNoticeToneChanged();
    void lastSentPhoneNumberChanged();
    void isSendingCodeChanged();
    void isVerifyingCodeChanged();
    void isSendingMessageChanged();
    void localReplyStartedAtChanged();
    void localReplyHasOutputChanged();
    void errorMessageChanged();
    void assistantWarningChanged();
    void privateMemoryAccessNoticeChanged();
    void providerLabelChanged();
    void personalizationChanged();
    void personalizationSettingsChanged();
    void assistantIdentitySettingsChanged();
    void localRuntimeSettingsChanged();
    void messagesChanged();
    void draftChanged();
    void peopleConversationNameChanged();
    void activeLocalPlaygroundStarterChanged();
    void activeLocalReplyLensChanged();
    void localModelStatusChanged();
    void modelTransferStatesChanged();
    void modelAccessStatesChanged();
    void localStorageReportChanged();
    void isRefreshingLocalStorageReportChanged();
    void localModelStorageBlockChanged();
    void localSessionsChanged();
    void localDataVaultChanged();
    void relationshipPeopleChanged();
    void personalWorldModelChanged();
    void isConsolidatingPersonalWorldModelChanged();
    void allowsAutomaticBackgroundWorkChanged();
    void worldModelConsolidationMessageChanged();
    void localWalletsChanged();
    void localWalletSnapshotsChanged();
    void refreshingLocalWalletIDsChanged();
    void localWalletMessageChanged();
    void relationshipVisionDraftsChanged();
    void activeRelationshipVisionPersonIDChanged();
    void relationshipVisionMessageChanged();
    void lifeContextAccessStatesChanged();
    void activeLifeContextOperationChanged();
    void lifeContextMessageChanged();
    void activeLocalSessionIDChanged();
    void deviceCapabilitySnapshotChanged();
    void localRecoveryStateChanged();
    void hasHuggingFaceAccessTokenChanged();
    void modelBenchmarksChanged();
    void isSyncingLocalDataVaultChanged();
    void isImportingLocalPhotosChanged();
    void isImportingLocalChatGPTDataChanged();
    void localChatGPTImportMessageChanged();
    void localChatGPTImportErrorMessageChanged();
    void isScanningLocalChatGPTFilesChanged();
    void localChatGPTFileCandidatesChanged();
    void localChatGPTScanMessageChanged();
    void isImportingLocalDiscordDataChanged();
    void localDiscordImportMessageChanged();
    void localDiscordImportErrorMessageChanged();
    void isScanningLocalDiscordFilesChanged();
    void localDiscordFileCandidatesChanged();
    void localDiscordScanMessageChanged();
    void isBenchmarkingLocalModelChanged();
    void isCheckingHardwareModelRecommendationsChanged();
    void hardwareModelRecommendationsChanged();
    void hardwareModelRecommendationMessageChanged();
    void hardwareModelRecommendationCheckedAtChanged();
    void activeThinkingSummaryChanged();
    void activeThinkingHighlightsChanged();
    void localImageBackendURLStringChanged();
    void localImageBackendStatusChanged();
    void isGeneratingLocalImageChanged();
    void localImageGenerationMessageChanged();
    void lastGeneratedLocalImageChanged();
    void localImageModelStatusChanged();
    void imageModelTransferStatesChanged();
    void localGeneratedImagesChanged();
    void localImageGenerationProgressTextChanged();

private:
    inference::LocalRuntimeSettings settleRuntimeSettings(const inference::DeviceCapabilitySnapshot& device);

    std::shared_ptr<AppServices> services_;
    AccountFacet* account_ = nullptr;
    WorkspaceFacet* workspace_ = nullptr;
    ChatFacet* chat_ = nullptr;
    ModelsFacet* models_ = nullptr;
    PeopleFacet* people_ = nullptr;
    WalletFacet* wallet_ = nullptr;
    MessagesFacet* messagesCompanion_ = nullptr;
    ImagesFacet* images_ = nullptr;
    LifeContextFacet* lifeContext_ = nullptr;
    VaultFacet* vault_ = nullptr;
    WorldModelFacet* worldModel_ = nullptr;
    QString draft_;
};

}  // namespace velmora::app
