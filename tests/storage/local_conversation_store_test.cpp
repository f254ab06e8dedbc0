#include "storage/local_conversation_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "test_support/temp_folder.h"

namespace velmora::storage {
namespace {

namespace fs = std::filesystem;
using records::ChatBubble;
using records::ConversationSource;
using records::Date;

Date at(const char* iso) { return *records::parseISO8601(iso); }

ChatBubble bubble(const std::string& id) {
    ChatBubble message;
    message.id = id;
    message.text = "text " + id;
    return message;
}

LocalConversationSession session(const std::string& id, ConversationSource source, const char* updatedAt,
                                 std::vector<ChatBubble> messages = {}) {
    LocalConversationSession s;
    s.id = id;
    s.title = "Title " + id;
    s.source = source;
    s.modelID = "model";
    s.modelDisplayName = "Model";
    s.createdAt = at("2024-01-01T00:00:00Z");
    s.updatedAt = at(updatedAt);
    s.messages = std::move(messages);
    return s;
}

std::vector<std::string> ids(const std::vector<LocalConversationSession>& sessions) {
    std::vector<std::string> out;
    for (const auto& s : sessions) out.push_back(s.id);
    return out;
}

struct ConversationStoreTest : ::testing::Test {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<KeychainProtectedLocalKeyProvider> provider =
        std::make_shared<KeychainProtectedLocalKeyProvider>(keychain);
    LocalConversationStore store{provider, dir.path()};
    ProtectedLocalDataStore protectedStore{provider};
    const ConversationSource privateLane = ConversationSource::privateTolva;

