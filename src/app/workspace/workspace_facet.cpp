#include "app/workspace/workspace_facet.h"

#include <QPointer>
#include <QTimer>

#include "account/api_client_error.h"
#include "app/account/account_facet.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/vault/vault_facet.h"
#include "app/worker.h"
#include "app/workspace/workspace_reads.h"
#include "app/workspace/world_model_consolidation.h"

namespace velmora::app {

namespace {

assistant::PersonalizationSnapshot snapshotFrom(const account::AccountSnapshotSources& sources) {
    return assistant::PersonalizationBuilder::build(sources.user, sources.traits, sources.memories,
                                                    sources.connections, sources.recentSoloThread);
}

bool hasConversation(const std::vector<records::ChatBubble>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const auto& bubble) { return bubble.role != records::BubbleRole::system; });
}

}  // namespace

WorkspaceFacet::WorkspaceFacet(AppModel& model, AppServices& services)
    : QObject(&model), model_(model), services_(services),
      worldModelConsolidation_(new WorldModelConsolidation(model, services, *this)) {
    worldModelWriter_.setMaxThreadCount(1);
    sessionWriter_.setMaxThreadCount(1);
    connect(&model_, &AppModel::localDataVaultChanged, this, &WorkspaceFacet::vaultTextsChanged);
    connect(&model_, &AppModel::isSyncingLocalDataVaultChanged, this, &WorkspaceFacet::vaultTextsChanged);
    refreshVaultTexts();
}

void WorkspaceFacet::bootstrap(bool allowsPrivateWorkspace) { bootstrapIfNeeded(allowsPrivateWorkspace); }

QCoro::Task<> WorkspaceFacet::bootstrapIfNeeded(bool allowsPrivateWorkspace) {
    if (hasBootstrapped_) co_return;
    // Both before the first suspension, so a second window's call returns above.
    hasBootstrapped_ = true;
    privateWorkspaceLoadAllowed_ = allowsPrivateWorkspace;

    const auto& models = *services_.localModelStore;
    model_.setLocalModelStatus(AppModel::modelStatusVariant(
        models.status(models.activeDescriptor(), services_.localGemmaService->runtimeAvailable())));
    refreshDeviceCapability();
    auto hubTokens = services_.huggingFaceAccessTokenStore;
    bool hasHubToken = false;
    try {
        auto work = runOnWorker([hubTokens] {
            const auto token = hubTokens->loadToken();
            return token.has_value() && !token->empty();
        });
        hasHubToken = co_await work;
    } catch (const std::exception&) {
        hasHubToken = false;
    }
    model_.setHasHuggingFaceAccessToken(hasHubToken);
    co_await restoreSession(allowsPrivateWorkspace);
    // The probe sees the restored workspace, and start-up ends only when it has run.
    if (hooks_.runtimeSelfProbe) co_await hooks_.runtimeSelfProbe();
}

void WorkspaceFacet::refreshDeviceCapability() {
    const auto& env = *services_.environment;
    model_.setDeviceCapabilitySnapshot(QVariantMap{
        {QStringLiteral("memoryGB"), static_cast<double>(env.physicalMemoryBytes()) / double(1ull << 30)},
        {QStringLiteral("availableStorageGB"), env.availableStorageGB()}});
}

