// Runs inside scripts/with_keyring.sh: a private D-Bus session with an unlocked keyring.
#include <gtest/gtest.h>

#include "platform/secret_service_keychain.h"
#include "storage/keychain_token_store.h"

namespace velmora::storage {
namespace {

TEST(TokenStoreOverSecretService, TokensAreStoredMigratedAndDeleted) {
    auto keychain = std::make_shared<platform::SecretServiceKeychain>();
    const records::StoredTokenPair old{"old-access", "old-refresh", 60, records::dateFromReferenceSeconds(5)};
    keychain->add(KeychainTokenStore::legacyServices()[1], KeychainTokenStore::kAccount, old.toJSON().dump());

    KeychainTokenStore store(keychain);
    const auto migrated = store.loadTokens();
    ASSERT_TRUE(migrated);
    EXPECT_EQ(migrated->accessToken, "old-access");
    EXPECT_FALSE(keychain->find(KeychainTokenStore::legacyServices()[1], KeychainTokenStore::kAccount));

    store.saveTokens({"new-access", "new-refresh", 900, records::dateFromReferenceSeconds(1e9)});
    const auto reread = KeychainTokenStore(std::make_shared<platform::SecretServiceKeychain>()).loadTokens();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->accessToken, "new-access");
    EXPECT_EQ(reread->expiresIn, 900);

    store.clearTokens();
    EXPECT_FALSE(store.loadTokens());
    EXPECT_FALSE(keychain->find(KeychainTokenStore::service(), KeychainTokenStore::kAccount));
}

}  // namespace
}  // namespace velmora::storage
