#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "storage/local_conversation_session.h"
#include "storage/protected_local_data_store.h"

namespace velmora::storage {

// All local conversations of one owner in one protected file, newest first, and for each
// lane the session open in it. Files live in <base>/TolvaGemmaLocal/LocalSessions, where
// the base is the given folder or the user's data folder. Every operation reads its files
// afresh; nothing is cached.
//
// A sessions file that does not decrypt or decode fails every operation that reads it,
// and is then left exactly as it is: saving never replaces sessions it could not read.
class LocalConversationStore final {
public:
    static constexpr std::string_view kSessionsPurpose = "local-conversations";

    explicit LocalConversationStore(std::shared_ptr<ProtectedLocalKeyProviding> keyProvider,
                                    std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    std::vector<LocalConversationSession> loadSessions(const std::string& ownerKey) const;
    // Inserts the session or replaces the one with its id.
    void save(const LocalConversationSession& session, const std::string& ownerKey) const;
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
    void persist(const std::vector<LocalConversationSession>& sessions, const std::string& ownerKey) const;

    std::optional<std::filesystem::path> baseDirectory_;
    ProtectedLocalDataStore protectedStore_;
};

}  // namespace velmora::storage
