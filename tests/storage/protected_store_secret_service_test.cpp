// Runs inside scripts/with_keyring.sh: a private D-Bus session with an unlocked keyring.
#include <gtest/gtest.h>

#include "platform/secret_service_keychain.h"
#include "storage/protected_local_data_store.h"
#include "test_support/temp_folder.h"

namespace velmora::storage {
namespace {

TEST(ProtectedStoreOverSecretService, KeysLiveInTheKeyringAndSurviveANewProvider) {
    velmora::test::TempFolder dir;
    auto keychain = std::make_shared<platform::SecretServiceKeychain>();
    const auto file = dir / "TolvaGemmaLocal/vault-x.tolvaprotected";
    {
        ProtectedLocalDataStore store(std::make_shared<KeychainProtectedLocalKeyProvider>(keychain));
        store.write("vault document", "user-42", "data-vault", file);
    }
    const auto stored = keychain->find(KeychainProtectedLocalKeyProvider::serviceName(),
                                       ProtectedLocalDataStore::ownerComponent("user-42"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 32u);

    ProtectedLocalDataStore again(std::make_shared<KeychainProtectedLocalKeyProvider>(
        std::make_shared<platform::SecretServiceKeychain>()));
    EXPECT_EQ(again.read(file, dir / "legacy.json", "user-42", "data-vault"), "vault document");
}

}  // namespace
}  // namespace velmora::storage
