#include "storage/local_conversation_store.h"

#include <algorithm>

#include "platform/app_identity.h"
#include "platform/xdg.h"
#include "records/text.h"
#include "storage/allocated_size.h"

namespace velmora::storage {

namespace fs = std::filesystem;
using records::ConversationSource;
using records::Json;

namespace {

constexpr ConversationSource kLanes[] = {ConversationSource::velmora, ConversationSource::chatGPT,
                                         ConversationSource::privateTolva};

std::vector<LocalConversationSession> decodeSessions(std::string_view bytes) {
    return records::readList(records::parseJSON(bytes), "", &LocalConversationSession::fromJSON);
}

LocalConversationActiveSelection decodeSelection(std::string_view bytes) {
    return LocalConversationActiveSelection::fromJSON(records::parseJSON(bytes));
}

// The files are written with sorted keys and indentation. Bytes that are not UTF-8 (a model
// can emit broken sequences) are written as U+FFFD rather than failing the save.
std::string encode(const Json& value) {
    return nlohmann::json(value).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void sortNewestFirst(std::vector<LocalConversationSession>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
}

std::string laneFileName(ConversationSource source) {
    return records::text::lowercased(records::rawValue(source));
}

// The latest by updatedAt; on equal dates the earlier in list order.
const LocalConversationSession* latest(const std::vector<const LocalConversationSession*>& candidates) {
    const LocalConversationSession* best = nullptr;
    for (const auto* session : candidates) {
        if (!best || session->updatedAt > best->updatedAt) best = session;
    }
    return best;
}

// A stale plaintext copy that cannot be removed now is retried on the next read; the
// encrypted file is already written, so the save itself succeeded.
void removeStaleCopy(const ProtectedLocalDataStore& store, const fs::path& legacy) {
    try {
        store.removeLegacyIfPresent(legacy);
    } catch (const fs::filesystem_error&) {
    }
}

}  // namespace

LocalConversationStore::LocalConversationStore(std::shared_ptr<ProtectedLocalKeyProviding> keyProvider,
                                               std::optional<fs::path> baseDirectory)
    : baseDirectory_(std::move(baseDirectory)), protectedStore_(std::move(keyProvider)) {}

fs::path LocalConversationStore::localSessionsDirectory() const {
    // Never the shared temporary folder: the data folder always has an answer.
    const fs::path base = baseDirectory_ ? *baseDirectory_ : platform::xdg::dataHome();
    return base / std::string(platform::kApplicationFolderName) / "LocalSessions";
}

std::string LocalConversationStore::safeOwnerKey(const std::string& ownerKey) {
    return records::text::fileSafe(ownerKey);
}

std::string LocalConversationStore::activeSelectionPurpose(ConversationSource source) {
    return "local-conversation-active-" + std::string(records::rawValue(source));
}

fs::path LocalConversationStore::encryptedSessionsURL(const std::string& ownerKey) const {
    return localSessionsDirectory() / ("sessions-" + ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

fs::path LocalConversationStore::legacySessionsURL(const std::string& ownerKey) const {
    return localSessionsDirectory() / ("sessions-" + safeOwnerKey(ownerKey) + ".json");
}

fs::path LocalConversationStore::encryptedActiveSelectionURL(const std::string& ownerKey,
                                                             ConversationSource source) const {
    return localSessionsDirectory() / ("active-" + ProtectedLocalDataStore::ownerComponent(ownerKey) + "-" +
                                       laneFileName(source) + ".tolvaprotected");
}

fs::path LocalConversationStore::legacyActiveSelectionURL(const std::string& ownerKey,
                                                          ConversationSource source) const {
    return localSessionsDirectory() / ("active-" + safeOwnerKey(ownerKey) + "-" + laneFileName(source) + ".json");
}

std::vector<LocalConversationSession> LocalConversationStore::loadSessions(const std::string& ownerKey) const {
    const auto bytes = protectedStore_.read(encryptedSessionsURL(ownerKey), legacySessionsURL(ownerKey), ownerKey,
                                            kSessionsPurpose, [](std::string_view legacy) { decodeSessions(legacy); });
    if (!bytes) return {};
    auto sessions = decodeSessions(*bytes);
    sortNewestFirst(sessions);
    return sessions;
}

void LocalConversationStore::persist(const std::vector<LocalConversationSession>& sessions,
                                     const std::string& ownerKey) const {
    const std::string bytes =
        encode(records::writeList(sessions, [](const LocalConversationSession& s) { return s.toJSON(); }));
    protectedStore_.write(bytes, ownerKey, kSessionsPurpose, encryptedSessionsURL(ownerKey));
    removeStaleCopy(protectedStore_, legacySessionsURL(ownerKey));
}

void LocalConversationStore::save(const LocalConversationSession& session, const std::string& ownerKey) const {
    auto sessions = loadSessions(ownerKey);
    std::erase_if(sessions, [&](const auto& existing) { return existing.id == session.id; });
    sessions.push_back(session);
    sortNewestFirst(sessions);
    persist(sessions, ownerKey);
}

void LocalConversationStore::deleteSession(const std::string& sessionID, const std::string& ownerKey) const {
    auto sessions = loadSessions(ownerKey);
    std::erase_if(sessions, [&](const auto& existing) { return existing.id == sessionID; });
    persist(sessions, ownerKey);
}

void LocalConversationStore::deleteAll(const std::string& ownerKey) const {
    protectedStore_.deleteFiles(encryptedSessionsURL(ownerKey), legacySessionsURL(ownerKey));
    for (const auto lane : kLanes) {
        protectedStore_.deleteFiles(encryptedActiveSelectionURL(ownerKey, lane), legacyActiveSelectionURL(ownerKey, lane));
    }
}

std::optional<LocalConversationActiveSelection> LocalConversationStore::loadActiveSelection(
    const std::string& ownerKey, ConversationSource source) const {
    const auto bytes =
        protectedStore_.read(encryptedActiveSelectionURL(ownerKey, source), legacyActiveSelectionURL(ownerKey, source),
                             ownerKey, activeSelectionPurpose(source), [](std::string_view legacy) {
                                 decodeSelection(legacy);
                             });
    if (!bytes) return std::nullopt;
    return decodeSelection(*bytes);
}

void LocalConversationStore::saveActiveSelection(const LocalConversationActiveSelection& selection,
                                                 const std::string& ownerKey, ConversationSource source) const {
    protectedStore_.write(encode(selection.toJSON()), ownerKey, activeSelectionPurpose(source),
                          encryptedActiveSelectionURL(ownerKey, source));
    removeStaleCopy(protectedStore_, legacyActiveSelectionURL(ownerKey, source));
}

bool LocalConversationStore::migrateLegacyConversationLanesToPrivateTolva(const std::string& ownerKey) const {
    auto sessions = loadSessions(ownerKey);
    std::vector<const LocalConversationSession*> legacySessions;
    for (const auto& session : sessions) {
        if (session.source != ConversationSource::privateTolva) legacySessions.push_back(&session);
    }
    std::vector<std::string> selectedIDs;
    for (const auto lane : {ConversationSource::velmora, ConversationSource::chatGPT}) {
        const auto selection = loadActiveSelection(ownerKey, lane);
        if (selection && selection->sessionID) selectedIDs.push_back(*selection->sessionID);
    }
    if (legacySessions.empty() && selectedIDs.empty()) return false;

    const auto privateSelection = loadActiveSelection(ownerKey, ConversationSource::privateTolva);
    if (!privateSelection || !privateSelection->sessionID) {
        std::vector<const LocalConversationSession*> selected;
        for (const auto& session : sessions) {
            if (std::find(selectedIDs.begin(), selectedIDs.end(), session.id) != selectedIDs.end()) {
                selected.push_back(&session);
            }
        }
        const LocalConversationSession* chosen = latest(selected);
        if (!chosen) chosen = latest(legacySessions);
        LocalConversationActiveSelection opened;
        if (chosen) opened.sessionID = chosen->id;
        saveActiveSelection(opened, ownerKey, ConversationSource::privateTolva);
    }
    if (!legacySessions.empty()) {
        for (auto& session : sessions) session.source = ConversationSource::privateTolva;
        persist(sessions, ownerKey);
    }
    saveActiveSelection({}, ownerKey, ConversationSource::velmora);
    saveActiveSelection({}, ownerKey, ConversationSource::chatGPT);
    return true;
}

std::uint64_t LocalConversationStore::storageSizeBytes(const std::string& ownerKey, std::stop_token stop) const {
    std::vector<fs::path> paths{encryptedSessionsURL(ownerKey), legacySessionsURL(ownerKey)};
    for (const auto lane : kLanes) {
        paths.push_back(encryptedActiveSelectionURL(ownerKey, lane));
        paths.push_back(legacyActiveSelectionURL(ownerKey, lane));
    }
    std::uint64_t total = 0;
    for (const auto& path : paths) total += allocatedSizeBytes(path, stop);
    return total;
}

}  // namespace velmora::storage
