#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "relationships/messages_records.h"

namespace velmora::messages {

using relationships::Date;
using relationships::MacMessagesConversation;
using relationships::MacMessagesSample;

// Why the Messages database could not be read; what() is the sentence the user sees.
class ReaderError final : public std::runtime_error {
public:
    enum class Kind { queryFailed, fullDiskAccessRequired, databaseUnavailable };

    static ReaderError queryFailed(std::string databaseMessage);
    static ReaderError fullDiskAccessRequired();
    static ReaderError databaseUnavailable();

    Kind kind() const noexcept { return kind_; }
    // The database's own message of a failed query; never shown to the user.
    const std::string& databaseMessage() const noexcept { return databaseMessage_; }
    bool operator==(const ReaderError& other) const { return kind_ == other.kind_; }

private:
    ReaderError(Kind kind, std::string databaseMessage);
    Kind kind_;
    std::string databaseMessage_;
};

// Where the companion reads conversations and messages from; the reader below is the real
// one, tests substitute their own.
class MessagesSource {
public:
    virtual ~MessagesSource() = default;
    // Conversations with at least one message, newest first; limit clamped to 1...200.
    virtual std::vector<MacMessagesConversation> loadConversations(int limit) const = 0;
    // The newest `limit` (20...50000) messages of one conversation, oldest first, without
    // those dated before the cutoff.
    virtual std::vector<MacMessagesSample> loadMessages(std::int64_t conversationID, std::optional<Date> cutoffDate,
                                                        int limit) const = 0;
};

// Reads the desktop Messages database without ever writing it: each call checks the file,
// opens it read-only, queries and closes it. Older files lacking some columns are read with
// what they have; rows still in a write-ahead log are seen. Throws only ReaderError.
class MacMessagesReader final : public MessagesSource {
public:
    explicit MacMessagesReader(std::filesystem::path databasePath);
    // The home folder followed by "Library/Messages/chat.db".
    static std::filesystem::path defaultDatabasePath();

    const std::filesystem::path& databasePath() const { return databasePath_; }
    std::vector<MacMessagesConversation> loadConversations(int limit) const override;
    std::vector<MacMessagesSample> loadMessages(std::int64_t conversationID, std::optional<Date> cutoffDate,
                                                int limit) const override;

private:
    std::filesystem::path databasePath_;
};

// Removes private copies of a Messages database that a read killed part-way left behind; the
// application calls it once at start. Returns how many were removed.
std::size_t removeStalePrivateCopies();

// A stored Messages date: seconds since 2001-01-01 UTC below 10,000,000,001, nanoseconds
// from there on.
Date messagesDate(std::int64_t storedValue);

}  // namespace velmora::messages
