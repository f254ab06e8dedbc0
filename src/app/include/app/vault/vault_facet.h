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
#include <optional>
#include <stop_token>
#include <string>

#include "app/vault/vault_listing.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// The vault as the profile page browses it, and the two export imports that fill it.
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
    bool isListing() const { return pendingListings_ > 0; }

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
    Q_INVOKABLE void forgetLocalDiscordData();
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
    void publishScan(bool discord, bool scanning, const QString& message);

    void vaultPublished();
    void startListing();
    void publishProgress();
    void dropPrivateState();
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
    std::function<void(const std::string&)> openUrl_;
};

}  // namespace velmora::app
