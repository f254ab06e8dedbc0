#include "vault/local_export_scanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "import_text.h"
#include "platform/xdg.h"

namespace velmora::vault {
namespace {

namespace fs = std::filesystem;
constexpr int kMaxDepth = 4;

std::string homeRelative(const fs::path& folder) {
    std::string path = folder.lexically_normal().string();
    std::string home = platform::xdg::homeFolder().lexically_normal().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (!home.empty() && (path == home || path.starts_with(home + "/"))) return "~" + path.substr(home.size());
    return path;
}

std::optional<Date> modified(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return Date{std::chrono::seconds(info.st_mtim.tv_sec)} +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

// Visits every entry under the folders, depth first, to kMaxDepth levels below each folder.
template <typename Visit>
void walk(const std::vector<fs::path>& folders, std::stop_token stop, Visit visit) {
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(folder, ec))) continue;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (stop.stop_requested()) return;
            const fs::path& path = it->path();
            auto status = it->symlink_status(ec);
            if (ec) break;
            bool hidden = path.filename().string().starts_with(".");
            if (hidden || fs::is_symlink(status)) {
                if (fs::is_directory(status)) it.disable_recursion_pending();
                continue;
            }
            bool directory = fs::is_directory(status);
            if (directory && it.depth() + 1 >= kMaxDepth) it.disable_recursion_pending();
            visit(path, status, it);
        }
    }
}

template <typename Candidate>
std::vector<Candidate> ranked(std::vector<std::pair<int, Candidate>> found, std::size_t maxResults) {
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.modifiedAt.value_or(Date::min()) > b.second.modifiedAt.value_or(Date::min());
    });
    std::vector<Candidate> out;
    for (auto& [score, candidate] : found) {
        if (out.size() == maxResults) break;
        out.push_back(std::move(candidate));
    }
    return out;
}

bool contains(const std::string& lowered, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lowered.find(w) != std::string::npos; });
}

// The chat service names its export "<64 hex digits>-YYYY-MM-DD-HH-MM-SS.zip".
bool looksLikeExportArchiveName(const std::string& lowered) {
    if (lowered.size() < 64 + 20 + 4) return false;
    return std::all_of(lowered.begin(), lowered.begin() + 64, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
           lowered[64] == '-';
}

// The messages folder of an unpacked package, whatever its name ("messages", "Messages",
// "Nachrichten", ...): index.json beside channel folders ("c" + id, or the bare id).
bool isMessagesFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder / "index.json", ec))) return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string_view id = name;
        if (id.starts_with('c')) id.remove_prefix(1);
        bool channel = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (channel && it->is_directory(ec) && !it->is_symlink(ec)) return true;
    }
    return false;
}

bool holdsMessagesFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec) && isMessagesFolder(it->path())) return true;
    }
    return false;
}


}  // namespace

std::string LocalChatGPTFileCandidate::locationLabel() const { return homeRelative(url.parent_path()); }
std::string LocalDiscordExportCandidate::locationLabel() const { return homeRelative(url.parent_path()); }

std::string_view rawValue(LocalChatGPTFileCandidate::Kind kind) {
    switch (kind) {
        case LocalChatGPTFileCandidate::Kind::archive: return "archive";
        case LocalChatGPTFileCandidate::Kind::conversationsJSON: return "conversationsJSON";
        case LocalChatGPTFileCandidate::Kind::textExport: return "textExport";
    }
    return "archive";
}

std::string_view rawValue(LocalDiscordExportCandidate::Kind kind) {
    return kind == LocalDiscordExportCandidate::Kind::archive ? "archive" : "extractedFolder";
}

std::vector<fs::path> standardExportFolders() {
    fs::path home = platform::xdg::homeFolder();
    std::vector<fs::path> folders;
    for (auto [key, fallback] : {std::pair{"DOWNLOAD", "Downloads"}, std::pair{"DESKTOP", "Desktop"},
                                 std::pair{"DOCUMENTS", "Documents"}}) {
        fs::path folder = platform::xdg::userDirectory(key).value_or(home / fallback);
        // A user directory set to the home folder itself would make the scan search all of it.
        if (folder.lexically_normal() != home.lexically_normal()) folders.push_back(folder);
    }
    return folders;
}

