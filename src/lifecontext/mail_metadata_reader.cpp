#include "lifecontext/mail_metadata_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <mutex>

#include "lifecontext/profiles_ini.h"
#include "platform/outside_file.h"
#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::mail_metadata {
namespace {

void initializeGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

std::string lower(std::string_view s) { return records::text::lowercased(s); }

// A folder name without Thunderbird's ".sbd" and Maildir++'s leading dot, lower case.
std::string plainName(const std::string& name) {
    std::string l = lower(name);
    if (l.ends_with(".sbd")) l.resize(l.size() - 4);
    if (l.starts_with(".")) l.erase(0, 1);
    return l;
}

// What mail programs name their folder of sent mail (Thunderbird, Evolution, KMail, mutt, Gmail,
// Exchange and Outlook), in the languages they come in; lower case.
constexpr std::string_view kSentFolderNames[] = {
    "sent", "sent mail", "sent-mail", "sentmail", "sent items", "sent messages",
    "gesendet", "gesendete objekte", "gesendete elemente", "gesendete nachrichten",
    "envoyés", "éléments envoyés", "messages envoyés", "enviados", "elementos enviados", "correo enviado",
    "itens enviados", "mensagens enviadas", "inviati", "posta inviata", "elementi inviati",
    "verzonden", "verzonden items", "verzonden berichten", "skickat", "skickade", "skickade objekt",
    "sendt", "sendte", "sendte elementer", "lähetetyt", "wysłane", "elementy wysłane", "odeslané",
    "отправленные", "送信済み", "已发送",
};

// Sent mail is the sent folder's or a folder's under it ("Sent.sbd/2025"; Maildir++ writes a
// subfolder as ".Sent.2025"). A name that merely holds the letters ("Presentations") is no sent folder.
bool underSent(const std::filesystem::path& relative) {
    const auto isSent = [](std::string_view name) {
        return std::find(std::begin(kSentFolderNames), std::end(kSentFolderNames), name) != std::end(kSentFolderNames);
    };
    for (const auto& part : relative) {
        const std::string raw = part.string();
        const std::string name = plainName(raw);
        if (!raw.starts_with(".")) {
            if (isSent(name)) return true;
            continue;
        }
        for (std::size_t start = 0;;) {
            const auto dot = name.find('.', start);
            if (isSent(std::string_view(name).substr(start, dot == std::string::npos ? std::string::npos : dot - start))) return true;
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    return false;
}

bool isInboxName(const std::string& name) {
    const std::string l = plainName(name);
    return l == "inbox" || l.starts_with("inbox.");  // Maildir++ ".INBOX.Sub"
}

// Folders of mail that is not correspondence received.
bool isOtherName(const std::string& name) {
    const std::string l = plainName(name);
    for (const char* word : {"trash", "deleted", "junk", "spam", "draft", "outbox", "template", "unsent"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

// Received mail is the inbox's: a folder named Inbox or one under it.
bool underInbox(const std::filesystem::path& relative) {
    for (const auto& part : relative)
        if (isInboxName(part.string())) return true;
    return false;
}

// "From " lines that separate messages carry a sender and an asctime date ("From - Thu Mar 12
// 10:00:00 2026"); older archives do not put a blank line before them, and a body line that only
// starts with "From " has no such date. Archives carried over into a desktop mail program
// separate with a bare "From - ", which that program splits on too.
bool isSeparator(std::string_view line) {
    if (!line.starts_with("From ")) return false;
    line.remove_prefix(5);
    if (records::text::trimmed(line) == "-") return true;
    const auto space = line.find(' ');
    if (space == 0 || space == std::string_view::npos) return false;
    const std::string_view date = line.substr(space + 1);
    const auto digit = [&](std::size_t i) { return i < date.size() && std::isdigit(static_cast<unsigned char>(date[i])); };
    bool time = false, year = false;
    for (std::size_t i = 0; i < date.size(); ++i) {
        if (date[i] == ':' && i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2)) time = true;
        if (digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) && (i == 0 || !digit(i - 1)) && !digit(i + 4)) year = true;
    }
    return time && year;
}

// A message the user deleted: Thunderbird's X-Mozilla-Status "expunged" bit.
bool isExpunged(std::string_view status) {
    unsigned value = 0;
    std::size_t digits = 0;
    for (char c : records::text::trimmed(status)) {
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0 || ++digits > 8) return false;
        value = value * 16 + static_cast<unsigned>(v);
    }
    return digits > 0 && (value & 0x0008) != 0;
}

// Accumulates header lines of one message; only From, To and Date are kept.
class HeaderCollector {
public:
    void reset() {
        headers_ = {};
        current_.clear();
        bytes_ = 0;
        tooLarge_ = false;
        deleted_ = false;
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
    // The message's headers, or nullopt for a header bomb or a deleted message.
    std::optional<MessageHeaders> finish() {
        commit();
        if (tooLarge_ || deleted_) return std::nullopt;
        return std::move(headers_);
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
            else if (name == "x-mozilla-status" && isExpunged(value)) deleted_ = true;
        }
        current_.clear();
    }
    MessageHeaders headers_;
    std::string current_;
    std::size_t bytes_ = 0;
    bool tooLarge_ = false;
    bool deleted_ = false;
};

// Hands each message's headers to onMessage, reading line by line.
template <class NextLine, class OnMessage>
void scanMbox(NextLine&& next, OnMessage&& onMessage) {
    HeaderCollector collector;
    enum { outside, headers, body } state = outside;
    std::string_view line;
    const auto finish = [&] {
        if (auto h = collector.finish()) onMessage(std::move(*h));
    };
    while (next(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (isSeparator(line)) {
            if (state == headers) finish();
            collector.reset();
            state = headers;
            continue;
        }
        if (state != headers) continue;
        if (line.empty()) {
            finish();
            state = body;  // the body's lines are passed over unread
            continue;
        }
        collector.line(line);
    }
    if (state == headers) finish();
}

std::optional<Date> messageDate(const std::string& header);

// The newest limit messages dated within the window, kept as they come: memory stays bounded
// by the limit however many messages a folder holds.
class NewestMessages {
public:
    NewestMessages(std::size_t limit, Date now)
        : limit_(limit), cutoff_(now - std::chrono::hours(24 * 180)), latest_(now + std::chrono::hours(24)) {}
    void add(MessageHeaders&& headers) {
        const auto date = messageDate(headers.date);
        if (!date || *date < cutoff_ || *date > latest_) return;
        if (heap_.size() == limit_ && !(*date > heap_.front().first)) return;
        heap_.emplace_back(*date, std::move(headers));
        std::push_heap(heap_.begin(), heap_.end(), older);
        if (heap_.size() > limit_) {
            std::pop_heap(heap_.begin(), heap_.end(), older);
            heap_.pop_back();
        }
    }
    // Newest first.
    std::vector<MessageHeaders> take() {
        std::sort_heap(heap_.begin(), heap_.end(), older);
        std::vector<MessageHeaders> out;
        for (auto& entry : heap_) out.push_back(std::move(entry.second));
        heap_.clear();
        return out;
    }

private:
    static bool older(const std::pair<Date, MessageHeaders>& a, const std::pair<Date, MessageHeaders>& b) {
        return a.first > b.first;
    }
    std::size_t limit_;
    Date cutoff_, latest_;
    std::vector<std::pair<Date, MessageHeaders>> heap_;  // a min-heap on the date
};

void readMboxFile(const std::filesystem::path& file, NewestMessages& into) {
    std::optional<platform::OutsideFile> opened;
    try {
        opened.emplace(platform::OutsideFile::open(file, kMaxMboxBytes));
    } catch (const platform::OutsideFileError& error) {
        throw ReaderError(error.kind() == platform::OutsideFileError::Kind::accessDenied ? ReaderError::Kind::permissionDenied
                                                                                          : ReaderError::Kind::unavailable);
    }
    // A line longer than a header block can be is cut: it is a body line or a header bomb.
    platform::OutsideLineReader reader(*opened, kMaxHeaderBytes + 1);
    bool truncated = false;
    scanMbox([&](std::string_view& line) { return reader.next(line, truncated); },
             [&](MessageHeaders&& headers) { into.add(std::move(headers)); });
}

std::optional<MessageHeaders> readMessageFile(const std::filesystem::path& file) {
    try {
        auto opened = platform::OutsideFile::open(file, kMaxMboxBytes);
        platform::OutsideLineReader reader(opened, kMaxHeaderBytes + 1);
        HeaderCollector collector;
        std::string_view line;
        bool truncated = false;
        std::size_t read = 0;
        while (reader.next(line, truncated)) {
            read += line.size() + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) break;
            collector.line(line);
            if (read > kMaxHeaderBytes) break;
        }
        return collector.finish();
    } catch (const platform::OutsideFileError&) {
        return std::nullopt;
    }
}

// Maildir's "T" (trashed) flag, in the info part after ":2,".
bool isTrashed(const std::string& name) {
    const auto info = name.rfind(":2,");
    return info != std::string::npos && name.find('T', info + 3) != std::string::npos;
}

void readMaildir(const std::filesystem::path& folder, std::size_t newest, NewestMessages& into) {
    // Maildir names start with the delivery time, so the newest sort last; only the newest
    // names are held, however many files the folder has.
    std::vector<std::filesystem::path> files;
    const auto byNameDescending = [](const auto& a, const auto& b) { return a.filename() > b.filename(); };
    std::size_t visited = 0;
    for (const char* sub : {"cur", "new"}) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder / sub, error), end;
             !error && it != end && visited < kMaxMaildirEntries; it.increment(error), ++visited) {
            if (!it->is_regular_file(error) || isTrashed(it->path().filename().string())) continue;
            files.push_back(it->path());
            std::push_heap(files.begin(), files.end(), byNameDescending);
            if (files.size() > newest) {
                std::pop_heap(files.begin(), files.end(), byNameDescending);
                files.pop_back();
            }
        }
    }
    for (const auto& file : files)
        if (auto h = readMessageFile(file)) into.add(std::move(*h));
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
    std::vector<MessageHeaders> out;
    scanMbox([&](std::string_view& line) {
        if (pos > mbox.size() || (pos == mbox.size() && (mbox.empty() || mbox.back() == '\n'))) return false;
        auto end = mbox.find('\n', pos);
        if (end == std::string_view::npos) end = mbox.size();
        line = mbox.substr(pos, end - pos);
        pos = end + 1;
        return true;
    }, [&](MessageHeaders&& headers) { out.push_back(std::move(headers)); });
    return out;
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
        try {
            auto file = platform::OutsideFile::open(p, kMaxMboxBytes);
            char head[5] = {};
            std::size_t filled = 0;
            for (std::size_t n; filled < 5 && (n = file.read(head + filled, 5 - filled)) > 0;) filled += n;
            return filled == 5 && std::string_view(head, 5) == "From ";
        } catch (const platform::OutsideFileError&) {
            return false;
        }
    };
    // The root itself (a chosen mailbox, Evolution's local store) is an inbox unless named otherwise.
    const auto folder = [&](const std::filesystem::path& p, MailFolder::Format format) {
        const std::string name = p.filename().string();
        const bool sent = underSent(p == root ? std::filesystem::path(name) : p.lexically_relative(root));
        bool received = !sent && (p == root ? !isOtherName(name) : underInbox(p.lexically_relative(root)));
        return MailFolder{p, format, sent, received};
    };
    if (std::filesystem::is_regular_file(root, error)) {
        if (looksLikeMbox(root)) out.push_back(folder(root, MailFolder::Format::mbox));
        return out;
    }
    if (isMaildir(root)) out.push_back(folder(root, MailFolder::Format::maildir));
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
            if (isMaildir(p)) out.push_back(folder(p, MailFolder::Format::maildir));
        } else if (it->is_regular_file(error) && p.extension().empty() && looksLikeMbox(p)) {
            out.push_back(folder(p, MailFolder::Format::mbox));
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
    bool anyRead = false, refused = false;
    initializeGMime();
    for (const auto& folder : folders) {
        if (!folder.isSent && !folder.isReceived) continue;
        NewestMessages newest(limit, now);
        try {
            if (folder.format == MailFolder::Format::mbox) readMboxFile(folder.path, newest);
            else readMaildir(folder.path, limit * 4, newest);
            anyRead = true;
        } catch (const ReaderError& error) {
            refused = refused || error.kind() == ReaderError::Kind::permissionDenied;
            continue;
        }
        auto found = interactions(newest.take(), folder.isSent, now);
        auto& into = folder.isSent ? sent : received;
        into.insert(into.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    if (!anyRead) throw ReaderError(refused ? ReaderError::Kind::permissionDenied : ReaderError::Kind::unavailable);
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
