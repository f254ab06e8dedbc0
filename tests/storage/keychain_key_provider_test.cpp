#include "storage/protected_local_key_provider.h"

#include <gtest/gtest.h>

#include "storage/protected_local_data_store.h"
#include "store_fixture.h"

namespace velmora::storage {
namespace {
namespace status = platform::keychain_status;
using Kind = ProtectedLocalDataStoreError::Kind;
using test::StoreFixture;

TEST(KeychainProtectedLocalKeyProvider, CreatesOneKeyPerOwnerOnFirstUse) {
    StoreFixture f;
    const std::string a = f.provider->keyData("owner-a");
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(f.provider->keyData("owner-a"), a);
    EXPECT_NE(f.provider->keyData("owner-b"), a);
    EXPECT_EQ(f.keychain->find("app.velmora.VelmoraLocal.private-storage.v1",
                               ProtectedLocalDataStore::ownerComponent("owner-a")),
              a);
}

TEST(KeychainProtectedLocalKeyProvider, AKeyOfTheWrongLengthIsReportedAndLeftAlone) {
    StoreFixture f;
    const auto account = ProtectedLocalDataStore::ownerComponent("owner");
    f.keychain->add(KeychainProtectedLocalKeyProvider::serviceName(), account, std::string(16, 'k'));
    EXPECT_THROW(f.provider->keyData("owner"), ProtectedLocalDataStoreError);
    try {
        f.store.write("x", "owner", "p", f.encrypted);
        FAIL();
    } catch (const ProtectedLocalDataStoreError& e) {
        EXPECT_EQ(e.kind(), Kind::invalidKey);
    }
    EXPECT_EQ(f.keychain->find(KeychainProtectedLocalKeyProvider::serviceName(), account), std::string(16, 'k'));
    EXPECT_EQ(f.keychain->addCalls(), 1u) << "no new key may be made";
    EXPECT_FALSE(std::filesystem::exists(f.encrypted));
}

TEST(KeychainProtectedLocalKeyProvider, ARacingCreatorsKeyWins) {
    StoreFixture f;
    const auto account = ProtectedLocalDataStore::ownerComponent("owner");
    const std::string theirs(32, 'T');
    f.keychain->beforeNextAdd([&](platform::InMemoryKeychain& k) {
        k.add(KeychainProtectedLocalKeyProvider::serviceName(), account, theirs);
    });
    EXPECT_EQ(f.provider->keyData("owner"), theirs);
    EXPECT_EQ(f.provider->keyData("owner"), theirs);
}

TEST(KeychainProtectedLocalKeyProvider, KeychainStatusesBecomeKeychainFailures) {
    for (std::int32_t failure : {status::kNotAvailable, status::kInteractionNotAllowed, status::kInternalError}) {
        StoreFixture f;
        f.keychain->setFailure(failure);
        try {
            f.provider->keyData("owner");
            FAIL();
        } catch (const ProtectedLocalDataStoreError& e) {
            EXPECT_EQ(e, ProtectedLocalDataStoreError::keychainFailure(failure));
        }
    }
}

}  // namespace
}  // namespace velmora::storage
