#include "platform/in_memory_keychain.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {
namespace status = keychain_status;

TEST(InMemoryKeychain, BehavesAsTheInterfaceSays) {
    InMemoryKeychain keychain;
    EXPECT_FALSE(keychain.find("svc", "acct"));
    keychain.add("svc", "acct", std::string("\0\1", 2));
    EXPECT_EQ(keychain.find("svc", "acct"), std::string("\0\1", 2));
    EXPECT_FALSE(keychain.find("svc", "other"));
    try {
        keychain.add("svc", "acct", "x");
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), status::kDuplicateItem);
    }
    keychain.update("svc", "acct", "y");
    EXPECT_EQ(keychain.find("svc", "acct"), "y");
    EXPECT_TRUE(keychain.remove("svc", "acct"));
    EXPECT_FALSE(keychain.remove("svc", "acct"));
    EXPECT_THROW(keychain.update("svc", "acct", "z"), KeychainError);
}

TEST(InMemoryKeychain, InjectedFailuresCarryTheirStatus) {
    InMemoryKeychain keychain;
    keychain.setFailure(status::kInteractionNotAllowed);
    try {
        keychain.find("svc", "acct");
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.status(), status::kInteractionNotAllowed);
        EXPECT_STREQ(e.what(), "The keyring is locked. Unlock it and try again.");
    }
    keychain.setFailure(std::nullopt);
    EXPECT_FALSE(keychain.find("svc", "acct"));
}

TEST(KeychainStatus, UnknownStatusesHaveTheGenericMessage) {
    EXPECT_EQ(keychainStatusMessage(12345), "Unknown keyring error");
    EXPECT_NE(keychainStatusMessage(status::kNotAvailable), "Unknown keyring error");
}

}  // namespace
}  // namespace velmora::platform
