#include <QPointer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/lifecontext/life_context_facet.h"
#include "app/vault/account_vault_payload.h"
#include "app/vault/vault_facet.h"
#include "app/wallet/wallet_facet.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"
#include "lifecontext/life_context_service.h"
#include "records/dates.h"
#include "vault/local_data_vault_operations.h"
#include "worldmodel/consolidation_scheduling.h"
#include "worldmodel/personal_world_model_adapter.h"

namespace velmora::app {

namespace {

// The account's share of the vault is fetched whole: every trait, and bounded memories,
// threads and messages per thread.
constexpr int kSyncMemoryLimit = 120;
constexpr int kSyncThreadLimit = 40;
constexpr int kSyncThreadMessageLimit = 60;

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace

void VaultFacet::syncVault(bool force) { syncLocalDataVault(force); }
void VaultFacet::clearVault() { clearLocalDataVault(); }

void VaultFacet::endSync() {
    if (!syncStop_) return;
    syncStop_->request_stop();
    syncStop_.reset();
    model_.setIsSyncingLocalDataVault(false);
}

QCoro::Task<> VaultFacet::syncLocalDataVault(bool force) {
    if (model_.phase() != AppModel::Phase::signedIn || !workspace_.privateWorkspaceLoadAllowed()) co_return;
    const auto owner = ownerKey();
    if (!owner || !model_.privateMemoryAccessNotice().isNull() || model_.isSyncingLocalDataVault()) co_return;
    if (vault::shouldSkipVaultSync(workspace_.privateState().localDataVault.get(), records::currentDate(), force)) co_return;

    model_.setIsSyncingLocalDataVault(true);
    const auto ticket = files_->ticket();
    const quint64 generation = ticket.generation;
    syncStop_.emplace();
    QPointer<VaultFacet> self(this);

    // The snapshot is built beside the fetch, off the main thread.
    struct Fetched {
        std::shared_ptr<const account::LocalDataVaultSyncPayload> payload;
        assistant::PersonalizationSnapshot snapshot;
    };
    auto fetch = [client = services_.apiClient, stop = syncStop_->get_token()] {
        auto payload = std::make_shared<const account::LocalDataVaultSyncPayload>(client->loadLocalDataVaultPayload(
            std::nullopt, kSyncMemoryLimit, kSyncThreadLimit, kSyncThreadMessageLimit, stop));
        auto snapshot = assistant::PersonalizationBuilder::build(payload->user, payload->traits, payload->memories,
                                                                 payload->connections, payload->recentSoloThread);
        return Fetched{std::move(payload), std::move(snapshot)};
    };
    std::optional<Fetched> fetched;
    QString failure;
    try {
        fetched = co_await runOnWorker(std::move(fetch));
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    // A lock, sign-out or clear meanwhile ended this sync; it has already lowered the flag.
    if (!self || generation != files_->generation) co_return;
    if (!fetched) {
        endSync();
        // With a vault at hand the old copy still serves; only a first sync says it failed.
        if (!workspace_.privateState().localDataVault) model_.setErrorMessage(failure);
        co_return;
    }

    std::optional<WrittenVault> synced;
    try {
        auto write = writeSyncedVault(*owner, ticket, fetched->payload);
        synced = co_await write;
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (!self || generation != files_->generation) co_return;
    endSync();
    if (!synced) {
        model_.setErrorMessage(failure);
        co_return;
    }
    workspace_.publishWrittenVault(*synced);
    workspace_.applySyncedPersonalization(std::move(fetched->snapshot));
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    // The world model follows the new vault through its one writer, so a correction made while
    // the account was read is kept; a failure is said, the vault stays stored.
    auto follow = workspace_.followVaultChange(*owner, true, [self, generation] {
        return self && generation == self->files_->generation;
    });
    co_await follow;
}

// Builds the owner's vault from the payload on a worker and stores it, keeping the on-device
// sources of the vault as the writes before it left it (also when nothing is published yet: the
// load has not landed). An unreadable stored vault stops the sync unwritten.
QCoro::Task<std::optional<WrittenVault>> VaultFacet::writeSyncedVault(
    std::string owner, VaultWriteTicket ticket, std::shared_ptr<const account::LocalDataVaultSyncPayload> payload) {
    auto work = [store = services_.localDataVaultStore, files = files_, owner, ticket, payload] {
        const auto now = records::currentDate();
        auto built = vault::LocalDataVaultBuilder::build(owner, vaultAccountPayload(*payload), now);
        return files->writeVault(*store, owner, ticket, [&](const VaultFileWrites::CurrentVault& current) {
            const auto base = current();
            auto merged = vault::mergeSyncedVault(std::move(built),
                                                  base ? std::optional<vault::LocalDataVault>(*base) : std::nullopt);
            store->save(merged);
            return std::optional(std::move(merged));
        });
    };
    auto written = co_await runOnWorker(std::move(work));
    if (!written || !written->vault) co_return std::nullopt;
    co_return written;
}

QCoro::Task<> VaultFacet::clearLocalDataVault() {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty() || clearing_) co_return;
    const std::string owner = keys.front();
    clearing_ = true;
    // Nothing started before the clear writes the vault back: a sync, an import, a consolidation,
    // a life-context connect or refresh.
    ++files_->generation;
    ++files_->clears;
    endSync();
    cancelImport();
    workspace_.worldModelConsolidation().cancel();
    model_.lifeContext()->dropRunningOperation();

    auto work = [files = files_, lifeContext = services_.localLifeContextService,
                 vaults = services_.localDataVaultStore, people = services_.relationshipPeopleStore,
                 worlds = services_.personalWorldModelStore, owner] {
        // A source read under way ends first: a connect turns its switch on as it begins.
        const std::lock_guard reads(files->lifeContextReads);
        const std::lock_guard lock(files->mutex);
        files->forgetCopies();
        // Every source's switches off, the tracker stopped, then its ledger deleted.
        lifeContext->deleteAll(owner);
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs{
            {vaults->encryptedVaultURL(owner), vaults->legacyVaultURL(owner)}};
        if (people) pairs.emplace_back(people->encryptedPeopleURL(owner), people->legacyPeopleURL(owner));
        pairs.emplace_back(worlds->encryptedURL(owner), worlds->legacyURL(owner));
        vault::deleteProtectedFilesInOrder(vaults->protectedStore(), pairs);
    };
    QString failure;
    QPointer<VaultFacet> self(this);
    try {
        co_await runOnWorker(std::move(work));
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (!self) co_return;
    clearing_ = false;
    if (!failure.isNull()) {
        model_.setErrorMessage(failure);
        co_return;
    }
    workspace_.publishVault(std::nullopt);
    if (workspace_.hooks().dropRelationshipPeople) workspace_.hooks().dropRelationshipPeople();
    model_.setRelationshipVisionDrafts({});
    model_.setActiveRelationshipVisionPersonID(QString());
    model_.setRelationshipVisionMessage(QString());
    workspace_.publishWorldModel(std::nullopt);
    model_.setLifeContextMessage(QString());
    // "... is indexed locally" would now be false: the imports went with the vault.
    clearImportTexts(false);
    clearImportTexts(true);
    // Offers were matched against the vault just erased.
    model_.wallet()->resetPrivateOfferSearch();
    model_.lifeContext()->refreshLifeContextAccessStates();
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    model_.setErrorMessage(QString());
}

}  // namespace velmora::app
