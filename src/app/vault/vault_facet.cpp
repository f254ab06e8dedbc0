#include "app/vault/vault_facet.h"

#include <QDateTime>
#include <QPointer>
#include <mutex>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/display_text.h"
#include "app/worker.h"
#include "app/workspace/private_workspace.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"
#include "vault/local_data_vault_operations.h"
#include "vault/local_export_import.h"
#include "vault/local_export_scanner.h"
#include "vault/unified_data_source_builder.h"

namespace velmora::app {
namespace {

using vault::LocalDataVaultSourceKind;

QDateTime dateTime(vault::Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count(), QTimeZone::utc());
}

QVariantMap summaryVariant(const vault::LocalDataVaultSourceBackup& source) {
    return {{QStringLiteral("id"), QString::fromStdString(source.id)},
            {QStringLiteral("title"), QString::fromStdString(source.title)},
            {QStringLiteral("summary"), QString::fromStdString(source.summary)}};
}

// Where a source lives: the merged source list's rule for a list of this one source. Only a
// connected app's documents matter to it, so the others are not copied.
std::set<vault::UnifiedDataSourceLocation> locations(const vault::LocalDataVaultSourceBackup& source) {
    vault::LocalDataVaultSourceBackup slim;
    slim.id = source.id;
    slim.kind = source.kind;
    slim.title = source.title;
    slim.provider = source.provider;
    slim.summary = source.summary;
    slim.documentCount = source.documentCount;
    if (source.kind == LocalDataVaultSourceKind::connectedApp) slim.documents = source.documents;
    const auto rows = vault::UnifiedDataSourceBuilder::build({}, {slim});
    return rows.empty() ? std::set<vault::UnifiedDataSourceLocation>{} : rows.front().locations;
}

template <class Candidate>
QVariantMap candidateVariant(const Candidate& candidate) {
    return {{QStringLiteral("id"), QString::fromStdString(candidate.id())},
            {QStringLiteral("url"), QUrl::fromLocalFile(QString::fromStdString(candidate.url.string()))},
            {QStringLiteral("fileName"), QString::fromStdString(candidate.url.filename().string())},
            {QStringLiteral("kind"), QString::fromStdString(std::string(vault::rawValue(candidate.kind)))},
            {QStringLiteral("locationLabel"), QString::fromStdString(candidate.locationLabel())},
            {QStringLiteral("sizeBytes"), qint64(candidate.sizeBytes)},
            {QStringLiteral("modifiedAt"), candidate.modifiedAt ? dateTime(*candidate.modifiedAt) : QDateTime()}};
}

}  // namespace

// The word index of one published vault, built by the first search that needs it; later
// searches of the same vault wait for that build instead of making their own.
struct VaultFacet::IndexHolder {
    explicit IndexHolder(std::shared_ptr<const vault::LocalDataVault> v) : vault(std::move(v)) {}
    const vault::LocalDataVaultSearchIndex& get() {
        std::call_once(once, [this] { index = std::make_unique<vault::LocalDataVaultSearchIndex>(vault); });
        return *index;
    }
    std::shared_ptr<const vault::LocalDataVault> vault;
    std::once_flag once;
    std::unique_ptr<vault::LocalDataVaultSearchIndex> index;
};

VaultFacet::VaultFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace), files_(workspace.vaultFileWrites()) {
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &VaultFacet::publishProgress);
    connect(&model_, &AppModel::localDataVaultChanged, this, &VaultFacet::vaultPublished);
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &VaultFacet::dropPrivateState);
    connect(&workspace_, &WorkspaceFacet::readingVaultChanged, this, &VaultFacet::isListingChanged);
    connect(&workspace_, &WorkspaceFacet::signingOut, this, &VaultFacet::dropPrivateState);
    // The sync the account's load starts in the background.
    workspace_.hooks().syncLocalDataVault = [this] { syncLocalDataVault(true); };
    vaultPublished();
}

VaultFacet::~VaultFacet() {
    if (importStop_) importStop_->request_stop();
    if (syncStop_) syncStop_->request_stop();
}

bool VaultFacet::hasVault() const { return vault_ != nullptr; }

QVariant VaultFacet::localChatGPTUploadSource() const {
    const auto* source = vault_ ? vault_->firstSource(LocalDataVaultSourceKind::localChatGPT) : nullptr;
    return source ? QVariant(summaryVariant(*source)) : QVariant();
}