QCoro::Task<> WorkspaceFacet::restoreSession(bool allowsPrivateWorkspace) {
    auto tokenStore = services_.tokenStore;
    std::optional<records::StoredTokenPair> tokens;
    try {
        auto work = runOnWorker([tokenStore] { return tokenStore->loadTokens(); });
        tokens = co_await work;
    } catch (const std::exception&) {
        tokens.reset();  // an unreadable keychain reads as signed out
    }
    if (!tokens) {
        if (hooks_.stopActivityTracking) hooks_.stopActivityTracking();
        forgetTimeline();
        resetPrivateState();
        co_await loadLocalOnlyWorkspace(allowsPrivateWorkspace);
        co_return;
    }

    QString failure;
    bool refused = false;
    try {
        auto client = services_.apiClient;
        auto work = runOnWorker([client] { client->refreshIfNeeded(); });
        co_await work;
        privateWorkspaceLoadAllowed_ = allowsPrivateWorkspace;
        if (!allowsPrivateWorkspace) {
            model_.setPhase(AppModel::Phase::signedIn);
            co_return;
        }
        co_await loadSignedInState(std::nullopt);
        model_.setPhase(AppModel::Phase::signedIn);
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
        refused = account::isAuthenticationRefusal(error);
    }

    if (hooks_.stopActivityTracking) hooks_.stopActivityTracking();
    // Only the server's refusal of the session makes the stored tokens worthless; after a
    // network failure, a time-out or a server error they are kept for the next start.
    if (refused) {
        try {
            auto work = runOnWorker([tokenStore] { tokenStore->clearTokens(); });
            co_await work;
        } catch (const std::exception&) {
        }
    }
    resetPrivateState();
    forgetTimeline();
    co_await loadLocalOnlyWorkspace(allowsPrivateWorkspace);
    model_.setErrorMessage(failure);
}

void WorkspaceFacet::forgetTimeline() {
    publishPersonalization(std::nullopt);
    publishMessages({});
    model_.setActiveLocalSessionID(QString());
}

void WorkspaceFacet::resetPrivateState() {
    dropLocalSessions();
    dropVaultPeopleAndWorldModel();
    model_.setPrivateMemoryAccessNotice(QString());
    dropWallets();
    dropVisionDrafts();
    model_.setLocalGeneratedImages({});
    model_.setLastGeneratedLocalImage({});
    model_.vault()->clearLocalChatGPTFileDiscovery();
    model_.vault()->clearLocalDiscordFileDiscovery();
}

QCoro::Task<> WorkspaceFacet::loadSignedInState(std::optional<records::VelmoraUser> fallbackUser) {
    if (!privateWorkspaceLoadAllowed_) co_return;
    QPointer<WorkspaceFacet> self(this);
    const quint64 load = ++loadGeneration_;
    auto client = services_.apiClient;
    auto guests = services_.guestWorkspaceStore;
    auto fetch = [client, guests, fallbackUser] {
        auto sources = client->loadSnapshot(fallbackUser);
        auto claimed = guests->claimedOwnerKeys(sources.user.id);
        return std::pair(std::move(sources), std::move(claimed));
    };
    auto work = runOnWorker(std::move(fetch));
    auto fetched = co_await work;
    // A lock (which bumps the load generation) taken during the fetch wins: the snapshot is dropped unseen.
    if (!self || !privateWorkspaceLoadAllowed_ || load != loadGeneration_) co_return;
    const auto& sources = fetched.first;
    const auto snapshot = snapshotFrom(sources);
    auto keys = ownerKeysFor(&snapshot, fetched.second);
    const auto solo = sources.recentSoloThread ? std::optional(sources.recentSoloThread->thread.id) : std::nullopt;
    auto apply = [this, snapshot, solo, user = sources.user, claimed = std::move(fetched.second)] {
        claimedGuestOwnerKeys = claimed;
        lastKnownUser_ = user;
        publishPersonalization(snapshot);
        soloThreadId = solo;
        model_.setPrivateMemoryAccessNotice(QString());
    };
    const bool current = co_await publishWithSessions(std::move(keys), load, std::move(apply));
    if (!self || !current) co_return;
    if (hooks_.loadLocalGeneratedImages) hooks_.loadLocalGeneratedImages();
    co_await finishWorkspaceLoad(snapshot, true);
}

