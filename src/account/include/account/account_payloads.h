#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/account_payloads.h"
#include "records/profile_data_payloads.h"
#include "records/server_thread_payloads.h"

// In-memory results of the account client's composite reads (never coded or stored).
namespace velmora::account {

using records::RecentSoloThread;

// One server thread with the messages of its first page.
struct ThreadBackup {
    records::ThreadListItem thread;
    std::vector<records::ChatThreadMessage> messages;
};

// The server's share of the personal data vault.
struct LocalDataVaultSyncPayload {
    records::VelmoraUser user;
    std::vector<records::VelmoraTrait> traits;            // highest value first
    std::vector<records::VelmoraMemory> memories;         // server order
    std::vector<records::ConnectionDetail> connections;   // by provider wire name
    std::vector<ThreadBackup> threadBackups;              // latest updatedAt first
    std::optional<RecentSoloThread> recentSoloThread;
};

// What the personalization snapshot is built from; the parts that could not be read are empty.
struct AccountSnapshotSources {
    records::VelmoraUser user;
    std::vector<records::VelmoraTrait> traits;
    std::vector<records::VelmoraMemory> memories;
    std::vector<records::ConnectionDetail> connections;
    std::optional<RecentSoloThread> recentSoloThread;
};

}  // namespace velmora::account
