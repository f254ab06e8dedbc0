#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"

// Who the user corresponds with, from the headers of local Maildir folders and mbox files
// (Thunderbird and Evolution profiles and a folder the user chose): the sender of received
// messages and each To recipient of sent ones, with the message's date. Headers are decoded
// with GMime (RFC 2047 words included); bodies are never read.
namespace velmora::lifecontext::mail_metadata {

class ReaderError final : public std::runtime_error {
public:
    enum class Kind { permissionDenied, unavailable };
    explicit ReaderError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

struct MailFolder {
    enum class Format { maildir, mbox };
    std::filesystem::path path;
    Format format = Format::mbox;
    bool isSent = false;  // a folder of sent messages: its To recipients count
    // The inbox or a folder under it: its senders count. Folders that are neither (Trash, Junk,
    // Drafts, archives) are not read.
    bool isReceived = true;
    bool operator==(const MailFolder&) const = default;
};

// The header fields read from one message.
struct MessageHeaders {
    std::string from;
    std::string to;
    std::string date;
};

// Messages larger than this in their header block (a header bomb) are skipped.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// An mbox file or message larger than this is not read. Files are read line by line in fixed
// memory; only the newest messages of a folder are held.
inline constexpr std::uint64_t kMaxMboxBytes = 8ull << 30;
// At most this many Maildir entries are looked at per folder.
inline constexpr std::size_t kMaxMaildirEntries = 1'000'000;

// Thunderbird's profile in use (profiles.ini's install section, else its default) and
// Evolution's local store under home and dataHome, plus chosenFolder (a Maildir, an mbox
// file, or a folder holding either).
std::vector<MailFolder> mailFolders(const std::filesystem::path& home, const std::filesystem::path& dataHome,
                                    const std::vector<std::filesystem::path>& chosen);
// The folders found under one folder: Maildirs (cur/new) and files that start like an mbox.
// Messages are split at "From " lines that carry a date; deleted messages (Maildir's T flag,
// Thunderbird's expunged status) are passed over.
std::vector<MailFolder> foldersUnder(const std::filesystem::path& root);

// Header blocks of an mbox text, in file order (tests and the benchmark read from memory).
std::vector<MessageHeaders> mboxHeaders(std::string_view mbox);

// Interactions of the headers: RFC 2047 names decoded, the display-name rules applied, dates
// kept within 180 days back and one day ahead of now.
std::vector<LocalMailContextInteraction> interactions(const std::vector<MessageHeaders>& headers, bool sent, Date now);

// Reads every folder, keeps the newest maxPerDirection (clamped to 1...1000) per direction.
// No folder at all: unavailable; folders present but none readable: permissionDenied when one
// was refused, else (a FIFO, a folder or an over-large file where an mbox should be) unavailable.
std::vector<LocalMailContextInteraction> load(const std::vector<MailFolder>& folders, int maxPerDirection, Date now);

// The display-name rules of a raw "Name <address>" value; nullopt when rejected.
std::optional<std::string> displayName(std::string_view raw);

}  // namespace velmora::lifecontext::mail_metadata
