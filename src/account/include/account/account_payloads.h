#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/account_payloads.h"
#include "records/profile_data_payloads.h"
#include "records/server_thread_payloads.h"

// In-memory results of the account client's composite reads (never coded or stored).
namespace velmora::account {

// The newest solo server thread with its messages and a one-line recap of its last four.
struct RecentSoloThread {
    records::ThreadListItem thread;
    std::vector<records::ChatThreadMessage> messages;
    std::string recap;

    // "User: ..." / "Assistant: ..." for the last four messages, line feeds made spaces,
    // joined by single spaces.
    static std::string recapOf(const std::vector<records::ChatThreadMessage>& messages);
};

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