QVariant VaultFacet::localDiscordSource() const {
    const auto* source = vault_ ? vault_->firstSource(LocalDataVaultSourceKind::discord) : nullptr;
    return source ? QVariant(summaryVariant(*source)) : QVariant();
}

QVariantMap VaultFacet::documentVariant(const vault::LocalDataVaultDocument& document) {
    return {{QStringLiteral("id"), QString::fromStdString(document.id)},
            {QStringLiteral("title"), QString::fromStdString(document.title)},
            {QStringLiteral("sourceTitle"), QString::fromStdString(document.sourceTitle)},
            {QStringLiteral("subtitle"), document.subtitle ? QString::fromStdString(*document.subtitle) : QString()},
            {QStringLiteral("preview"), QString::fromStdString(document.preview)}};
}

QVariantMap VaultFacet::sourceVariant(const vault::LocalDataVaultSourceBackup& source) {
    QVariantList firstDocuments;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, source.documents.size()); ++i) {
        firstDocuments.append(documentVariant(source.documents[i]));
    }
    QVariantList traits;
    if (source.interpretedTraits) {
        for (std::size_t i = 0; i < std::min<std::size_t>(6, source.interpretedTraits->size()); ++i) {
            const auto& trait = (*source.interpretedTraits)[i];
            QStringList evidence;
            for (const auto& line : trait.evidence) evidence.append(QString::fromStdString(line));
            traits.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(trait.id)},
                                      {QStringLiteral("title"), QString::fromStdString(trait.title)},
                                      {QStringLiteral("confidence"), trait.confidence},
                                      {QStringLiteral("confidenceLabel"), QString::fromStdString(trait.confidenceLabel())},
                                      {QStringLiteral("summary"), QString::fromStdString(trait.summary)},
                                      {QStringLiteral("evidence"), evidence}});
        }
    }
    const auto where = locations(source);
    return {{QStringLiteral("id"), QString::fromStdString(source.id)},
            {QStringLiteral("kind"), QString::fromStdString(std::string(vault::rawValue(source.kind)))},
            {QStringLiteral("title"), QString::fromStdString(source.title)},
            {QStringLiteral("subtitle"), QString::fromStdString(source.subtitle)},
            {QStringLiteral("summary"), QString::fromStdString(source.summary)},
            {QStringLiteral("providerLabel"),
             source.provider ? QString::fromStdString(std::string(vault::label(*source.provider))) : QString()},
            {QStringLiteral("documentCount"), source.documentCount},
            {QStringLiteral("recordCount"), source.recordCount},
            {QStringLiteral("documentsLength"), qint64(source.documents.size())},
            {QStringLiteral("onThisDevice"), where.contains(vault::UnifiedDataSourceLocation::onThisDevice)},
            {QStringLiteral("velmoraCloud"), where.contains(vault::UnifiedDataSourceLocation::velmoraCloud)},
            {QStringLiteral("firstDocuments"), firstDocuments},
            {QStringLiteral("traits"), traits}};
}

void VaultFacet::vaultPublished() {
    // The published vault is shared, not copied; the replaced one and its word index are let go
    // of on a worker.
    releaseOnWorker(std::exchange(index_, nullptr));
    releaseOnWorker(std::exchange(vault_, workspace_.privateState().localDataVault.shared()));
    index_ = vault_ ? std::make_shared<IndexHolder>(vault_) : nullptr;
    QVariantList list;
    documentTotal_ = 0;
    recordTotal_ = 0;
    if (vault_) {
        for (const auto& source : vault_->sources) {
            list.append(sourceVariant(source));
            documentTotal_ += source.documentCount;
            recordTotal_ += source.recordCount;
        }
    }
    sources_ = list;
    Q_EMIT sourcesChanged();
    startListing();
}

void VaultFacet::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    Q_EMIT searchTextChanged();
    startListing();
}

void VaultFacet::setSelectedSourceID(const QString& id) {
    if (id == selectedSourceID_) return;
    selectedSourceID_ = id;
    Q_EMIT selectedSourceIDChanged();
    startListing();
}

void VaultFacet::resetBrowser() {
    setSearchText(QString());
    setSelectedSourceID(QString());
}

void VaultFacet::startListing() { refreshListing(); }

