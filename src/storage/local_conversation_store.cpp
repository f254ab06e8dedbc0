#include "storage/local_conversation_store.h"

#include <algorithm>
#include <cctype>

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

template <class List, class Date>
void sortNewestFirst(List& sessions, Date updatedAt) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [&](const auto& a, const auto& b) { return updatedAt(a) > updatedAt(b); });
}

// The list as encode() writes it, from its elements already encoded: each element's lines
// indented one more level.
template <class List>
std::string spliceList(const List& encodedElements) {
    if (encodedElements.empty()) return "[]";
    std::string out = "[\n";
    bool first = true;
    for (const std::string* element : encodedElements) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        for (const char c : *element) {
            out += c;
            if (c == '\n') out += "  ";
        }
    }
    out += "\n]";
    return out;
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

// The top-level elements of a JSON array that has parsed, each as it stands in the text,
// with the one level of indentation spliceList adds taken off again.
std::vector<std::string> arrayElementTexts(std::string_view text) {
    std::vector<std::string_view> slices;
    std::size_t depth = 0;
    std::size_t start = std::string_view::npos;
    bool inString = false, escaped = false;
    const auto close = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        auto slice = text.substr(start, end - start);
        while (!slice.empty() && std::isspace(static_cast<unsigned char>(slice.back()))) slice.remove_suffix(1);
        slices.push_back(slice);
        start = std::string_view::npos;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        const bool opens = c == '"' || c == '[' || c == '{';
        if (depth == 1 && start == std::string_view::npos && !std::isspace(static_cast<unsigned char>(c)) && c != ',' &&
            c != ']') {
            start = i;
        }
        if (c == '"') {
            inString = true;
        } else if (opens) {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 1) close(i);
            if (depth > 0) --depth;
        } else if (c == ',' && depth == 1) {
            close(i);
        }
    }
    std::vector<std::string> elements;
    for (const auto slice : slices) {
        bool indented = true;
        for (std::size_t at = slice.find('\n'); at != std::string_view::npos; at = slice.find('\n', at + 1)) {
            if (slice.substr(at + 1, 2) != "  ") indented = false;
        }
        std::string element;
        element.reserve(slice.size());
        for (std::size_t i = 0; i < slice.size(); ++i) {
            element += slice[i];
            if (indented && slice[i] == '\n') i += 2;
        }
        elements.push_back(std::move(element));
    }
    return elements;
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

LocalConversationStore::Decoded& LocalConversationStore::decodedLocked(const std::string& ownerKey) const {
    const auto url = encryptedSessionsURL(ownerKey);
    auto& kept = decoded_[ownerKey];
    const auto before = platform::fileStampOf(url);
    if (kept.stamp && kept.stamp == before) return kept;
    kept = {};
    const auto bytes = protectedStore_.read(url, legacySessionsURL(ownerKey), ownerKey, kSessionsPurpose,
                                            [](std::string_view legacy) { decodeSessions(legacy); });
    if (!bytes) return kept;
    ++activity_.fileDecodes;
    std::vector<CachedSession> sessions;
    for (auto& session : decodeSessions(*bytes)) sessions.push_back({std::move(session), {}});
    // Each session keeps the very text it was read from, so saving another one leaves it as it is.
    auto texts = arrayElementTexts(*bytes);
    if (texts.size() == sessions.size()) {
        for (std::size_t i = 0; i < texts.size(); ++i) sessions[i].encoded = std::move(texts[i]);
    }
    sortNewestFirst(sessions, [](const CachedSession& s) { return s.session.updatedAt; });
    kept.sessions = std::move(sessions);
    // Kept only when nothing replaced the file while it was read (a legacy twin just
    // migrated is read again next time, once).
    const auto after = platform::fileStampOf(url);
    if (before && after == before) kept.stamp = after;
    return kept;
}

