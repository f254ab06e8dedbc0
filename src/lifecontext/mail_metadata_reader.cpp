#include "lifecontext/mail_metadata_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "lifecontext/profiles_ini.h"
#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::mail_metadata {
namespace {

void initializeGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

std::string lower(std::string_view s) { return records::text::lowercased(s); }

bool isSentName(const std::string& name) {
    const std::string l = lower(name);
    return l.find("sent") != std::string::npos;
}

// Accumulates header lines of one message; only From, To and Date are kept.
class HeaderCollector {
public:
    void reset() {
        headers_ = {};
        current_.clear();
        bytes_ = 0;
        tooLarge_ = false;
    }
    void line(std::string_view text) {
        bytes_ += text.size() + 1;
        if (bytes_ > kMaxHeaderBytes) tooLarge_ = true;
        if (tooLarge_) return;
        if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) {
            if (!current_.empty()) current_.append(" ").append(records::text::trimmed(text));
            return;
        }
        commit();
        current_.assign(text);
    }
    // The message's headers, or nullopt for a header bomb.
    std::optional<MessageHeaders> finish() {
        commit();
        if (tooLarge_) return std::nullopt;
        return headers_;
    }

private:
    void commit() {
        if (current_.empty()) return;
        const auto colon = current_.find(':');
        if (colon != std::string::npos) {
            const std::string name = lower(current_.substr(0, colon));
            std::string value = records::text::trimmed(std::string_view(current_).substr(colon + 1));
            if (name == "from" && headers_.from.empty()) headers_.from = std::move(value);
            else if (name == "to" && headers_.to.empty()) headers_.to = std::move(value);
            else if (name == "date" && headers_.date.empty()) headers_.date = std::move(value);
        }
        current_.clear();
    }
    MessageHeaders headers_;
    std::string current_;
    std::size_t bytes_ = 0;
    bool tooLarge_ = false;
};

template <class NextLine>
std::vector<MessageHeaders> scanMbox(NextLine&& next) {
    std::vector<MessageHeaders> out;
    HeaderCollector collector;
    enum { outside, headers, body } state = outside;
    std::string_view line;
    bool previousBlank = true;
    while (next(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (previousBlank && line.rfind("From ", 0) == 0) {
            if (state == headers)
                if (auto h = collector.finish()) out.push_back(std::move(*h));
            collector.reset();
            state = headers;
            previousBlank = false;
            continue;
        }
        previousBlank = line.empty();
        if (state != headers) continue;
        if (line.empty()) {
            if (auto h = collector.finish()) out.push_back(std::move(*h));
            state = body;  // the body's lines are passed over unread
            continue;
        }
        collector.line(line);
    }
    if (state == headers)
        if (auto h = collector.finish()) out.push_back(std::move(*h));
    return out;
}

std::vector<MessageHeaders> readMboxFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    if (!in || !std::filesystem::is_regular_file(file, error)) throw ReaderError(ReaderError::Kind::permissionDenied);
    std::string buffer;
    return scanMbox([&](std::string_view& line) {
        if (!std::getline(in, buffer)) return false;
        line = buffer;
        return true;
    });
}

std::optional<MessageHeaders> readMessageFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    HeaderCollector collector;
    std::string buffer;
    std::size_t read = 0;
    while (std::getline(in, buffer)) {
        read += buffer.size() + 1;
        if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
        if (buffer.empty()) break;
        collector.line(buffer);
        if (read > kMaxHeaderBytes) break;
    }
    return collector.finish();
}

std::vector<MessageHeaders> readMaildir(const std::filesystem::path& folder, std::size_t newest) {
    std::vector<std::filesystem::path> files;
    for (const char* sub : {"cur", "new"}) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder / sub, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) files.push_back(it->path());
    }
    // Maildir names start with the delivery time, so the newest sort last.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
    if (files.size() > newest) files.resize(newest);
    std::vector<MessageHeaders> out;
    for (const auto& file : files)
        if (auto h = readMessageFile(file)) out.push_back(std::move(*h));
    return out;
}

struct Mailbox {
    std::string name;
    std::string address;
};