QCoro::Task<> WorkspaceFacet::loadSignedInFallbackState(records::VelmoraUser user) {
    if (!privateWorkspaceLoadAllowed_) co_return;
    QPointer<WorkspaceFacet> self(this);
    const quint64 load = ++loadGeneration_;
    auto read = [guests = services_.guestWorkspaceStore, id = user.id] { return guests->claimedOwnerKeys(id); };
    auto claimed = co_await readForLoad(std::move(read), load, workerPool());
    if (!claimed) co_return;
    const auto snapshot = assistant::PersonalizationBuilder::build(user, {}, {}, {}, std::nullopt);
    auto keys = ownerKeysFor(&snapshot, *claimed);
    auto apply = [this, snapshot, user, claimed = std::move(*claimed)] {
        claimedGuestOwnerKeys = claimed;
        lastKnownUser_ = user;
        publishPersonalization(snapshot);
        soloThreadId.reset();
    };
    const bool current = co_await publishWithSessions(std::move(keys), load, std::move(apply));
    if (!self || !current) co_return;
    if (hooks_.loadLocalGeneratedImages) hooks_.loadLocalGeneratedImages();
    QCoro::connect(finishWorkspaceLoad(snapshot, false), this, [] {});
}

// The common tail of the account loads: lane, latest session, vault, timeline and status.
// Ends once the stored vault is read and applied (the main thread stays free meanwhile).
QCoro::Task<> WorkspaceFacet::finishWorkspaceLoad(assistant::PersonalizationSnapshot snapshot, bool checkSyncFirst) {
    if (model_.phase() != AppModel::Phase::signedIn &&
        model_.selectedConversationSource() != QLatin1String("PRIVATE_TOLVA")) {
        model_.setSelectedConversationSource(QStringLiteral("PRIVATE_TOLVA"));
    }
    if (hooks_.reconcileVelmoraReplyPath) hooks_.reconcileVelmoraReplyPath();
    if (hooks_.restoreLatestLocalSessionIfAvailable) hooks_.restoreLatestLocalSessionIfAvailable();
    if (hooks_.loadLocalWallets) hooks_.loadLocalWallets();
    refreshTimeline(snapshot);
    model_.setLocalRecoveryState({});
    pendingRetryContent.reset();
    model_.setProviderLabel(hooks_.defaultProviderLabel ? hooks_.defaultProviderLabel()
                                                        : QStringLiteral("Velmora Local"));
    model_.setAssistantWarning(hooks_.assistantWarnings ? hooks_.assistantWarnings(soloThreadId.has_value())
                                                        : QString());
    co_await loadLocalDataVault(checkSyncFirst);
}

void WorkspaceFacet::startBackgroundVaultSyncUnlessRecent(bool checkSyncFirst) {
    if (checkSyncFirst) {
        if (!canStartBackgroundWork(false) || !model_.privateMemoryAccessNotice().isNull()) return;
        const auto hour = std::chrono::seconds(3600);
        if (state_.localDataVault && std::chrono::system_clock::now() - state_.localDataVault->syncedAt <= hour) {
            return;
        }
    }
    startBackgroundVaultSync();
}

// A conversation under way on the local path stays; otherwise the snapshot's timeline shows.
void WorkspaceFacet::refreshTimeline(const assistant::PersonalizationSnapshot& snapshot) {
    const bool localPath = model_.selectedConversationSource() != QLatin1String("VELMORA") ||
                           model_.selectedVelmoraReplyPath() == AppModel::VelmoraReplyPath::localTolva;
    if (!(hasConversation(state_.messages) && localPath)) publishMessages(currentMessages(snapshot));
}

void WorkspaceFacet::applySyncedPersonalization(assistant::PersonalizationSnapshot snapshot) {
    soloThreadId = snapshot.recentSoloThread ? std::optional(snapshot.recentSoloThread->thread.id) : std::nullopt;
    lastKnownUser_ = snapshot.user;
    publishPersonalization(snapshot);
    if (!model_.isSendingMessage()) refreshTimeline(*state_.personalization);
    if (hooks_.assistantWarnings) model_.setAssistantWarning(hooks_.assistantWarnings(soloThreadId.has_value()));
}

