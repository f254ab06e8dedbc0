#include "messages_fixtures.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace velmora::test::messages {
namespace {

// A binary property list writer: enough for keyed archives of strings.
class PlistWriter {
public:
    int ascii(std::string_view text) { return add(header(0x5, text.size()) + std::string(text)); }
    int utf16(std::u16string_view text) {
        std::string out = header(0x6, text.size());
        for (char16_t unit : text) {
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        }
        return add(out);
    }
    int integer(std::uint32_t value) {
        std::string out = "\x12";
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
        return add(out);
    }
    int uid(std::uint8_t value) { return add(std::string("\x80", 1) + static_cast<char>(value)); }
    int array(const std::vector<int>& items) {
        std::string out = header(0xA, items.size());
        for (int item : items) out += static_cast<char>(item);
        return add(out);
    }
    int dict(const std::vector<std::pair<int, int>>& entries) {
        std::string out = header(0xD, entries.size());
        for (const auto& entry : entries) out += static_cast<char>(entry.first);
        for (const auto& entry : entries) out += static_cast<char>(entry.second);
        return add(out);
    }
    // Object references are one byte, offsets two.
    std::string finish(int top) const {
        std::string out = "bplist00";
        std::vector<std::size_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::size_t table = out.size();
        for (std::size_t offset : offsets) {
            out += static_cast<char>((offset >> 8) & 0xFF);
            out += static_cast<char>(offset & 0xFF);
        }
        std::string trailer(32, '\0');
        trailer[6] = 2;
        trailer[7] = 1;
        auto put = [&trailer](std::size_t at, std::uint64_t value) {
            for (int i = 7; i >= 0; --i, value >>= 8) trailer[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        };
        put(8, objects_.size());
        put(16, static_cast<std::uint64_t>(top));
        put(24, table);
        return out + trailer;
    }

private:
    static std::string header(std::uint8_t kind, std::size_t count) {
        if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
        std::string out(1, static_cast<char>((kind << 4) | 0x0F));
        out += '\x11';
        out += static_cast<char>((count >> 8) & 0xFF);
        out += static_cast<char>(count & 0xFF);
        return out;
    }
    int add(std::string encoded) {
        objects_.push_back(std::move(encoded));
        return static_cast<int>(objects_.size() - 1);
    }
    std::vector<std::string> objects_;
};

// A textObject of -1 leaves NS.string pointing at the "$null" placeholder; nullRoot does the
// same for the archive's root.
std::string keyedArchive(bool attributed, const std::function<int(PlistWriter&)>& textObject, bool nullRoot = false) {
    PlistWriter w;
    // $objects: 0 "$null", 1 root, 2 string object, 3 string class, 4 attributed class.
    const int null = w.ascii("$null");
    const int written = textObject(w);
    const int text = written < 0 ? w.uid(0) : written;
    const int stringClass = w.dict({{w.ascii("$classname"), w.ascii("NSMutableString")},
                                    {w.ascii("$classes"), w.array({w.ascii("NSMutableString"), w.ascii("NSString")})}});
    const int stringObject = w.dict({{w.ascii("NS.string"), text}, {w.ascii("$class"), w.uid(3)}});
    const int attributedClass = w.dict({{w.ascii("$classname"), w.ascii("NSAttributedString")}});
    const int root = attributed ? w.dict({{w.ascii("NSString"), w.uid(2)}, {w.ascii("$class"), w.uid(4)}}) : stringObject;
    const int objects = w.array({null, root, stringObject, stringClass, attributedClass});
    const int top = w.dict({{w.ascii("root"), w.uid(nullRoot ? 0 : 1)}});
    const int archive = w.dict({{w.ascii("$archiver"), w.ascii("NSKeyedArchiver")},
                                {w.ascii("$version"), w.integer(100000)},
                                {w.ascii("$top"), top},
                                {w.ascii("$objects"), objects}});
    return w.finish(archive);
}

std::string typedLength(std::size_t length) {
    std::string out;
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    const int width = length < 0x10000 ? 2 : 4;
    out += static_cast<char>(width == 2 ? 0x81 : 0x82);
    for (int i = 0; i < width; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

}  // namespace

std::string keyedArchiveBlob(std::string_view text, bool attributed) {
    return keyedArchive(attributed, [text](PlistWriter& w) { return w.ascii(text); });
}

std::string keyedArchiveNullBlob(bool nullRoot) {
    return keyedArchive(true, [](PlistWriter&) { return -1; }, nullRoot);
}

std::string keyedArchiveUTF16Blob(std::u16string_view text) {
    return keyedArchive(true, [text](PlistWriter& w) { return w.utf16(text); });
}

std::string typedStreamBlob(std::string_view text) {
    using namespace std::string_literals;
    return "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString\x00\x84\x84\x08NSObject\x00\x85"
           "\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01+"s +
           typedLength(text.size()) + std::string(text) +
           "\x86\x84\x02iI\x01\x05\x92\x84\x84\x84\x0cNSDictionary\x00\x94\x84\x01i\x01\x92\x84\x96\x96"
           "\x1d__kIMMessagePartAttributeName\x86\x92\x84\x84\x84\x08NSNumber\x00\x84\x84\x07NSValue\x00\x94"
           "\x84\x01*\x84\x99\x99\x00\x86\x86\x86"s;
}

ChatDatabase::ChatDatabase(const std::filesystem::path& path, Options options) : older_(options.older) {
    check(sqlite3_open(path.c_str(), &db_), db_);
    if (options.writeAheadLog) execute("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
    execute("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, service TEXT)");
    execute("CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, chat_identifier TEXT, "
            "display_name TEXT)");
    execute("CREATE TABLE chat_handle_join (chat_id INTEGER, handle_id INTEGER, UNIQUE(chat_id, handle_id))");
    execute("CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER, message_date INTEGER DEFAULT 0, "
            "PRIMARY KEY (chat_id, message_id))");
    execute("CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join(message_id)");
    if (older_) {
        execute("CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, text TEXT, "
                "handle_id INTEGER DEFAULT 0, date INTEGER, is_from_me INTEGER DEFAULT 0)");
        check(sqlite3_prepare_v2(db_, "INSERT INTO message (is_from_me, date, text) VALUES (?, ?, ?)", -1,
                                 &insertMessage_, nullptr),
              db_);
    } else {
        execute("CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, text TEXT, "
                "handle_id INTEGER DEFAULT 0, date INTEGER, is_from_me INTEGER DEFAULT 0, item_type INTEGER DEFAULT 0, "
                "associated_message_type INTEGER DEFAULT 0, attributedBody BLOB)");
        check(sqlite3_prepare_v2(db_,
                                 "INSERT INTO message (is_from_me, date, text, attributedBody, item_type, "
                                 "associated_message_type) VALUES (?, ?, ?, ?, ?, ?)",
                                 -1, &insertMessage_, nullptr),
              db_);
    }
    check(sqlite3_prepare_v2(db_, "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?, ?, ?)",
                             -1, &joinMessage_, nullptr),
          db_);
}

ChatDatabase::~ChatDatabase() {
    sqlite3_finalize(insertMessage_);
    sqlite3_finalize(joinMessage_);
    sqlite3_close(db_);
}

void ChatDatabase::execute(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), db_); }

std::int64_t ChatDatabase::addHandle(const std::string& id) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, "INSERT INTO handle (id) VALUES (?)", -1, &stmt, nullptr), db_);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(stmt), db_);
    sqlite3_finalize(stmt);
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t ChatDatabase::addChat(std::optional<std::string> displayName, std::optional<std::string> identifier,
                                   const std::vector<std::int64_t>& handles) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, "INSERT INTO chat (display_name, chat_identifier) VALUES (?, ?)", -1, &stmt, nullptr),
          db_);
    if (displayName) sqlite3_bind_text(stmt, 1, displayName->c_str(), -1, SQLITE_TRANSIENT);
    if (identifier) sqlite3_bind_text(stmt, 2, identifier->c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(stmt), db_);
    sqlite3_finalize(stmt);
    const std::int64_t chat = sqlite3_last_insert_rowid(db_);
    for (std::int64_t handle : handles) {
        execute("INSERT INTO chat_handle_join VALUES (" + std::to_string(chat) + ", " + std::to_string(handle) + ")");
    }
    return chat;
}