    std::string decrypted(const fs::path& file, const std::string& owner, std::string_view purpose) {
        return protectedStore.decryptFile(file, owner, purpose);
    }
};

TEST_F(ConversationStoreTest, SessionsAndSelectionsAreKeptPerOwnerAndLane) {
    auto full = session("s1", privateLane, "2024-02-01T10:00:00Z", {bubble("m1"), bubble("m2")});
    full.resident = records::AssistantResident::tolva;
    full.mode = records::AssistantMode::lore;
    full.memoryPolicy = records::AssistantMemoryPolicy::deep;
    full.localRecap = "so far";
    full.localRecapAnchorMessageID = "m1";
    store.save(full, "alice");
    store.save(session("s2", privateLane, "2024-02-02T10:00:00Z"), "bob");
    store.saveActiveSelection({"s1"}, "alice", privateLane);
    store.saveActiveSelection({}, "alice", ConversationSource::chatGPT);

    const LocalConversationStore reopened(std::make_shared<KeychainProtectedLocalKeyProvider>(keychain), dir.path());
    EXPECT_EQ(reopened.loadSessions("alice"), std::vector{full});
    EXPECT_EQ(ids(reopened.loadSessions("bob")), std::vector<std::string>{"s2"});
    EXPECT_TRUE(reopened.loadSessions("carol").empty());
    EXPECT_EQ(reopened.loadActiveSelection("alice", privateLane), LocalConversationActiveSelection{"s1"});
    EXPECT_EQ(reopened.loadActiveSelection("alice", ConversationSource::chatGPT), LocalConversationActiveSelection{});
    EXPECT_FALSE(reopened.loadActiveSelection("alice", ConversationSource::velmora));
    EXPECT_FALSE(reopened.loadActiveSelection("bob", privateLane));

    const auto folder = dir / "TolvaGemmaLocal/LocalSessions";
    const auto component = ProtectedLocalDataStore::ownerComponent("alice");
    EXPECT_EQ(store.encryptedSessionsURL("alice"), folder / ("sessions-" + component + ".tolvaprotected"));
    EXPECT_EQ(store.encryptedActiveSelectionURL("alice", privateLane),
              folder / ("active-" + component + "-private_tolva.tolvaprotected"));
    // Written with sorted keys, whole-second UTC dates and the lane's storage name.
    const std::string text = decrypted(store.encryptedSessionsURL("alice"), "alice", "local-conversations");
    EXPECT_NE(text.find(R"("createdAt": "2024-01-01T00:00:00Z")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("source": "PRIVATE_TOLVA")"), std::string::npos);
    EXPECT_LT(text.find(R"("createdAt")"), text.find(R"("id")"));
    EXPECT_EQ(decrypted(store.encryptedActiveSelectionURL("alice", privateLane), "alice",
                        "local-conversation-active-PRIVATE_TOLVA"),
              "{\n  \"sessionID\": \"s1\"\n}");
}

TEST_F(ConversationStoreTest, SaveReplacesByIdAndKeepsNewestFirstStably) {
    store.save(session("a", privateLane, "2024-01-02T00:00:00Z"), "o");
    store.save(session("b", privateLane, "2024-01-03T00:00:00Z"), "o");
    store.save(session("c", privateLane, "2024-01-02T00:00:00Z"), "o");
    EXPECT_EQ(ids(store.loadSessions("o")), (std::vector<std::string>{"b", "a", "c"}));
    store.save(session("b", privateLane, "2024-01-01T00:00:00Z"), "o");
    EXPECT_EQ(ids(store.loadSessions("o")), (std::vector<std::string>{"a", "c", "b"}));
    store.deleteSession("nothing", "o");
    EXPECT_EQ(ids(store.loadSessions("o")), (std::vector<std::string>{"a", "c", "b"}));
    store.deleteSession("c", "o");
    EXPECT_EQ(ids(store.loadSessions("o")), (std::vector<std::string>{"a", "b"}));

    // Many at once leave what the same saves one by one leave.
    store.saveAll({session("a", privateLane, "2024-01-02T00:00:00Z"), session("b", privateLane, "2024-01-03T00:00:00Z"),
                   session("c", privateLane, "2024-01-02T00:00:00Z"), session("b", privateLane, "2024-01-01T00:00:00Z")},
                  "p");
    EXPECT_EQ(ids(store.loadSessions("p")), (std::vector<std::string>{"a", "c", "b"}));
    store.saveAll({session("d", privateLane, "2024-01-04T00:00:00Z"), session("a", privateLane, "2024-01-05T00:00:00Z")},
                  "p");
    EXPECT_EQ(ids(store.loadSessions("p")), (std::vector<std::string>{"a", "d", "c", "b"}));
    store.saveAll({}, "p");
    LocalConversationStore reopened{provider, dir.path()};
    EXPECT_EQ(reopened.loadSessions("p"), store.loadSessions("p"));
}

TEST_F(ConversationStoreTest, TextThatIsNotUTF8IsSavedWithTheBadBytesReplaced) {
    // A model can stream a broken multi-byte sequence; the turn must still be saved.
    auto broken = bubble("m1");
    broken.text = "caf\xC3 ok \xFF";
    broken.modelThinking = std::string("half \xE2\x80");
    auto s = session("a", privateLane, "2024-01-02T00:00:00Z", {broken});
    s.title = "bad \xC3";
    ASSERT_NO_THROW(store.save(s, "o"));
    const auto loaded = store.loadSessions("o");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].messages[0].text, "caf\xEF\xBF\xBD ok \xEF\xBF\xBD");
    EXPECT_EQ(loaded[0].messages[0].modelThinking, "half \xEF\xBF\xBD");
    EXPECT_EQ(loaded[0].title, "bad \xEF\xBF\xBD");
}

TEST_F(ConversationStoreTest, LegacyPlaintextSessionsAreEncryptedOnce) {
    const auto older = session("old", ConversationSource::chatGPT, "2023-01-01T00:00:00Z");
    const auto newer = session("new", privateLane, "2023-06-01T00:00:00Z");
    const std::string legacyText = "[" + older.toJSON().dump() + "," + newer.toJSON().dump() + "]";
    EXPECT_EQ(store.legacySessionsURL("A.B+C").filename(), "sessions-a-b-c.json");
    platform::createPrivateDirectories(store.localSessionsDirectory());
    platform::writeFileAtomically(store.legacySessionsURL("A.B+C"), legacyText);

    EXPECT_EQ(ids(store.loadSessions("A.B+C")), (std::vector<std::string>{"new", "old"}));
    EXPECT_FALSE(fs::exists(store.legacySessionsURL("A.B+C")));
    EXPECT_TRUE(fs::exists(store.encryptedSessionsURL("A.B+C")));
    EXPECT_EQ(ids(store.loadSessions("A.B+C")), (std::vector<std::string>{"new", "old"}));

    // A legacy file that does not decode is kept exactly as it was.
    const std::string damaged = R"([{"id":"x"}])";
    platform::writeFileAtomically(store.legacySessionsURL("dave"), damaged);
    EXPECT_THROW(store.loadSessions("dave"), records::DecodingError);
    EXPECT_EQ(platform::readFile(store.legacySessionsURL("dave")), damaged);
    EXPECT_FALSE(fs::exists(store.encryptedSessionsURL("dave")));
}

