#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "relationship_fixtures.h"
#include "relationships/people_operations.h"
#include "relationships/relationship_people_store.h"
#include "storage/protected_local_key_provider.h"
#include "test_support/temp_folder.h"

namespace velmora::relationships::test {
namespace {

namespace fs = std::filesystem;

struct StoreFixture {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<storage::KeychainProtectedLocalKeyProvider> keys =
        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain);
    RelationshipPeopleStore store{keys, dir.path()};
    vault::LocalDataVaultStore vaults{keys, dir / "DataVaults"};
    RelationshipPeopleOperations operations{store, vaults};
};

TEST(RelationshipPeopleStore, FileNames) {
    StoreFixture f;
    EXPECT_EQ(f.store.legacyPeopleURL("Owner Key/01").filename(), "people-owner-key-01.json");
    EXPECT_EQ(f.store.legacyPeopleURL("Ä.b").filename(), "people-ä-b.json");
    EXPECT_EQ(f.store.encryptedPeopleURL("ann").filename(),
              "people-" + storage::ProtectedLocalDataStore::ownerComponent("ann") + ".tolvaprotected");
    EXPECT_EQ(f.store.peopleDirectory(), f.vaults.directory());
}

TEST(RelationshipPeopleStore, RoundTripInStoredOrder) {
    StoreFixture f;
    EXPECT_TRUE(f.store.load("ann").empty());
    EXPECT_FALSE(fs::exists(f.store.peopleDirectory()));  // a read creates nothing
    const auto p = person("p", "Pat", {}, day(1));
    const auto q = person("q", "Quinn", {"Q2"}, day(3), RelationshipRole::friend_);
    const auto r = person("r", "Rae", {}, day(3));
    f.store.save({p, q, r}, "ann");
    EXPECT_EQ(f.store.load("ann"), (std::vector<RelationshipPerson>{q, r, p}));
    const std::string onDisk = platform::readFile(f.store.encryptedPeopleURL("ann"));
    EXPECT_EQ(onDisk.find("Quinn"), std::string::npos);
    // The plaintext is a pretty-printed array with sorted keys.
    const std::string text = RelationshipPeopleStore::encode({p});
    EXPECT_LT(text.find("\"aliases\""), text.find("\"createdAt\""));
    EXPECT_NE(text.find("\n  {"), std::string::npos);
    f.store.save({}, "ann");
    EXPECT_TRUE(f.store.load("ann").empty());
    EXPECT_TRUE(fs::exists(f.store.encryptedPeopleURL("ann")));
}

TEST(RelationshipPeopleStore, MigratesLegacyFiles) {
    struct Case {
        const char* name;
        bool encryptedFirst;   // an encrypted file already holds a list
        bool damageEncrypted;  // ... which no longer decrypts
        std::string legacy;
        bool loads;
        bool legacyLeft;
    };
    const auto legacyList = RelationshipPeopleStore::encode({person("l", "Lee", {}, day(2))});
    const std::vector<Case> table = {
        {"only a legacy file", false, false, legacyList, true, false},
        {"both files, encrypted wins", true, false, legacyList, true, false},
        {"damaged encrypted, legacy replaces it", true, true, legacyList, true, false},
        {"legacy that does not decode stays", false, false, "[{\"id\":", false, true},
    };
    for (const auto& c : table) {
        StoreFixture f;
        const auto encryptedList = std::vector<RelationshipPerson>{person("e", "Eve", {}, day(5))};
        if (c.encryptedFirst) f.store.save(encryptedList, "ann");
        if (c.damageEncrypted) platform::writeFileAtomically(f.store.encryptedPeopleURL("ann"), "{\"algorithm\":1}");
        platform::createPrivateDirectories(f.store.peopleDirectory());
        platform::writeFileAtomically(f.store.legacyPeopleURL("ann"), c.legacy);
        if (!c.loads) {
            EXPECT_ANY_THROW(f.store.load("ann")) << c.name;
        } else {
            const auto expected = (c.encryptedFirst && !c.damageEncrypted) ? encryptedList
                                                                           : RelationshipPeopleStore::decode(legacyList);
            EXPECT_EQ(f.store.load("ann"), expected) << c.name;
            EXPECT_EQ(f.store.load("ann"), expected) << c.name << " (second read)";
        }
        EXPECT_EQ(fs::exists(f.store.legacyPeopleURL("ann")), c.legacyLeft) << c.name;
    }
}

TEST(RelationshipPeopleStore, UnreadableFilesAreNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void(StoreFixture&)> spoil;
    };
    const std::vector<Case> table = {
        {"damaged file",
         [](StoreFixture& f) { platform::writeFileAtomically(f.store.encryptedPeopleURL("ann"), "not an envelope"); }},
        {"another owner's file",
         [](StoreFixture& f) {
             f.store.save({person("b", "Bo")}, "bob");
             fs::copy_file(f.store.encryptedPeopleURL("bob"), f.store.encryptedPeopleURL("ann"),
                           fs::copy_options::overwrite_existing);
         }},
    };
    for (const auto& c : table) {
        StoreFixture f;
        f.store.save({person("a", "Ann")}, "ann");
        c.spoil(f);
        const std::string before = platform::readFile(f.store.encryptedPeopleURL("ann"));
        EXPECT_ANY_THROW(f.store.load("ann")) << c.name;
        EXPECT_THROW(f.store.save({person("n", "New")}, "ann"), RelationshipPeopleStoreError) << c.name;
        EXPECT_EQ(platform::readFile(f.store.encryptedPeopleURL("ann")), before) << c.name;
        f.store.deletePeople("ann");  // clearing still works
        EXPECT_TRUE(f.store.load("ann").empty()) << c.name;
    }
}