QCoro::Task<> VaultFacet::refreshListing() {
    const quint64 generation = ++*listingGeneration_;
    ++pendingListings_;
    if (pendingListings_ == 1) Q_EMIT isListingChanged();
    auto latest = listingGeneration_;
    auto index = index_;
    std::string text = searchText_.toStdString();
    std::optional<std::string> picked;
    if (!selectedSourceID_.isEmpty()) picked = selectedSourceID_.toStdString();
    auto work = [latest, generation, index, text = std::move(text), picked = std::move(picked)]() -> std::optional<VaultListing> {
        // A newer text or pick came in while this waited for a worker: skip the search.
        if (latest->load() != generation) return std::nullopt;
        const vault::LocalDataVault* v = index ? index->vault.get() : nullptr;
        const bool searching = text.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
        const vault::LocalDataVaultSearchIndex* words = index && (searching || !picked) ? &index->get() : nullptr;
        return vaultListing(v, words, text, picked);
    };
    std::optional<VaultListing> listing;
    QPointer<VaultFacet> self(this);
    listing = co_await runOnWorker(std::move(work));
    if (!self) co_return;
    --pendingListings_;
    if (listing && generation == listingGeneration_->load()) {
        listing_ = std::move(*listing);
        QVariantList documents;
        for (const auto& document : listing_.documents) documents.append(documentVariant(document));
        browsedDocuments_ = documents;
        Q_EMIT listingChanged();
    }
    if (pendingListings_ == 0) Q_EMIT isListingChanged();
}

