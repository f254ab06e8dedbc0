#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/chat_message.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;

const char* kPack = R"({"id":"p","sourceTitle":"Private","intentTitle":"Chat","depthTitle":"Short",
  "summary":"s","privacyNote":"stayed here","signalCount":2,"vaultDocumentCount":5,
  "items":[{"id":"i1","kind":"vaultDocument","title":"Doc","preview":"pre","destination":"settings"}]})";

TEST(ChatBubble, MinimalBubbleReadsWithEveryOptionalAbsentAndWritesThreeKeys) {
    const auto bubble = ChatBubble::fromJSON(json(R"({"id":"A","role":"user","text":"hi","extra":1})"));
    EXPECT_EQ(bubble.id, "A");
    EXPECT_EQ(bubble.role, BubbleRole::user);
    EXPECT_FALSE(bubble.timestamp || bubble.linkedSources || bubble.reasoningSummary || bubble.reasoningHighlights ||
                 bubble.modelThinking || bubble.localImages || bubble.contextPack);
    EXPECT_EQ(bubble.toJSON().dump(), R"({"id":"A","role":"user","text":"hi"})");
}

TEST(ChatBubble, FullBubbleWritesKeysInFieldOrderAndRoundTrips) {
    const std::string image = R"({"id":"img","prompt":"a cat","fileURL":"file:///home/u/a.png",
        "createdAt":"2024-05-01T10:20:30Z","modelID":"m","modelDisplayName":"M","laneTitle":"Private","seed":7})";
    const std::string text = std::string(R"({"contextPack":)") + kPack + R"(,"localImages":[)" + image +
                             R"(],"modelThinking":"hmm","reasoningHighlights":["a","b"],"reasoningSummary":"why",
        "linkedSources":[{"id":"l","title":"T","preview":"P","destination":"models"}],
        "timestamp":"10:20","text":"answer","role":"assistant","id":"B"})";
    const auto bubble = ChatBubble::fromJSON(json(text));
    const Json written = bubble.toJSON();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id", "role", "text", "timestamp", "linkedSources",
                                                         "reasoningSummary", "reasoningHighlights", "modelThinking",
                                                         "localImages", "contextPack"}));
    EXPECT_EQ(keysOf(written["localImages"][0]),
              (std::vector<std::string>{"id", "prompt", "fileURL", "createdAt", "modelID", "modelDisplayName",
                                        "laneTitle", "seed"}));
    EXPECT_EQ(written["localImages"][0]["createdAt"], "2024-05-01T10:20:30Z");
    EXPECT_EQ(written["contextPack"]["items"][0]["destination"], "none");
    EXPECT_EQ(ChatBubble::fromJSON(written), bubble);
    EXPECT_EQ(ChatBubble::fromJSON(json(written.dump())), bubble);
}

TEST(ChatBubble, NullOptionalIsAbsentButEmptyListIsKept) {
    const auto bubble =
        ChatBubble::fromJSON(json(R"({"id":"A","role":"user","text":"","timestamp":null,"linkedSources":[]})"));
    EXPECT_FALSE(bubble.timestamp);
    ASSERT_TRUE(bubble.linkedSources);
    EXPECT_TRUE(bubble.linkedSources->empty());
    EXPECT_EQ(bubble.toJSON().dump(), R"({"id":"A","role":"user","text":"","linkedSources":[]})");

    ChatBubble absent = bubble;
    ChatBubble empty = bubble;
    empty.reasoningHighlights = std::vector<std::string>{};
    EXPECT_NE(absent, empty);
}

TEST(ChatBubble, RoleIsReadLeniently) {
    const struct {
        Json role;
        BubbleRole expected;
    } cases[] = {{" \n bot \t", BubbleRole::assistant}, {"Assistant", BubbleRole::assistant},
                 {"USER", BubbleRole::user},           {"user", BubbleRole::user},
                 {"model", BubbleRole::system},        {"tool", BubbleRole::system},
                 {"", BubbleRole::system},             {"system", BubbleRole::system}};
    for (const auto& c : cases) {
        Json bubble = {{"id", "x"}, {"role", c.role}, {"text", "t"}};
        EXPECT_EQ(ChatBubble::fromJSON(bubble).role, c.expected) << c.role;
    }
}