// --- saving people and the vault together ------------------------------------------------

TEST(RelationshipPeopleOperations, AFailedVaultWriteRestoresThePeopleFile) {
    StoreFixture f;
    const std::vector<RelationshipPerson> before = {person("a", "Ann", {}, day(1), RelationshipRole::unconfirmed, 9)};
    f.store.save(before, "ann");
    const auto change = RelationshipPeopleOperations::savingReplay(
        before, std::nullopt, "ann", draftFor(5, {RelationshipReplayInsightKind::care}), {"care"}, "Sam", {}, std::nullopt,
        RelationshipRole::friend_, day(4));
    // The vault file's place is taken by a folder, so writing the vault fails.
    fs::create_directories(f.vaults.encryptedVaultURL("ann") / "blocker");
    EXPECT_ANY_THROW(f.operations.store("ann", before, change, false));
    EXPECT_EQ(f.store.load("ann"), before);

    fs::remove_all(f.vaults.encryptedVaultURL("ann"));
    f.operations.store("ann", before, change, false);
    EXPECT_EQ(f.store.load("ann"), change.people);
    EXPECT_EQ(f.vaults.load("ann"), change.vault);

    // With the people file unwritable the vault is not touched.
    const auto later = RelationshipPeopleOperations::savingReplay(
        change.people, change.vault, "ann", draftFor(6, {RelationshipReplayInsightKind::play}), {"play"}, "Tia", {},
        std::nullopt, std::nullopt, day(5));
    platform::writeFileAtomically(f.store.encryptedPeopleURL("ann"), "damaged");
    EXPECT_THROW(f.operations.store("ann", change.people, later, true), RelationshipPeopleStoreError);
    EXPECT_EQ(f.vaults.load("ann"), change.vault);
}

TEST(RelationshipPeopleOperations, AnUnloadedVaultFileIsNotReplaced) {
    StoreFixture f;
    platform::createPrivateDirectories(f.vaults.directory());
    platform::writeFileAtomically(f.vaults.encryptedVaultURL("ann"), "unreadable");
    const auto change = RelationshipPeopleOperations::savingReplay(
        {}, std::nullopt, "ann", draftFor(5, {RelationshipReplayInsightKind::care}), {"care"}, "Sam", {}, std::nullopt,
        std::nullopt, day(4));
    EXPECT_THROW(f.operations.store("ann", {}, change, false), UnreadableVaultError);
    EXPECT_EQ(platform::readFile(f.vaults.encryptedVaultURL("ann")), "unreadable");
    EXPECT_TRUE(f.store.load("ann").empty());
}

TEST(RelationshipPeopleOperations, AFailedClearPutsTheVaultBack) {
    StoreFixture f;
    const auto saved = RelationshipPeopleOperations::savingReplay(
        {}, std::nullopt, "ann", draftFor(5, {RelationshipReplayInsightKind::care}), {"care"}, "Sam", {}, std::nullopt,
        std::nullopt, day(4));
    f.operations.store("ann", {}, saved, false);
    const auto cleared = RelationshipPeopleOperations::clearingReplay(saved.vault, "ann", day(6));
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->sources.empty());
    // A legacy twin that is a non-empty folder cannot be removed.
    fs::create_directories(f.store.legacyPeopleURL("ann") / "blocker");
    EXPECT_ANY_THROW(f.operations.clear("ann", saved.people, saved.vault, cleared));
    EXPECT_EQ(f.vaults.load("ann"), saved.vault);
    EXPECT_EQ(f.store.load("ann"), saved.people);
    fs::remove_all(f.store.legacyPeopleURL("ann"));
    f.operations.clear("ann", saved.people, saved.vault, cleared);
    EXPECT_EQ(f.vaults.load("ann"), cleared);
    EXPECT_TRUE(f.store.load("ann").empty());
}

}  // namespace
}  // namespace velmora::relationships::test
