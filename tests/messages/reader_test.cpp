#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "messages/mac_messages_reader.h"
#include "messages_database.h"
#include "messages_fixtures.h"
#include "records/dates.h"
#include "test_support/temp_folder.h"

// Messages are written with designated initializers naming only what each row needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmora::messages {
namespace {

using test::messages::ChatDatabase;
using test::messages::keyedArchiveBlob;
using test::messages::typedStreamBlob;
using Message = ChatDatabase::Message;

Date utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d)) +
           std::chrono::hours(h) + std::chrono::minutes(min) + std::chrono::seconds(s);
}

// One database for the whole suite: one-to-one and group chats, own and other messages,
// text in the column and only in each archive form, both date units.
class MessagesReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::TempFolder();
        path = *folder / "chat.db";
        ChatDatabase db(path);
        const auto juno = db.addHandle(" +1 (202) 555-0143 ");
        oneToOne = db.addChat("", "+12025550143", {juno});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000000, .text = "hi"});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000100, .body = keyedArchiveBlob("Hello from a keyed archive")});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000200, .body = typedStreamBlob("Hello from a typed stream")});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000300, .text = "", .body = typedStreamBlob("not read")});
        db.addMessage(oneToOne, {.fromMe = false, .date = 700000400, .text = "secret", .body = typedStreamBlob("x")});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000500, .text = "null item type", .itemType = std::nullopt});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000600, .text = "tapback", .associatedType = 2000});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000700LL * 1000000000LL, .text = "nanoseconds"});
        db.addMessage(oneToOne, {.fromMe = true, .date = 700000800, .text = "attachment", .itemType = 1});

        const auto a = db.addHandle("a@x.com");
        const auto empty = db.addHandle("");
        const auto uk = db.addHandle("+44 7700 900123");
        group = db.addChat("", "chat123", {a, empty, uk});
        db.addMessage(group, {.fromMe = false, .date = 600000000, .text = "group hello"});

        untitled = db.addChat(std::nullopt, "", {});
        db.addMessage(untitled, {.fromMe = true, .date = 500000000, .text = "untitled"});

        onlyItems = db.addChat("Items", "chat9", {});
        db.addMessage(onlyItems, {.fromMe = true, .date = 800000000, .text = "rename", .itemType = 2});

        zeroDate = db.addChat("Zero", "zero", {});
        db.addMessage(zeroDate, {.fromMe = true, .date = 0, .text = "at the reference date"});

        daily = db.addChat("Daily", "daily", {});
        for (int day = 0; day < 25; ++day) {
            db.addMessage(daily, {.fromMe = true, .date = 400000000 + day * 86400LL, .text = "day " + std::to_string(day)});
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static std::vector<std::string> texts(const std::vector<MacMessagesSample>& samples) {
        std::vector<std::string> out;
        for (const auto& sample : samples) out.push_back(sample.text);
        return out;
    }

    static inline test::TempFolder* folder = nullptr;
    static inline std::filesystem::path path;
    static inline std::int64_t oneToOne = 0, group = 0, untitled = 0, onlyItems = 0, zeroDate = 0, daily = 0;
};

TEST_F(MessagesReaderTest, ListsConversationsNewestFirstWithTheirCountsTitlesAndHandles) {
    const auto conversations = MacMessagesReader(path).loadConversations(80);
    ASSERT_EQ(conversations.size(), 5u);  // the chat of items only is not listed
    EXPECT_EQ(conversations[0].id, oneToOne);
    EXPECT_EQ(conversations[0].displayTitle, "+12025550143");
    EXPECT_EQ(conversations[0].participantHandles, std::vector<std::string>{"+1 (202) 555-0143"});
    EXPECT_EQ(conversations[0].participantCount, 1);
    // Tapbacks count, the attachment item does not.
    EXPECT_EQ(conversations[0].messageCount, 8);
    EXPECT_EQ(conversations[0].sentMessageCount, 7);
    // The nanosecond date is the newest although its raw value is not comparable as stored.
    EXPECT_EQ(conversations[0].lastMessageAt, messagesDate(700000700));

    EXPECT_EQ(conversations[1].id, group);
    EXPECT_EQ(conversations[1].displayTitle, "chat123");
    EXPECT_EQ(conversations[1].participantHandles, (std::vector<std::string>{"a@x.com", "+44 7700 900123"}));
    EXPECT_EQ(conversations[1].participantCount, 3);
    EXPECT_EQ(conversations[1].sentMessageCount, 0);

    EXPECT_EQ(conversations[2].id, untitled);
    EXPECT_EQ(conversations[2].displayTitle, "Conversation");
    EXPECT_EQ(conversations[3].id, daily);
    EXPECT_EQ(conversations[4].id, zeroDate);
    EXPECT_FALSE(conversations[4].lastMessageAt.has_value());
}

