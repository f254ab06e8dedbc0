#include "lifecontext/browser_history_reader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "lifecontext/profiles_ini.h"
#include "platform/outside_file.h"
#include "platform/private_copy_folder.h"
#include "records/text.h"
#include "storage/protected_local_data_store.h"
#include "platform/linux_wording.h"

namespace velmora::lifecontext::browser_history {
namespace fs = std::filesystem;
namespace {

// Profiles the browser lists in "Local State" as in use, most recent first.
std::vector<std::string> profilesInUse(const fs::path& root) {
    std::vector<std::string> names;
    std::string text;
    try {
        text = platform::readOutsideFile(root / "Local State", kMaxLocalStateBytes);
    } catch (const platform::OutsideFileError&) {
        return names;
    }
    const auto state = nlohmann::json::parse(text, nullptr, false);
    if (!state.is_object() || !state.contains("profile") || !state["profile"].is_object()) return names;
    const auto& profile = state["profile"];
    if (profile.contains("last_used") && profile["last_used"].is_string()) names.push_back(profile["last_used"]);
    if (profile.contains("last_active_profiles") && profile["last_active_profiles"].is_array())
        for (const auto& name : profile["last_active_profiles"])
            if (name.is_string()) names.push_back(name);
    return names;
}

bool isProfileName(const std::string& name) {
    return name == "Default" || name.rfind("Profile ", 0) == 0;
}

void addChromiumProfiles(const std::string& browserName, const fs::path& root, std::vector<DatabaseCandidate>& into) {
    std::vector<std::string> names;
    for (const auto& name : profilesInUse(root))
        if (isProfileName(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::vector<std::string> listed;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !isProfileName(name)) continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) listed.push_back(name);
    }
    std::sort(listed.begin(), listed.end());
    names.insert(names.end(), listed.begin(), listed.end());
    for (const auto& name : names)
        if (fs::is_regular_file(root / name / "History", error))
            into.push_back({browserName, root / name / "History", DatabaseFormat::chromium});
}

class Database {
public:
    Database(const fs::path& file) {
        const int result =
            sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (result != SQLITE_OK || !db_) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw ReaderError(ReaderError::Kind::unavailable);
        }
        sqlite3_busy_timeout(db_, 1500);
    }
    ~Database() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A fresh private folder, removed with everything in it when the read ends; one a killed
// read left behind is removed at the next start (removeStaleCopies).
class PrivateCopy {
public:
    explicit PrivateCopy(const fs::path& root) : folder_(prepared(root), kCopyPrefix) {}
    // Copies source (a regular file of at most maxBytes) into the folder under name; false
    // when source is missing.
    bool copy(const fs::path& source, const std::string& name, std::uint64_t maxBytes) const {
        try {
            platform::OutsideFile::open(source, maxBytes).copyTo(folder_.path() / name);
            return true;
        } catch (const platform::OutsideFileError& error) {
            using Kind = platform::OutsideFileError::Kind;
            if (error.kind() == Kind::missing) return false;
            throw ReaderError(error.kind() == Kind::accessDenied ? ReaderError::Kind::fullDiskAccessRequired
                                                                 : ReaderError::Kind::unavailable);
        }
    }
    const fs::path& folder() const { return folder_.path(); }

private:
    static const fs::path& prepared(const fs::path& root) {
        storage::ProtectedLocalDataStore::prepareDirectory(root);
        return root;
    }
    platform::PrivateCopyFolder folder_;
};

const char* query(DatabaseFormat format) {
    return format == DatabaseFormat::chromium ? "SELECT urls.url, visits.visit_time\n"
                                                "FROM visits\n"
                                                "JOIN urls ON urls.id = visits.url\n"
                                                "ORDER BY visits.visit_time DESC\n"
                                                "LIMIT ?"
                                              : "SELECT moz_places.url, moz_historyvisits.visit_date\n"
                                                "FROM moz_historyvisits\n"
                                                "JOIN moz_places ON moz_places.id = moz_historyvisits.place_id\n"
                                                "ORDER BY moz_historyvisits.visit_date DESC\n"
                                                "LIMIT ?";
}

Date visitTime(DatabaseFormat format, double value) {
    double seconds = value / 1'000'000.0;
    if (format == DatabaseFormat::chromium) seconds -= 11'644'473'600.0;
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e11) return Date::min();
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1'000'000.0)));
}

}  // namespace

ReaderError::ReaderError(Kind kind)
    : std::runtime_error(platform::linuxWording(
          kind == Kind::fullDiskAccessRequired
              ? "Web Rhythm needs Full Disk Access. If Velmora Local is missing, choose + and select the installed app "
                "from Applications. Only domains and aggregate timing are retained."
              : "No readable Safari, Brave, Chrome, Edge, Arc, or Firefox history was found on this Mac.")),
      kind_(kind) {}

