#include <QtConcurrent/QtConcurrent>
#include <utility>

#include "app/account/account_form.h"
#include "app/app_services.h"
#include "app/text_helpers.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/background_work_gate.h"
#include "app/workspace/workspace_facet.h"
#include "app/worker.h"

namespace velmora::app {

bool WorkspaceFacet::canStartBackgroundWork(bool userRequested) const {
    const auto& m = model_;
    const bool busy = m.isSendingMessage() || m.isBenchmarkingLocalModel() || m.isGeneratingLocalImage() ||
                      m.isImportingLocalPhotos() || m.isImportingLocalChatGPTData() ||
                      m.isImportingLocalDiscordData() || m.isConsolidatingPersonalWorldModel() ||
                      !m.draft().trimmed().isEmpty();
    const auto& env = *services_.environment;
    return app::canStartBackgroundWork({userRequested, m.allowsAutomaticBackgroundWork(), busy,
                                        env.availableStorageGB(), env.thermalState(), env.isLowPowerModeEnabled()});
}

void WorkspaceFacet::setAutomaticBackgroundWorkEnabled(bool enabled) {
    if (enabled == model_.allowsAutomaticBackgroundWork()) return;
    try {
        services_.defaults->set(AppModel::automaticWorkKey(), enabled);
    } catch (const std::exception&) {
        // The switch still follows the user for this run.
    }
    model_.setAllowsAutomaticBackgroundWork(enabled);
    if (!enabled) Q_EMIT automaticBackgroundWorkStopped();
}

void WorkspaceFacet::lockPrivateWorkspace() {
    if (!model_.hasOpenWorkspace()) return;
    model_.setShowsVelmoraConnection(false);
    privateWorkspaceLoadAllowed_ = false;
    ++lockGeneration_;
    model_.setIsConsolidatingPersonalWorldModel(false);

    publishPersonalization(std::nullopt);
    soloThreadId.reset();
    dropVaultPeopleAndWorldModel();
    model_.setWorldModelConsolidationMessage(QString());
    dropWallets();
    dropVisionDrafts();
    model_.setRelationshipVisionMessage(QString());
    model_.setLocalGeneratedImages({});
    model_.setLastGeneratedLocalImage({});
    model_.setLocalImageGenerationMessage(QString());
    dropLocalSessions();
    model_.setActiveLocalSessionID(QString());
    publishMessages({});

    model_.setDraft(QString());
    pendingRetryContent.reset();
    model_.setLocalRecoveryState({});
    model_.setAssistantWarning(QString());
    model_.setErrorMessage(QString());
    model_.setLifeContextMessage(QString());
    model_.setActiveLifeContextOperation(QString());
    model_.vault()->clearLocalChatGPTFileDiscovery();
    model_.vault()->clearLocalDiscordFileDiscovery();
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
    Q_EMIT privateStateDropped();

    // A request in flight ends as a cancellation; the lock does not wait for it.
    auto transport = services_.localGemmaService->runtimeDriver();
    workerPool()->start([transport] { transport->abandonConnection(); });
}

void WorkspaceFacet::reloadAfterUnlock() { reloadPrivateWorkspaceAfterUnlock(); }

QCoro::Task<> WorkspaceFacet::reloadPrivateWorkspaceAfterUnlock() {
    if (!model_.hasOpenWorkspace()) co_return;
    privateWorkspaceLoadAllowed_ = true;
    if (model_.phase() == AppModel::Phase::localOnly) {
        co_await loadLocalOnlyWorkspace(true);
        co_return;
    }
    QString failure;
    try {
        co_await loadSignedInState(std::nullopt);
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // Without the server the account's local data still belongs to the person who just
    // unlocked: reopen it under the last known account, as sign-in does when sync fails.
    if (lastKnownUser_) {
        const auto user = *lastKnownUser_;
        co_await loadSignedInFallbackState(user);
        model_.setAssistantWarning(
            mergeWarnings(QString::fromUtf8(account_form::kContextNotSyncedWarning) + failure,
                          model_.assistantWarning()));
        co_return;
    }
    surfacePrivateMemoryAccessFailure(true);
}

}  // namespace velmora::app

namespace velmora::app {

void WorkspaceFacet::clearSignedInState() {
    publishPersonalization(std::nullopt);
    dropVaultPeopleAndWorldModel();
    model_.setWorldModelConsolidationMessage(QString());
    model_.setPrivateMemoryAccessNotice(QString());
    dropWallets();
    dropVisionDrafts();
    model_.setRelationshipVisionMessage(QString());
    publishMessages({});
    model_.setDraft(QString());
    model_.setActiveLocalPlaygroundStarter({});
    soloThreadId.reset();
    model_.setAssistantWarning(QString());
    model_.setSelectedConversationSource(QStringLiteral("PRIVATE_TOLVA"));
    model_.setSelectedVelmoraReplyPath(AppModel::VelmoraReplyPath::localTolva);
    model_.setSelectedTab(AppModel::SignedInTab::chat);
    model_.setPhase(AppModel::Phase::signedOut);
    model_.setActiveLocalReplyLens({});
    dropLocalSessions();
    model_.setActiveLocalSessionID(QString());
    model_.setLocalRecoveryState({});
    pendingRetryContent.reset();
    model_.setIsSyncingLocalDataVault(false);
    model_.setLifeContextAccessStates({});
    model_.setActiveLifeContextOperation(QString());
    model_.setLifeContextMessage(QString());
    // The account's pictures go with it, as on a lock: the next workspace's chat would
    // otherwise show them and read them into its turns.
    model_.setLocalGeneratedImages({});
    model_.setLastGeneratedLocalImage({});
    model_.setLocalImageGenerationMessage(QString());
    model_.vault()->clearLocalChatGPTFileDiscovery();
    model_.vault()->clearLocalDiscordFileDiscovery();
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
    guestWorkspaceOwnerKey.reset();
    claimedGuestOwnerKeys.clear();
    lastKnownUser_.reset();
    Q_EMIT privateStateDropped();
}

}  // namespace velmora::app

namespace velmora::app {

void WorkspaceFacet::dropVaultPeopleAndWorldModel() {
    // A read still running is left to end unapplied.
    ++vaultReadGeneration_;
    if (std::exchange(readingVault_, false)) Q_EMIT readingVaultChanged();
    publishVault(std::nullopt);
    if (hooks_.dropRelationshipPeople) {
        hooks_.dropRelationshipPeople();
    } else {
        model_.setRelationshipPeople({});
    }
    publishWorldModel(std::nullopt);
}

void WorkspaceFacet::dropWallets() {
    if (hooks_.dropLocalWallets) {
        hooks_.dropLocalWallets();
    } else {
        model_.setLocalWallets({});
        model_.setLocalWalletSnapshots({});
        model_.setRefreshingLocalWalletIDs({});
    }
    // Its notices name the wallets ("... is encrypted on this device").
    model_.setLocalWalletMessage(QString());
}

void WorkspaceFacet::dropVisionDrafts() {
    model_.setRelationshipVisionDrafts({});
    model_.setActiveRelationshipVisionPersonID(QString());
}

}  // namespace velmora::app
