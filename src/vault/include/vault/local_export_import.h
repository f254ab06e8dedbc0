#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vault/local_data_vault_source_backup.h"

// Turning a chat-service export or a message-service data package into one vault source.
// Nothing is written here: the caller stores the source only when the build succeeds.
namespace velmora::vault {

inline constexpr std::string_view kLocalChatGPTSourceID = "local-chatgpt-export";
inline constexpr std::string_view kLocalDiscordPackageSourceID = "local-discord";

// A refused or unreadable export; what() is the sentence shown to the user.
class LocalExportImportError final : public std::runtime_error {
public:
    enum class Kind {
        unreadableFile,
        notChatExport,
        notMessagePackage,
        noChatConversations,
        noSentMessages,
        unsafeArchiveEntry,
        archiveTooLarge,
        malformedArchive,
    };
    explicit LocalExportImportError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Bounds on what an import reads. Entries that are not read (images and other files of an
// export) are skipped without being decompressed and count only towards maxEntries.
struct LocalExportReadLimits {
    std::uint64_t maxEntryBytes = std::uint64_t{1} << 30;  // one file read: 1 GiB
    std::uint64_t maxTotalBytes = std::uint64_t{4} << 30;  // all files read: 4 GiB
    std::uint64_t maxEntries = 200'000;                    // entries listed in the archive or folder
};

class LocalChatGPTExportImporter final {
public:
    // A ".zip" (any case) is read as an archive holding conversations.json or text and
    // Markdown transcripts; any other file as conversations.json, text or Markdown.
    // One document per conversation. Throws LocalExportImportError.
    static LocalDataVaultSourceBackup importFile(const std::filesystem::path& file, Date now,
                                                 const LocalExportReadLimits& limits = {});
};

class LocalDiscordPackageImporter final {
public:
    // A ZIP data package or its unpacked folder. One document per channel or direct
    // conversation, holding the user's own messages with links, mentions and attachments
    // left out. Throws LocalExportImportError.
    static LocalDataVaultSourceBackup importPackage(const std::filesystem::path& package, Date now,
                                                    const LocalExportReadLimits& limits = {});
};

}  // namespace velmora::vault
