#pragma once
#include <QtGlobal>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/personal_world_model_store.h"

namespace velmora::app {

// Kept in a namespace of their own: clang 14 leaves the members of a class template nested in
// the class undefined.
namespace kept_files {

// Which files a copy was made from, in order (none where a file was missing).
using Stamps = std::vector<std::optional<platform::FileStamp>>;
Stamps stampsOf(const std::vector<std::filesystem::path>& files);
template <class T>
struct Copy {
    std::string owner;
    std::shared_ptr<const T> value;
    Stamps stamps;
    quint64 generation = 0;
};

}  // namespace kept_files

// When a write of the owner's files was asked, as the lock, sign-out and clear count it. A write
// is dropped once the workspace was locked, signed out or cleared since; one that outlives a lock
// (the user's own change, saved even when the lock follows at once) only once it was cleared since.
struct VaultWriteTicket {
    quint64 generation = 0;
    quint64 clears = 0;
    bool outlivesLock = false;
};

// What a write left in the owner's vault file (null: it wrote nothing), numbered in the order the
// writes ran, so that a later one is never published under an earlier one.
struct WrittenVault {
    std::shared_ptr<const vault::LocalDataVault> vault;
    quint64 sequence = 0;
};

// The owner's vault files (the vault, the world model, the saved people) and every facet's writes
// of them, ordered against each other and against the clear under one mutex. Each write applies its
// change to the file as the writes before it left it: the copy the last write or read kept, while
// the file on disk is still the one it saw, else what the store reads now. A write begun for an
// older generation than the clear's (or the lock's) is skipped under the mutex, so it lands either
// before the clear deletes the files or not at all; and the clear waits for a life-context read
// under way, whose connect may be turning its switch on. The copies are decrypted data: the lock
// lets them go, and a write that outlived a lock keeps none.
class VaultFileWrites {
public:
    std::mutex mutex;
    std::atomic<quint64> generation{0};
    std::mutex lifeContextReads;
    // Bumped by the clear alone: the saved people and the world model, whose writes outlive a
    // lock (they are the same owner's), are not written back over a clear.
    std::atomic<quint64> clears{0};

    VaultWriteTicket ticket(bool outlivesLock = false) const { return {generation, clears, outlivesLock}; }
    // Read under the mutex, where it decides.
    bool wanted(const VaultWriteTicket& ticket) const {
        return ticket.outlivesLock ? ticket.clears == clears : ticket.generation == generation;
    }

    // The owner's vault as the writes so far left it (null: none stored). Throws the store's error
    // for an unreadable file, which a change then must not replace.
    using CurrentVault = std::function<std::shared_ptr<const vault::LocalDataVault>()>;
    // Writes the owner's vault (and whatever goes with it) and gives back what it wrote, or
    // nothing when it wrote nothing.
    using VaultChange = std::function<std::optional<vault::LocalDataVault>(const CurrentVault& current)>;

    // Runs the change under the mutex, on the calling worker. nullopt when the ticket is no longer
    // wanted; what the change or the store throws is thrown, and nothing of it is kept.
    std::optional<WrittenVault> writeVault(const vault::LocalDataVaultStore& store, const std::string& owner,
                                           const VaultWriteTicket& ticket, const VaultChange& change);
    // The owner's vault as the writes left it, read under the mutex; throws the store's error.
    WrittenVault readVault(const vault::LocalDataVaultStore& store, const std::string& owner,
                           const VaultWriteTicket& ticket);

    // Under the mutex: the owner's world model as the writes left it (null: none stored), and
    // what a write stored or found unchanged.
    std::shared_ptr<const worldmodel::PersonalWorldModel> currentWorldModel(
        const worldmodel::PersonalWorldModelStore& store, const std::string& owner);
    void keepWorldModel(const worldmodel::PersonalWorldModelStore& store,
                        std::shared_ptr<const worldmodel::PersonalWorldModel> model, const VaultWriteTicket& ticket);

    // Under the mutex: the copies go (the clear, a failed write).
    void forgetCopies();
    // Lets go of the copies kept before the last lock or sign-out, on a worker.
    static void dropCopiesAfterLock(std::shared_ptr<VaultFileWrites> files);

private:
    using Stamps = kept_files::Stamps;
    template <class T>
    using Copy = kept_files::Copy<T>;
    std::shared_ptr<const vault::LocalDataVault> currentVault(const vault::LocalDataVaultStore& store,
                                                              const std::string& owner, const VaultWriteTicket& ticket);
    template <class T>
    void keep(std::optional<Copy<T>>& slot, const std::string& owner, std::shared_ptr<const T> value, Stamps stamps,
              const VaultWriteTicket& ticket);

    // A copy kept before the last lock, taken out so that it is freed outside the mutex.
    template <class T>
    static std::optional<Copy<T>> takeIfStale(std::optional<Copy<T>>& slot, quint64 current);
    std::pair<std::optional<Copy<vault::LocalDataVault>>, std::optional<Copy<worldmodel::PersonalWorldModel>>>
    takeStaleCopies();

    std::optional<Copy<vault::LocalDataVault>> vault_;
    std::optional<Copy<worldmodel::PersonalWorldModel>> worldModel_;
    quint64 vaultWrites_ = 0;
};

}  // namespace velmora::app