// Scores: conversations.json or the first shard of a split export 100; a ZIP named like the service's export 90, or with
// "chatgpt" in its name 85; a text or Markdown file named for the service 60.
std::vector<LocalChatGPTFileCandidate> LocalChatGPTFileScanner::scan(const std::vector<fs::path>& folders,
                                                                     std::size_t maxResults, std::stop_token stop) {
    std::vector<std::pair<int, LocalChatGPTFileCandidate>> found;
    walk(folders, stop, [&](const fs::path& path, fs::file_status status, auto&) {
        if (!fs::is_regular_file(status)) return;
        std::string name = import_text::lower(path.filename().string());
        std::string extension = import_text::lower(path.extension().string());
        bool named = contains(name, {"chatgpt", "chat-gpt", "chat_gpt", "openai"});
        int score = 0;
        auto kind = LocalChatGPTFileCandidate::Kind::archive;
        // A split export is offered once, by its first shard (which brings the others).
        if (name == "conversations.json" || name == "conversations-000.json") {
            score = 100, kind = LocalChatGPTFileCandidate::Kind::conversationsJSON;
        }
        else if (extension == ".zip" && looksLikeExportArchiveName(name)) score = 90;
        else if (extension == ".zip" && named) score = 85;
        else if ((extension == ".md" || extension == ".txt" || extension == ".markdown") && named) {
            score = 60, kind = LocalChatGPTFileCandidate::Kind::textExport;
        }
        if (score == 0) return;
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        found.push_back({score, {path, kind, modified(path), ec ? 0 : static_cast<std::int64_t>(size)}});
    });
    return ranked(std::move(found), maxResults);
}

// Scores: an unpacked folder holding a messages folder (found by its contents) 100; "package.zip" (the service's
// own name) 90; a ZIP with "discord" in its name 80, or "package" 60.
std::vector<LocalDiscordExportCandidate> LocalDiscordExportScanner::scan(const std::vector<fs::path>& folders,
                                                                         std::size_t maxResults, std::stop_token stop) {
    std::vector<std::pair<int, LocalDiscordExportCandidate>> found;
    walk(folders, stop, [&](const fs::path& path, fs::file_status status, auto& it) {
        std::error_code ec;
        if (fs::is_directory(status)) {
            if (holdsMessagesFolder(path)) {
                found.push_back({100, {path, LocalDiscordExportCandidate::Kind::extractedFolder, modified(path), 0}});
                it.disable_recursion_pending();
            }
            return;
        }
        if (!fs::is_regular_file(status)) return;
        std::string name = import_text::lower(path.filename().string());
        if (import_text::lower(path.extension().string()) != ".zip") return;
        int score = name == "package.zip" ? 90 : contains(name, {"discord"}) ? 80 : contains(name, {"package"}) ? 60 : 0;
        if (score == 0) return;
        auto size = fs::file_size(path, ec);
        found.push_back({score, {path, LocalDiscordExportCandidate::Kind::archive, modified(path),
                                 ec ? 0 : static_cast<std::int64_t>(size)}});
    });
    return ranked(std::move(found), maxResults);
}

std::string chatExportScanMessage(std::size_t found) {
    if (found == 0) {
        return "No likely ChatGPT export was found in Downloads, Desktop, or Documents. You can still choose one "
               "manually.";
    }
    return "Found " + std::to_string(found) + " likely ChatGPT export" + (found == 1 ? "" : "s") +
           ". Nothing has been opened or imported yet.";
}

std::string discordScanMessage(std::size_t found) {
    if (found == 0) {
        return "No likely Discord data package was found in Downloads, Desktop, or Documents. You can still choose a "
               "ZIP manually.";
    }
    return "Found " + std::to_string(found) + " likely Discord package" + (found == 1 ? "" : "s") +
           ". Nothing has been opened or imported yet.";
}

std::string chatExportImportMessage(std::string_view fileName) {
    return std::string(fileName) + " is indexed locally. " +
           "The original export was not copied into Tolva, nothing was analyzed during import, " +
           "and only your active local model can interpret it when you ask.";
}

}  // namespace velmora::vault