void LocalConversationStore::persistLocked(std::vector<CachedSession*> order, const std::string& ownerKey) const {
    std::vector<const std::string*> elements;
    elements.reserve(order.size());
    for (auto* cached : order) {
        if (cached->encoded.empty()) {
            cached->encoded = encode(cached->session.toJSON());
            ++activity_.sessionsEncoded;
        }
        elements.push_back(&cached->encoded);
    }
    const auto url = encryptedSessionsURL(ownerKey);
    protectedStore_.write(spliceList(elements), ownerKey, kSessionsPurpose, url);
    removeStaleCopy(protectedStore_, legacySessionsURL(ownerKey));

    Decoded written;
    written.stamp = platform::fileStampOf(url);
    written.sessions.reserve(order.size());
    for (auto* cached : order) written.sessions.push_back(std::move(*cached));
    decoded_[ownerKey] = std::move(written);
}

std::vector<LocalConversationSession> LocalConversationStore::loadSessions(const std::string& ownerKey) const {
    const std::lock_guard lock(mutex_);
    std::vector<LocalConversationSession> sessions;
    for (const auto& cached : decodedLocked(ownerKey).sessions) sessions.push_back(cached.session);
    return sessions;
}

LocalConversationSession LocalConversationStore::save(const LocalConversationSession& session,
                                                      const std::string& ownerKey) const {
    const std::lock_guard lock(mutex_);
    return storeLocked(std::span(&session, 1), ownerKey);
}

void LocalConversationStore::saveAll(const std::vector<LocalConversationSession>& sessions,
                                     const std::string& ownerKey) const {
    if (sessions.empty()) return;
    const std::lock_guard lock(mutex_);
    storeLocked(sessions, ownerKey);
}

LocalConversationSession LocalConversationStore::storeLocked(std::span<const LocalConversationSession> sessions,
                                                             const std::string& ownerKey) const {
    auto& kept = decodedLocked(ownerKey);
    // Kept as the file will hold them (text that is not UTF-8 replaced, dates as written), in the
    // order given, the last of two with one id winning, as saves one by one would leave them.
    std::vector<CachedSession> fresh;
    std::map<std::string, std::size_t> latest;
    for (const auto& session : sessions) {
        CachedSession encoded{{}, encode(session.toJSON())};
        ++activity_.sessionsEncoded;
        encoded.session = LocalConversationSession::fromJSON(records::parseJSON(encoded.encoded));
        latest.insert_or_assign(session.id, fresh.size());
        fresh.push_back(std::move(encoded));
    }
    std::vector<CachedSession*> order;
    for (auto& cached : kept.sessions) {
        if (!latest.contains(cached.session.id)) order.push_back(&cached);
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (latest.at(sessions[i].id) == i) order.push_back(&fresh[i]);
    }
    sortNewestFirst(order, [](const CachedSession* s) { return s->session.updatedAt; });
    auto last = fresh.back().session;
    persistLocked(std::move(order), ownerKey);
    return last;
}

void LocalConversationStore::deleteSession(const std::string& sessionID, const std::string& ownerKey) const {
    const std::lock_guard lock(mutex_);
    std::vector<CachedSession*> order;
    for (auto& cached : decodedLocked(ownerKey).sessions) {
        if (cached.session.id != sessionID) order.push_back(&cached);
    }
    persistLocked(std::move(order), ownerKey);
}

void LocalConversationStore::forgetDecoded() const {
    const std::lock_guard lock(mutex_);
    decoded_.clear();
}

LocalConversationStore::Activity LocalConversationStore::activity() const {
    const std::lock_guard lock(mutex_);
    return activity_;
}

void LocalConversationStore::deleteAll(const std::string& ownerKey) const {
    const std::lock_guard lock(mutex_);
    decoded_.erase(ownerKey);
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
    const std::lock_guard lock(mutex_);
    std::vector<LocalConversationSession> sessions;
    for (const auto& cached : decodedLocked(ownerKey).sessions) sessions.push_back(cached.session);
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
        std::vector<CachedSession> relabelled;
        for (auto& session : sessions) {
            session.source = ConversationSource::privateTolva;
            relabelled.push_back({std::move(session), {}});
        }
        std::vector<CachedSession*> order;
        for (auto& cached : relabelled) order.push_back(&cached);
        persistLocked(std::move(order), ownerKey);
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
