#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"

// Recent page visits from the history databases of the user's browsers (Chromium, Chrome,
// Brave and Edge with their profiles, Firefox with its profiles; native, Snap and Flatpak
// installs), kept as domains only. Databases are copied into a private folder and read there
// read-only, so a browser's lock never blocks the read and rows still in the -wal file count.
namespace velmora::lifecontext::browser_history {

class ReaderError final : public std::runtime_error {
public:
    enum class Kind { fullDiskAccessRequired, unavailable };
    explicit ReaderError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

enum class DatabaseFormat { chromium, firefox };

struct DatabaseCandidate {
    std::string browserName;
    std::filesystem::path url;
    DatabaseFormat format = DatabaseFormat::chromium;
    bool operator==(const DatabaseCandidate&) const = default;
};

// In order: Brave, Chrome, Chromium, Edge (profiles named in "Local State" first, then
// "Default" and "Profile …" folders), then Firefox (the profile of profiles.ini's install
// section first). Only files that exist.
std::vector<DatabaseCandidate> databaseCandidates(const std::filesystem::path& home);

// http(s) host, lower-cased, one leading "www." removed; none for local hosts, ".local",
// address literals with ":" and anything else.
std::optional<std::string> domain(std::string_view url);

// Copies are refused unless the database and its -wal are regular files within these caps.
inline constexpr std::uint64_t kMaxDatabaseBytes = 2ull << 30;
inline constexpr std::uint64_t kMaxWalBytes = 512ull << 20;
inline constexpr std::uint64_t kMaxLocalStateBytes = 16ull << 20;
inline constexpr std::string_view kCopyPrefix = "history-";

// Reads one database through a copy in a fresh 0700 folder under copyRoot, removed after.
// The limit is clamped to 1...10000 rows, newest first; visits outside 180 days back and one
// day ahead of now are dropped. An unreadable file: fullDiskAccessRequired; a file that is
// not a readable history database (damaged, not SQLite, failing part-way): unavailable.
std::vector<LocalBrowserHistoryContextVisit> read(const DatabaseCandidate& candidate, int limit, Date now,
                                                  const std::filesystem::path& copyRoot);

// Removes the copy folders under copyRoot that a read killed part-way left behind; called once
// at start, before any read. Returns how many were removed.
std::size_t removeStaleCopies(const std::filesystem::path& copyRoot);

// Every candidate; visits of the databases that read. None found: unavailable; none read but
// one refused: fullDiskAccessRequired; otherwise unavailable.
std::vector<LocalBrowserHistoryContextVisit> load(const std::vector<DatabaseCandidate>& candidates, int limitPerBrowser,
                                                  Date now, const std::filesystem::path& copyRoot);

}  // namespace velmora::lifecontext::browser_history