void WorkspaceFacet::startBackgroundVaultSync() {
    if (!hooks_.syncLocalDataVault) return;
    QPointer<WorkspaceFacet> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->canStartBackgroundWork(false)) self->hooks_.syncLocalDataVault();
    });
}

// Decrypting and decoding a vault of many documents takes seconds: the stored vault, world
// model and people are read on a worker and applied together. The background sync starts after
// the read: it builds on the stored vault.
QCoro::Task<> WorkspaceFacet::loadLocalDataVault(bool checkSyncFirst) {
    const quint64 read = ++vaultReadGeneration_;
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) {
        if (hooks_.lifeContextVaultLoaded) hooks_.lifeContextVaultLoaded(std::nullopt);
        startBackgroundVaultSyncUnlessRecent(checkSyncFirst);
        co_return;
    }
    const std::string owner = keys.front();
    readingVault_ = true;
    Q_EMIT readingVaultChanged();
    QPointer<WorkspaceFacet> self(this);
    const quint64 lock = lockGeneration_;
    const quint64 vaultPublication = vaultTextsGeneration_;
    const quint64 worldPublication = worldModelRevision_;
    enum class Unreadable { nothing, people, vaultOrWorldModel };
    struct Stored {
        WrittenVault vault;
        std::shared_ptr<const worldmodel::PersonalWorldModel> worldModel;
        std::vector<relationships::RelationshipPerson> people;
        Unreadable unreadable = Unreadable::nothing;
    };
    // Read through the writes' copies, under their mutex: what is read is what the last write left.
    auto work = runOnWorker([vaults = services_.localDataVaultStore, worlds = services_.personalWorldModelStore,
                             people = services_.relationshipPeopleStore, files = vaultFileWrites_,
                             ticket = vaultFileWrites_->ticket(), owner] {
        Stored stored;
        try {
            stored.vault = files->readVault(*vaults, owner, ticket);
            const std::lock_guard lock(files->mutex);
            stored.worldModel = files->currentWorldModel(*worlds, owner);
            if (stored.worldModel) files->keepWorldModel(*worlds, stored.worldModel, ticket);
        } catch (const std::exception&) {
            stored.unreadable = Unreadable::vaultOrWorldModel;
            return stored;
        }
        try {
            stored.people = people->load(owner);
        } catch (const std::exception&) {
            stored.unreadable = Unreadable::people;
        }
        return stored;
    });
    Stored stored = co_await work;
    // A newer read, a lock or a sign-out since: this one's result is stale.
    if (!self || read != vaultReadGeneration_) co_return;
    readingVault_ = false;
    Q_EMIT readingVaultChanged();
    if (lock != lockGeneration_ || !privateWorkspaceLoadAllowed_) co_return;
    if (stored.unreadable != Unreadable::vaultOrWorldModel) {
        // A vault or model published meanwhile (an import, a sync) is newer than what was read.
        if (vaultPublication == vaultTextsGeneration_) {
            if (stored.vault.vault) {
                publishWrittenVault(stored.vault);
            } else {
                publishVault(std::nullopt);
            }
        }
        if (worldPublication == worldModelRevision_) publishSharedWorldModel(std::move(stored.worldModel));
    }
    // Last, so that unreadable people leave the vault and world model in use.
    if (stored.unreadable == Unreadable::nothing) {
        if (hooks_.applyRelationshipPeople) hooks_.applyRelationshipPeople(owner, std::move(stored.people));
        if (hooks_.lifeContextVaultLoaded) hooks_.lifeContextVaultLoaded(owner);
    } else {
        if (stored.unreadable == Unreadable::people && hooks_.dropRelationshipPeople) hooks_.dropRelationshipPeople();
        if (hooks_.lifeContextVaultLoaded) hooks_.lifeContextVaultLoaded(std::nullopt);
        surfacePrivateMemoryAccessFailure(true);
    }
    startBackgroundVaultSyncUnlessRecent(checkSyncFirst);
}