std::vector<DatabaseCandidate> databaseCandidates(const fs::path& home) {
    std::vector<DatabaseCandidate> out;
    const std::pair<const char*, std::vector<const char*>> chromium[] = {
        {"Brave",
         {".config/BraveSoftware/Brave-Browser", "snap/brave/current/.config/BraveSoftware/Brave-Browser",
          ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"}},
        {"Chrome", {".config/google-chrome", ".var/app/com.google.Chrome/config/google-chrome"}},
        {"Chromium",
         {".config/chromium", "snap/chromium/common/chromium", ".var/app/org.chromium.Chromium/config/chromium"}},
        {"Edge", {".config/microsoft-edge", ".var/app/com.microsoft.Edge/config/microsoft-edge"}},
    };
    for (const auto& [name, roots] : chromium)
        for (const char* root : roots) addChromiumProfiles(name, home / root, out);
    for (const char* root : {".mozilla/firefox", "snap/firefox/common/.mozilla/firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox"}) {
        std::error_code error;
        for (const auto& profile : profiles_ini::profileFolders(home / root, "places.sqlite"))
            if (fs::is_regular_file(profile / "places.sqlite", error))
                out.push_back({"Firefox", profile / "places.sqlite", DatabaseFormat::firefox});
    }
    return out;
}

std::optional<std::string> domain(std::string_view url) {
    if (url.empty() || url.size() > 8192) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
    char* scheme = nullptr;
    char* host = nullptr;
    std::optional<std::string> result;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = records::text::lowercased(scheme);
        std::string h = records::text::lowercased(host);
        if ((s == "http" || s == "https") && !h.empty()) {
            if (h.rfind("www.", 0) == 0) h = h.substr(4);
            const bool local = h == "localhost" || (h.size() >= 6 && h.compare(h.size() - 6, 6, ".local") == 0) ||
                               h.find(':') != std::string::npos || h.find('[') != std::string::npos;
            if (!local && !h.empty() && h.size() <= 253) result = h;
        }
    }
    curl_free(scheme);
    curl_free(host);
    return result;
}

std::vector<LocalBrowserHistoryContextVisit> read(const DatabaseCandidate& candidate, int limit, Date now,
                                                  const fs::path& copyRoot) {
    if (::access(candidate.url.c_str(), R_OK) != 0) throw ReaderError(ReaderError::Kind::fullDiskAccessRequired);
    const PrivateCopy copy(copyRoot);
    if (!copy.copy(candidate.url, "history.sqlite", kMaxDatabaseBytes)) throw ReaderError(ReaderError::Kind::unavailable);
    copy.copy(fs::path(candidate.url.string() + "-wal"), "history.sqlite-wal", kMaxWalBytes);
    const Database db(copy.folder() / "history.sqlite");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), query(candidate.format), -1, &raw, nullptr) != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        throw ReaderError(ReaderError::Kind::unavailable);
    }
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    sqlite3_bind_int(raw, 1, std::clamp(limit, 1, 10000));
    const Date cutoff = now - std::chrono::hours(24 * 180), latest = now + std::chrono::hours(24);
    std::vector<LocalBrowserHistoryContextVisit> visits;
    int step;
    bool readAny = false;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        readAny = true;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        if (!text) continue;
        const auto host = domain(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, 0))));
        if (!host) continue;
        const Date when = visitTime(candidate.format, sqlite3_column_double(raw, 1));
        if (when < cutoff || when > latest) continue;
        visits.push_back({*host, candidate.browserName, when, 1});
    }
    // A step that fails part-way (a damaged page further back) ends the rows there: the newer
    // visits read so far stand. One that fails at once leaves nothing read: no usable history.
    if (step != SQLITE_DONE && !readAny) throw ReaderError(ReaderError::Kind::unavailable);
    return visits;
}

std::size_t removeStaleCopies(const fs::path& copyRoot) { return platform::PrivateCopyFolder::removeStale(copyRoot, kCopyPrefix); }

std::vector<LocalBrowserHistoryContextVisit> load(const std::vector<DatabaseCandidate>& candidates, int limitPerBrowser,
                                                  Date now, const fs::path& copyRoot) {
    if (candidates.empty()) throw ReaderError(ReaderError::Kind::unavailable);
    std::vector<LocalBrowserHistoryContextVisit> visits;
    bool success = false, refused = false;
    for (const auto& candidate : candidates) {
        try {
            auto found = read(candidate, limitPerBrowser, now, copyRoot);
            visits.insert(visits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
            success = true;
        } catch (const ReaderError& error) {
            if (error.kind() == ReaderError::Kind::fullDiskAccessRequired) refused = true;
        } catch (const std::exception&) {
        }
    }
    if (success) return visits;
    throw ReaderError(refused ? ReaderError::Kind::fullDiskAccessRequired : ReaderError::Kind::unavailable);
}

}  // namespace velmora::lifecontext::browser_history
