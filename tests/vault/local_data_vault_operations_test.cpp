#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "vault/local_data_vault_coding.h"
#include "vault/local_data_vault_operations.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;
using std::chrono::seconds;

TEST(LocalDataVaultOperations, SyncIsSkippedOnlyForARecentVaultWithoutForce) {
    LocalDataVault vault{"o", at(5), {}};
    struct Case {
        const char* name;
        std::optional<LocalDataVault> loaded;
        Date now;
        bool force;
        bool skip;
    };
    const std::vector<Case> table = {
        {"no vault", std::nullopt, at(5), false, false},
        {"just synced", vault, at(5) + seconds(10), false, true},
        {"59:59 ago", vault, at(5) + seconds(3599), false, true},
        {"exactly an hour ago", vault, at(5) + seconds(3600), false, false},
        {"forced", vault, at(5) + seconds(10), true, false},
    };
    for (const auto& c : table) EXPECT_EQ(shouldSkipVaultSync(c.loaded ? &*c.loaded : nullptr, c.now, c.force), c.skip) << c.name;
}

TEST(LocalDataVaultOperations, LifeContextSourceIDs) {
    EXPECT_EQ(lifeContextVaultSourceID("photos"), "local-photos");
    EXPECT_EQ(lifeContextVaultSourceID("browserHistory"), "local-life-browserHistory");
}

TEST(LocalDataVaultOperations, SyncKeepsThePreviousOnDeviceSources) {
    LocalDataVault previous{"o", at(1), {makeSource("local-discord", K::discord, at(3)), makeSource("memories", K::memories, at(1)),
                                         makeSource("local-tolva-read", K::tolvaRead, at(1))}};
    LocalDataVault built{"o", at(9), {makeSource("memories", K::memories, at(9)), makeSource("local-tolva-read", K::tolvaRead, at(9))}};
    auto merged = mergeSyncedVault(built, previous);
    std::vector<std::string> ids;
    for (const auto& s : merged.sources) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"memories", "local-tolva-read", "local-discord"}));
    EXPECT_EQ(merged.source("local-tolva-read")->lastSyncedAt, at(9));  // the new build wins
    EXPECT_EQ(mergeSyncedVault(built, std::nullopt).sources.size(), 2u);
}

TEST(LocalDataVaultOperations, StoringASourceBuildsOnTheRightVault) {
    VaultStoreFixture f;
    auto discord = makeSource("local-discord", K::discord, at(6));
    // No published, nothing stored: a new vault.
    auto first = storeVaultSource(f.store, "ann", std::nullopt, discord, at(6));
    EXPECT_EQ(first.ownerKey, "ann");
    EXPECT_EQ(first.syncedAt, at(6));
    EXPECT_EQ(f.store.load("ann"), first);
    // Nothing published: builds on the stored vault.
    auto chat = makeSource("local-chatgpt-export", K::localChatGPT, at(7));
    auto second = storeVaultSource(f.store, "ann", std::nullopt, chat, at(7));
    EXPECT_EQ(second.sources.size(), 2u);
    // A published vault of another owner is not used.
    LocalDataVault bobs{"bob", at(1), {makeSource("x", K::profile, at(1))}};
    auto third = storeVaultSource(f.store, "ann", bobs, discord, at(8));
    EXPECT_EQ(third.sources.size(), 2u);
    EXPECT_EQ(third.ownerKey, "ann");
    // Removing.
    auto removed = removeVaultSource(f.store, "ann", third, kLocalDiscordSourceID);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->sources.size(), 1u);
    EXPECT_EQ(f.store.load("ann"), removed);
    EXPECT_FALSE(removeVaultSource(f.store, "carl", std::nullopt, kLocalDiscordSourceID));
    EXPECT_FALSE(std::filesystem::exists(f.store.encryptedVaultURL("carl")));
}

TEST(LocalDataVaultOperations, AnUnreadableStoredVaultIsNeverOverwritten) {
    VaultStoreFixture f;
    platform::createPrivateDirectories(f.store.directory());
    platform::writeFileAtomically(f.store.encryptedVaultURL("ann"), "{\"garbage\":true}");
    EXPECT_ANY_THROW(storeVaultSource(f.store, "ann", std::nullopt, makeSource("local-discord", K::discord, at(1)), at(1)));
    EXPECT_ANY_THROW(removeVaultSource(f.store, "ann", std::nullopt, "local-discord"));
    EXPECT_EQ(platform::readFile(f.store.encryptedVaultURL("ann")), "{\"garbage\":true}");
}