TEST_F(MessagesReaderTest, ConversationLimitIsClamped) {
    EXPECT_EQ(MacMessagesReader(path).loadConversations(0).size(), 1u);
    EXPECT_EQ(MacMessagesReader(path).loadConversations(-4).size(), 1u);
    EXPECT_EQ(MacMessagesReader(path).loadConversations(2).size(), 2u);
}

TEST_F(MessagesReaderTest, MessagesCarryOnlyOwnTextFromTheColumnOrEitherArchive) {
    const auto samples = MacMessagesReader(path).loadMessages(oneToOne, std::nullopt, 100);
    EXPECT_EQ(texts(samples), (std::vector<std::string>{"hi", "Hello from a keyed archive", "Hello from a typed stream", "",
                                                        "", "null item type", "nanoseconds"}));
    EXPECT_FALSE(samples[4].isFromMe);
    EXPECT_TRUE(samples[3].isFromMe);
    EXPECT_EQ(samples.back().sentAt, messagesDate(700000700));
    EXPECT_EQ(samples.front().sentAt, utc(2023, 3, 8, 20, 26, 40));
}

TEST_F(MessagesReaderTest, MessageLimitAndCutoffKeepTheNewestInAscendingOrder) {
    const MacMessagesReader reader(path);
    auto samples = reader.loadMessages(daily, std::nullopt, 5);
    ASSERT_EQ(samples.size(), 20u);  // a limit of 5 reads 20
    EXPECT_EQ(samples.front().text, "day 5");
    EXPECT_EQ(samples.back().text, "day 24");

    samples = reader.loadMessages(daily, messagesDate(400000000 + 20 * 86400LL), 100000);
    EXPECT_EQ(texts(samples), (std::vector<std::string>{"day 20", "day 21", "day 22", "day 23", "day 24"}));

    samples = reader.loadMessages(zeroDate, std::nullopt, 20);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].sentAt, utc(2001, 1, 1, 0, 0, 0));
}

TEST(MessagesDate, ConvertsSecondsAndNanosecondsSince2001) {
    EXPECT_EQ(messagesDate(700000000), utc(2023, 3, 8, 20, 26, 40));
    EXPECT_EQ(messagesDate(700000000000000000LL), utc(2023, 3, 8, 20, 26, 40));
    EXPECT_EQ(messagesDate(10000000000LL), utc(2317, 11, 21, 17, 46, 40));
    EXPECT_EQ(messagesDate(10000000001LL), utc(2001, 1, 1, 0, 0, 10));
    EXPECT_EQ(messagesDate(-86400), utc(2000, 12, 31, 0, 0, 0));
}

TEST(MessagesReaderErrors, EveryFailureIsOneOfTheReaderErrors) {
    test::TempFolder folder;
    struct Case {
        std::string name;
        std::function<std::filesystem::path()> make;
        ReaderError::Kind kind;
    };
    const std::vector<Case> cases{
        {"missing", [&] { return folder / "missing.db"; }, ReaderError::Kind::databaseUnavailable},
        {"a folder", [&] {
             std::filesystem::create_directory(folder / "dir.db");
             return folder / "dir.db";
         }, ReaderError::Kind::databaseUnavailable},
        {"a FIFO", [&] {
             ::mkfifo((folder / "fifo.db").c_str(), 0600);
             return folder / "fifo.db";
         }, ReaderError::Kind::databaseUnavailable},
        {"a link to a device", [&] {
             std::filesystem::create_symlink("/dev/zero", folder / "zero.db");
             return folder / "zero.db";
         }, ReaderError::Kind::databaseUnavailable},
        // The wrong file chosen: SQLite opens it and finds no database only at the first read.
        {"not sqlite", [&] {
             std::ofstream(folder / "text.db") << "just some text, not a database at all";
             return folder / "text.db";
         }, ReaderError::Kind::databaseUnavailable},
        {"no message table", [&] {
             sqlite3* db = nullptr;
             sqlite3_open((folder / "empty.db").c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return folder / "empty.db";
         }, ReaderError::Kind::queryFailed},
    };
    for (const auto& c : cases) {
        const auto path = c.make();
        for (int call = 0; call < 2; ++call) {
            try {
                if (call == 0) MacMessagesReader(path).loadConversations(10);
                else MacMessagesReader(path).loadMessages(1, std::nullopt, 10);
                ADD_FAILURE() << c.name << " read without an error";
            } catch (const ReaderError& error) {
                EXPECT_EQ(error.kind(), c.kind) << c.name;
                if (c.kind == ReaderError::Kind::queryFailed) {
                    EXPECT_STREQ(error.what(), "Messages could not be read from this version of the Messages database.") << c.name;
                } else {
                    EXPECT_STREQ(error.what(), "The Messages database could not be opened. Choose a copy of chat.db from the "
                                               "Mac's Messages folder, then try again.") << c.name;
                }
            }
        }
    }
}

TEST(MessagesReaderErrors, UnreadableFileAsksForAccessWithoutOpening) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempFolder folder;
    { ChatDatabase db(folder / "chat.db"); }
    ::chmod((folder / "chat.db").c_str(), 0);
    try {
        MacMessagesReader(folder / "chat.db").loadConversations(10);
        FAIL();
    } catch (const ReaderError& error) {
        EXPECT_EQ(error.kind(), ReaderError::Kind::fullDiskAccessRequired);
    }
}

