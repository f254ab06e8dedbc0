#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "vault/local_data_vault_coding.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;

LocalDataVault sampleVault(const std::string& owner) {
    return LocalDataVault{owner, at(5), {makeSource("local-discord", K::discord, at(4),
                                                    {makeDocument("d1", K::discord, "#general", "hello")})}};
}

TEST(LocalDataVaultStore, FileNamesFollowTheOwner) {
    VaultStoreFixture f;
    EXPECT_EQ(f.store.encryptedVaultURL("Ann@x.com").filename().string(),
              "vault-" + storage::ProtectedLocalDataStore::ownerComponent("Ann@x.com") + ".tolvaprotected");
    EXPECT_EQ(f.store.legacyVaultURL("Ann@x.com").filename().string(), "vault-ann-x-com.json");
    const std::vector<std::pair<const char*, const char*>> safe = {
        {"", ""}, {"USER_42", "user-42"}, {"Zoë Ünal", "zoë-ünal"}, {"+1 (555) 010", "-1--555--010"}, {"٣٤", "٣٤"}};
    for (const auto& [in, out] : safe) EXPECT_EQ(LocalDataVaultStore::safeOwnerKey(in), out) << in;
    EXPECT_EQ(LocalDataVaultStore::defaultDirectory().filename(), "DataVaults");
    EXPECT_EQ(LocalDataVaultStore::defaultDirectory().parent_path().filename(), "TolvaGemmaLocal");
}

TEST(LocalDataVaultStore, SavesEncryptedAndLoadsBack) {
    VaultStoreFixture f;
    EXPECT_FALSE(f.store.load("ann"));
    EXPECT_FALSE(std::filesystem::exists(f.store.directory()));  // nothing created by a read
    auto vault = sampleVault("ann");
    f.store.save(vault);
    EXPECT_EQ(f.store.load("ann"), vault);
    std::string onDisk = platform::readFile(f.store.encryptedVaultURL("ann"));
    EXPECT_EQ(onDisk.find("hello"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(f.store.encryptedVaultURL("ann").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_GT(f.store.allocatedBytes("ann"), 0u);
    EXPECT_FALSE(f.store.load("bob"));
    f.store.deleteVault("ann");
    EXPECT_FALSE(f.store.load("ann"));
    EXPECT_EQ(f.store.allocatedBytes("ann"), 0u);
}

TEST(LocalDataVaultStore, MigratesAGoodLegacyFileAndKeepsABadOne) {
    struct Case {
        const char* name;
        std::string legacy;
        bool migrates;
    };
    const std::vector<Case> table = {
        {"good legacy", encodeVaultText(sampleVault("ann")), true},
        {"malformed legacy", "{\"ownerKey\":\"ann\",", false},
        {"legacy of another owner", encodeVaultText(sampleVault("bob")), false},
        {"unknown kind", "{\"ownerKey\":\"ann\",\"syncedAt\":\"2024-05-01T00:00:00Z\",\"sources\":[{\"kind\":\"x\"}]}",
         false},
    };
    for (const auto& c : table) {
        VaultStoreFixture f;
        platform::createPrivateDirectories(f.store.directory());
        platform::writeFileAtomically(f.store.legacyVaultURL("ann"), c.legacy);
        if (c.migrates) {
            EXPECT_EQ(f.store.load("ann"), sampleVault("ann")) << c.name;
            EXPECT_FALSE(std::filesystem::exists(f.store.legacyVaultURL("ann"))) << c.name;
            EXPECT_TRUE(std::filesystem::exists(f.store.encryptedVaultURL("ann"))) << c.name;
        } else {
            EXPECT_THROW(f.store.load("ann"), LocalDataVaultCodingError) << c.name;
            EXPECT_EQ(platform::readFile(f.store.legacyVaultURL("ann")), c.legacy) << c.name;
            EXPECT_FALSE(std::filesystem::exists(f.store.encryptedVaultURL("ann"))) << c.name;
        }
    }
}

TEST(LocalDataVaultStore, SavingRemovesTheLegacyFile) {
    VaultStoreFixture f;
    platform::createPrivateDirectories(f.store.directory());
    platform::writeFileAtomically(f.store.legacyVaultURL("ann"), "old");
    f.store.save(sampleVault("ann"));
    EXPECT_FALSE(std::filesystem::exists(f.store.legacyVaultURL("ann")));
    EXPECT_EQ(f.store.load("ann"), sampleVault("ann"));
}

TEST(LocalDataVaultStore, AFileOfAnotherOwnerOrPurposeDoesNotOpen) {
    VaultStoreFixture f;
    f.store.save(sampleVault("ann"));
    std::filesystem::copy_file(f.store.encryptedVaultURL("ann"), f.store.encryptedVaultURL("bob"));
    EXPECT_THROW(f.store.load("bob"), storage::ProtectedLocalDataStoreError);
    // Still readable by its owner afterwards.
    EXPECT_EQ(f.store.load("ann"), sampleVault("ann"));
}

}  // namespace
}  // namespace velmora::vault::test
