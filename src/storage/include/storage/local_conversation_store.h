#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "storage/local_conversation_session.h"
#include "storage/protected_local_data_store.h"

namespace velmora::storage {

// All local conversations of one owner in one protected file, newest first, and for each
// lane the session open in it. Files live in <base>/TolvaGemmaLocal/LocalSessions, where
// the base is the given folder or the user's data folder.
//
// The sessions last read or written are kept decoded, each with its own JSON text, for as
// long as the file on disk is the one they came from (same inode, size and modification
// time): a save encodes only the session it was given and splices it into the list, and
// neither a save nor a load decrypts the file again. forgetDecoded() drops them (the lock).
// Safe to call from several threads; operations on the sessions file run one at a time.
//
// A sessions file that does not decrypt or decode fails every operation that reads it,
// and is then left exactly as it is: saving never replaces sessions it could not read.
class LocalConversationStore final {
public:
    static constexpr std::string_view kSessionsPurpose = "local-conversations";

    explicit LocalConversationStore(std::shared_ptr<ProtectedLocalKeyProviding> keyProvider,
                                    std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    std::vector<LocalConversationSession> loadSessions(const std::string& ownerKey) const;
    // Inserts the session or replaces the one with its id; returns it as stored (text that is
    // not UTF-8 replaced, dates as written), which is what the next load gives.
    LocalConversationSession save(const LocalConversationSession& session, const std::string& ownerKey) const;
    // The same for many sessions at once, in one write of the file.
    void saveAll(const std::vector<LocalConversationSession>& sessions, const std::string& ownerKey) const;
    void deleteSession(const std::string& sessionID, const std::string& ownerKey) const;
    // Removes the owner's sessions file and every lane's selection file, old forms included.
    void deleteAll(const std::string& ownerKey) const;

    std::optional<LocalConversationActiveSelection> loadActiveSelection(const std::string& ownerKey,
                                                                        records::ConversationSource source) const;
    void saveActiveSelection(const LocalConversationActiveSelection& selection, const std::string& ownerKey,
                             records::ConversationSource source) const;

    // Moves sessions of the older lanes onto the private lane and opens the right one there.
    // True when anything was written.
    bool migrateLegacyConversationLanesToPrivateTolva(const std::string& ownerKey) const;

    // Drops every decoded session kept in memory; the next operation reads the file again.
    void forgetDecoded() const;

    // What the store did so far, for tests: sessions files decrypted and decoded, and
    // sessions encoded to JSON.
    struct Activity {
        std::size_t fileDecodes = 0;
        std::size_t sessionsEncoded = 0;
    };
    Activity activity() const;

    // Bytes the owner's files take on disk; never fails.
    std::uint64_t storageSizeBytes(const std::string& ownerKey, std::stop_token stop = {}) const;

    std::filesystem::path localSessionsDirectory() const;
    std::filesystem::path encryptedSessionsURL(const std::string& ownerKey) const;
    std::filesystem::path legacySessionsURL(const std::string& ownerKey) const;
    std::filesystem::path encryptedActiveSelectionURL(const std::string& ownerKey,
                                                      records::ConversationSource source) const;
    std::filesystem::path legacyActiveSelectionURL(const std::string& ownerKey,
                                                   records::ConversationSource source) const;
    // Lower-cased, every character that is neither a letter nor a number made "-".
    static std::string safeOwnerKey(const std::string& ownerKey);
    static std::string activeSelectionPurpose(records::ConversationSource source);

private:
    struct CachedSession {
        LocalConversationSession session;
        // The session as the file holds it; empty until first needed.
        std::string encoded;
    };
    struct Decoded {
        std::optional<platform::FileStamp> stamp;
        std::vector<CachedSession> sessions;
    };

    // The owner's sessions, newest first, read from the file unless the kept copy is current.
    Decoded& decodedLocked(const std::string& ownerKey) const;
    // Writes the list in this order and keeps it as the owner's decoded sessions.
    void persistLocked(std::vector<CachedSession*> order, const std::string& ownerKey) const;
    // Encodes the sessions and writes them into the owner's list; the last one as stored.
    LocalConversationSession storeLocked(std::span<const LocalConversationSession> sessions,
                                         const std::string& ownerKey) const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, Decoded> decoded_;
    mutable Activity activity_;

    std::optional<std::filesystem::path> baseDirectory_;
    ProtectedLocalDataStore protectedStore_;
};

}  // namespace velmora::storage
