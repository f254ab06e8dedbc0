#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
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
        incompleteChatExport,
        notMessagePackage,
        noChatConversations,
        noSentMessages,
        unsafeArchiveEntry,
        archiveTooLarge,
        malformedArchive,
        cancelled,
        importTooLarge,
    };
    explicit LocalExportImportError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Bounds on what an import reads, counted in bytes actually inflated (never the sizes an
// archive declares) and checked before the bytes are handed on, so a bomb is refused
// before it takes memory. Entries that are not read (images and other files of an export)
// are skipped without being decompressed and count only towards maxEntries.
struct LocalExportReadLimits {
    // What an import can hold in memory: a 32nd of the physical memory, at least 64 MiB
    // and at most 1 GiB (768 MiB on a 24 GiB machine).
    static std::uint64_t boundForPhysicalMemory(std::uint64_t physicalBytes);
    static std::uint64_t boundForThisMachine();
    static LocalExportReadLimits forPhysicalMemory(std::uint64_t physicalBytes) {
        auto bound = boundForPhysicalMemory(physicalBytes);
        return {bound, bound, 200'000, bound / 2};
    }

    std::uint64_t maxEntryBytes = boundForThisMachine();  // one file read
    std::uint64_t maxTotalBytes = boundForThisMachine();  // all files read
    std::uint64_t maxEntries = 200'000;                   // entries listed in the archive or folder
    // What one import keeps while it reads: the texts it takes from the files plus a fixed
    // 64 bytes for each message, conversation and name holding them. Half the read bound
    // (384 MiB on a 24 GiB machine); beyond it the import is refused (importTooLarge).
    std::uint64_t maxKeptBytes = boundForThisMachine() / 2;

    // Watching the read rather than bounding it: told the export's bytes on disk read so far
    // and their total (for an archive, its compressed bytes), and asked to stop, which ends
    // the read with `cancelled` before anything is handed on.
    std::function<void(std::uint64_t done, std::uint64_t total)> onProgress{};
    std::stop_token stop{};
};

class LocalChatGPTExportImporter final {
public:
    // A ".zip" (any case) or an unpacked folder is read as an export holding
    // conversations.json, the numbered shards of a split export ("conversations-000.json",
    // "conversations-001.json", ...: all of them, in order, as one export) or text and
    // Markdown transcripts; any other file as conversations.json, text or Markdown, except
    // that one shard brings the other shards beside it. One document per conversation.
    // Throws LocalExportImportError.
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
