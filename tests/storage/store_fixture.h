#pragma once
#include <memory>

#include "platform/in_memory_keychain.h"
#include "storage/protected_local_data_store.h"
#include "test_support/temp_folder.h"

namespace velmora::storage::test {

// A protected store over an in-memory keychain in a private temporary folder.
struct StoreFixture {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<KeychainProtectedLocalKeyProvider> provider =
        std::make_shared<KeychainProtectedLocalKeyProvider>(keychain);
    ProtectedLocalDataStore store{provider};
    std::filesystem::path encrypted = dir / "data/sessions-owner.tolvaprotected";
    std::filesystem::path legacy = dir / "data/sessions-owner.json";
};

}  // namespace velmora::storage::test