QCoro::Task<> WorkspaceFacet::loadLocalOnlyWorkspace(bool allowsPrivateWorkspace) {
    QPointer<WorkspaceFacet> self(this);
    const quint64 load = ++loadGeneration_;
    privateWorkspaceLoadAllowed_ = allowsPrivateWorkspace;
    model_.setPhase(AppModel::Phase::localOnly);
    model_.setSelectedConversationSource(QStringLiteral("PRIVATE_TOLVA"));
    model_.setSelectedVelmoraReplyPath(AppModel::VelmoraReplyPath::localTolva);
    claimedGuestOwnerKeys.clear();
    if (!allowsPrivateWorkspace) co_return;

    auto read = [store = services_.guestWorkspaceStore] {
        const auto guestState = store->load();
        store->save(guestState);  // keeps a newly made guest owner from now on
        return guestState.currentOwner;
    };
    const auto ownerKey = co_await readForLoad(std::move(read), load, workerPool());
    if (!ownerKey) co_return;
    const auto snapshot = assistant::PersonalizationBuilder::localOnly(*ownerKey);
    auto apply = [this, snapshot, key = *ownerKey] {
        guestWorkspaceOwnerKey = key;
        publishPersonalization(snapshot);
        soloThreadId.reset();
    };
    const bool current = co_await publishWithSessions(ownerKeysFor(&snapshot, {}), load, std::move(apply));
    if (!self || !current) co_return;
    if (hooks_.restoreLatestLocalSessionIfAvailable) hooks_.restoreLatestLocalSessionIfAvailable();
    publishMessages(currentMessages(snapshot));
    const bool modelReady = model_.localModelStatus().value(QStringLiteral("kind")).toString() == "ready";
    model_.setSelectedTab(modelReady || !state_.localSessions.empty() ? AppModel::SignedInTab::chat
                                                                       : AppModel::SignedInTab::models);
    model_.setProviderLabel(hooks_.defaultProviderLabel ? hooks_.defaultProviderLabel()
                                                        : QStringLiteral("Velmora Local"));
    model_.setAssistantWarning(hooks_.assistantWarnings ? hooks_.assistantWarnings(false) : QString());
}

std::vector<records::ChatBubble> WorkspaceFacet::currentMessages(
    const assistant::PersonalizationSnapshot& snapshot) const {
    if (model_.selectedConversationSource() == QLatin1String("VELMORA") &&
        model_.selectedVelmoraReplyPath() == AppModel::VelmoraReplyPath::velmoraTolva) {
        return hooks_.remoteVelmoraMessages ? hooks_.remoteVelmoraMessages(snapshot)
                                            : std::vector<records::ChatBubble>{};
    }
    const std::string active = model_.activeLocalSessionID().toStdString();
    if (!model_.activeLocalSessionID().isNull()) {
        for (const auto& session : state_.localSessions) {
            if (session.id == active) return session.messages;
        }
    }
    return hooks_.freshLocalMessages ? hooks_.freshLocalMessages(snapshot) : std::vector<records::ChatBubble>{};
}

void WorkspaceFacet::requestVelmoraConnection() {
    if (model_.phase() == AppModel::Phase::signedIn || !privateWorkspaceLoadAllowed_ || model_.isSendingMessage() ||
        model_.isBenchmarkingLocalModel()) {
        return;
    }
    if (hooks_.saveActiveLocalSessionIfNeeded) hooks_.saveActiveLocalSessionIfNeeded();
    model_.account()->resetAuthFlow();
    model_.setShowsVelmoraConnection(true);
}

void WorkspaceFacet::surfacePrivateMemoryAccessFailure(bool showsAlert) {
    const QString notice = QString::fromUtf8(kPrivateMemoryAccessNotice);
    model_.setPrivateMemoryAccessNotice(notice);
    if (hooks_.assistantWarnings) model_.setAssistantWarning(hooks_.assistantWarnings(soloThreadId.has_value()));
    if (showsAlert) model_.setErrorMessage(notice);
}

}  // namespace velmora::app
