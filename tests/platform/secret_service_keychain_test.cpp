// Runs inside scripts/with_keyring.sh: a private D-Bus session with an unlocked keyring.
#include "platform/secret_service_keychain.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"

namespace velmora::platform {
namespace {

TEST(SecretServiceKeychain, StoresReadsAndDeletesBinaryItems) {
    SecretServiceKeychain keychain;
    const std::string service = "app.velmora.VelmoraLocal.private-storage.v1";
    const std::string key = crypto::randomBytes(32) + std::string("\0", 1);
    EXPECT_FALSE(keychain.find(service, "owner-a"));
    keychain.add(service, "owner-a", key);
    EXPECT_EQ(keychain.find(service, "owner-a"), key);
    EXPECT_FALSE(keychain.find(service, "owner-b"));
    EXPECT_FALSE(keychain.find("another.service", "owner-a"));

    try {
        keychain.add(service, "owner-a", "replacement");
        FAIL() << "an existing item must not be replaced by add";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), keychain_status::kDuplicateItem);
    }
    EXPECT_EQ(keychain.find(service, "owner-a"), key);

    keychain.update(service, "owner-a", "updated");
    EXPECT_EQ(keychain.find(service, "owner-a"), "updated");
    EXPECT_TRUE(keychain.remove(service, "owner-a"));
    EXPECT_FALSE(keychain.find(service, "owner-a"));
    EXPECT_FALSE(keychain.remove(service, "owner-a"));
}

}  // namespace
}  // namespace velmora::platform
