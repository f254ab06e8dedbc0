#include <QPointer>
#include <algorithm>
#include <map>

#include "app/app_services.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

std::vector<storage::LocalConversationSession> mergedLocalSessions(
    const std::vector<std::vector<storage::LocalConversationSession>>& perOwner) {
    std::map<std::string, storage::LocalConversationSession> byID;
    for (const auto& sessions : perOwner) {
        for (const auto& session : sessions) {
            auto [it, inserted] = byID.try_emplace(session.id, session);
            if (!inserted && session.updatedAt > it->second.updatedAt) it->second = session;
        }
    }
    std::vector<storage::LocalConversationSession> merged;
    merged.reserve(byID.size());
    for (auto& [id, session] : byID) merged.push_back(std::move(session));
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    return merged;
}

std::vector<storage::LocalConversationSession> sessionsToCopyToPrimaryOwner(
    const std::vector<storage::LocalConversationSession>& sessions,
    const std::vector<storage::LocalConversationSession>& storedUnderPrimary) {
    std::map<std::string, records::Date> stored;
    for (const auto& session : storedUnderPrimary) {
        auto [it, inserted] = stored.try_emplace(session.id, session.updatedAt);
        if (!inserted) it->second = std::max(it->second, session.updatedAt);
    }
    std::vector<storage::LocalConversationSession> kept;
    for (const auto& session : sessions) {
        const auto found = stored.find(session.id);
        if (found == stored.end() || session.updatedAt > found->second) kept.push_back(session);
    }
    return kept;
}

std::vector<std::string> WorkspaceFacet::sessionOwnerKeys() const {
    return ownerKeysFor(state_.personalization ? &*state_.personalization : nullptr, claimedGuestOwnerKeys);
}

std::vector<std::string> WorkspaceFacet::ownerKeysFor(const assistant::PersonalizationSnapshot* snapshot,
                                                      const std::vector<std::string>& claimed) {
    // The account's keys when a snapshot is loaded, then the claimed guest keys in both cases.
    std::vector<std::string> keys;
    if (snapshot) {
        const auto& user = snapshot->user;
        const std::optional<std::string> profileID = user.profile ? user.profile->id : std::nullopt;
        keys = records::VelmoraUser::localConversationOwnerKeys(user.id, user.email, user.phone, profileID);
    }
    for (const auto& key : claimed) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

namespace {

// Every owner key's sessions, merged; with more than one key, the ones the primary key lacks (or
// holds older) are copied under it in one write.
std::vector<storage::LocalConversationSession> readLocalSessions(const storage::LocalConversationStore& store,
                                                                 const std::vector<std::string>& keys) {
    std::vector<std::vector<storage::LocalConversationSession>> perOwner;
    for (const auto& key : keys) store.migrateLegacyConversationLanesToPrivateTolva(key);
    for (const auto& key : keys) perOwner.push_back(store.loadSessions(key));
    auto merged = mergedLocalSessions(perOwner);
    if (keys.size() > 1 && !merged.empty()) {
        const auto& primary = keys.front();
        store.saveAll(sessionsToCopyToPrimaryOwner(merged, store.loadSessions(primary)), primary);
    }
    return merged;
}

}  // namespace

void WorkspaceFacet::dropLocalSessions() {
    ++loadGeneration_;
    publishLocalSessions({});
}

QCoro::Task<> WorkspaceFacet::loadLocalSessions() {
    co_await publishWithSessions(sessionOwnerKeys(), loadGeneration_, {});
}

QCoro::Task<bool> WorkspaceFacet::publishWithSessions(std::vector<std::string> keys, quint64 load,
                                                      std::function<void()> apply) {
    QPointer<WorkspaceFacet> self(this);
    std::vector<storage::LocalConversationSession> sessions;
    bool failed = false;
    auto store = services_.localConversationStore;
    for (;;) {
        const auto before = state_.localSessions.shared();
        if (keys.empty()) break;
        try {
            auto read = [store, keys] { return readLocalSessions(*store, keys); };
            auto work = runOnWorker(std::move(read), &sessionWriter_);
            sessions = co_await work;
        } catch (const std::exception&) {
            failed = true;
        }
        if (!self || load != loadGeneration_) co_return false;
        // A save published while the files were read: read again (from the store's decoded copy).
        if (failed || state_.localSessions.shared() == before) break;
    }
    // What the load read before, with the sessions, in one step: nothing is shown (or sent) of a
    // workspace whose threads are not there yet.
    if (apply) apply();
    if (failed) {
        surfacePrivateMemoryAccessFailure(true);
        co_return true;
    }
    publishLocalSessions(std::move(sessions));
    const QString active = model_.activeLocalSessionID();
    if (!active.isNull()) {
        const bool found = std::any_of(state_.localSessions.begin(), state_.localSessions.end(),
                                       [&](const auto& s) { return s.id == active.toStdString(); });
        if (!found) model_.setActiveLocalSessionID(QString());
    }
    co_return true;
}

}  // namespace velmora::app
