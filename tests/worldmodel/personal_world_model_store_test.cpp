#include <functional>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "storage/protected_local_data_store.h"
#include "test_support/temp_folder.h"
#include "world_model_samples.h"
#include "worldmodel/personal_world_model_store.h"
#include "worldmodel/world_model_decoding_error.h"

namespace velmora::worldmodel {
namespace {

namespace fs = std::filesystem;
using storage::ProtectedLocalDataStore;
using storage::ProtectedLocalDataStoreError;

constexpr const char* kOwner = "Owner+1@Example.com";

struct PersonalWorldModelStoreTest : ::testing::Test {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<storage::KeychainProtectedLocalKeyProvider> provider =
        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain);
    PersonalWorldModelStore store{dir.path(), provider};
    ProtectedLocalDataStore protectedStore{provider};
};

TEST_F(PersonalWorldModelStoreTest, SavesAndLoadsTheWholeModelEncrypted) {
    EXPECT_EQ(store.load(kOwner), std::nullopt);
    EXPECT_FALSE(fs::exists(store.directory()));  // a load of nothing creates nothing

    const PersonalWorldModel model = test::fullModel(kOwner);
    store.save(model);
    EXPECT_EQ(store.load(kOwner), model);
    EXPECT_EQ(store.load("someone-else"), std::nullopt);

    const std::string onDisk = platform::readFile(store.encryptedURL(kOwner));
    EXPECT_EQ(onDisk.find("climbing"), std::string::npos);
    const std::string plain = protectedStore.decryptFile(store.encryptedURL(kOwner), kOwner, "personal-world-model");
    EXPECT_EQ(plain.rfind(R"({"beliefs":[{"claim":"Enjoys climbing","confidence":0.7,"contextTags":["hobby"])", 0), 0u)
        << plain.substr(0, 120);
    EXPECT_NE(plain.find(R"("updatedAt":"2025-03-15T08:00:00Z")"), std::string::npos);
}

TEST_F(PersonalWorldModelStoreTest, TextThatIsNotUtf8IsSavedRepaired) {
    PersonalWorldModel model = test::fullModel(kOwner);
    model.beliefs[0].claim = "caf\xC3 au lait";
    store.save(model);
    model.beliefs[0].claim = "caf\xEF\xBF\xBD au lait";
    EXPECT_EQ(store.load(kOwner), model);
}

TEST_F(PersonalWorldModelStoreTest, FileNamesFollowTheOtherStores) {
    EXPECT_EQ(store.directory(), dir / "WorldModel");
    EXPECT_EQ(store.encryptedURL(kOwner),
              dir / "WorldModel" / ("world-" + ProtectedLocalDataStore::ownerComponent(kOwner) + ".tolvaprotected"));
    EXPECT_EQ(store.legacyURL(kOwner), dir / "WorldModel" / "world-owner-1-example-com.json");

    velmora::test::ScopedEnvironment data("XDG_DATA_HOME", (dir / "xdg").c_str());
    const PersonalWorldModelStore defaults(std::nullopt, provider);
    EXPECT_EQ(defaults.directory(), dir / "xdg" / "TolvaGemmaLocal" / "WorldModel");
}

TEST(PersonalWorldModelStoreKeys, SafeOwnerKeyKeepsLettersAndNumbers) {
    struct Case {
        const char* key;
        const char* safe;
    };
    const Case cases[] = {
        {"+1 (555) 010", "-1--555--010"},
        {"Émile.Zoë@X", "émile-zoë-x"},
        {"E\xCC\x81mile", "e\xCC\x81mile"},  // a combining accent belongs to its letter
        {"用户_٣²", "用户-٣²"},
        {"  ", "--"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonalWorldModelStore::safeOwnerKey(c.key), c.safe) << c.key;
}

TEST_F(PersonalWorldModelStoreTest, DamagedFileFailsAndIsLeftAsItWas) {
    using Damage = std::function<void(const fs::path&)>;
    struct Case {
        const char* name;
        Damage damage;
        std::function<void()> expectThrow;
    };
    const auto seal = [&](const std::string& plaintext) {
        return [&, plaintext](const fs::path& url) { protectedStore.write(plaintext, kOwner, "personal-world-model", url); };
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& url) { platform::writeFileAtomically(url, "not an envelope"); },
         [&] { EXPECT_THROW(store.load(kOwner), ProtectedLocalDataStoreError); }},
        {"other owner's file", [&](const fs::path& url) { fs::copy_file(store.encryptedURL("b"), url, fs::copy_options::overwrite_existing); },
         [&] { EXPECT_THROW(store.load(kOwner), ProtectedLocalDataStoreError); }},
        {"not JSON", seal("{\"schemaVersion\":1,"),
         [&] { EXPECT_THROW(store.load(kOwner), WorldModelDecodingError); }},
        {"missing key", seal(R"({"schemaVersion":1,"ownerKey":"Owner+1@Example.com"})"),
         [&] { EXPECT_THROW(store.load(kOwner), WorldModelDecodingError); }},
        {"another owner inside", seal(PersonalWorldModelStore::encode(test::fullModel("b"))),
         [&] { EXPECT_THROW(store.load(kOwner), PersonalWorldModelStoreError); }},
    };
    store.save(test::fullModel("b"));
    for (const auto& c : cases) {
        store.save(test::fullModel(kOwner));
        c.damage(store.encryptedURL(kOwner));
        const std::string before = platform::readFile(store.encryptedURL(kOwner));
        c.expectThrow();
        EXPECT_EQ(platform::readFile(store.encryptedURL(kOwner)), before) << c.name;
    }
}

TEST_F(PersonalWorldModelStoreTest, MigratesAReadableLegacyFileAndKeepsAMalformedOne) {
    const PersonalWorldModel model = test::fullModel(kOwner);
    platform::createPrivateDirectories(store.directory());
    platform::writeFileAtomically(store.legacyURL(kOwner), nlohmann::ordered_json(model).dump(2));
    EXPECT_EQ(store.load(kOwner), model);
    EXPECT_FALSE(fs::exists(store.legacyURL(kOwner)));
    EXPECT_TRUE(fs::exists(store.encryptedURL(kOwner)));
    EXPECT_EQ(store.load(kOwner), model);

    const std::string malformed[] = {
        R"({"schemaVersion":1,"ownerKey":"Owner+1@Example.com","evidence":[{"id":1}]})",
        PersonalWorldModelStore::encode(test::fullModel("owner+1@example.com")),  // same safe key, other owner
    };
    for (const auto& legacy : malformed) {
        const std::string owner = "OWNER+1@example.com";
        fs::remove(store.encryptedURL(owner));
        platform::writeFileAtomically(store.legacyURL(owner), legacy);
        EXPECT_ANY_THROW(store.load(owner));
        EXPECT_EQ(platform::readFile(store.legacyURL(owner)), legacy);
        EXPECT_FALSE(fs::exists(store.encryptedURL(owner)));
    }
}

}  // namespace
}  // namespace velmora::worldmodel
