#include "messages/mac_messages_reader.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "messages/attributed_body.h"
#include "messages_database.h"
#include "records/dates.h"
#include "records/text.h"
#include "platform/linux_wording.h"

namespace velmora::messages {
namespace {

using detail::MessagesSchema;
using detail::Statement;

// One stored date in seconds whatever its unit, so that files in seconds and files in
// nanoseconds (and a file holding both) order the same way.
std::string secondsOf(const std::string& column) {
    return "(CASE WHEN " + column + " < 10000000001 THEN " + column + " ELSE " + column + " / 1000000000.0 END)";
}

struct MessageColumns {
    std::string isFromMe, date, text, body, itemType, associatedType;

    explicit MessageColumns(const MessagesSchema& schema)
        : isFromMe(schema.isFromMe ? "m.is_from_me" : "0"),
          date(schema.date ? "m.date" : "0"),
          text(schema.messageText ? "m.text" : "NULL"),
          body(schema.attributedBody ? "m.attributedBody" : "NULL"),
          itemType(schema.itemType ? "COALESCE(m.item_type, 0)" : "0"),
          associatedType(schema.associatedMessageType ? "COALESCE(m.associated_message_type, 0)" : "0") {}
};

std::string conversationQuery(const MessagesSchema& schema) {
    const MessageColumns m(schema);
    const std::string listed = "cmj.chat_id = c.ROWID AND " + m.itemType + " = 0";
    const std::string title = std::string("COALESCE(") + (schema.chatDisplayName ? "NULLIF(c.display_name, ''), " : "") +
                              (schema.chatIdentifier ? "NULLIF(c.chat_identifier, ''), " : "") + "'Conversation')";
    return "SELECT\n"
           "    c.ROWID,\n"
           "    " + title + ",\n"
           "    (SELECT GROUP_CONCAT(h.id, CHAR(31))\n"
           "        FROM chat_handle_join chj\n"
           "        JOIN handle h ON h.ROWID = chj.handle_id\n"
           "        WHERE chj.chat_id = c.ROWID),\n"
           "    (SELECT COUNT(*) FROM chat_handle_join chj WHERE chj.chat_id = c.ROWID),\n"
           "    (SELECT COUNT(*)\n"
           "        FROM chat_message_join cmj\n"
           "        JOIN message m ON m.ROWID = cmj.message_id\n"
           "        WHERE " + listed + "),\n"
           "    (SELECT COUNT(*)\n"
           "        FROM chat_message_join cmj\n"
           "        JOIN message m ON m.ROWID = cmj.message_id\n"
           "        WHERE " + listed + "\n"
           "          AND " + m.isFromMe + " = 1),\n"
           "    (SELECT MAX(" + secondsOf(m.date) + ")\n"
           "        FROM chat_message_join cmj\n"
           "        JOIN message m ON m.ROWID = cmj.message_id\n"
           "        WHERE " + listed + ")\n"
           "FROM chat c\n"
           "WHERE EXISTS (\n"
           "    SELECT 1\n"
           "    FROM chat_message_join cmj\n"
           "    JOIN message m ON m.ROWID = cmj.message_id\n"
           "    WHERE " + listed + "\n"
           ")\n"
           "ORDER BY 7 DESC\n"
           "LIMIT ?";
}

std::string messageQuery(const MessagesSchema& schema) {
    const MessageColumns m(schema);
    return "SELECT message_id, is_from_me, date, text, attributed_body\n"
           "FROM (\n"
           "    SELECT\n"
           "        m.ROWID AS message_id,\n"
           "        " + m.isFromMe + " AS is_from_me,\n"
           "        " + m.date + " AS date,\n"
           "        " + secondsOf(m.date) + " AS seconds,\n"
           "        CASE WHEN " + m.isFromMe + " = 1 THEN " + m.text + " ELSE NULL END AS text,\n"
           // A body the decoder would refuse is never read out of the file: length() of a blob
           // is answered from the record header.
           "        CASE WHEN " + m.isFromMe + " = 1 AND length(" + m.body + ") <= " + std::to_string(kMaximumBodyBytes) +
           " THEN " + m.body + " ELSE NULL END AS attributed_body\n"
           "    FROM chat_message_join cmj\n"
           "    JOIN message m ON m.ROWID = cmj.message_id\n"
           "    WHERE cmj.chat_id = ?\n"
           "      AND " + m.itemType + " = 0\n"
           "      AND " + m.associatedType + " = 0\n"
           "    ORDER BY seconds DESC, message_id DESC\n"
           "    LIMIT ?\n"
           ")\n"
           "ORDER BY seconds ASC, message_id ASC";
}

Date dateFromSeconds(double seconds) {
    return std::chrono::sys_seconds(records::kReferenceDateSinceUnixEpoch) +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> splitHandles(const unsigned char* joined) {
    std::vector<std::string> handles;
    if (!joined) return handles;
    const std::string_view all(reinterpret_cast<const char*>(joined));
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('\x1F', start), all.size());
        std::string handle = records::text::trimmed(all.substr(start, end - start));
        if (!handle.empty()) handles.push_back(std::move(handle));
        start = end + 1;
    }
    return handles;
}

std::string ownText(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 3) != SQLITE_NULL) {
        if (const auto* text = sqlite3_column_text(row, 3)) {
            return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(row, 3)));
        }
    }
    if (sqlite3_column_type(row, 4) == SQLITE_BLOB) {
        const void* bytes = sqlite3_column_blob(row, 4);
        const int length = sqlite3_column_bytes(row, 4);
        if (bytes && length > 0) {
            const std::span blob(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
            if (auto text = attributedBodyText(blob)) return std::move(*text);
        }
    }
    return {};
}

}  // namespace

