#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "account/account_payloads.h"
#include "app/vault/vault_listing.h"
#include "app/workspace/vault_file_writes.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// The vault as the profile page browses it, its sync from the account, its clear, and the
// two export imports that fill it.
// Reached as appModel.vault. The browser's search and listing run off the main thread; a
// newer search text or pick drops the result of an older one. An import reads the export
// on a worker with progress, can be stopped, and writes the vault only when the whole
// export was read, so a failed or stopped import leaves the vault as it was.
class VaultFacet final : public QObject {
    Q_OBJECT
    // The loaded vault's sources in stored order, as the source shelf shows them.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasVault READ hasVault NOTIFY sourcesChanged)
    Q_PROPERTY(int documentTotal READ documentTotal NOTIFY sourcesChanged)
    Q_PROPERTY(int recordTotal READ recordTotal NOTIFY sourcesChanged)
    Q_PROPERTY(QVariant localChatGPTUploadSource READ localChatGPTUploadSource NOTIFY sourcesChanged)
    Q_PROPERTY(QVariant localDiscordSource READ localDiscordSource NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasLocalChatGPTUpload READ hasLocalChatGPTUpload NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasLocalDiscordImport READ hasLocalDiscordImport NOTIFY sourcesChanged)

    // The browser's own state: the search field and the picked source ("" for all).
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedSourceID READ selectedSourceID WRITE setSelectedSourceID NOTIFY selectedSourceIDChanged)
    // What the listing shows for them, once computed.
    Q_PROPERTY(QVariantList browsedDocuments READ browsedDocuments NOTIFY listingChanged)
    Q_PROPERTY(QString listingHeading READ listingHeading NOTIFY listingChanged)
    Q_PROPERTY(QString showingCountLine READ showingCountLine NOTIFY listingChanged)
    Q_PROPERTY(bool isSearchMode READ isSearchMode NOTIFY listingChanged)
    Q_PROPERTY(bool showsNoMatches READ showsNoMatches NOTIFY listingChanged)
    Q_PROPERTY(bool isListing READ isListing NOTIFY isListingChanged)

    // The running import: which one ("chatgpt", "discord" or ""), how far, and stopping it.
    Q_PROPERTY(QString activeImport READ activeImport NOTIFY importProgressChanged)
    Q_PROPERTY(double importProgress READ importProgress NOTIFY importProgressChanged)
    Q_PROPERTY(QString importProgressText READ importProgressText NOTIFY importProgressChanged)

public:
    VaultFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);
    ~VaultFacet() override;

    QVariantList sources() const { return sources_; }
    bool hasVault() const;
    int documentTotal() const { return documentTotal_; }
    int recordTotal() const { return recordTotal_; }
    QVariant localChatGPTUploadSource() const;
    QVariant localDiscordSource() const;
    bool hasLocalChatGPTUpload() const { return localChatGPTUploadSource().isValid(); }
    bool hasLocalDiscordImport() const { return localDiscordSource().isValid(); }

    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString selectedSourceID() const { return selectedSourceID_; }
    void setSelectedSourceID(const QString& id);
    // A newly made page starts with an empty search and all sources.
    Q_INVOKABLE void resetBrowser();

    QVariantList browsedDocuments() const { return browsedDocuments_; }
    QString listingHeading() const { return QString::fromStdString(listing_.heading); }
    QString showingCountLine() const { return QString::fromStdString(listing_.showingLine); }
    bool isSearchMode() const { return listing_.searchMode; }
    bool showsNoMatches() const { return listing_.noMatches; }
    // Also while the stored vault is read: the empty list is not yet the vault's.
    bool isListing() const;

    QString activeImport() const { return activeImport_; }
    double importProgress() const { return importProgress_; }
    QString importProgressText() const { return importProgressText_; }

    // The scans look at names and file details only; the imports read the file picked.
    Q_INVOKABLE void scanForLocalChatGPTFiles();
    Q_INVOKABLE void scanForLocalDiscordFiles();
    Q_INVOKABLE void importLocalChatGPTData(const QUrl& file);
    Q_INVOKABLE void importLocalDiscordData(const QUrl& file);
    // Stops the running import; the vault keeps what it held.
    Q_INVOKABLE void cancelImport();
    // Reset the chat-export and the message-export discovery: not scanning, no candidates, the
    // scan, import and import-error texts cleared. A scan or import still running publishes
    // none of its texts or candidates afterwards.
    Q_INVOKABLE void clearLocalChatGPTFileDiscovery();
    Q_INVOKABLE void clearLocalDiscordFileDiscovery();
    Q_INVOKABLE void forgetLocalDiscordData();
    // Rebuilds the vault from the account's data and the on-device sources and stores it
    // encrypted; the fetch and the write run on workers. Does nothing outside a signed-in,
    // unlocked account workspace, while the private memory is unreadable, while a sync runs,
    // and (without force) when the vault was synced within the hour.
    QCoro::Task<> syncLocalDataVault(bool force);
    // The refresh buttons: a sync that does not wait for the hour.
    Q_INVOKABLE void syncVault(bool force);
    // Erases the first owner's vault, saved people, world model and activity ledger from disk
    // (temporary files included) and turns the owner's life-context sources off. A failed
    // deletion stops there, keeps what is shown and says why in the error alert.
    QCoro::Task<> clearLocalDataVault();
    Q_INVOKABLE void clearVault();
    // The maker's public web site, from the "Add more on Velmora" links.
    Q_INVOKABLE void openMakerWebsite();
    static constexpr const char* kMakerWebsite = "https://velmora.app/";
    void setUrlOpener(std::function<void(const std::string&)> opener) { openUrl_ = std::move(opener); }

    QCoro::Task<> scanChatExports();
    QCoro::Task<> scanDiscordPackages();
    QCoro::Task<> importExport(bool discord, QUrl file);
    QCoro::Task<> forgetDiscordImport();
    // Resolves once the listing for the current text and pick is published (tests, benchmarks).
    QCoro::Task<> refreshListing();

    static QVariantMap documentVariant(const vault::LocalDataVaultDocument& document);
    static QVariantMap sourceVariant(const vault::LocalDataVaultSourceBackup& source);