TEST(LocalDataVaultOperations, DeletingFilesStopsAtTheFirstFailure) {
    VaultStoreFixture f;
    f.store.save(LocalDataVault{"ann", at(1), {}});
    auto blocked = f.dir / "blocked";
    std::filesystem::create_directories(blocked / "child");  // a non-empty folder cannot be removed as a file
    auto later = f.dir / "later.tolvaprotected";
    platform::writeFileAtomically(later, "x");
    EXPECT_ANY_THROW(deleteProtectedFilesInOrder(
        f.store.protectedStore(),
        {{f.store.encryptedVaultURL("ann"), f.store.legacyVaultURL("ann")}, {blocked, f.dir / "none.json"}, {later, f.dir / "l.json"}}));
    EXPECT_FALSE(std::filesystem::exists(f.store.encryptedVaultURL("ann")));
    EXPECT_TRUE(std::filesystem::exists(later));
}

TEST(LocalDataVaultOperations, VaultTexts) {
    LocalDataVault vault{"o", at(5), {makeSource("a", K::memories, at(1)), makeSource("b", K::threads, at(1))}};
    vault.sources[0].documentCount = 12;
    vault.sources[0].recordCount = 30;
    vault.sources[1].documentCount = 1;
    vault.sources[1].recordCount = 10;
    EXPECT_EQ(localDataVaultSummary(vault), "2 sources • 13 queryable docs • 40 backed-up records");
    EXPECT_EQ(localDataVaultSummary(std::nullopt),
              "No on-device backup yet. Sync to store your profile, memories, threads, and linked app payloads locally.");
    EXPECT_EQ(localDataVaultSyncLabel(std::nullopt, true, at(5)), "Syncing local backup…");
    EXPECT_EQ(localDataVaultSyncLabel(std::nullopt, false, at(5)), "Never synced");
    EXPECT_TRUE(localDataVaultSyncLabel(vault, false, at(5) + seconds(300)).starts_with("Last synced "));
    const std::vector<std::pair<std::uintmax_t, const char*>> sizes = {
        {0, "0 KB"}, {512, "512 bytes"}, {4096, "4 KB"}, {999'400, "999 KB"}, {1'000'000, "1 MB"}, {1'450'000, "1.4 MB"},
        {2'345'000'000, "2.35 GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatFileByteCount(bytes), text) << bytes;
    EXPECT_EQ(localDataVaultStorageLabel(std::nullopt), "0 KB stored locally");
    EXPECT_EQ(localDataVaultStorageLabel(8192), "8 KB stored locally");
}

TEST(LocalDataVaultOperations, ExecutionFindingsFollowTheDocuments) {
    auto server = makeDocument("m", K::memories, "t", "b", std::nullopt, "memories");
    auto local = makeDocument("c", K::calendar, "t", "b", std::nullopt, "local-life-calendar");
    auto world = makeDocument("w", K::tolvaRead, "t", "b", std::nullopt, "local-world-model");
    auto tagged = server;
    tagged.tags = {"world-model", "third-party"};
    struct Case {
        const char* name;
        bool lane;
        std::vector<LocalDataVaultDocument> documents;
        bool history;
        LocalAnalysisFindings expected;
    };
    const std::vector<Case> table = {
        {"server only", false, {server}, false, {}},
        {"private lane", true, {}, false, {true, false, false, false, false}},
        {"local document", false, {server, local}, false, {false, true, false, false, false}},
        {"history", false, {}, true, {false, false, true, false, false}},
        {"world model card", false, {world}, false, {false, true, false, true, false}},
        {"tags", false, {tagged}, false, {false, false, false, true, true}},
    };
    for (const auto& c : table) {
        auto findings = localAnalysisFindings(c.lane, c.documents, c.history);
        EXPECT_EQ(findings, c.expected) << c.name;
        EXPECT_EQ(findings.remoteEligible(), c.expected == LocalAnalysisFindings{}) << c.name;
    }
}

}  // namespace
}  // namespace velmora::vault::test
