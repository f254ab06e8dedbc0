#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "vault/vault_date.h"

// Finding likely exports in the user's Downloads, Desktop and Documents folders by names,
// paths and file attributes alone: no file is opened.
namespace velmora::vault {

struct LocalChatGPTFileCandidate {
    enum class Kind { archive, conversationsJSON, textExport };
    std::filesystem::path url;
    Kind kind = Kind::archive;
    std::optional<Date> modifiedAt;
    std::int64_t sizeBytes = 0;

    std::string id() const { return url.lexically_normal().string(); }
    // The parent folder, with the home folder written "~".
    std::string locationLabel() const;
    bool operator==(const LocalChatGPTFileCandidate&) const = default;
};

struct LocalDiscordExportCandidate {
    enum class Kind { archive, extractedFolder };
    std::filesystem::path url;
    Kind kind = Kind::archive;
    std::optional<Date> modifiedAt;
    std::int64_t sizeBytes = 0;  // 0 for a folder

    std::string id() const { return url.lexically_normal().string(); }
    std::string locationLabel() const;
    bool operator==(const LocalDiscordExportCandidate&) const = default;
};

std::string_view rawValue(LocalChatGPTFileCandidate::Kind kind);
std::string_view rawValue(LocalDiscordExportCandidate::Kind kind);

// The user's Downloads, Desktop and Documents folders (XDG user directories).
std::vector<std::filesystem::path> standardExportFolders();

// Candidates ranked by how much their names look like an export, then newest first (a
// missing date counts as the oldest); at most maxResults. Folders are searched at most
// four levels deep; hidden entries and links are not followed.
class LocalChatGPTFileScanner final {
public:
    static std::vector<LocalChatGPTFileCandidate> scan(const std::vector<std::filesystem::path>& folders,
                                                       std::size_t maxResults, std::stop_token stop = {});
    static std::vector<LocalChatGPTFileCandidate> scanStandardLocations(std::size_t maxResults,
                                                                        std::stop_token stop = {}) {
        return scan(standardExportFolders(), maxResults, stop);
    }
};

class LocalDiscordExportScanner final {
public:
    static std::vector<LocalDiscordExportCandidate> scan(const std::vector<std::filesystem::path>& folders,
                                                         std::size_t maxResults, std::stop_token stop = {});
    static std::vector<LocalDiscordExportCandidate> scanStandardLocations(std::size_t maxResults,
                                                                          std::stop_token stop = {}) {
        return scan(standardExportFolders(), maxResults, stop);
    }
};

// The texts of the two imports.
std::string chatExportScanMessage(std::size_t found);
std::string discordScanMessage(std::size_t found);
std::string chatExportImportMessage(std::string_view fileName);
inline constexpr std::string_view kDiscordImportMessage =
    "Your sent Discord history is indexed locally. Incoming messages, links, attachments, IDs, and account details "
    "were discarded.";
inline constexpr std::string_view kDiscordForgottenMessage = "Discord history was removed from this Mac.";

}  // namespace velmora::vault