TEST_F(ConversationStoreTest, DamagedSessionsFileFailsAndIsNeverOverwritten) {
    // A sealed box with a flipped byte, and a list whose session names an unknown stance.
    const auto corruptions = std::vector<std::function<void(const fs::path&)>>{
        [](const fs::path& file) {
            std::string bytes = platform::readFile(file);
            bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'A' ? 'B' : 'A';
            platform::writeFileAtomically(file, bytes);
        },
        [this](const fs::path& file) {
            auto json = session("bad", privateLane, "2024-01-01T00:00:00Z").toJSON();
            json["mode"] = "angry";
            protectedStore.write("[" + json.dump() + "]", "o", "local-conversations", file);
        },
    };
    for (const auto& corrupt : corruptions) {
        store.deleteAll("o");
        store.save(session("keep", privateLane, "2024-01-01T00:00:00Z"), "o");
        const auto file = store.encryptedSessionsURL("o");
        corrupt(file);
        const std::string before = platform::readFile(file);

        EXPECT_ANY_THROW(store.loadSessions("o"));
        EXPECT_ANY_THROW(store.save(session("new", privateLane, "2024-03-01T00:00:00Z"), "o"));
        EXPECT_ANY_THROW(store.deleteSession("keep", "o"));
        EXPECT_ANY_THROW(store.migrateLegacyConversationLanesToPrivateTolva("o"));
        EXPECT_EQ(platform::readFile(file), before);
    }
    try {
        store.deleteAll("o");
        store.save(session("keep", privateLane, "2024-01-01T00:00:00Z"), "o");
        corruptions[0](store.encryptedSessionsURL("o"));
        store.save(session("new", privateLane, "2024-03-01T00:00:00Z"), "o");
        ADD_FAILURE();
    } catch (const ProtectedLocalDataStoreError& error) {
        EXPECT_EQ(error.kind(), ProtectedLocalDataStoreError::Kind::authenticationFailed);
        EXPECT_STREQ(error.what(), "Tolva could not authenticate this private local data. It may be damaged or "
                                   "belong to a different device.");
    }
}

TEST_F(ConversationStoreTest, AStaleCopyThatCannotBeRemovedDoesNotFailASave) {
    store.save(session("a", privateLane, "2024-01-01T00:00:00Z"), "o");
    store.saveActiveSelection({"a"}, "o", privateLane);
    // A folder with content stands where the old plaintext files were: it cannot be removed.
    for (const auto& stale : {store.legacySessionsURL("o"), store.legacyActiveSelectionURL("o", privateLane)}) {
        platform::createPrivateDirectories(stale);
        platform::writeFileAtomically(stale / "inside", "x");
    }
    EXPECT_NO_THROW(store.save(session("b", privateLane, "2024-02-01T00:00:00Z"), "o"));
    EXPECT_NO_THROW(store.saveActiveSelection({"b"}, "o", privateLane));
    EXPECT_EQ(ids(store.loadSessions("o")), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.loadActiveSelection("o", privateLane), LocalConversationActiveSelection{"b"});
}