std::vector<Mailbox> mailboxes(const std::string& header) {
    std::vector<Mailbox> out;
    if (header.empty() || header.size() > kMaxHeaderBytes) return out;
    InternetAddressList* list = internet_address_list_parse(g_mime_parser_options_get_default(), header.c_str());
    if (!list) return out;
    const auto addOne = [&](InternetAddress* address) {
        if (!INTERNET_ADDRESS_IS_MAILBOX(address) || out.size() >= 200) return;
        const char* name = internet_address_get_name(address);
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        out.push_back({name ? name : "", addr ? addr : ""});
    };
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
            for (int j = 0; members && j < internet_address_list_length(members); ++j)
                addOne(internet_address_list_get_address(members, j));
        } else {
            addOne(address);
        }
    }
    g_object_unref(list);
    return out;
}

std::optional<Date> messageDate(const std::string& header) {
    if (header.empty() || header.size() > 1024) return std::nullopt;
    GDateTime* date = g_mime_utils_header_decode_date(header.c_str());
    if (!date) return std::nullopt;
    const gint64 seconds = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return Date(std::chrono::seconds(seconds));
}

// The newest limit messages within the window, so only their addresses are parsed.
std::vector<MessageHeaders> newestMessages(std::vector<MessageHeaders> headers, std::size_t limit, Date now) {
    const Date cutoff = now - std::chrono::hours(24 * 180), latest = now + std::chrono::hours(24);
    std::vector<std::pair<Date, std::size_t>> dated;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (const auto date = messageDate(headers[i].date); date && *date >= cutoff && *date <= latest) dated.emplace_back(*date, i);
    const auto keep = std::min(limit, dated.size());
    std::partial_sort(dated.begin(), dated.begin() + static_cast<long>(keep), dated.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<MessageHeaders> out;
    for (std::size_t i = 0; i < keep; ++i) out.push_back(std::move(headers[dated[i].second]));
    return out;
}

}  // namespace

ReaderError::ReaderError(Kind kind)
    : std::runtime_error(kind == Kind::permissionDenied
                             ? "Apple Mail access is blocked. Allow Velmora Local under Privacy & Security > Automation, "
                               "then try again."
                             : "Tolva could not read correspondence metadata from Apple Mail. Open Mail once, then try "
                               "again."),
      kind_(kind) {}

std::optional<std::string> displayName(std::string_view raw) {
    std::string_view part = raw;
    if (const auto lt = raw.find('<'); lt != std::string_view::npos) part = raw.substr(0, lt);
    else if (raw.find('@') != std::string_view::npos) return std::nullopt;
    const auto trimSet = " \t\n\r\"'";
    const auto first = part.find_first_not_of(trimSet);
    if (first == std::string_view::npos) return std::nullopt;
    std::string name(part.substr(first, part.find_last_not_of(trimSet) - first + 1));
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    const auto length = relationships::text::characterCount(name);
    if (length < 2 || length > 120) return std::nullopt;
    const std::string l = lower(name);
    for (const char* word : {"no-reply", "noreply", "do not reply", "mailer-daemon", "postmaster", "notification",
                             "newsletter", "automated message"})
        if (l.find(word) != std::string::npos) return std::nullopt;
    return name;
}

std::vector<MessageHeaders> mboxHeaders(std::string_view mbox) {
    std::size_t pos = 0;
    return scanMbox([&](std::string_view& line) {
        if (pos > mbox.size() || (pos == mbox.size() && (mbox.empty() || mbox.back() == '\n'))) return false;
        auto end = mbox.find('\n', pos);
        if (end == std::string_view::npos) end = mbox.size();
        line = mbox.substr(pos, end - pos);
        pos = end + 1;
        return true;
    });
}

std::vector<LocalMailContextInteraction> interactions(const std::vector<MessageHeaders>& headers, bool sent, Date now) {
    initializeGMime();
    const Date cutoff = now - std::chrono::hours(24 * 180), latest = now + std::chrono::hours(24);
    std::vector<LocalMailContextInteraction> out;
    for (const auto& message : headers) {
        const auto date = messageDate(message.date);
        if (!date || *date < cutoff || *date > latest) continue;
        for (const auto& mailbox : mailboxes(sent ? message.to : message.from)) {
            // A missing name leaves the address, which the name rule rejects.
            const std::string raw = mailbox.name.empty() ? mailbox.address : mailbox.name;
            if (auto name = displayName(raw))
                out.push_back({std::move(*name),
                               sent ? LocalMailContextInteraction::Direction::sent : LocalMailContextInteraction::Direction::received,
                               *date});
            if (!sent) break;
        }
    }
    return out;
}

