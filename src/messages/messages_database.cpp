#include "messages_database.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "messages/mac_messages_reader.h"
#include "platform/app_identity.h"
#include "platform/outside_file.h"
#include "platform/private_copy_folder.h"
#include "platform/xdg.h"

namespace velmora::messages::detail {
namespace fs = std::filesystem;

namespace {

std::string connectionMessage(sqlite3* db) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message ? message : "Unknown SQLite error";
}

class Connection {
public:
    explicit Connection(const fs::path& path) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            if (db) sqlite3_close_v2(db);
            if (rc == SQLITE_CANTOPEN) throw ReaderError::fullDiskAccessRequired();
            throw ReaderError::databaseUnavailable();
        }
        if (!db) throw ReaderError::databaseUnavailable();
        db_ = db;
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

void runBody(const fs::path& path, const std::function<void(sqlite3*)>& body) {
    Connection connection(path);
    body(connection.get());
}

bool needsPrivateCopy(const QueryFailure& failure, const fs::path& path) {
    const int primary = failure.code & 0xFF;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY) return false;
    std::error_code error;
    return fs::exists(fs::path(path.string() + "-wal"), error);
}

ReaderError readerErrorOf(const platform::OutsideFileError& error) {
    return error.kind() == platform::OutsideFileError::Kind::accessDenied ? ReaderError::fullDiskAccessRequired()
                                                                          : ReaderError::databaseUnavailable();
}

// SQLite opens any file and finds it is no database only at the first read. A chosen file that
// is not one (the wrong file picked) could not be opened: saying its version is unknown would
// send the user looking for another version.
ReaderError readerErrorOf(const QueryFailure& failure) {
    if ((failure.code & 0xFF) == SQLITE_NOTADB) return ReaderError::databaseUnavailable();
    return ReaderError::queryFailed(failure.message);
}

}  // namespace

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK || !stmt_) {
        QueryFailure failure{rc == SQLITE_OK ? SQLITE_ERROR : sqlite3_extended_errcode(db), connectionMessage(db)};
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw failure;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bindInt(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
void Statement::bindInt64(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
void Statement::bindText(int index, const std::string& value) {
    sqlite3_bind_text(stmt_, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

bool Statement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw QueryFailure{sqlite3_extended_errcode(db_), connectionMessage(db_)};
}

MessagesSchema MessagesSchema::read(sqlite3* db) {
    MessagesSchema schema;
    // Table names are fixed here; the pragma's argument is bound all the same.
    Statement columns(db, "SELECT m.name, 'message' FROM pragma_table_info(?1) m "
                          "UNION ALL SELECT c.name, 'chat' FROM pragma_table_info(?2) c");
    columns.bindText(1, "message");
    columns.bindText(2, "chat");
    while (columns.next()) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.handle(), 0));
        const auto* table = reinterpret_cast<const char*>(sqlite3_column_text(columns.handle(), 1));
        if (!name || !table) continue;
        const std::string column = name;
        if (std::string_view(table) == "message") {
            if (column == "text") schema.messageText = true;
            else if (column == "attributedBody") schema.attributedBody = true;
            else if (column == "item_type") schema.itemType = true;
            else if (column == "associated_message_type") schema.associatedMessageType = true;
            else if (column == "is_from_me") schema.isFromMe = true;
            else if (column == "date") schema.date = true;
        } else {
            if (column == "display_name") schema.chatDisplayName = true;
            else if (column == "chat_identifier") schema.chatIdentifier = true;
        }
    }
    return schema;
}

fs::path privateCopiesRoot() {
    // The per-user runtime tmpfs when there is one, else the application's cache: never the
    // shared temporary folder.
    if (const auto runtime = platform::xdg::runtimeFolder(); runtime && fs::is_directory(*runtime))
        return *runtime / std::string(platform::kApplicationFolderName);
    return platform::xdg::applicationCacheFolder() / "MessagesCopies";
}

void withDatabase(const fs::path& path, const std::function<void(sqlite3*)>& body) {
    // SQLite's own open would wait forever on a FIFO: only a regular file within the cap is
    // handed to it.
    try {
        (void)platform::OutsideFile::open(path, kMaxDatabaseBytes);
    } catch (const platform::OutsideFileError& error) {
        throw readerErrorOf(error);
    }
    if (::access(path.c_str(), R_OK) != 0) throw ReaderError::fullDiskAccessRequired();
    try {
        runBody(path, body);
    } catch (const QueryFailure& failure) {
        if (!needsPrivateCopy(failure, path)) throw readerErrorOf(failure);
        withPrivateCopy(path, body);
    }
}

void withPrivateCopy(const fs::path& path, const std::function<void(sqlite3*)>& body) {
    std::optional<platform::PrivateCopyFolder> folder;
    try {
        folder.emplace(privateCopiesRoot(), kPrivateCopyPrefix);
    } catch (const fs::filesystem_error&) {
        throw ReaderError::databaseUnavailable();
    }
    const fs::path copy = folder->path() / "chat.db";
    for (const auto& [suffix, cap] : {std::pair{"", kMaxDatabaseBytes}, std::pair{"-wal", kMaxLogBytes}, std::pair{"-shm", kMaxLogBytes}}) {
        try {
            platform::OutsideFile::open(path.string() + suffix, cap).copyTo(copy.string() + suffix);
        } catch (const platform::OutsideFileError& error) {
            if (*suffix && error.kind() == platform::OutsideFileError::Kind::missing) continue;
            throw readerErrorOf(error);
        }
    }
    try {
        runBody(copy, body);
    } catch (const QueryFailure& failure) {
        throw readerErrorOf(failure);
    }
}

}  // namespace velmora::messages::detail

namespace velmora::messages {

std::size_t removeStalePrivateCopies() {
    return platform::PrivateCopyFolder::removeStale(detail::privateCopiesRoot(), detail::kPrivateCopyPrefix);
}

}  // namespace velmora::messages