std::int64_t ChatDatabase::addMessage(std::int64_t chat, const Message& message) {
    sqlite3_reset(insertMessage_);
    sqlite3_clear_bindings(insertMessage_);
    sqlite3_bind_int(insertMessage_, 1, message.fromMe ? 1 : 0);
    sqlite3_bind_int64(insertMessage_, 2, message.date);
    if (message.text) sqlite3_bind_text(insertMessage_, 3, message.text->c_str(), -1, SQLITE_TRANSIENT);
    if (!older_) {
        if (message.body) {
            sqlite3_bind_blob(insertMessage_, 4, message.body->data(), static_cast<int>(message.body->size()),
                              SQLITE_TRANSIENT);
        }
        if (message.itemType) sqlite3_bind_int64(insertMessage_, 5, *message.itemType);
        sqlite3_bind_int64(insertMessage_, 6, message.associatedType);
    }
    check(sqlite3_step(insertMessage_), db_);
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    sqlite3_reset(joinMessage_);
    sqlite3_bind_int64(joinMessage_, 1, chat);
    sqlite3_bind_int64(joinMessage_, 2, id);
    sqlite3_bind_int64(joinMessage_, 3, message.date);
    check(sqlite3_step(joinMessage_), db_);
    return id;
}

bool FakeContactsSource::requestAccess() {
    status = grantsAccess ? velmora::messages::ContactsAuthorization::authorized
                          : velmora::messages::ContactsAuthorization::denied;
    return grantsAccess;
}

std::vector<velmora::messages::ContactCard> FakeContactsSource::allContacts() const {
    ++readCount;
    if (failsReading) throw std::runtime_error("The address book could not be read.");
    return contacts;
}

}  // namespace velmora::test::messages