TEST_F(ConversationStoreTest, LegacyLanesMoveToThePrivateLane) {
    struct Case {
        const char* name;
        std::vector<LocalConversationSession> sessions;
        std::optional<std::string> velmoraSelection, chatGPTSelection, privateSelection;
        bool changed;
        std::optional<std::string> expectedPrivate;
    };
    const std::vector<Case> cases = {
        {"chatGPT selection wins",
         {session("S", ConversationSource::chatGPT, "2024-01-01T00:00:00Z"),
          session("T", ConversationSource::velmora, "2024-05-01T00:00:00Z")},
         std::nullopt, "S", std::nullopt, true, "S"},
        {"latest legacy session without selections",
         {session("P", privateLane, "2024-09-01T00:00:00Z"), session("A", ConversationSource::velmora, "2024-02-01T00:00:00Z"),
          session("B", ConversationSource::chatGPT, "2024-02-01T00:00:00Z")},
         std::nullopt, std::nullopt, std::nullopt, true, "A"},
        {"existing private selection is kept",
         {session("A", ConversationSource::velmora, "2024-02-01T00:00:00Z")}, std::nullopt, std::nullopt, "P", true,
         "P"},
        {"selection of a missing session opens none",
         {session("P", privateLane, "2024-09-01T00:00:00Z")}, "gone", std::nullopt, std::nullopt, true, std::nullopt},
        {"nothing to move", {session("P", privateLane, "2024-09-01T00:00:00Z")}, std::nullopt, std::nullopt, "P", false,
         "P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string owner = c.name;
        for (const auto& s : c.sessions) store.save(s, owner);
        if (c.velmoraSelection) store.saveActiveSelection({c.velmoraSelection}, owner, ConversationSource::velmora);
        if (c.chatGPTSelection) store.saveActiveSelection({c.chatGPTSelection}, owner, ConversationSource::chatGPT);
        if (c.privateSelection) store.saveActiveSelection({c.privateSelection}, owner, privateLane);
        const auto before = store.loadSessions(owner);

        EXPECT_EQ(store.migrateLegacyConversationLanesToPrivateTolva(owner), c.changed);
        const auto after = store.loadSessions(owner);
        ASSERT_EQ(ids(after), ids(before));
        for (std::size_t i = 0; i < after.size(); ++i) {
            auto expected = before[i];
            expected.source = privateLane;
            EXPECT_EQ(after[i], expected);
        }
        EXPECT_EQ(store.loadActiveSelection(owner, privateLane).value_or(LocalConversationActiveSelection{}).sessionID,
                  c.expectedPrivate);
        if (c.changed) {
            EXPECT_EQ(store.loadActiveSelection(owner, ConversationSource::velmora), LocalConversationActiveSelection{});
            EXPECT_EQ(store.loadActiveSelection(owner, ConversationSource::chatGPT), LocalConversationActiveSelection{});
        }
        const std::string written = platform::readFile(store.encryptedSessionsURL(owner));
        EXPECT_FALSE(store.migrateLegacyConversationLanesToPrivateTolva(owner));
        EXPECT_EQ(platform::readFile(store.encryptedSessionsURL(owner)), written);
    }
}

TEST_F(ConversationStoreTest, DeleteAllAndStorageSize) {
    EXPECT_EQ(store.storageSizeBytes("o"), 0u);
    EXPECT_NO_THROW(store.deleteAll("o"));
    store.save(session("a", privateLane, "2024-01-01T00:00:00Z"), "o");
    for (const auto lane : {ConversationSource::velmora, ConversationSource::chatGPT, privateLane}) {
        store.saveActiveSelection({"a"}, "o", lane);
        platform::writeFileAtomically(store.legacyActiveSelectionURL("o", lane), "{}");
    }
    platform::writeFileAtomically(store.legacySessionsURL("o"), "[]");
    EXPECT_GT(store.storageSizeBytes("o"), 0u);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(store.storageSizeBytes("o", stop.get_token()), 0u);

    store.deleteAll("o");
    EXPECT_TRUE(fs::is_empty(store.localSessionsDirectory()));
    EXPECT_EQ(store.storageSizeBytes("o"), 0u);
}

// Saving one session of many encodes that one and decrypts nothing: the others are kept decoded,
// with the text they were read from, for as long as the file is the one they came from. The file
// is what writing the whole list gives, and any other store reads all of it back.
TEST_F(ConversationStoreTest, ASaveEncodesOnlyItsSessionAndTheFileStaysWhole) {
    std::vector<LocalConversationSession> written;
    for (int i = 0; i < 20; ++i) {
        const auto date = "2024-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "T00:00:00Z";
        written.push_back(session("s" + std::to_string(i), privateLane, date.c_str(),
                                  {bubble("m" + std::to_string(i)), bubble("n" + std::to_string(i))}));
        store.save(written.back(), "o");
    }
    LocalConversationStore reopened{provider, dir.path()};
    ASSERT_EQ(reopened.loadSessions("o").size(), 20u);
    EXPECT_EQ(reopened.activity().fileDecodes, 1u);
    EXPECT_EQ(reopened.activity().sessionsEncoded, 0u);

    auto changed = written[3];
    changed.messages.push_back(bubble("added"));
    changed.updatedAt = at("2024-02-01T00:00:00Z");
    reopened.save(changed, "o");
    const auto loaded = reopened.loadSessions("o");
    EXPECT_EQ(reopened.activity().fileDecodes, 1u);
    EXPECT_EQ(reopened.activity().sessionsEncoded, 1u);
    ASSERT_EQ(loaded.size(), 20u);
    EXPECT_EQ(loaded.front(), changed);

    const auto whole = nlohmann::json(records::writeList(loaded, [](const auto& s) { return s.toJSON(); })).dump(2);
    EXPECT_EQ(decrypted(reopened.encryptedSessionsURL("o"), "o", LocalConversationStore::kSessionsPurpose), whole);
    LocalConversationStore third{provider, dir.path()};
    EXPECT_EQ(third.loadSessions("o"), loaded);

    // A file replaced behind its back is read again; so is everything after forgetDecoded.
    store.deleteSession("s0", "o");
    EXPECT_EQ(reopened.loadSessions("o").size(), 19u);
    EXPECT_EQ(reopened.activity().fileDecodes, 2u);
    reopened.forgetDecoded();
    EXPECT_EQ(reopened.loadSessions("o").size(), 19u);
    EXPECT_EQ(reopened.activity().fileDecodes, 3u);
}

// Files from other writers (compact, in any key order) keep every session they hold when one is saved.
TEST_F(ConversationStoreTest, ASaveIntoAnotherWritersFileKeepsTheOtherSessions) {
    const auto a = session("a", privateLane, "2024-01-01T00:00:00Z", {bubble("m1")});
    auto b = session("b", privateLane, "2024-01-02T00:00:00Z", {bubble("m2")});
    auto reordered = nlohmann::ordered_json::object();
    const auto json = a.toJSON();
    for (auto it = json.rbegin(); it != json.rend(); ++it) reordered[it.key()] = it.value();
    platform::createPrivateDirectories(store.localSessionsDirectory());
    protectedStore.write(" [ " + b.toJSON().dump() + " ,\n" + reordered.dump() + "]", "o",
                         LocalConversationStore::kSessionsPurpose, store.encryptedSessionsURL("o"));
    ASSERT_EQ(store.loadSessions("o"), (std::vector<LocalConversationSession>{b, a}));

    b.title = "Renamed";
    store.save(b, "o");
    LocalConversationStore reopened{provider, dir.path()};
    EXPECT_EQ(reopened.loadSessions("o"), (std::vector<LocalConversationSession>{b, a}));
}

TEST(LocalConversationSession, RecapAnchor) {
    auto s = session("s", ConversationSource::privateTolva, "2024-01-01T00:00:00Z",
                     {bubble("m1"), bubble("m2"), bubble("m3")});
    const struct {
        std::optional<std::string> anchor;
        std::vector<std::string> after;
    } cases[] = {{std::nullopt, {"m1", "m2", "m3"}}, {"m1", {"m2", "m3"}}, {"m3", {}}, {"missing", {}}};
    for (const auto& c : cases) {
        s.localRecapAnchorMessageID = c.anchor;
        std::vector<std::string> after;
        for (const auto& m : s.messagesAfterLocalRecapAnchor(s.messages)) after.push_back(m.id);
        EXPECT_EQ(after, c.after);
    }
    EXPECT_TRUE(s.messagesAfterLocalRecapAnchor({}).empty());

    s.localRecap = "recap";
    const auto cleared = s.clearingLocalRecap(at("2024-06-01T00:00:00Z"));
    EXPECT_FALSE(cleared.localRecap);
    EXPECT_EQ(cleared.localRecapAnchorMessageID, "m3");
    EXPECT_EQ(cleared.updatedAt, at("2024-06-01T00:00:00Z"));
    EXPECT_EQ(cleared.createdAt, s.createdAt);
    auto empty = session("e", ConversationSource::privateTolva, "2024-01-01T00:00:00Z");
    empty.localRecapAnchorMessageID = "x";
    EXPECT_FALSE(empty.clearingLocalRecap(at("2024-06-01T00:00:00Z")).localRecapAnchorMessageID);
}

TEST(LocalConversationSession, StrictSettingsAndLenientLane) {
    auto json = session("s", ConversationSource::privateTolva, "2024-01-01T00:00:00Z").toJSON();
    json["source"] = "local only";
    EXPECT_EQ(LocalConversationSession::fromJSON(json).source, ConversationSource::privateTolva);
    for (const char* key : {"resident", "mode", "memoryPolicy"}) {
        auto bad = json;
        bad[key] = "Tolva";
        EXPECT_THROW(LocalConversationSession::fromJSON(bad), records::DecodingError) << key;
    }
    auto missing = json;
    missing.erase("messages");
    EXPECT_THROW(LocalConversationSession::fromJSON(missing), records::DecodingError);
    EXPECT_EQ(LocalConversationStore::safeOwnerKey("Ünï.Code 7"), "ünï-code-7");
}

}  // namespace
}  // namespace velmora::storage