std::optional<std::string> VaultFacet::ownerKey() const {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

void VaultFacet::scanForLocalChatGPTFiles() { scanChatExports(); }
void VaultFacet::scanForLocalDiscordFiles() { scanDiscordPackages(); }
void VaultFacet::importLocalChatGPTData(const QUrl& file) { importExport(false, file); }
void VaultFacet::importLocalDiscordData(const QUrl& file) { importExport(true, file); }

// One export scan: the flag and message of its kind, the scanner's ranked candidates. The kind
// is a plain flag: member-function pointers handed to a coroutine came out corrupted (GCC 12).
void VaultFacet::publishScan(bool discord, bool scanning, const QString& message) {
    if (discord) {
        model_.setLocalDiscordScanMessage(message);
        model_.setIsScanningLocalDiscordFiles(scanning);
    } else {
        model_.setLocalChatGPTScanMessage(message);
        model_.setIsScanningLocalChatGPTFiles(scanning);
    }
}

void VaultFacet::clearLocalChatGPTFileDiscovery() { clearFileDiscovery(false); }
void VaultFacet::clearLocalDiscordFileDiscovery() { clearFileDiscovery(true); }

void VaultFacet::clearFileDiscovery(bool discord) {
    ++discoveryGeneration(discord);
    publishScan(discord, false, QString());
    if (discord) {
        model_.setLocalDiscordFileCandidates({});
    } else {
        model_.setLocalChatGPTFileCandidates({});
    }
    clearImportTexts(discord);
}

void VaultFacet::clearImportTexts(bool discord) {
    if (discord) {
        model_.setLocalDiscordImportMessage(QString());
        model_.setLocalDiscordImportErrorMessage(QString());
    } else {
        model_.setLocalChatGPTImportMessage(QString());
        model_.setLocalChatGPTImportErrorMessage(QString());
    }
}

QCoro::Task<> VaultFacet::scanExports(bool discord) {
    const bool busy = discord ? model_.isScanningLocalDiscordFiles() : model_.isScanningLocalChatGPTFiles();
    if (model_.phase() != AppModel::Phase::signedIn || busy) co_return;
    publishScan(discord, true, QString());
    const quint64 discovery = discoveryGeneration(discord);
    // The worker ranks and converts; the list arrives ready to publish.
    QVariantList list;
    QPointer<VaultFacet> self(this);
    auto scan = [discord] {
        QVariantList rows;
        const auto add = [&rows](const auto& candidates) {
            for (const auto& candidate : candidates) rows.append(candidateVariant(candidate));
        };
        if (discord) {
            add(vault::LocalDiscordExportScanner::scanStandardLocations(12));
        } else {
            add(vault::LocalChatGPTFileScanner::scanStandardLocations(16));
        }
        return rows;
    };
    try {
        list = co_await runOnWorker(std::move(scan));
    } catch (const std::exception&) {
        // A folder that cannot be listed simply adds nothing.
    }
    // The discovery was reset meanwhile (a lock, a sign-out): what was found is not shown.
    if (!self || discovery != discoveryGeneration(discord)) co_return;
    if (discord) {
        model_.setLocalDiscordFileCandidates(list);
    } else {
        model_.setLocalChatGPTFileCandidates(list);
    }
    publishScan(discord, false,
                QString::fromStdString(discord ? vault::discordScanMessage(static_cast<std::size_t>(list.size()))
                                               : vault::chatExportScanMessage(static_cast<std::size_t>(list.size()))));
}

QCoro::Task<> VaultFacet::scanChatExports() { return scanExports(false); }

QCoro::Task<> VaultFacet::scanDiscordPackages() { return scanExports(true); }

QCoro::Task<> VaultFacet::importExport(bool discord, QUrl file) {
    if (model_.phase() != AppModel::Phase::signedIn) co_return;
    const auto owner = ownerKey();
    if (!owner) co_return;
    // One import at a time: the second would race the first for the same vault file.
    if (!activeImport_.isEmpty()) co_return;
    auto setImporting = [this, discord](bool on) {
        if (discord) model_.setIsImportingLocalDiscordData(on);
        else model_.setIsImportingLocalChatGPTData(on);
    };
    setImporting(true);
    clearImportTexts(discord);
    activeImport_ = discord ? QStringLiteral("discord") : QStringLiteral("chatgpt");
    progress_ = std::make_shared<ImportProgress>();
    importStop_.emplace();
    publishProgress();
    progressTimer_.start();

    const quint64 generation = privateGeneration_;
    const quint64 discovery = discoveryGeneration(discord);
    const std::filesystem::path path = file.isLocalFile() ? std::filesystem::path(file.toLocalFile().toStdString())
                                                          : std::filesystem::path();
    auto work = [store = services_.localDataVaultStore, owner = *owner, path, progress = progress_,
                 stop = importStop_->get_token(), discord, files = files_, ticket = files_->ticket()]() {
        using Error = vault::LocalExportImportError;
        if (path.empty()) throw Error(Error::Kind::unreadableFile);
        vault::LocalExportReadLimits limits;
        limits.stop = stop;
        limits.onProgress = [progress](std::uint64_t done, std::uint64_t total) {
            progress->total = total;
            progress->done = done;
        };
        const auto now = records::currentDate();
        auto source = discord ? vault::LocalDiscordPackageImporter::importPackage(path, now, limits)
                              : vault::LocalChatGPTExportImporter::importFile(path, now, limits);
        // Added to the vault as it is now: what changed while the export was read (a source
        // forgotten, refreshed or connected) stays changed.
        auto written = files->writeVault(*store, owner, ticket, [&](const VaultFileWrites::CurrentVault& current) {
            // Stopped after the last byte but before the write: still nothing is changed.
            if (stop.stop_requested()) throw Error(Error::Kind::cancelled);
            const auto base = current();
            return std::optional(vault::storeVaultSource(
                *store, owner, base ? std::optional<vault::LocalDataVault>(*base) : std::nullopt, std::move(source), now));
        });
        // The vault was cleared or locked meanwhile: nothing is changed.
        if (!written) throw Error(Error::Kind::cancelled);
        return *written;
    };
    std::optional<WrittenVault> saved;
    QString failure;
    bool stopped = false;
    QPointer<VaultFacet> self(this);
    try {
        saved = co_await runOnWorker(std::move(work));
    } catch (const vault::LocalExportImportError& error) {
        failure = QString::fromUtf8(error.what());
        stopped = error.kind() == vault::LocalExportImportError::Kind::cancelled;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    progressTimer_.stop();
    progress_.reset();
    importStop_.reset();
    activeImport_.clear();
    importProgress_ = 0;
    importProgressText_.clear();
    Q_EMIT importProgressChanged();
    setImporting(false);
    // The workspace was locked or signed out meanwhile: what was written stays stored, and
    // is shown when the owner's vault loads again.
    if (generation != privateGeneration_) co_return;
    const bool discoveryKept = discovery == discoveryGeneration(discord);
    if (saved) {
        workspace_.publishWrittenVault(*saved);
        if (discord) {
            if (discoveryKept) {
                model_.setLocalDiscordImportMessage(QString::fromUtf8(vault::kDiscordImportMessage.data(),
                                                                      qsizetype(vault::kDiscordImportMessage.size())));
            }
        } else if (discoveryKept) {
            model_.setLocalChatGPTImportMessage(
                QString::fromStdString(vault::chatExportImportMessage(path.filename().string())));
        }
        if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
        model_.setErrorMessage(QString());
        // A source added or replaced: the world model reads it, and its evidence may consolidate.
        // Named first: a temporary inside the awaited expression is destroyed twice (GCC 12).
        auto follow = workspace_.followVaultChange(*owner, true, stillCurrent(generation));
        co_await follow;
    } else {
        if (!discoveryKept) co_return;
        if (discord) model_.setLocalDiscordImportErrorMessage(failure);
        else model_.setLocalChatGPTImportErrorMessage(failure);
        // Stopping is the user's own choice, told in the sheet; it raises no alert.
        if (!stopped) model_.setErrorMessage(failure);
    }
}

void VaultFacet::cancelImport() {
    if (importStop_) importStop_->request_stop();
}

bool VaultFacet::isListing() const { return pendingListings_ > 0 || workspace_.isReadingVault(); }

void VaultFacet::publishProgress() {
    if (!progress_) return;
    const auto total = progress_->total.load();
    const auto done = progress_->done.load();
    const double fraction = total > 0 ? double(done) / double(total) : 0;
    const QString text = total > 0 ? fileSizeText(done) + QStringLiteral(" of ") + fileSizeText(total) +
                                         QStringLiteral(" read")
                                   : QStringLiteral("Opening the export\u2026");
    if (fraction == importProgress_ && text == importProgressText_) return;
    importProgress_ = fraction;
    importProgressText_ = text;
    Q_EMIT importProgressChanged();
}

void VaultFacet::forgetLocalDiscordData() { forgetDiscordImport(); }

// The vault is written without the source on a worker, on the vault as it is then. The user's
// forget is stored even when a lock follows at once; a lock or sign-out meanwhile drops only its
// result from the screen, which the owner's next load shows.
QCoro::Task<> VaultFacet::forgetDiscordImport() {
    const auto owner = ownerKey();
    if (!owner) co_return;
    const quint64 generation = privateGeneration_;
    const quint64 discovery = discordDiscovery_;
    auto work = [store = services_.localDataVaultStore, owner = *owner, files = files_,
                 ticket = files_->ticket(/*outlivesLock=*/true)] {
        return files->writeVault(*store, owner, ticket, [&](const VaultFileWrites::CurrentVault& current) {
            const auto base = current();
            return vault::removeVaultSource(*store, owner,
                                            base ? std::optional<vault::LocalDataVault>(*base) : std::nullopt,
                                            vault::kLocalDiscordSourceID);
        });
    };
    std::optional<WrittenVault> saved;
    QString failure;
    QPointer<VaultFacet> self(this);
    try {
        saved = co_await runOnWorker(std::move(work));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != privateGeneration_) co_return;
    if (!failure.isNull()) {
        if (discovery == discordDiscovery_) model_.setLocalDiscordImportErrorMessage(failure);
        model_.setErrorMessage(failure);
        co_return;
    }
    const bool removed = saved && saved->vault;
    if (removed) workspace_.publishWrittenVault(*saved);
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    if (discovery == discordDiscovery_) {
        model_.setLocalDiscordImportMessage(QString::fromUtf8(vault::kDiscordForgottenMessage.data(),
                                                              qsizetype(vault::kDiscordForgottenMessage.size())));
        model_.setLocalDiscordImportErrorMessage(QString());
    }
    // The forgotten messages leave the world model's evidence with the source.
    if (!removed) co_return;
    auto follow = workspace_.followVaultChange(*owner, false, stillCurrent(generation));
    co_await follow;
}

std::function<bool()> VaultFacet::stillCurrent(quint64 generation) const {
    QPointer<const VaultFacet> self(this);
    return [self, generation] { return self && generation == self->privateGeneration_; };
}

void VaultFacet::openMakerWebsite() {
    if (openUrl_) openUrl_(kMakerWebsite);
}

void VaultFacet::dropPrivateState() {
    ++privateGeneration_;
    ++files_->generation;
    VaultFileWrites::dropCopiesAfterLock(files_);
    endSync();
    cancelImport();
    searchText_.clear();
    selectedSourceID_.clear();
    Q_EMIT searchTextChanged();
    Q_EMIT selectedSourceIDChanged();
    vaultPublished();
}

}  // namespace velmora::app
