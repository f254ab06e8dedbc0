#include <algorithm>
#include <future>

#include "account/velmora_api_client.h"
#include "concurrent_tasks.h"

namespace velmora::account {

namespace {

// A branch whose failure leaves its part empty.
template <class T, class Load>
std::future<T> startForgiving(Load load) {
    return std::async(std::launch::async, [load = std::move(load)]() -> T {
        try {
            return load();
        } catch (const std::exception&) {
            return T{};
        }
    });
}

}  // namespace

AccountSnapshotSources VelmoraAPIClient::loadSnapshot(const std::optional<records::VelmoraUser>& fallbackUser,
                                                      std::stop_token stop) {
    AccountSnapshotSources sources;
    try {
        sources.user = getCurrentUser(stop);
    } catch (const std::exception&) {
        if (!fallbackUser) throw;
        sources.user = *fallbackUser;
    }
    auto traits = startForgiving<std::vector<records::VelmoraTrait>>([&] { return getTraitsForSnapshot(stop); });
    auto memories = startForgiving<std::vector<records::VelmoraMemory>>([&] { return getMemories(8, stop); });
    auto connections =
        startForgiving<std::vector<records::ConnectionDetail>>([&] { return getConnectedConnectionDetails(stop); });
    auto solo = startForgiving<std::optional<RecentSoloThread>>([&] { return getRecentSoloThread(8, stop); });
    sources.traits = traits.get();
    sources.memories = memories.get();
    sources.connections = connections.get();
    sources.recentSoloThread = solo.get();
    // A cancelled load would look like an account without data; say it was cancelled.
    if (stop.stop_requested()) throw AccountTransportError::cancelled();
    return sources;
}

LocalDataVaultSyncPayload VelmoraAPIClient::loadLocalDataVaultPayload(std::optional<int> traitLimit, int memoryLimit,
                                                                      int threadLimit, int threadMessageLimit,
                                                                      std::stop_token stop) {
    // Not tied to the call's cancellation; it is still waited for before the call returns, so
    // no request outlives the client.
    auto solo = std::async(std::launch::async,
                           [this, limit = std::min(threadMessageLimit, 16)] { return getRecentSoloThread(limit); });

    std::stop_source group;
    const std::stop_callback followCaller(stop, [&group] { group.request_stop(); });
    const std::stop_token token = group.get_token();
    auto user = std::async(std::launch::async, [&] { return getCurrentUser(token); });
    auto traits = std::async(std::launch::async, [&] { return getTraits(traitLimit, token); });
    auto memories = std::async(std::launch::async, [&] { return getMemories(memoryLimit, token); });
    auto connections = std::async(std::launch::async, [&] { return getConnectedConnectionDetails(token); });
    auto threads =
        std::async(std::launch::async, [&] { return getThreads(records::ThreadType::all, threadLimit, token); });
    const detail::StopOnExit cancelBranchesOnExit(group);

    std::vector<std::function<ThreadBackup(std::stop_token)>> pages;
    for (auto& thread : threads.get()) {
        pages.emplace_back([this, thread = std::move(thread), threadMessageLimit](std::stop_token pageToken) {
            auto messages = getThreadMessages(thread.id, threadMessageLimit, pageToken).messages;
            return ThreadBackup{thread, std::move(messages)};
        });
    }
    LocalDataVaultSyncPayload payload;
    payload.threadBackups = detail::runAllInFinishOrder(pages, token);
    std::stable_sort(payload.threadBackups.begin(), payload.threadBackups.end(),
                     [](const ThreadBackup& a, const ThreadBackup& b) { return a.thread.updatedAt > b.thread.updatedAt; });
    payload.user = user.get();
    payload.traits = traits.get();
    payload.memories = memories.get();
    payload.connections = connections.get();
    payload.recentSoloThread = solo.get();
    return payload;
}

}  // namespace velmora::account