TEST(ChatBubble, StrictPartsFailTheWholeBubble) {
    const char* failing[] = {
        R"({"id":"A","role":3,"text":"t"})",
        R"({"id":"A","role":"user"})",
        R"({"id":"A","role":"user","text":null})",
        R"({"id":"A","role":null,"text":"t"})",
        R"({"id":7,"role":"user","text":"t"})",
        R"({"id":"A","role":"user","text":"t","timestamp":5})",
        R"({"id":"A","role":"user","text":"t","linkedSources":[{"id":"l","title":"T","destination":"none"}]})",
        R"({"id":"A","role":"user","text":"t","reasoningHighlights":["a",1]})",
        R"({"id":"A","role":"user","text":"t","linkedSources":{}})",
        R"({"id":"A","role":"user","text":"t","contextPack":{"id":"p"}})",
        R"({"id":"A","role":"user","text":"t","localImages":[{"id":"i"}]})",
        R"(["id","role","text"])",
    };
    for (const char* text : failing) EXPECT_THROW(ChatBubble::fromJSON(json(text)), DecodingError) << text;
}

TEST(ChatBubble, DestinationIsExactWithFallbackToNone) {
    const struct {
        const char* destination;
        MessageSourceDestination expected;
    } cases[] = {{"profile", MessageSourceDestination::profile}, {"models", MessageSourceDestination::models},
                 {"Profile", MessageSourceDestination::none},    {" models", MessageSourceDestination::none},
                 {"none", MessageSourceDestination::none},       {"", MessageSourceDestination::none}};
    for (const auto& c : cases) {
        Json link = {{"id", "l"}, {"title", "T"}, {"preview", "P"}, {"destination", c.destination}};
        const auto read = MessageSourceLink::fromJSON(link);
        EXPECT_EQ(read.destination, c.expected) << c.destination;
        EXPECT_EQ(read.toJSON()["destination"], rawValue(c.expected));
    }
    EXPECT_THROW(MessageSourceLink::fromJSON(json(R"({"id":"l","title":"T","preview":"P","destination":1})")),
                 DecodingError);
}

TEST(ConversationSource, LaneIsReadLenientlyAndWrittenByStorageName) {
    const struct {
        const char* text;
        ConversationSource expected;
    } cases[] = {
        {"private tolva", ConversationSource::privateTolva}, {"Private-Tolva", ConversationSource::privateTolva},
        {"  private_local \n", ConversationSource::privateTolva}, {"local only", ConversationSource::privateTolva},
        {"LOCAL-PRIVATE", ConversationSource::privateTolva}, {"private", ConversationSource::privateTolva},
        {"chat gpt", ConversationSource::chatGPT},           {"Chat-GPT", ConversationSource::chatGPT},
        {"chatgpt", ConversationSource::chatGPT},            {"local\tonly", ConversationSource::velmora},
        {"velmora", ConversationSource::velmora},            {"server", ConversationSource::velmora},
        {"", ConversationSource::velmora},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readConversationSource(Json(c.text), ""), c.expected) << c.text;
        EXPECT_EQ(writeEnum(readConversationSource(Json(c.text), "")), rawValue(c.expected));
    }
    EXPECT_THROW(readConversationSource(Json(1), ""), DecodingError);
    EXPECT_THROW(readConversationSource(Json(nullptr), ""), DecodingError);
}

TEST(ConversationSource, RawValueConstructionIsExact) {
    EXPECT_EQ(fromRawValue<ConversationSource>("CHATGPT"), ConversationSource::chatGPT);
    EXPECT_EQ(fromRawValue<ConversationSource>("PRIVATE_TOLVA"), ConversationSource::privateTolva);
    EXPECT_FALSE(fromRawValue<ConversationSource>("CHAT_GPT"));
    EXPECT_FALSE(fromRawValue<ConversationSource>("chatgpt"));
    EXPECT_FALSE(fromRawValue<ConversationSource>("private"));
    EXPECT_EQ(fromRawValue<BubbleRole>("assistant"), BubbleRole::assistant);
    EXPECT_FALSE(fromRawValue<BubbleRole>("ASSISTANT"));
    EXPECT_FALSE(fromRawValue<BubbleRole>(" assistant"));
    EXPECT_FALSE(requiresLocalModel(ConversationSource::velmora));
    EXPECT_TRUE(requiresLocalModel(ConversationSource::chatGPT));
    EXPECT_TRUE(requiresLocalModel(ConversationSource::privateTolva));
    EXPECT_EQ(allCases<ConversationSource>().front(), ConversationSource::velmora);
}

