#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/app_model.h"
#include "app/workspace/private_workspace.h"
#include "app/workspace/vault_file_writes.h"
#include "records/account_payloads.h"

namespace velmora::app {

class AppServices;
class WorldModelConsolidation;

// Start-up and session restore, the guest and account workspaces, the lock and the unlock
// reload, and the background-work gate.
class WorkspaceFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localDataVaultSummary READ localDataVaultSummary NOTIFY vaultTextsChanged)
    Q_PROPERTY(QString localDataVaultSyncLabel READ localDataVaultSyncLabel NOTIFY vaultTextsChanged)
    Q_PROPERTY(QString localDataVaultStorageLabel READ localDataVaultStorageLabel NOTIFY vaultTextsChanged)

public:
    WorkspaceFacet(AppModel& model, AppServices& services);

    // Runs the start-up once per process; later calls return at once.
    QCoro::Task<> bootstrapIfNeeded(bool allowsPrivateWorkspace);
    Q_INVOKABLE void bootstrap(bool allowsPrivateWorkspace);

    // Drops every piece of decrypted private state; stored data stays as it is.
    Q_INVOKABLE void lockPrivateWorkspace();
    // Opens the same workspace again once the user has passed device authentication.
    QCoro::Task<> reloadPrivateWorkspaceAfterUnlock();
    Q_INVOKABLE void reloadAfterUnlock();

    Q_INVOKABLE void setAutomaticBackgroundWorkEnabled(bool enabled);
    Q_INVOKABLE void requestVelmoraConnection();
    bool canStartBackgroundWork(bool userRequested) const;

    // Used by the account facet when signing in and out. Each reads its files on a worker and ends
    // once the sessions are published; a lock, sign-out or later load meanwhile drops what it read.
    QCoro::Task<> loadSignedInState(std::optional<records::VelmoraUser> fallbackUser);
    QCoro::Task<> loadSignedInFallbackState(records::VelmoraUser user);
    QCoro::Task<> loadLocalOnlyWorkspace(bool allowsPrivateWorkspace);
    // Reads every owner key's sessions on a worker (copying them under the primary key once) and
    // publishes them, read again if a save was published meanwhile.
    QCoro::Task<> loadLocalSessions();
    // Publishes the private state's parts the views read.
    void publishPersonalization(std::optional<assistant::PersonalizationSnapshot> snapshot);
    void publishMessages(std::vector<records::ChatBubble> messages);
    // The same with every bubble's view value already made (toVariant of its JSON), on a worker.
    void publishConvertedMessages(std::vector<records::ChatBubble> messages, QVariantList converted);
    void publishLocalSessions(std::vector<storage::LocalConversationSession> sessions);
    // Publishes a vault or world model as it stands; the writes build on what the files hold, not
    // on this (a load, a lock or a clear publishes here).
    void publishVault(std::optional<vault::LocalDataVault> vault);
    void publishWorldModel(std::optional<worldmodel::PersonalWorldModel> model);
    // What a write of the vault left, unless a later write's vault is published already.
    void publishWrittenVault(const WrittenVault& written);
    // Bumped by every publication of the world model: work begun on an older one knows it.
    quint64 worldModelRevision() const { return worldModelRevision_; }

    // The one writer of the world model: each change runs on it in the order asked, off the main
    // thread, on the owner's model as the writes before it left it (a new model when none is
    // stored); the result is saved (with `whenChanged` only when it differs from that model), then
    // published. Answers the model published, null when the change made nothing to write or the
    // workspace was locked, signed out or cleared meanwhile (a write asked before a lock is still
    // stored, but not shown); throws the store's error, and then nothing is published.
    enum class WorldModelSave { always, whenChanged };
    using WorldModelChange =
        std::function<std::optional<worldmodel::PersonalWorldModel>(const worldmodel::PersonalWorldModel& latest)>;
    QCoro::Task<std::shared_ptr<const worldmodel::PersonalWorldModel>> writeWorldModel(std::string ownerKey,
                                                                                       WorldModelSave save,
                                                                                       WorldModelChange change);
    // Resolves once every write of the world model asked so far has ended (tests, benchmarks).
    QCoro::Task<> settleWorldModelWrites();
    // Merges the published vault, people and saved threads into the world model on the writer and
    // publishes it. Asks made while one runs share one refresh after it. Answers false, publishing
    // nothing, once `stillCurrent` turns false; throws the store's error.
    QCoro::Task<bool> refreshWorldModelFromPublished(std::string ownerKey, std::function<bool()> stillCurrent);
    // After the vault gained, lost or replaced a source: the world model follows it, and new
    // evidence asks for a consolidation when `schedulesConsolidation`. A failed refresh is reported
    // in the error alert while `stillCurrent` holds.
    QCoro::Task<> followVaultChange(std::string ownerKey, bool schedulesConsolidation, std::function<bool()> stillCurrent);
    // The published world model as one shared snapshot (null without one).
    const std::shared_ptr<const worldmodel::PersonalWorldModel>& sharedWorldModel() const {
        return state_.personalWorldModel.shared();
    }
    void surfacePrivateMemoryAccessFailure(bool showsAlert);
    // A vault sync's fresh snapshot of the account: personalization, solo thread, warnings,
    // and the timeline unless a reply is under way or a local conversation is open.
    void applySyncedPersonalization(assistant::PersonalizationSnapshot snapshot);
    // Sign-out: forgets the account's state in memory; nothing stored is touched.
    void clearSignedInState();
    // The account's owner keys, then the guest keys it claimed; the first is the primary key.
    std::vector<std::string> sessionOwnerKeys() const;

    // The vault as the views describe it (vault_texts.cpp); the summary and the size on disk
    // are worked out once per publication, the size on a worker.
    QString localDataVaultSummary() const { return vaultSummary_; }
    QString localDataVaultSyncLabel() const;
    QString localDataVaultStorageLabel() const { return vaultStorageLabel_; }

    bool hasBootstrapped() const { return hasBootstrapped_; }
    // The stored vault, world model and people are being read for the open workspace.
    bool isReadingVault() const { return readingVault_; }
    bool privateWorkspaceLoadAllowed() const { return privateWorkspaceLoadAllowed_; }
    const PrivateWorkspace& privateState() const { return state_; }
    WorkspaceHooks& hooks() { return hooks_; }
    // The one thread every read and write of the saved sessions runs on, in the order asked: a
    // read never lands between a write's steps, and the lock's forgetting comes after both.
    QThreadPool& sessionWriter() { return sessionWriter_; }
    // Shared by the facets that write the owner's vault files and by the clear.
    const std::shared_ptr<VaultFileWrites>& vaultFileWrites() const { return vaultFileWrites_; }
    // Every caller that adds evidence schedules its consolidation here.
    WorldModelConsolidation& worldModelConsolidation() { return *worldModelConsolidation_; }

    std::optional<std::string> guestWorkspaceOwnerKey;
    std::vector<std::string> claimedGuestOwnerKeys;
    std::optional<std::string> soloThreadId;
    std::optional<std::string> pendingRetryContent;

    static constexpr const char* kPrivateMemoryAccessNotice =
        "Part of Tolva's private memory could not be unlocked, so replies are using reduced context. The "
        "unreadable private data was left untouched.";

