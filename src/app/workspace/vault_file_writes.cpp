#include "app/workspace/vault_file_writes.h"

#include "app/worker.h"

namespace velmora::app {

namespace kept_files {

Stamps stampsOf(const std::vector<std::filesystem::path>& files) {
    Stamps stamps;
    for (const auto& file : files) stamps.push_back(platform::fileStampOf(file));
    return stamps;
}

}  // namespace kept_files

using kept_files::stampsOf;

template <class T>
void VaultFileWrites::keep(std::optional<Copy<T>>& slot, const std::string& owner, std::shared_ptr<const T> value,
                           Stamps stamps, const VaultWriteTicket& ticket) {
    // Locked or signed out since the write was asked: nothing decrypted stays behind.
    if (ticket.generation != generation) {
        slot.reset();
        return;
    }
    slot = Copy<T>{owner, std::move(value), std::move(stamps), ticket.generation};
}

namespace {

std::vector<std::filesystem::path> storedVaultFiles(const vault::LocalDataVaultStore& store, const std::string& owner) {
    return {store.encryptedVaultURL(owner), store.legacyVaultURL(owner)};
}

std::vector<std::filesystem::path> storedWorldModelFiles(const worldmodel::PersonalWorldModelStore& store,
                                                        const std::string& owner) {
    return {store.encryptedURL(owner), store.legacyURL(owner)};
}

}  // namespace

std::shared_ptr<const vault::LocalDataVault> VaultFileWrites::currentVault(const vault::LocalDataVaultStore& store,
                                                                           const std::string& owner,
                                                                           const VaultWriteTicket& ticket) {
    if (vault_ && vault_->owner == owner && vault_->stamps == stampsOf(storedVaultFiles(store, owner))) return vault_->value;
    vault_.reset();
    auto loaded = store.load(owner);
    std::shared_ptr<const vault::LocalDataVault> value =
        loaded ? std::make_shared<const vault::LocalDataVault>(std::move(*loaded)) : nullptr;
    // Stamped after the load, which migrates a legacy file.
    keep(vault_, owner, value, stampsOf(storedVaultFiles(store, owner)), ticket);
    return value;
}

std::optional<WrittenVault> VaultFileWrites::writeVault(const vault::LocalDataVaultStore& store,
                                                        const std::string& owner, const VaultWriteTicket& ticket,
                                                        const VaultChange& change) {
    const std::lock_guard lock(mutex);
    if (!wanted(ticket)) return std::nullopt;
    std::optional<vault::LocalDataVault> written;
    try {
        written = change([&] { return currentVault(store, owner, ticket); });
    } catch (...) {
        // What the files hold now is not known for sure: the next write reads them again.
        vault_.reset();
        throw;
    }
    WrittenVault result{nullptr, ++vaultWrites_};
    if (written) {
        result.vault = std::make_shared<const vault::LocalDataVault>(std::move(*written));
        keep(vault_, owner, result.vault, stampsOf(storedVaultFiles(store, owner)), ticket);
    }
    return result;
}

WrittenVault VaultFileWrites::readVault(const vault::LocalDataVaultStore& store, const std::string& owner,
                                        const VaultWriteTicket& ticket) {
    const std::lock_guard lock(mutex);
    return {currentVault(store, owner, ticket), vaultWrites_};
}

std::shared_ptr<const worldmodel::PersonalWorldModel> VaultFileWrites::currentWorldModel(
    const worldmodel::PersonalWorldModelStore& store, const std::string& owner) {
    auto stamps = stampsOf(storedWorldModelFiles(store, owner));
    if (worldModel_ && worldModel_->owner == owner && worldModel_->stamps == stamps) return worldModel_->value;
    worldModel_.reset();
    auto loaded = store.load(owner);
    return loaded ? std::make_shared<const worldmodel::PersonalWorldModel>(std::move(*loaded)) : nullptr;
}

void VaultFileWrites::keepWorldModel(const worldmodel::PersonalWorldModelStore& store,
                                     std::shared_ptr<const worldmodel::PersonalWorldModel> model,
                                     const VaultWriteTicket& ticket) {
    const std::string owner = model->ownerKey;
    keep(worldModel_, owner, std::move(model), stampsOf(storedWorldModelFiles(store, owner)), ticket);
}

void VaultFileWrites::forgetCopies() {
    vault_.reset();
    worldModel_.reset();
}

void VaultFileWrites::dropCopiesAfterLock(std::shared_ptr<VaultFileWrites> files) {
    workerPool()->start([files = std::move(files)] {
        // Freed here, outside the mutex.
        const auto stale = files->takeStaleCopies();
    });
}

template <class T>
std::optional<VaultFileWrites::Copy<T>> VaultFileWrites::takeIfStale(std::optional<Copy<T>>& slot, quint64 current) {
    if (!slot || slot->generation == current) return std::nullopt;
    return std::exchange(slot, std::nullopt);
}

std::pair<std::optional<VaultFileWrites::Copy<vault::LocalDataVault>>,
          std::optional<VaultFileWrites::Copy<worldmodel::PersonalWorldModel>>>
VaultFileWrites::takeStaleCopies() {
    const std::lock_guard lock(mutex);
    const quint64 current = generation;
    return {takeIfStale(vault_, current), takeIfStale(worldModel_, current)};
}

}  // namespace velmora::app