std::vector<MailFolder> foldersUnder(const std::filesystem::path& root) {
    std::vector<MailFolder> out;
    std::error_code error;
    const auto isMaildir = [&](const std::filesystem::path& p) {
        return std::filesystem::is_directory(p / "cur", error) && std::filesystem::is_directory(p / "new", error);
    };
    const auto looksLikeMbox = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        char head[5] = {};
        return in.read(head, 5) && std::string_view(head, 5) == "From ";
    };
    if (std::filesystem::is_regular_file(root, error)) {
        if (looksLikeMbox(root)) out.push_back({root, MailFolder::Format::mbox, isSentName(root.filename().string())});
        return out;
    }
    if (isMaildir(root)) out.push_back({root, MailFolder::Format::maildir, isSentName(root.filename().string())});
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    int visited = 0;
    for (std::filesystem::recursive_directory_iterator it(root, options, error), end; !error && it != end && ++visited < 20000;
         it.increment(error)) {
        if (it.depth() > 6) {
            it.disable_recursion_pending();
            continue;
        }
        const auto& p = it->path();
        const std::string name = p.filename().string();
        if (it->is_directory(error)) {
            if (name == "cur" || name == "new" || name == "tmp") {
                it.disable_recursion_pending();
                continue;
            }
            if (isMaildir(p)) out.push_back({p, MailFolder::Format::maildir, isSentName(name)});
        } else if (it->is_regular_file(error) && p.extension().empty() && looksLikeMbox(p)) {
            out.push_back({p, MailFolder::Format::mbox, isSentName(name)});
        }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

std::vector<MailFolder> mailFolders(const std::filesystem::path& home, const std::filesystem::path& dataHome,
                                    const std::vector<std::filesystem::path>& chosen) {
    std::vector<MailFolder> out;
    const auto append = [&](std::vector<MailFolder> more) { out.insert(out.end(), more.begin(), more.end()); };
    for (const auto& root : {home / ".thunderbird", home / "snap/thunderbird/common/.thunderbird",
                             home / ".var/app/org.mozilla.Thunderbird/.thunderbird"}) {
        const auto profiles = profiles_ini::profileFolders(root, "prefs.js");
        if (!profiles.empty()) {
            append(foldersUnder(profiles.front() / "Mail"));
            append(foldersUnder(profiles.front() / "ImapMail"));
        }
    }
    append(foldersUnder(dataHome / "evolution/mail/local"));
    for (const auto& path : chosen) append(foldersUnder(path));
    return out;
}

std::vector<LocalMailContextInteraction> load(const std::vector<MailFolder>& folders, int maxPerDirection, Date now) {
    if (folders.empty()) throw ReaderError(ReaderError::Kind::unavailable);
    const std::size_t limit = static_cast<std::size_t>(std::clamp(maxPerDirection, 1, 1000));
    std::vector<LocalMailContextInteraction> received, sent;
    bool anyRead = false;
    initializeGMime();
    for (const auto& folder : folders) {
        std::vector<MessageHeaders> headers;
        try {
            headers = folder.format == MailFolder::Format::mbox ? readMboxFile(folder.path) : readMaildir(folder.path, limit * 4);
            anyRead = true;
        } catch (const ReaderError&) {
            continue;
        }
        auto found = interactions(newestMessages(std::move(headers), limit, now), folder.isSent, now);
        auto& into = folder.isSent ? sent : received;
        into.insert(into.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    if (!anyRead) throw ReaderError(ReaderError::Kind::permissionDenied);
    const auto newest = [&](std::vector<LocalMailContextInteraction>& list) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.observedAt > b.observedAt; });
        // A sent message's recipients all share its date; the limit counts messages, so whole
        // messages are kept.
        std::size_t messages = 0, i = 0;
        for (; i < list.size(); ++i) {
            if (i == 0 || list[i].observedAt != list[i - 1].observedAt) ++messages;
            if (messages > limit) break;
        }
        list.resize(i);
    };
    newest(received);
    newest(sent);
    received.insert(received.end(), std::make_move_iterator(sent.begin()), std::make_move_iterator(sent.end()));
    return received;
}

}  // namespace velmora::lifecontext::mail_metadata