ReaderError::ReaderError(Kind kind, std::string databaseMessage)
    : std::runtime_error(platform::linuxWording(
          kind == Kind::queryFailed ? "Messages could not be read with this version of macOS."
          : kind == Kind::fullDiskAccessRequired
              ? "Velmora Local needs Full Disk Access before it can read your Messages library. Nothing is copied or "
                "uploaded."
              : "Messages could not be opened on this Mac. Open Messages once, then try again.")),
      kind_(kind),
      databaseMessage_(std::move(databaseMessage)) {}

ReaderError ReaderError::queryFailed(std::string databaseMessage) {
    return ReaderError(Kind::queryFailed, databaseMessage.empty() ? "Unknown SQLite error" : std::move(databaseMessage));
}
ReaderError ReaderError::fullDiskAccessRequired() { return ReaderError(Kind::fullDiskAccessRequired, {}); }
ReaderError ReaderError::databaseUnavailable() { return ReaderError(Kind::databaseUnavailable, {}); }

Date messagesDate(std::int64_t storedValue) {
    if (storedValue < 10'000'000'001LL) return dateFromSeconds(static_cast<double>(storedValue));
    return dateFromSeconds(static_cast<double>(storedValue) / 1'000'000'000.0);
}

MacMessagesReader::MacMessagesReader(std::filesystem::path databasePath) : databasePath_(std::move(databasePath)) {}

std::filesystem::path MacMessagesReader::defaultDatabasePath() {
    std::filesystem::path home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return home / "Library/Messages/chat.db";
}

std::vector<MacMessagesConversation> MacMessagesReader::loadConversations(int limit) const {
    std::vector<MacMessagesConversation> conversations;
    detail::withDatabase(databasePath_, [&](sqlite3* db) {
        conversations.clear();
        Statement query(db, conversationQuery(MessagesSchema::read(db)));
        query.bindInt(1, std::clamp(limit, 1, 200));
        sqlite3_stmt* row = query.handle();
        while (query.next()) {
            MacMessagesConversation conversation;
            conversation.id = sqlite3_column_int64(row, 0);
            const auto* title = sqlite3_column_text(row, 1);
            conversation.displayTitle = title ? reinterpret_cast<const char*>(title) : "Conversation";
            conversation.participantHandles = splitHandles(sqlite3_column_text(row, 2));
            conversation.participantCount = sqlite3_column_int(row, 3);
            conversation.messageCount = sqlite3_column_int(row, 4);
            conversation.sentMessageCount = sqlite3_column_int(row, 5);
            const double lastSeconds = sqlite3_column_double(row, 6);
            if (sqlite3_column_type(row, 6) != SQLITE_NULL && lastSeconds != 0) {
                conversation.lastMessageAt = dateFromSeconds(lastSeconds);
            }
            conversations.push_back(std::move(conversation));
        }
    });
    return conversations;
}

std::vector<MacMessagesSample> MacMessagesReader::loadMessages(std::int64_t conversationID,
                                                               std::optional<Date> cutoffDate, int limit) const {
    std::vector<MacMessagesSample> samples;
    detail::withDatabase(databasePath_, [&](sqlite3* db) {
        samples.clear();
        Statement query(db, messageQuery(MessagesSchema::read(db)));
        query.bindInt64(1, conversationID);
        query.bindInt(2, std::clamp(limit, 20, 50000));
        sqlite3_stmt* row = query.handle();
        while (query.next()) {
            MacMessagesSample sample;
            sample.sentAt = messagesDate(sqlite3_column_int64(row, 2));
            if (cutoffDate && sample.sentAt < *cutoffDate) continue;
            sample.isFromMe = sqlite3_column_int(row, 1) == 1;
            if (sample.isFromMe) sample.text = ownText(row);
            sample.id = sqlite3_column_int64(row, 0);
            samples.push_back(std::move(sample));
        }
    });
    return samples;
}

}  // namespace velmora::messages