TEST(MessagesReaderBounds, BodiesOverTheDecodersBoundAreNotReadOutOfTheFile) {
    test::TempFolder folder;
    std::int64_t chat = 0;
    {
        ChatDatabase db(folder / "chat.db");
        chat = db.addChat("Big", "big", {db.addHandle("big@example.com")});
        db.addMessage(chat, {.fromMe = true, .date = 700000000, .body = std::string(48 << 20, 'x')});
        db.addMessage(chat, {.fromMe = true, .date = 700000100, .body = keyedArchiveBlob("small")});
    }
    sqlite3_int64 current = 0, highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, /*reset=*/1);
    const auto samples = MacMessagesReader(folder / "chat.db").loadMessages(chat, std::nullopt, 10);
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].text, "");
    EXPECT_EQ(samples[1].text, "small");
    EXPECT_LT(highest, 16 << 20) << "SQLite held the whole body";
}

TEST(MessagesReaderWriteAheadLog, PrivateCopiesStayOutOfTheSharedTemporaryFolder) {
    test::TempFolder folder, cache;
    const test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const test::ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.path().c_str());
    { ChatDatabase db(folder / "chat.db"); }
    std::filesystem::path seen;
    detail::withPrivateCopy(folder / "chat.db", [&](sqlite3* handle) { seen = sqlite3_db_filename(handle, "main"); });
    EXPECT_EQ(seen.string().rfind(cache.path().string(), 0), 0u) << seen;
    EXPECT_FALSE(std::filesystem::exists(seen));
    // A copy a killed read left behind goes at the next start.
    std::filesystem::create_directories(detail::privateCopiesRoot() / "messages-copy-killed");
    EXPECT_EQ(removeStalePrivateCopies(), 1u);
}

TEST(MessagesReaderSchema, OlderFilesWithoutNewerColumnsAreRead) {
    test::TempFolder folder;
    {
        ChatDatabase db(folder / "chat.db", {.older = true});
        const auto chat = db.addChat("Old", "old", {db.addHandle("old@example.com")});
        db.addMessage(chat, {.fromMe = true, .date = 300000000, .text = "from an older file"});
        db.addMessage(chat, {.fromMe = false, .date = 300000100, .text = "theirs"});
    }
    const MacMessagesReader reader(folder / "chat.db");
    const auto conversations = reader.loadConversations(10);
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations[0].messageCount, 2);
    EXPECT_EQ(conversations[0].sentMessageCount, 1);
    const auto samples = reader.loadMessages(conversations[0].id, std::nullopt, 20);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].text, "from an older file");
}

TEST(MessagesReaderWriteAheadLog, RowsStillInTheLogAreSeenAndTheFilesAreNotWritten) {
    test::TempFolder folder;
    const auto path = folder / "chat.db";
    ChatDatabase db(path, {.writeAheadLog = true});  // stays open: its rows live in the -wal file
    const auto chat = db.addChat("Live", "live", {db.addHandle("live@example.com")});
    db.addMessage(chat, {.fromMe = true, .date = 700000000, .text = "only in the log"});
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
    const auto sizeBefore = std::filesystem::file_size(path);

    const MacMessagesReader reader(path);
    EXPECT_EQ(reader.loadConversations(10).size(), 1u);
    EXPECT_EQ(reader.loadMessages(chat, std::nullopt, 20).at(0).text, "only in the log");
    EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);

    // The private copy used when a read-only open cannot reach the log sees the same rows.
    std::string text;
    detail::withPrivateCopy(path, [&](sqlite3* handle) {
        detail::Statement query(handle, "SELECT text FROM message");
        ASSERT_TRUE(query.next());
        text = reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0));
    });
    EXPECT_EQ(text, "only in the log");
}

}  // namespace
}  // namespace velmora::messages
