#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The read-only connection the reader opens for one call, and the statements it runs.
namespace velmora::messages::detail {

// A failed prepare or step, with SQLite's code and message.
struct QueryFailure {
    int code = SQLITE_ERROR;
    std::string message;
};

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindInt(int index, int value);
    void bindInt64(int index, std::int64_t value);
    void bindText(int index, const std::string& value);
    // True while a row is ready; throws QueryFailure when stepping ends in an error.
    bool next();
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Which optional columns this file's tables have; older files lack some of them.
struct MessagesSchema {
    bool messageText = false;
    bool attributedBody = false;
    bool itemType = false;
    bool associatedMessageType = false;
    bool isFromMe = false;
    bool date = false;
    bool chatDisplayName = false;
    bool chatIdentifier = false;

    static MessagesSchema read(sqlite3* db);
};

// Databases and logs larger than these are not read.
inline constexpr std::uint64_t kMaxDatabaseBytes = 16ull << 30;
inline constexpr std::uint64_t kMaxLogBytes = 2ull << 30;
inline constexpr const char* kPrivateCopyPrefix = "messages-copy-";
// Where private copies go: $XDG_RUNTIME_DIR/TolvaGemmaLocal, else the application's cache.
std::filesystem::path privateCopiesRoot();

// Checks the file (a regular file within the cap: a FIFO or device is databaseUnavailable at
// once), opens it read-only, runs the body and closes the connection. When the
// file is in write-ahead-log mode and a read-only open cannot reach the log (for example in
// a folder the user cannot write), the body runs once more on a private copy of the
// database and its log files, removed afterwards. Throws ReaderError.
void withDatabase(const std::filesystem::path& path, const std::function<void(sqlite3*)>& body);

// The same read, always on a private copy (the fallback above, reachable for tests).
void withPrivateCopy(const std::filesystem::path& path, const std::function<void(sqlite3*)>& body);

}  // namespace velmora::messages::detail
