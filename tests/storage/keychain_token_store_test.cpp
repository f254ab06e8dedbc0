#include "storage/keychain_token_store.h"

#include <gtest/gtest.h>

#include "platform/in_memory_keychain.h"
#include "storage/hugging_face_access_token_store.h"

namespace velmora::storage {
namespace {

using platform::InMemoryKeychain;
using records::StoredTokenPair;
namespace status = platform::keychain_status;

StoredTokenPair pair(const std::string& access) {
    return StoredTokenPair{access, "refresh-" + access, 900, records::dateFromReferenceSeconds(1000.5)};
}

std::string itemFor(const std::string& access) { return pair(access).toJSON().dump(); }

struct TokenStoreTest : ::testing::Test {
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    KeychainTokenStore store{keychain};
    const std::string v3 = KeychainTokenStore::service();
    const std::string v2 = KeychainTokenStore::legacyServices()[0];
    const std::string v1 = KeychainTokenStore::legacyServices()[1];
};

TEST_F(TokenStoreTest, SavesLoadsUpdatesAndClears) {
    EXPECT_FALSE(store.loadTokens());
    EXPECT_NO_THROW(store.clearTokens());

    store.saveTokens(pair("a"));
    auto loaded = store.loadTokens();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->accessToken, "a");
    EXPECT_EQ(loaded->refreshToken, "refresh-a");
    EXPECT_DOUBLE_EQ(records::secondsSinceReferenceDate(loaded->expiresAt), 1000.5);
    const auto item = records::parseJSON(*keychain->find(v3, "default"));
    EXPECT_EQ(item["expiresAt"], 1000.5);

    store.saveTokens(pair("b"));  // the existing item is updated, not duplicated
    EXPECT_EQ(store.loadTokens()->accessToken, "b");
    EXPECT_EQ(keychain->itemCount(), 1u);

    store.clearTokens();
    EXPECT_FALSE(store.loadTokens());
    EXPECT_EQ(keychain->itemCount(), 0u);
}

TEST_F(TokenStoreTest, OlderItemsMoveToTheCurrentService) {
    const struct {
        bool hasV2, hasV1;
        const char* expected;
    } cases[] = {{false, true, "one"}, {true, true, "two"}, {true, false, "two"}};
    for (const auto& c : cases) {
        auto keychain = std::make_shared<InMemoryKeychain>();
        if (c.hasV2) keychain->add(v2, "default", itemFor("two"));
        if (c.hasV1) keychain->add(v1, "default", itemFor("one"));
        KeychainTokenStore store(keychain);
        const auto loaded = store.loadTokens();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->accessToken, c.expected);
        EXPECT_TRUE(keychain->find(v3, "default"));
        EXPECT_FALSE(keychain->find(v2, "default"));
        EXPECT_FALSE(keychain->find(v1, "default"));
        EXPECT_EQ(store.loadTokens()->accessToken, c.expected);
    }
}

TEST_F(TokenStoreTest, UnreadableCurrentItemIsReportedAndOlderItemsAreLeftAlone) {
    for (const char* garbage : {"not json", R"({"accessToken":"a"})", R"({"accessToken":"a","refreshToken":"r",
        "expiresIn":"60","expiresAt":0})"}) {
        auto keychain = std::make_shared<InMemoryKeychain>();
        keychain->add(v3, "default", garbage);
        keychain->add(v1, "default", itemFor("old"));
        KeychainTokenStore store(keychain);
        try {
            store.loadTokens();
            ADD_FAILURE() << garbage;
        } catch (const TokenStoreError& error) {
            EXPECT_EQ(error.kind(), TokenStoreError::Kind::invalidPayload);
            EXPECT_STREQ(error.what(),
                         "Tolva found a saved Velmora sign-in it could not read. Use Switch account, then sign in again.");
        }
        EXPECT_TRUE(keychain->find(v1, "default"));
    }
}

TEST_F(TokenStoreTest, KeychainFailuresReadAsSignedOutButFailWrites) {
    store.saveTokens(pair("a"));
    keychain->setFailure(status::kInteractionNotAllowed);
    EXPECT_FALSE(store.loadTokens());
    const std::string expected =
        "Tolva could not read or update your saved Velmora sign-in in your system keyring. Sign in again, or restart "
        "the app and try once more. Keyring status: -25308 (The keyring is locked. Unlock it and try again.).";
    for (const auto& write : std::vector<std::function<void()>>{[&] { store.saveTokens(pair("b")); },
                                                                [&] { store.clearTokens(); }}) {
        try {
            write();
            ADD_FAILURE();
        } catch (const TokenStoreError& error) {
            EXPECT_EQ(error.kind(), TokenStoreError::Kind::unexpectedStatus);
            EXPECT_EQ(error.status(), status::kInteractionNotAllowed);
            EXPECT_EQ(error.what(), expected);
        }
    }
    keychain->setFailure(std::nullopt);
    EXPECT_EQ(store.loadTokens()->accessToken, "a");
    EXPECT_EQ(TokenStoreError::statusDescription(-1), "-1");
}

TEST(HuggingFaceAccessTokenStore, StoresTrimmedTextAndReportsBadItems) {
    auto keychain = std::make_shared<InMemoryKeychain>();
    HuggingFaceAccessTokenStore store(keychain);
    EXPECT_FALSE(store.loadToken());
    store.saveToken("  hf_abc \n");
    EXPECT_EQ(store.loadToken(), "hf_abc");
    EXPECT_EQ(keychain->find(HuggingFaceAccessTokenStore::defaultService(), "access-token"), "hf_abc");
    store.saveToken("   ");
    EXPECT_EQ(store.loadToken(), "");
    store.clearToken();
    EXPECT_FALSE(store.loadToken());
    EXPECT_NO_THROW(store.clearToken());

    keychain->add(HuggingFaceAccessTokenStore::defaultService(), "access-token", "\xff\xfe");
    try {
        store.loadToken();
        ADD_FAILURE();
    } catch (const HuggingFaceAccessTokenStoreError& error) {
        EXPECT_STREQ(error.what(), "Tolva found a saved Hugging Face token it could not read. Clear it and paste a "
                                   "fresh token that starts with hf_.");
    }
    keychain->setFailure(status::kNotAvailable);
    try {
        store.saveToken("hf_x");
        ADD_FAILURE();
    } catch (const HuggingFaceAccessTokenStoreError& error) {
        EXPECT_STREQ(error.what(), "Tolva could not read or update the saved Hugging Face token in your system "
                                   "keyring. Restart the app and try again. Keyring status: -25291.");
    }
}

}  // namespace
}  // namespace velmora::storage