TEST(LocalContextPack, EmptyItemsAndMismatchedCountsRoundTrip) {
    const auto pack = LocalContextPack::fromJSON(json(R"({"id":"p","sourceTitle":"a","intentTitle":"b",
        "depthTitle":"c","summary":"d","privacyNote":"e","signalCount":0,"vaultDocumentCount":9,"items":[]})"));
    EXPECT_TRUE(pack.items.empty());
    EXPECT_EQ(pack.vaultDocumentCount, 9);
    EXPECT_EQ(keysOf(pack.toJSON()), (std::vector<std::string>{"id", "sourceTitle", "intentTitle", "depthTitle",
                                                               "summary", "privacyNote", "signalCount",
                                                               "vaultDocumentCount", "items"}));
    EXPECT_EQ(LocalContextPack::fromJSON(pack.toJSON()), pack);
}

TEST(LocalContextPack, MissingOrBadMembersFailThePackAndItsBubble) {
    const std::string base = kPack;
    const struct {
        std::string from, to;
    } edits[] = {{R"("privacyNote":"stayed here",)", ""},
                 {R"("signalCount":2)", R"("signalCount":null)"},
                 {R"("signalCount":2)", R"("signalCount":"2")"},
                 {R"("kind":"vaultDocument")", R"("kind":"LocalModel")"},
                 {R"("kind":"vaultDocument")", R"("kind":"vault")"},
                 {R"("items":[)", R"("items":null,"x":[)"}};
    for (const auto& edit : edits) {
        std::string text = base;
        text.replace(text.find(edit.from), edit.from.size(), edit.to);
        EXPECT_THROW(LocalContextPack::fromJSON(json(text)), DecodingError) << text;
        EXPECT_THROW(ChatBubble::fromJSON(json(R"({"id":"A","role":"assistant","text":"t","contextPack":)" + text + "}")),
                     DecodingError);
    }
    for (const auto kind : allCases<LocalContextPackItemKind>()) {
        Json item = {{"id", "i"}, {"kind", rawValue(kind)}, {"title", "t"}, {"preview", "p"}, {"destination", "profile"}};
        EXPECT_EQ(LocalContextPackItem::fromJSON(item).kind, kind);
    }
}

TEST(LocalGeneratedImage, OptionalsAndStrictMembers) {
    const std::string base = R"({"id":"i","prompt":"p","negativePrompt":null,"fileURL":"file:///a%20b.png",
        "createdAt":"2024-01-02T03:04:05Z","modelID":"m","modelDisplayName":"M","laneTitle":"L",
        "localSessionID":"s","seed":4294967295,"duration":1.5})";
    const auto image = LocalGeneratedImage::fromJSON(json(base));
    EXPECT_FALSE(image.negativePrompt);
    EXPECT_EQ(image.seed, 4294967295u);
    EXPECT_EQ(image.filePath(), std::filesystem::path("/a b.png"));
    EXPECT_FALSE(image.toJSON().contains("negativePrompt"));
    EXPECT_EQ(LocalGeneratedImage::fromJSON(image.toJSON()), image);
    EXPECT_EQ(LocalGeneratedImage::fileURLText("/home/u/a b#.png"), "file:///home/u/a%20b%23.png");

    const struct {
        std::string from, to;
    } edits[] = {{"4294967295", "4294967296"},
                 {"4294967295", "-1"},
                 {R"("2024-01-02T03:04:05Z")", R"("yesterday")"},
                 {R"("2024-01-02T03:04:05Z")", "725943845"},
                 {R"("modelID":"m",)", ""},
                 {R"("duration":1.5)", R"("duration":"1.5")"}};
    for (const auto& edit : edits) {
        std::string text = base;
        text.replace(text.find(edit.from), edit.from.size(), edit.to);
        EXPECT_THROW(LocalGeneratedImage::fromJSON(json(text)), DecodingError) << text;
    }
}

}  // namespace
}  // namespace velmora::records
