#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/server_thread_payloads.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;

const std::string kMessage = R"({"id":"m","threadId":"t","senderType":"BOT","content":"hi",
    "metadata":{"b":[1,{"c":null}],"a":"x"},"createdAt":"c","updatedAt":"u"})";

std::string thread(const std::string& members) {
    return R"({"id":"t","type":"SOLO","participants":[{}],"unreadCount":2,"createdAt":"c","updatedAt":"u")" +
           members + "}";
}

TEST(ServerThreads, MessageKeepsMetadataAndOmitsAbsentKeys) {
    const auto message = ChatThreadMessage::fromJSON(json(kMessage));
    EXPECT_EQ(message.senderType, MessageSender::bot);
    ASSERT_TRUE(message.metadata);
    EXPECT_EQ(JSONValue::fromJSON(message.toJSON()["metadata"]), *message.metadata);
    EXPECT_EQ(keysOf(message.toJSON()),
              (std::vector<std::string>{"id", "threadId", "senderType", "content", "metadata", "createdAt",
                                        "updatedAt"}));
    auto withNull = json(kMessage);
    withNull["metadata"] = nullptr;
    EXPECT_FALSE(ChatThreadMessage::fromJSON(withNull).metadata);
    EXPECT_FALSE(ChatThreadMessage::fromJSON(withNull).toJSON().contains("metadata"));
}

TEST(ServerThreads, ThreadsReadOptionalMembers) {
    for (const char* lastMessage : {"", R"(,"lastMessage":null)"}) {
        const auto item = ThreadListItem::fromJSON(json(thread(lastMessage)));
        EXPECT_FALSE(item.lastMessage);
        EXPECT_FALSE(item.toJSON().contains("lastMessage"));
        ASSERT_EQ(item.participants.size(), 1u);
        EXPECT_FALSE(item.participants[0].userId || item.participants[0].name);
    }
    const auto item = ThreadListItem::fromJSON(json(thread(R"(,"lastMessage":)" + kMessage)));
    EXPECT_EQ(keysOf(item.toJSON()), (std::vector<std::string>{"id", "type", "participants", "lastMessage",
                                                               "unreadCount", "createdAt", "updatedAt"}));
    const auto sent = SendThreadMessagePayload::fromJSON(json(R"({"threadId":"t","message":)" + kMessage + "}"));
    EXPECT_FALSE(sent.assistantMessage);
}

TEST(ServerThreads, StrictFailuresFailTheWholePayload) {
    std::string badMessage = kMessage;
    badMessage.replace(badMessage.find("BOT"), 3, "bot");
    const std::string failingThreads[] = {
        [] { std::string t = thread(""); t.replace(t.find("SOLO"), 4, "GROUP"); return t; }(),
        [] { std::string t = thread(""); t.replace(t.find("SOLO"), 4, "solo"); return t; }(),
        [] { std::string t = thread(""); t.replace(t.find(R"("participants":[{}],)"), 20, ""); return t; }(),
        [] { std::string t = thread(""); t.replace(t.find("2"), 1, "\"2\""); return t; }(),
        thread(R"(,"lastMessage":)" + badMessage),
    };
    for (const auto& text : failingThreads) {
        EXPECT_THROW(ThreadListPayload::fromJSON(json(R"({"threads":[)" + thread("") + "," + text + "]}")),
                     DecodingError)
            << text;
    }
    std::string system = kMessage;
    system.replace(system.find("BOT"), 3, "SYSTEM");
    EXPECT_THROW(ThreadMessagesPayload::fromJSON(
                     json(R"({"threadId":"t","participants":[],"hasMore":false,"messages":[)" + system + "]}")),
                 DecodingError);
    EXPECT_THROW(ThreadMessagesPayload::fromJSON(json(R"({"threadId":"t","participants":[],"messages":[]})")),
                 DecodingError);
    const auto page =
        ThreadMessagesPayload::fromJSON(json(R"({"threadId":"t","participants":[],"hasMore":true,"messages":[]})"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(fromRawValue<ThreadType>("SOLO"), ThreadType::solo);
    EXPECT_FALSE(fromRawValue<ThreadType>("solo"));
}

}  // namespace
}  // namespace velmora::records