Q_SIGNALS:
    void sourcesChanged();
    void searchTextChanged();
    void selectedSourceIDChanged();
    void listingChanged();
    void isListingChanged();
    void importProgressChanged();

private:
    struct IndexHolder;
    struct ImportProgress {
        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{0};
    };

    // One export scan, of message packages or of chat exports.
    QCoro::Task<> scanExports(bool discord);
    void clearFileDiscovery(bool discord);
    void clearImportTexts(bool discord);
    quint64& discoveryGeneration(bool discord) { return discord ? discordDiscovery_ : chatDiscovery_; }
    void publishScan(bool discord, bool scanning, const QString& message);

    void vaultPublished();
    void startListing();
    void publishProgress();
    void dropPrivateState();
    // Ends the running sync, if any: its fetch is stopped and the flag lowered.
    void endSync();
    QCoro::Task<std::optional<WrittenVault>> writeSyncedVault(std::string owner, VaultWriteTicket ticket,
                                                             std::shared_ptr<const account::LocalDataVaultSyncPayload> payload);
    // True while no lock or sign-out came after the given generation.
    std::function<bool()> stillCurrent(quint64 generation) const;
    std::optional<std::string> ownerKey() const;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;

    QVariantList sources_;
    int documentTotal_ = 0;
    int recordTotal_ = 0;
    // The published vault shared with the workers that search it, and its word index,
    // built once by the first search that needs it.
    std::shared_ptr<const vault::LocalDataVault> vault_;
    std::shared_ptr<IndexHolder> index_;

    QString searchText_;
    QString selectedSourceID_;
    VaultListing listing_;
    QVariantList browsedDocuments_;
    // Bumped by every new text, pick or vault; a listing computed for an older one is dropped.
    std::shared_ptr<std::atomic<quint64>> listingGeneration_ = std::make_shared<std::atomic<quint64>>(0);
    int pendingListings_ = 0;

    QString activeImport_;
    double importProgress_ = 0;
    QString importProgressText_;
    std::shared_ptr<ImportProgress> progress_;
    std::optional<std::stop_source> importStop_;
    QTimer progressTimer_;
    // Bumped by the lock and sign-out: work started before drops its result.
    quint64 privateGeneration_ = 0;
    // Bumped by each reset of one kind's discovery: its scans and imports begun before publish
    // no text or candidate.
    quint64 chatDiscovery_ = 0;
    quint64 discordDiscovery_ = 0;
    // The workspace's: shared with the life-context facet, whose writes the clear orders too.
    std::shared_ptr<VaultFileWrites> files_;
    std::optional<std::stop_source> syncStop_;
    bool clearing_ = false;
    std::function<void(const std::string&)> openUrl_;
};

}  // namespace velmora::app