Q_SIGNALS:
    void vaultTextsChanged();
    void readingVaultChanged();
    // The lock dropped the decrypted state; facets drop their own copies.
    void privateStateDropped();
    // Automatic background work was switched off; a running consolidation stops.
    void automaticBackgroundWorkStopped();
    // Sign-out begins: facets stop work that reads the account's data.
    void signingOut();

private:
    void publishSharedVault(std::shared_ptr<const vault::LocalDataVault> vault);
    void publishSharedWorldModel(std::shared_ptr<const worldmodel::PersonalWorldModel> model);
    QCoro::Task<> restoreSession(bool allowsPrivateWorkspace);
    void resetPrivateState();
    void forgetTimeline();
    void dropVaultPeopleAndWorldModel();
    void dropWallets();
    void dropVisionDrafts();
    QCoro::Task<> finishWorkspaceLoad(assistant::PersonalizationSnapshot snapshot, bool checkSyncFirst);
    void refreshTimeline(const assistant::PersonalizationSnapshot& snapshot);
    QCoro::Task<> loadLocalDataVault(bool checkSyncFirst);
    void startBackgroundVaultSyncUnlessRecent(bool checkSyncFirst);
    // Bumps the load generation and publishes no sessions: a read under way is dropped.
    void dropLocalSessions();
    static std::vector<std::string> ownerKeysFor(const assistant::PersonalizationSnapshot* snapshot,
                                                 const std::vector<std::string>& claimed);
    // Reads the sessions of `keys` on the session writer, then in one step runs `apply` (what the
    // load publishes with them) and publishes them; a save published meanwhile makes it read again.
    // A failed read still applies, then shows the private-memory notice. Answers false, having done
    // nothing, once the load was overtaken.
    QCoro::Task<bool> publishWithSessions(std::vector<std::string> keys, quint64 load, std::function<void()> apply);
    // Runs a load's `read` on `pool`: its result, or none once a later load, a lock or a sign-out
    // overtook the load (then nothing else is done) or the read failed (the private-memory notice
    // is shown). Defined in workspace_reads.h.
    template <class Read>
    QCoro::Task<std::optional<std::invoke_result_t<Read&>>> readForLoad(Read read, quint64 load, QThreadPool* pool);
    std::vector<records::ChatBubble> currentMessages(const assistant::PersonalizationSnapshot& snapshot) const;
    void startBackgroundVaultSync();
    void refreshVaultTexts();
    QCoro::Task<> measureVaultFile();
    void refreshDeviceCapability();

    AppModel& model_;
    AppServices& services_;
    WorkspaceHooks hooks_;
    std::shared_ptr<VaultFileWrites> vaultFileWrites_ = std::make_shared<VaultFileWrites>();
    WorldModelConsolidation* worldModelConsolidation_ = nullptr;
    PrivateWorkspace state_;
    // What publishMessages last handed the model, one value per bubble of state_.messages.
    QVariantList publishedMessages_;
    // The account last opened in this process; an unlock without the network reopens its
    // local data from it.
    std::optional<records::VelmoraUser> lastKnownUser_;
    bool hasBootstrapped_ = false;
    bool privateWorkspaceLoadAllowed_ = true;
    // Bumped by every lock: a load that awaited the network across a lock drops its result.
    quint64 lockGeneration_ = 0;
    // Bumped by every workspace load and every drop of the sessions: a load overtaken by another,
    // a lock or a sign-out while it read its files drops what it read.
    quint64 loadGeneration_ = 0;
    QString vaultSummary_;
    QString vaultStorageLabel_;
    // Bumped by every publication of the vault: a size measured for an older one is dropped.
    quint64 vaultTextsGeneration_ = 0;
    // Bumped by every read of the stored vault: only the latest applies what it read.
    quint64 vaultReadGeneration_ = 0;
    bool readingVault_ = false;
    quint64 worldModelRevision_ = 0;
    // The world model's one writer thread: its writes are stored and published in the order asked.
    QThreadPool worldModelWriter_;
    QThreadPool sessionWriter_;
    // The sequence of the last written vault published: an earlier write that lands later is not shown.
    quint64 publishedVaultWrite_ = 0;
    int pendingWorldModelWrites_ = 0;
    // The refresh under way, if any; its future ends when it does. Asks are numbered: a refresh
    // published covers every ask made before it began.
    std::optional<QPromise<void>> worldModelRefreshRun_;
    quint64 worldModelRefreshesAsked_ = 0;
    quint64 worldModelRefreshedThrough_ = 0;
    std::string worldModelRefreshedOwner_;
};

}  // namespace velmora::app
